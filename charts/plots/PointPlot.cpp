// Scatter and bubble points on the back wall, placed by their x and y; a bubble's area follows
// its size.
#include "charts/plots/Plots.h"

#include "charts/layout/ChartThinning.h"

namespace ZARaziCharts {

namespace {

class PointPlot : public Plot {
public:
    PointPlot(const ChartDescription& spec, PointStyle style) : Plot(spec), m_Style(style) {
        double big = 0.0;
        for (const ChartSeries& s : m_Spec.series)
            for (const auto& p : s.points) big = std::max(big, p[2]);
        m_dBiggest = big > 0.0 ? big : 1.0;
    }

    float Rotation() const override { return 20.0f; }
    float Elevation() const override { return 14.0f; }
    PlotFrame Frame() const override { return PlotFrame::Axes; }
    LegendSymbol Symbol() const override { return LegendSymbol::Marker; }
    bool LabelsSpanEnds() const override { return true; }

    PlotExtent Measure() const override {
        double lo = 1e300, hi = -1e300, yLo = 1e300, yHi = -1e300;
        for (const ChartSeries& s : m_Spec.series)
            for (const auto& p : s.points) {
                if (std::isnan(p[1])) continue;
                lo = std::min(lo, p[0]);
                hi = std::max(hi, p[0]);
                yLo = std::min(yLo, p[1]);
                yHi = std::max(yHi, p[1]);
            }
        // The axes run from the data out to the next tick (0…100 runs 0…100).
        if (lo > hi) lo = hi = yLo = yHi = 0.0;
        PlotExtent e;
        e.x = MakeScale(lo, hi, m_Spec.categoryAxis);
        e.value = MakeScale(yLo, yHi, m_Spec.valueAxis);
        e.depth = 0.5f;
        return e;
    }

    // The x axis' ticks under the floor.
    size_t CategoryLabels(const Scale& x) const override { return x.Ticks().size(); }
    std::string CategoryLabel(const Scale& x, size_t i) const override {
        return m_Spec.timeAxis ? x.TickLabels(std::nullopt)[i] : XText(x.Ticks()[i]);
    }
    float CategoryLabelX(const Scale& x, size_t i) const override { return PointX(x, x.Ticks()[i]); }

    std::string Describe(size_t s, int32_t id) const override {
        const auto& p = m_Spec.series[s].points[size_t(id)];
        std::string t = SeriesName(s) + ", point " + std::to_string(id + 1) + ": (" + XText(p[0]) + ", " + Exact(s, p[1]) + ")";
        return m_Style == PointStyle::Bubbles ? t + ", size " + FormatExact(p[2]) : t;
    }
    ElementName Name(size_t s, int32_t id) const override { return {std::nullopt, m_Spec.series[s].points.at(size_t(id))[1]}; }

    void Render(PlotContext& ctx) override {
        if (ctx.IsImage()) ctx.RenderGrid();
        const Scale& x = ctx.XScale();
        for (size_t s = 0; s < m_Spec.series.size(); ++s) {
            const float side = SeriesMarkerSide(ctx, m_Spec, s, 0.3f);
            const auto& pts = m_Spec.series[s].points;
            RenderMarkers(ctx, m_Spec, s, Points(ctx, s), [&](Z::GLAxisParallelPrimitive& m, size_t i) {
                const auto& p = pts[i];
                const float d = m_Style == PointStyle::Bubbles ? float(1.4 * std::sqrt(p[2] / m_dBiggest)) : side;
                m.Center = Z::GLVector(PointX(x, p[0]), ctx.Y(p[1]), 0.0f);
                m.Dimensions = Z::GLVector(d, d, d);
            });
        }
        if (!ctx.IsImage()) return;
        ctx.DrawFrame();
        ctx.BeginLabels();
        for (size_t s = 0; s < m_Spec.series.size(); ++s) {
            if (!LabelsOn(s)) continue;
            const float side = SeriesMarkerSide(ctx, m_Spec, s, 0.3f);
            for (const auto& p : m_Spec.series[s].points) {
                if (!Inside(ctx, p)) continue;
                const float d = m_Style == PointStyle::Bubbles ? float(1.4 * std::sqrt(p[2] / m_dBiggest)) : side;
                ctx.ValueLabel(Short(s, p[1]), ScreenBox(ctx, Z::GLVector(PointX(x, p[0]), ctx.Y(p[1]), 0.0f), Z::GLVector(d, d, 0.0f)),
                               LabelPlaceOf(s), true, false);
            }
        }
        ctx.EndLabels();
    }

private:
    static float PointX(const Scale& x, double v) { return float(-0.5 * cPlotWidth + cPlotWidth * std::clamp(x.Fraction(v), 0.0, 1.0)); }
    // A point with a value within both axes' ends; the others are not drawn.
    static bool Inside(const PlotContext& ctx, const std::array<double, 3>& p) {
        if (std::isnan(p[1])) return false;
        const double fx = ctx.XScale().Fraction(p[0]), fy = ctx.ValueScale().Fraction(p[1]);
        return fx >= -1e-9 && fx <= 1.0 + 1e-9 && fy >= -1e-9 && fy <= 1.0 + 1e-9;
    }
    // The points of series s worth drawing: those on the plot, one per pixel when there are many.
    std::vector<size_t> Points(PlotContext& ctx, size_t s) const {
        const auto& pts = m_Spec.series[s].points;
        std::vector<size_t> inside;
        for (size_t i = 0; i < pts.size(); ++i)
            if (Inside(ctx, pts[i])) inside.push_back(i);
        if (inside.size() <= cSpriteMarkers) return inside;
        const P::Size size = ctx.PictureSize();
        const Scale& x = ctx.XScale();
        std::vector<size_t> kept = ThinPerPixel(
            inside.size(), [&](size_t k) { return CameraPixel(ctx, Z::GLVector(PointX(x, pts[inside[k]][0]), ctx.Y(pts[inside[k]][1]), 0.0f)); },
            size.Width, size.Height);
        for (size_t& k : kept) k = inside[k];
        return kept;
    }

    PointStyle m_Style;
    double m_dBiggest = 1.0;
};

}  // namespace

std::unique_ptr<Plot> MakePointPlot(const ChartDescription& spec, PointStyle style) { return std::make_unique<PointPlot>(spec, style); }

}  // namespace ZARaziCharts
