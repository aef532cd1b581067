// Pies, smooth-edged pies and doughnuts: one slice per category, as wide as its share.
#include "charts/plots/Plots.h"

#include "charts/layout/ChartOrder.h"

#include <ZARazi/GLPies.h>
#include <ZARazi/GLTorusSegment.h>
#include <ZARazi/GLUtils.h>

namespace ZARaziCharts {

std::string SliceShare(const ChartDescription& spec, const std::optional<NumberFormat>& format, size_t i) {
    const auto& v = spec.series[0].values;
    double total = 0.0;
    for (double x : v)
        if (x > 0.0) total += x;
    if (format) return FormatNumber(v[i], *format);
    NumberFormat percent;
    percent.type = '%';
    percent.digits = v[i] / total < 0.1 ? 1 : 0;
    return FormatNumber(v[i] / total, percent);
}

std::vector<LegendEntry> SlicePlot::Legend(const std::vector<SeriesFill>&, const std::vector<Z::GLTexture*>&,
                                           const std::vector<SeriesFill>& sliceFills, const Scale&) const {
    std::vector<LegendEntry> e;
    // In the order the slices are drawn; a slice without a value has none.
    for (size_t i : SortedOrder(m_Spec.series[0].values, m_Spec.sort))
        if (i < sliceFills.size() && !std::isnan(m_Spec.series[0].values[i]))
            e.push_back({CategoryName(i) + " " + Short(0, m_Spec.series[0].values[i]), sliceFills[i], nullptr, -1});
    return e;
}

namespace {

class PiePlot : public SlicePlot {
public:
    PiePlot(const ChartDescription& spec, PieStyle style) : SlicePlot(spec), m_Style(style) {}
    float Rotation() const override { return 0.0f; }
    float Elevation() const override { return 35.0f; }
    bool LightsWithViewer() const override { return true; }

    PlotExtent Measure() const override {
        PlotExtent e;
        e.value = MakeScale(0.0, 1.0, AxisSpec());
        // A doughnut's ring reaches out to 1.35 (its radius and the tube's), a pie's to 1.
        const float reach = m_Style == PieStyle::Doughnut ? 2.0f * 1.35f + 0.1f : 2.6f;
        e.dimensions = Z::GLVector(reach, m_Style == PieStyle::Doughnut ? 0.7f : 0.5f, reach);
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
        // On the top of each slice, two thirds of the way out (on the ring of a doughnut), where
        // the label fits on its slice; outside with a leader line where it does not.
        const bool ring = m_Style == PieStyle::Doughnut;
        const float top = ring ? 0.35f : 0.3f, outer = ring ? 1.35f : 1.0f, inner = ring ? 1.0f / 1.35f : 0.65f;
        const P::PointF c = ctx.Project(0.0f, top, 0.0f), right = ctx.Project(outer, top, 0.0f), front = ctx.Project(0.0f, top, outer);
        const float rx = std::hypot(right.X - c.X, right.Y - c.Y), ry = std::hypot(front.X - c.X, front.Y - c.Y);
        std::vector<std::string> texts;
        std::vector<SliceLabel> slices;
        ForEachSlice([&](size_t i, float a, float b, float m) {
            const P::PointF p = ctx.Project(outer * std::cos(m), top, -outer * std::sin(m));
            SliceLabel l;
            // The middle's direction on the screen, counter-clockwise from the right.
            l.angle = std::atan2(double(c.Y - p.Y) / std::max(ry, 1.0f), double(p.X - c.X) / std::max(rx, 1.0f));
            texts.push_back(SliceShare(m_Spec, FormatOf(0), i));
            // It fits where the slice's arc at the label's distance is wider than the text.
            const P::SizeF size = ctx.LabelSize(texts.back());
            const float arc = 2.0f * inner * std::min(rx, ry) * std::sin(0.5f * std::min(b - a, 3.0f));
            l.fits = size.Width + 4.0f <= arc && size.Height + 4.0f <= (1.0f - inner) * 2.0f * std::min(rx, ry) + size.Height;
            slices.push_back(l);
        });
        ctx.SliceLabels(texts, slices, c, rx, ry, inner);
    }

private:
    // Calls f(i, begin, end, middle) for each slice, angles in radians from +x: from the start
    // (12 o'clock unless the file says), clockwise unless it says, in the order of its sort.
    template <class F>
    void ForEachSlice(F&& f) const {
        const auto& v = m_Spec.series[0].values;
        for (const SliceSpan& span : PieSpans(v, SortedOrder(v, m_Spec.sort), m_Spec.start, m_Spec.clockwise))
            f(span.index, float(span.begin), float(span.end), float(span.Middle()));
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

std::unique_ptr<Plot> MakePiePlot(const ChartDescription& spec, PieStyle style) { return std::make_unique<PiePlot>(spec, style); }

}  // namespace ZARaziCharts
