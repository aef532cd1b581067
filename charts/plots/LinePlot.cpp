// Lines across the categories on the back wall, with a marker at each value.
#include "charts/plots/Plots.h"

#include "charts/layout/ChartThinning.h"

#include <ZARazi/GLLines.h>

namespace ZARaziCharts {

namespace {

class LinePlot : public CategoryPlot {
public:
    using CategoryPlot::CategoryPlot;

    LegendSymbol Symbol() const override { return LegendSymbol::Line; }

    PlotExtent Measure() const override {
        PlotExtent e;
        e.value = CategoryValueScale(m_Spec, m_Spec.layout == BarLayout::Stacked, false);
        // Lines lie on the wall, with a shallow floor in front.
        e.depth = 0.5f;
        return e;
    }

    void Render(PlotContext& ctx) override {
        Z::GLDevice& d = ctx.Device();
        const size_t nS = m_Spec.series.size();
        std::vector<std::vector<size_t>> kept;
        for (size_t s = 0; s < nS; ++s) kept.push_back(Points(ctx, s));
        if (ctx.IsImage()) {
            ctx.RenderGrid();
            d.ActivateLineRendering();
            d.SetLineProperties(2.5f, 0xFFFF, 1);
            for (size_t s = 0; s < nS; ++s) {
                const P::Color c = ctx.SeriesColor(s);
                d.SetColor(c.R / 255.0f, c.G / 255.0f, c.B / 255.0f, 1.0f);
                for (size_t i : kept[s]) d.LineStrip->AddPoint(CategoryX(m_Spec, i), ctx.Y(Value(s, i)), 0.0f);
                d.LineStrip->RenderBorder();
            }
            d.SetLineProperties(1.0f, 0xFFFF, 1);
            d.DeactivateLineRendering();
        }
        const float side = MarkerSide(ctx, 0.2f);
        // Points closer together than one and a half markers show as the line alone, their
        // markers left out of the picture (but not of hit tests, which still find them).
        const bool crowded = ctx.IsImage() && CategorySlot(m_Spec) < 1.5f * side;
        for (size_t s = 0; s < nS && !crowded; ++s)
            RenderMarkers(ctx, m_Spec, s, kept[s], [&](Z::GLAxisParallelPrimitive& m, size_t i) {
                m.Center = Z::GLVector(CategoryX(m_Spec, i), ctx.Y(Value(s, i)), 0.0f);
                m.Dimensions = Z::GLVector(side, side, side);
            });
        if (!ctx.IsImage()) return;
        ctx.DrawFrame();
        for (size_t s = 0; s < nS; ++s) {
            if (!LabelsOn(s)) continue;
            ctx.BeginLabels();
            const float lift = ctx.Px(5.0f);
            for (size_t i = 0; i < m_Spec.series[s].values.size(); ++i) {
                const P::PointF p = ctx.Project(CategoryX(m_Spec, i), ctx.Y(Value(s, i)), 0.0f);
                ctx.ValueLabel(Short(s, Value(s, i)), P::PointF(p.X, p.Y - lift), false);
            }
            ctx.EndLabels();
        }
    }

private:
    // The points of line s worth drawing: thinned per pixel column when they outnumber the
    // picture's columns.
    std::vector<size_t> Points(PlotContext& ctx, size_t s) const {
        const size_t n = m_Spec.series[s].values.size();
        if (n <= size_t(ctx.PictureSize().Width)) return AllOf(n);
        return ThinPerColumn(n, [&](size_t i) { return CameraPixel(ctx, Z::GLVector(CategoryX(m_Spec, i), ctx.Y(Value(s, i)), 0.0f)); });
    }
};

}  // namespace

std::unique_ptr<Plot> MakeLinePlot(const ChartSpec& spec) { return std::make_unique<LinePlot>(spec); }

}  // namespace ZARaziCharts
