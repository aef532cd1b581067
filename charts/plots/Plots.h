// The plot of each chart family, and what the plots with axes and markers share.
#pragma once

#include "charts/plots/Plot.h"

#include <ZARazi/GLPrimitive.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace ZARaziCharts {

std::unique_ptr<Plot> MakeBarPlot(const ChartSpec& spec);
std::unique_ptr<Plot> MakeLinePlot(const ChartSpec& spec);
// The members of a family: the pie's slices flat-edged with outlines, smooth-edged, or a ring;
// stages of a funnel (a cone on its apex) or of a pyramid; points of one size, or bubbles
// sized by their third number.
enum class PieStyle { Pie, Smooth, Doughnut };
enum class StageStyle { Funnel, Pyramid };
enum class PointStyle { Scatter, Bubbles };
std::unique_ptr<Plot> MakePiePlot(const ChartSpec& spec, PieStyle style);
std::unique_ptr<Plot> MakeStagePlot(const ChartSpec& spec, StageStyle style);
std::unique_ptr<Plot> MakeSurfacePlot(const ChartSpec& spec);
std::unique_ptr<Plot> MakePointPlot(const ChartSpec& spec, PointStyle style);

// The categories of a plot with axes along x: slot c of cPlotWidth / categories.
inline float CategorySlot(const ChartSpec& spec) { return cPlotWidth / float(std::max<size_t>(CategoryCount(spec), 1)); }
inline float CategoryX(const ChartSpec& spec, size_t c) { return -0.5f * cPlotWidth + CategorySlot(spec) * (float(c) + 0.5f); }

// The value scale of values by category, stacked or side by side; bars include 0.
std::unique_ptr<Scale> CategoryValueScale(const ChartSpec& spec, bool bStacked, bool bIncludeZero);

// The labels of a plot of categories: one per category, under its slot.
class CategoryPlot : public Plot {
public:
    using Plot::Plot;
    PlotFrame Frame() const override { return PlotFrame::Axes; }
    float Rotation() const override { return 24.0f; }
    float Elevation() const override { return 14.0f; }
    size_t CategoryLabels(const Scale&) const override { return CategoryCount(m_Spec); }
    std::string CategoryLabel(const Scale&, size_t c) const override { return CategoryName(c); }
    float CategoryLabelX(const Scale&, size_t c) const override { return CategoryX(m_Spec, c); }
    std::string Describe(size_t s, int32_t id) const override {
        return SeriesName(s) + ", " + CategoryName(size_t(id)) + ": " + Exact(s, Value(s, size_t(id)));
    }
    ElementName Name(size_t s, int32_t id) const override { return {CategoryName(size_t(id)), Value(s, size_t(id))}; }

protected:
    double Value(size_t s, size_t c) const { return c < m_Spec.series[s].values.size() ? m_Spec.series[s].values[c] : 0.0; }
};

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
std::string SliceShare(const ChartSpec& spec, const std::optional<NumberFormat>& format, size_t i);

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
void RenderMarkers(PlotContext& context, const ChartSpec& spec, size_t s, const std::vector<size_t>& indices,
                   const PlaceMarker& place);
constexpr size_t cSpriteMarkers = 1000;

}  // namespace ZARaziCharts
