// Funnels and pyramids: one stage per category, as tall as its share, from the top down.
#include "charts/plots/Plots.h"

#include "charts/frame/FittedChart.h"

#include <ZARazi/GLIntersectedPrimitives.h>

namespace ZARaziCharts {

namespace {

class StagePlot : public SlicePlot {
public:
    StagePlot(const ChartSpec& spec, StageStyle style) : SlicePlot(spec), m_Style(style) {}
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
        ctx.BeginLabels();
        ForEachStage(d, [&](size_t i, Z::GLIntersectedPrimitive& s) {
            ctx.SliceLabel(SliceShare(m_Spec, FormatOf(0), i), ctx.Project(s.Center.x, s.Center.y, s.Center.z + 0.5f * s.Dimensions.z));
        });
        ctx.EndLabels();
    }

private:
    // Each stage is as tall as its share of the total.
    void ForEachStage(Z::GLDevice& d, const std::function<void(size_t, Z::GLIntersectedPrimitive&)>& f) const {
        const auto& v = m_Spec.series[0].values;
        double total = 0.0;
        for (double x : v) total += x;
        std::vector<float> shares;
        for (double x : v) shares.push_back(x > 0.0 ? float(x / total) : 0.0f);
        ZARaziRender::ForEachStackedSlice(d, Funnel(), shares, f);
    }

    StageStyle m_Style;
};

}  // namespace

std::unique_ptr<Plot> MakeStagePlot(const ChartSpec& spec, StageStyle style) { return std::make_unique<StagePlot>(spec, style); }

}  // namespace ZARaziCharts
