// Lines across the categories on the back wall, with a marker at each value; a line stops at a
// value that is not there and at the value axis' ends. The lines of a bar chart's line series
// are drawn by the same code.
#include "charts/plots/Plots.h"

#include "charts/layout/ChartThinning.h"

#include <ZARazi/GLLines.h>

namespace ZARaziCharts {

std::vector<size_t> CategoryPlot::LinePoints(PlotContext& ctx, size_t s) const {
    const size_t n = m_Spec.series[s].values.size();
    if (n <= size_t(ctx.PictureSize().Width)) return AllOf(n);
    // A value that is not there has no place: it stays, and so does the gap it makes.
    return ThinPerColumn(n, [&](size_t i) {
        const double v = Value(s, i);
        if (std::isnan(v)) return std::pair(std::nanf(""), std::nanf(""));
        return CameraPixel(ctx, Z::GLVector(CategoryX(m_Spec, i), ctx.SeriesY(s, v), 0.0f));
    });
}

bool CategoryPlot::Shown(PlotContext& ctx, size_t s, double v) const {
    if (std::isnan(v)) return false;
    const double f = ctx.SeriesFraction(s, v);
    return f >= -1e-9 && f <= 1.0 + 1e-9;
}

void CategoryPlot::RenderLines(PlotContext& ctx, const std::vector<size_t>& series, float z) const {
    Z::GLDevice& d = ctx.Device();
    std::vector<std::vector<size_t>> kept;
    for (size_t s : series) kept.push_back(LinePoints(ctx, s));
    if (ctx.IsImage()) {
        d.ActivateLineRendering();
        d.SetLineProperties(2.5f, 0xFFFF, 1);
        for (size_t k = 0; k < series.size(); ++k) {
            const size_t s = series[k];
            const P::Color c = ctx.SeriesColor(s);
            d.SetColor(c.R / 255.0f, c.G / 255.0f, c.B / 255.0f, 1.0f);
            std::vector<double> x, f;
            for (size_t i : kept[k]) {
                x.push_back(CategoryX(m_Spec, i));
                f.push_back(std::isnan(Value(s, i)) ? std::nan("") : ctx.SeriesFraction(s, Value(s, i)));
            }
            for (const LinePiece& piece : LinePieces(x, f)) {
                for (const auto& [px, pf] : piece) d.LineStrip->AddPoint(float(px), float(pf) * ctx.Height(), z);
                d.LineStrip->RenderBorder();
            }
        }
        d.SetLineProperties(1.0f, 0xFFFF, 1);
        d.DeactivateLineRendering();
    }
    for (size_t k = 0; k < series.size(); ++k) {
        const size_t s = series[k];
        const float side = SeriesMarkerSide(ctx, m_Spec, s, 0.2f);
        // Points closer together than one and a half markers show as the line alone, their
        // markers left out of the picture (but not of hit tests, which still find them).
        if (ctx.IsImage() && MarkersCrowded(ctx, s)) continue;
        std::vector<size_t> shown;
        for (size_t i : kept[k])
            if (Shown(ctx, s, Value(s, i))) shown.push_back(i);
        RenderMarkers(ctx, m_Spec, s, shown, [&](Z::GLAxisParallelPrimitive& m, size_t i) {
            m.Center = Z::GLVector(CategoryX(m_Spec, i), ctx.SeriesY(s, Value(s, i)), z);
            m.Dimensions = Z::GLVector(side, side, side);
        });
    }
}

bool CategoryPlot::MarkersCrowded(PlotContext& ctx, size_t s) const {
    return CategorySlot(m_Spec) < 1.5f * SeriesMarkerSide(ctx, m_Spec, s, 0.2f);
}

void CategoryPlot::LineLabels(PlotContext& ctx, const std::vector<size_t>& series, float z) const {
    ctx.BeginLabels();
    for (size_t s : series) {
        if (!LabelsOn(s)) continue;
        const float half = 0.5f * SeriesMarkerSide(ctx, m_Spec, s, 0.2f);
        for (size_t i = 0; i < m_Spec.series[s].values.size(); ++i) {
            const double v = Value(s, i);
            if (!Shown(ctx, s, v)) continue;
            const float x = CategoryX(m_Spec, i), y = ctx.SeriesY(s, v);
            ctx.ValueLabel(Short(s, v), ScreenBox(ctx, Z::GLVector(x, y, z), Z::GLVector(2 * half, 2 * half, 0.0f)), LabelPlaceOf(s), true,
                           false);
        }
    }
    ctx.EndLabels();
}

namespace {

class LinePlot : public CategoryPlot {
public:
    using CategoryPlot::CategoryPlot;

    LegendSymbol Symbol() const override { return LegendSymbol::Line; }

    PlotExtent Measure() const override {
        PlotExtent e;
        e.value = CategoryValueScale(m_Spec, m_Spec.layout == BarLayout::Stacked, false);
        if (HasSecondary(m_Spec)) e.secondary = CategoryValueScale(m_Spec, false, false, true);
        e.x = CategoryTimeScale(m_Spec);
        // Lines lie on the wall, with a shallow floor in front.
        e.depth = 0.5f;
        return e;
    }

    void Render(PlotContext& ctx) override {
        const std::vector<size_t> all = AllOf(m_Spec.series.size());
        if (ctx.IsImage()) ctx.RenderGrid();
        RenderLines(ctx, all);
        if (!ctx.IsImage()) return;
        ctx.DrawFrame();
        LineLabels(ctx, all);
    }
};

}  // namespace

std::unique_ptr<Plot> MakeLinePlot(const ChartDescription& spec) { return std::make_unique<LinePlot>(spec); }

}  // namespace ZARaziCharts
