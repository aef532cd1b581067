// Scatter and bubble points on the back wall, placed by their x and y; a bubble's area follows
// its size.
#include "charts/plots/Plots.h"

#include "charts/layout/ChartThinning.h"

namespace ZARaziCharts {

namespace {

class PointPlot : public Plot {
public:
    PointPlot(const ChartSpec& spec, PointStyle style) : Plot(spec), m_Style(style) {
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
                lo = std::min(lo, p[0]);
                hi = std::max(hi, p[0]);
                yLo = std::min(yLo, p[1]);
                yHi = std::max(yHi, p[1]);
            }
        // Points keep a little room from the walls' edges, where the scale allows it.
        ScaleRequest padded;
        padded.padded = true;
        PlotExtent e;
        e.x = MakeScale(lo, hi, m_Spec.categoryAxis, padded);
        e.value = MakeScale(yLo, yHi, m_Spec.valueAxis, padded);
        e.depth = 0.5f;
        return e;
    }

    // The x axis' ticks under the floor.
    size_t CategoryLabels(const Scale& x) const override { return x.Ticks().size(); }
    std::string CategoryLabel(const Scale& x, size_t i) const override { return XText(x.Ticks()[i]); }
    float CategoryLabelX(const Scale& x, size_t i) const override { return PointX(x, x.Ticks()[i]); }

    std::string Describe(size_t s, int32_t id) const override {
        const auto& p = m_Spec.series[s].points[size_t(id)];
        std::string t = SeriesName(s) + ", point " + std::to_string(id + 1) + ": (" + XText(p[0]) + ", " + Exact(s, p[1]) + ")";
        return m_Style == PointStyle::Bubbles ? t + ", size " + FormatExact(p[2]) : t;
    }
    ElementName Name(size_t s, int32_t id) const override { return {std::nullopt, m_Spec.series[s].points.at(size_t(id))[1]}; }

    void Render(PlotContext& ctx) override {
        if (ctx.IsImage()) ctx.RenderGrid();
        const float side = MarkerSide(ctx, 0.3f);
        const Scale& x = ctx.XScale();
        for (size_t s = 0; s < m_Spec.series.size(); ++s) {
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
        for (size_t s = 0; s < m_Spec.series.size(); ++s) {
            if (!LabelsOn(s)) continue;
            ctx.BeginLabels();
            const float lift = ctx.Px(5.0f);
            for (const auto& p : m_Spec.series[s].points) {
                const P::PointF at = ctx.Project(PointX(x, p[0]), ctx.Y(p[1]), 0.0f);
                ctx.ValueLabel(Short(s, p[1]), P::PointF(at.X, at.Y - lift), false);
            }
            ctx.EndLabels();
        }
    }

private:
    static float PointX(const Scale& x, double v) { return float(-0.5 * cPlotWidth + cPlotWidth * std::clamp(x.Fraction(v), 0.0, 1.0)); }
    // The points of series s worth drawing: one per pixel when there are many.
    std::vector<size_t> Points(PlotContext& ctx, size_t s) const {
        const auto& pts = m_Spec.series[s].points;
        const P::Size size = ctx.PictureSize();
        if (pts.size() <= cSpriteMarkers) return AllOf(pts.size());
        const Scale& x = ctx.XScale();
        return ThinPerPixel(pts.size(), [&](size_t i) { return CameraPixel(ctx, Z::GLVector(PointX(x, pts[i][0]), ctx.Y(pts[i][1]), 0.0f)); },
                            size.Width, size.Height);
    }

    PointStyle m_Style;
    double m_dBiggest = 1.0;
};

}  // namespace

std::unique_ptr<Plot> MakePointPlot(const ChartSpec& spec, PointStyle style) { return std::make_unique<PointPlot>(spec, style); }

}  // namespace ZARaziCharts
