// The plot of each chart family, and what the plots with axes and markers share.
#pragma once

#include "charts/plots/Plot.h"

#include <ZARazi/GLPrimitive.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace ZARaziCharts {

std::unique_ptr<Plot> MakeBarPlot(const ChartDescription& spec);
std::unique_ptr<Plot> MakeLinePlot(const ChartDescription& spec);
// The members of a family: the pie's slices flat-edged with outlines, smooth-edged, or a ring;
// stages of a funnel (a cone on its apex) or of a pyramid; points of one size, or bubbles
// sized by their third number.
enum class PieStyle { Pie, Smooth, Doughnut };
enum class StageStyle { Funnel, Pyramid };
enum class PointStyle { Scatter, Bubbles };
std::unique_ptr<Plot> MakePiePlot(const ChartDescription& spec, PieStyle style);
std::unique_ptr<Plot> MakeStagePlot(const ChartDescription& spec, StageStyle style);
std::unique_ptr<Plot> MakeSurfacePlot(const ChartDescription& spec);
std::unique_ptr<Plot> MakePointPlot(const ChartDescription& spec, PointStyle style);

// The categories of a plot with axes along x: slot c of cPlotWidth / categories.
// On a time axis, and with sorted categories, each stands where the reader placed it.
inline float CategorySlot(const ChartDescription& spec) {
    if (!spec.categoryPlaces.empty()) return float(spec.categorySlot) * cPlotWidth;
    return cPlotWidth / float(std::max<size_t>(CategoryCount(spec), 1));
}
inline float CategoryX(const ChartDescription& spec, size_t c) {
    if (c < spec.categoryPlaces.size()) return float(-0.5 * cPlotWidth + spec.categoryPlaces[c] * cPlotWidth);
    return -0.5f * cPlotWidth + CategorySlot(spec) * (float(c) + 0.5f);
}
// The time scale of a chart's dated categories; null without one.
std::unique_ptr<Scale> CategoryTimeScale(const ChartDescription& spec);

// The value scale of values by category, stacked or side by side; bars include 0.
// Values that are not there (NaN) are left out; bSecondary: the series on the secondary axis.
std::unique_ptr<Scale> CategoryValueScale(const ChartDescription& spec, bool bStacked, bool bIncludeZero, bool bSecondary = false);

// The labels of a plot of categories: one per category, under its slot.
class CategoryPlot : public Plot {
public:
    using Plot::Plot;
    PlotFrame Frame() const override { return PlotFrame::Axes; }
    float Rotation() const override { return 24.0f; }
    float Elevation() const override { return 14.0f; }
    // The categories' names, or on a time axis its calendar ticks.
    size_t CategoryLabels(const Scale& x) const override { return m_Spec.timeAxis ? x.Ticks().size() : CategoryCount(m_Spec); }
    std::string CategoryLabel(const Scale& x, size_t c) const override {
        return m_Spec.timeAxis ? x.TickLabels(std::nullopt)[c] : CategoryName(c);
    }
    float CategoryLabelX(const Scale& x, size_t c) const override {
        return m_Spec.timeAxis ? float(-0.5 * cPlotWidth + cPlotWidth * x.Fraction(x.Ticks()[c])) : CategoryX(m_Spec, c);
    }
    std::string Describe(size_t s, int32_t id) const override {
        return SeriesName(s) + ", " + CategoryName(size_t(id)) + ": " + Exact(s, Value(s, size_t(id)));
    }
    ElementName Name(size_t s, int32_t id) const override { return {CategoryName(size_t(id)), Value(s, size_t(id))}; }

protected:
    double Value(size_t s, size_t c) const { return c < m_Spec.series[s].values.size() ? m_Spec.series[s].values[c] : 0.0; }
    // Whether a value stands on its axis: there (not NaN) and within the axis' ends.
    bool Shown(PlotContext& ctx, size_t s, double v) const;
    // Lines of the given series with their markers (LinePlot.cpp), and their value labels.
    // z: on the back wall (0), or in front of bars.
    void RenderLines(PlotContext& ctx, const std::vector<size_t>& series, float z = 0.0f) const;
    void LineLabels(PlotContext& ctx, const std::vector<size_t>& series, float z = 0.0f) const;
    // The points of line s worth drawing: thinned per pixel column when they outnumber the
    // picture's columns.
    std::vector<size_t> LinePoints(PlotContext& ctx, size_t s) const;
    // Whether line s's markers stand too close together to be drawn.
    bool MarkersCrowded(PlotContext& ctx, size_t s) const;

public:
    bool MarkersShown(PlotContext& ctx, size_t s) const override {
        return m_Spec.series[s].kind != SeriesKind::Bar && !(m_Spec.kind == ChartKind::Bar && m_Spec.series[s].kind == SeriesKind::Chart) &&
               !MarkersCrowded(ctx, s);
    }
};

// Whether any series stands on the secondary value axis.
inline bool HasSecondary(const ChartDescription& spec) {
    return std::any_of(spec.series.begin(), spec.series.end(), [](const ChartSeries& s) { return s.secondary; });
}
// The box in pixels that a box of the scene (centre, size) covers in the picture.
Box ScreenBox(PlotContext& context, const Z::GLVector& centre, const Z::GLVector& size);
// Series s's markers' side in scene units: its markerSize in pixels, else `side`.
float SeriesMarkerSide(PlotContext& context, const ChartDescription& spec, size_t s, float side);

// Pies, funnels and pyramids: one series whose categories are slices, each with a fill of its
// own; the legend names each slice with its value. Only the title and the legend stand around.
class SlicePlot : public CategoryPlot {
public:
    using CategoryPlot::CategoryPlot;
    PlotFrame Frame() const override { return PlotFrame::None; }
    bool SliceFills() const override { return true; }
    std::vector<LegendEntry> Legend(const std::vector<SeriesFill>&, const std::vector<Z::GLTexture*>&,
                                    const std::vector<SeriesFill>& sliceFills, const Scale&) const override;
};
// A slice's label: its share of the whole, or its value in the series' format.
std::string SliceShare(const ChartDescription& spec, const std::optional<NumberFormat>& format, size_t i);

// A marker's side in scene units: `side`, but never under 6 pixels across in a small picture,
// where it would be lost under the line or missed by the pointer.
float MarkerSide(PlotContext& context, float side);
// Where a point lands in the picture, in pixels, through the camera.
std::pair<float, float> CameraPixel(PlotContext& context, const Z::GLVector& v);
std::vector<size_t> AllOf(size_t n);

// Places marker i of a series: its centre and size.
using PlaceMarker = std::function<void(Z::GLAxisParallelPrimitive&, size_t)>;
// Markers at the given points of series s, each its own element; above cSpriteMarkers each is
// drawn as a point of its size in pixels.
void RenderMarkers(PlotContext& context, const ChartDescription& spec, size_t s, const std::vector<size_t>& indices,
                   const PlaceMarker& place);
constexpr size_t cSpriteMarkers = 1000;

}  // namespace ZARaziCharts
