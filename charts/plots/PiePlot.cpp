// Pies, smooth-edged pies and doughnuts: one slice per category, as wide as its share.
#include "charts/plots/Plots.h"

#include <ZARazi/GLPies.h>
#include <ZARazi/GLTorusSegment.h>
#include <ZARazi/GLUtils.h>

namespace ZARaziCharts {

std::string SliceShare(const ChartSpec& spec, const std::optional<NumberFormat>& format, size_t i) {
    const auto& v = spec.series[0].values;
    double total = 0.0;
    for (double x : v) total += x;
    if (format) return FormatNumber(v[i], *format);
    NumberFormat percent;
    percent.type = '%';
    percent.digits = v[i] / total < 0.1 ? 1 : 0;
    return FormatNumber(v[i] / total, percent);
}

std::vector<LegendEntry> SlicePlot::Legend(const std::vector<SeriesFill>&, const std::vector<Z::GLTexture*>&,
                                           const std::vector<SeriesFill>& sliceFills, const Scale&) const {
    std::vector<LegendEntry> e;
    for (size_t i = 0; i < m_Spec.series[0].values.size() && i < sliceFills.size(); ++i)
        e.push_back({CategoryName(i) + " " + Short(0, m_Spec.series[0].values[i]), sliceFills[i], nullptr, -1});
    return e;
}

namespace {

class PiePlot : public SlicePlot {
public:
    PiePlot(const ChartSpec& spec, PieStyle style) : SlicePlot(spec), m_Style(style) {}
    float Rotation() const override { return 0.0f; }
    float Elevation() const override { return 35.0f; }

    PlotExtent Measure() const override {
        PlotExtent e;
        e.value = MakeScale(0.0, 1.0, AxisSpec());
        e.dimensions = Z::GLVector(2.6f, m_Style == PieStyle::Doughnut ? 0.7f : 0.5f, 2.6f);
        e.offset = Z::GLVector();
        return e;
    }

    void Render(PlotContext& ctx) override {
        Z::GLDevice& d = ctx.Device();
        d.ActivatePolygonRendering();
        d.BeginTransform();
        d.SetRotation(-90.0f, 1.0f, 0.0f, 0.0f);
        ForEachSlice([&](size_t i, float a, float b, float) {
            ctx.UseSliceFill(i);
            d.SetEventSink(ctx.Object(0), int32_t(i));
            Place(d, a, b).Render();
        });
        d.SetTexture(nullptr, nullptr);
        d.EndTransform();
        d.DeactivatePolygonRendering();
        if (!ctx.IsImage()) return;
        if (m_Style == PieStyle::Pie) {
            d.ActivateLineRendering();
            d.SetColor(0.15f, 0.15f, 0.18f, 0.8f);
            d.BeginTransform();
            d.SetRotation(-90.0f, 1.0f, 0.0f, 0.0f);
            ForEachSlice([&](size_t, float a, float b, float) { Place(d, a, b).RenderBorder(); });
            d.EndTransform();
            d.DeactivateLineRendering();
        }
        ctx.DrawFrame();
        if (!LabelsOn(0)) return;
        // On the top of each slice, two thirds of the way out (on the ring of a doughnut).
        ctx.BeginLabels();
        const float top = m_Style == PieStyle::Doughnut ? 0.35f : 0.3f, r = m_Style == PieStyle::Doughnut ? 1.0f : 0.65f;
        ForEachSlice([&](size_t i, float, float, float m) {
            ctx.SliceLabel(SliceShare(m_Spec, FormatOf(0), i), ctx.Project(r * std::cos(m), top, -r * std::sin(m)));
        });
        ctx.EndLabels();
    }

private:
    // Calls f(i, begin, end, middle) for each slice, angles in radians from +x.
    template <class F>
    void ForEachSlice(F&& f) const {
        const auto& v = m_Spec.series[0].values;
        double total = 0.0;
        for (double x : v) total += x;
        double a = 0.0;
        for (size_t i = 0; i < v.size(); ++i) {
            const double b = a + v[i] / total * Z::fRad360;
            if (v[i] > 0.0) f(i, float(a), float(b), float(0.5 * (a + b)));
            a = b;
        }
    }
    Z::GLPrimitive& Place(Z::GLDevice& d, float a, float b) const {
        if (m_Style == PieStyle::Doughnut) {
            d.TorusSegment->Center = Z::GLVector();
            d.TorusSegment->SetAngles(a, b);
            d.TorusSegment->m_fRadius1 = 1.0f;
            d.TorusSegment->m_fRadius2 = 0.35f;
            d.TorusSegment->SetElevationAngles(0.0f, Z::fRad360);
            return *d.TorusSegment;
        }
        if (m_Style == PieStyle::Smooth) {
            d.SmoothEdgePie->Center = Z::GLVector();
            d.SmoothEdgePie->SetAngles(a, b);
            d.SmoothEdgePie->m_fRadius = 1.0f;
            d.SmoothEdgePie->m_fDepth = 0.3f;
            d.SmoothEdgePie->SetEdgePercent(30);
            return *d.SmoothEdgePie;
        }
        d.Pie->Center = Z::GLVector();
        d.Pie->SetAngles(a, b);
        d.Pie->m_fRadius = 1.0f;
        d.Pie->m_fDepth = 0.3f;
        return *d.Pie;
    }

    PieStyle m_Style;
};

}  // namespace

std::unique_ptr<Plot> MakePiePlot(const ChartSpec& spec, PieStyle style) { return std::make_unique<PiePlot>(spec, style); }

}  // namespace ZARaziCharts
