// Funnels and pyramids: one stage per category, as tall as its share, from the top down.
#include "charts/plots/Plots.h"

#include "charts/frame/FittedChart.h"
#include "charts/layout/ChartOrder.h"

#include <ZARazi/GLIntersectedPrimitives.h>

namespace ZARaziCharts {

namespace {

class StagePlot : public SlicePlot {
public:
    StagePlot(const ChartDescription& spec, StageStyle style) : SlicePlot(spec), m_Style(style) {}
    bool Funnel() const { return m_Style == StageStyle::Funnel; }
    float Rotation() const override { return Funnel() ? 0.0f : 24.0f; }
    float Elevation() const override { return Funnel() ? 20.0f : 14.0f; }

    PlotExtent Measure() const override {
        PlotExtent e;
        e.value = MakeScale(0.0, 1.0, AxisSpec());
        e.dimensions = Z::GLVector(Funnel() ? 3.4f : 4.3f, Funnel() ? 3.8f : 4.3f, Funnel() ? 3.4f : 4.3f);
        e.offset = Z::GLVector(0.0f, -1.9f, 0.0f);
        return e;
    }

    void Render(PlotContext& ctx) override {
        Z::GLDevice& d = ctx.Device();
        d.ActivatePolygonRendering();
        ForEachStage(d, [&](size_t i, Z::GLIntersectedPrimitive& s) {
            ctx.UseSliceFill(i);
            d.SetEventSink(ctx.Object(0), int32_t(i));
            s.Render();
        });
        d.SetTexture(nullptr, nullptr);
        d.DeactivatePolygonRendering();
        if (!ctx.IsImage()) return;
        d.ActivateLineRendering();
        d.SetColor(0.15f, 0.15f, 0.18f, 0.7f);
        ForEachStage(d, [&](size_t, Z::GLIntersectedPrimitive& s) { s.RenderBorder(); });
        d.DeactivateLineRendering();
        ctx.DrawFrame();
        if (!LabelsOn(0)) return;
        // Each label on the front of its own stage, half-way down it; beside the stage where
        // the stage is too thin for it.
        ctx.BeginLabels();
        ForEachStage(d, [&](size_t i, Z::GLIntersectedPrimitive& s) {
            const float top = s.m_fIntersectCoord1, low = s.m_fIntersectCoord2, mid = 0.5f * (top + low);
            const float height = s.Dimensions.y, base = s.Center.y - 0.5f * height;
            const float t = (mid - base) / height;
            // A funnel widens upward, a pyramid narrows.
            const float half = 0.5f * s.Dimensions.x * (Funnel() ? t : 1.0f - t);
            const Box stage = ScreenBox(ctx, Z::GLVector(0.0f, mid, half), Z::GLVector(1.2f * half, std::fabs(top - low), 0.0f));
            ctx.ValueLabel(SliceShare(m_Spec, FormatOf(0), i), stage, LabelPlace::Center, ctx.LabelSize("0").Height + 4.0f > stage.Height(),
                           false);
        });
        ctx.EndLabels();
    }

private:
    // Each stage is as tall as its share of the total, from the top down in the order of the
    // values or of their sort; a value that is not there has no stage.
    void ForEachStage(Z::GLDevice& d, const std::function<void(size_t, Z::GLIntersectedPrimitive&)>& f) const {
        const auto& v = m_Spec.series[0].values;
        double total = 0.0;
        for (double x : v)
            if (x > 0.0) total += x;
        const std::vector<size_t> order = SortedOrder(v, m_Spec.sort);
        std::vector<float> shares;
        for (size_t i : order) shares.push_back(v[i] > 0.0 ? float(v[i] / total) : 0.0f);
        ZARaziRender::ForEachStackedSlice(d, Funnel(), shares, [&](size_t k, Z::GLIntersectedPrimitive& s) { f(order[k], s); });
    }

    StageStyle m_Style;
};

}  // namespace

std::unique_ptr<Plot> MakeStagePlot(const ChartDescription& spec, StageStyle style) { return std::make_unique<StagePlot>(spec, style); }

}  // namespace ZARaziCharts
