// The plots: one class per chart family draws its data with the library's shapes. A plot
// measures its data (the scales and the scene's extent), renders into the context that the
// frame around it lends it (the device, the scales placed in the scene, the fills, the labels'
// overlay), and describes and names each element for hit tests and tooltips. The one switch on
// a chart's kind is MakePlot; the frame (charts/frame) asks the plot, never the kind.
//
//   bars and their shapes   BarPlot.cpp      lines                LinePlot.cpp
//   pies and doughnuts      PiePlot.cpp      funnels, pyramids    StagePlot.cpp
//   surfaces                SurfacePlot.cpp  scatter and bubbles  PointPlot.cpp
#pragma once

#include "charts/scales/Scale.h"
#include "charts/description/ChartFile.h"

#include <ZARazi/GLCamera.h>
#include <ZARazi/GLDevice.h>
#include <ZARazi/GLVector.h>
#include <ZARazi/Platform/Types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vevoror::Chart::ZARazi {
class GLTexture;
}

namespace ZARaziCharts {

namespace Z = Vevoror::Chart::ZARazi;

// Charts with axes are this wide in scene units; the value axis is as tall as the plot's
// shape asks.
constexpr float cPlotWidth = 10.0f;
// Text sizes in points.
constexpr float cTitlePoints = 14.0f, cAxisPoints = 10.0f, cTickPoints = 9.0f, cLabelPoints = 8.0f;

// What stands around a plot: value and category axes along walls, a surface's three axes, or
// the title and legend only.
enum class PlotFrame { Axes, Surface, None };
// How the legend shows an entry of a series: a swatch of its fill, its marker, or its line and
// marker.
enum class LegendSymbol { Swatch, Marker, Line };

// The data's extent: the value scale (and the x scale of points), and for plots without axes
// the scene's box (with axes the frame sizes the box to the room it leaves).
struct PlotExtent {
    // The value scale, the secondary value scale (of the series on the right's axis), the x scale.
    std::unique_ptr<Scale> value, secondary, x;
    // The floor's depth of a plot with axes, in scene units.
    float depth = 0.5f;
    // The value axis' height in scene units, for plots without axes.
    float height = 3.0f;
    Z::GLVector dimensions{100.0f, 60.0f, 60.0f};
    Z::GLVector offset{0.0f, -20.0f, 0.0f};
};

// A legend entry: a name and a fill; series >= 0 shows that series' symbol.
struct LegendEntry {
    std::string name;
    SeriesFill fill;
    Z::GLTexture* texture = nullptr;
    int series = -1;
    // The symbol of a series' entry.
    LegendSymbol symbol = LegendSymbol::Swatch;
};

// What a hit test says of an element besides its series: the category it stands in (none for
// points) and the value it shows (a point's y).
struct ElementName {
    std::optional<std::string> category;
    double value = 0.0;
};

// What the frame lends a plot while it renders: the device to draw with, the scales placed in
// the scene, the series' fills and hit objects, the labels' overlay and the frame itself.
class PlotContext {
public:
    virtual ~PlotContext() = default;
    virtual Z::GLDevice& Device() = 0;
    virtual Z::GLCamera& Camera() = 0;
    // Normal rendering; selection and mask renderings draw the chart's objects only.
    virtual bool IsImage() const = 0;
    virtual const Scale& ValueScale() const = 0;
    virtual const Scale& XScale() const = 0;
    // Where a value of series s stands up its value axis (the secondary one for the series on
    // it): as a fraction of the axis, not clamped, and in scene units, clamped to its ends.
    virtual double SeriesFraction(size_t s, double v) const = 0;
    virtual const Scale& SeriesScale(size_t s) const = 0;
    virtual float SeriesY(size_t s, double v) const = 0;
    // Where a value stands up the value axis (clamped to its ends), the axis' height, the
    // floor's depth.
    virtual float Y(double v) const = 0;
    virtual float Height() const = 0;
    virtual float Depth() const = 0;
    // A point of the scene in the picture's pixels.
    virtual P::PointF Project(float x, float y, float z) const = 0;
    virtual P::Size PictureSize() const = 0;
    // The element's object of series s, to pass to SetEventSink.
    virtual Z::IObjectEventSink* Object(size_t s) = 0;
    // The fills of the series and of the slices, in the device (material, and texture in normal
    // rendering); Swatch is a fill's colour.
    virtual void UseSeriesFill(size_t s, bool bTexture = true) = 0;
    virtual void UseSliceFill(size_t i) = 0;
    // A colour of an element's own (a highlighted bar or point).
    virtual void UseColor(P::Color c) = 0;
    virtual P::Color SeriesColor(size_t s) const = 0;
    // Text sizes at the chart's scale, in pixels.
    virtual float Px(float points) const = 0;
    // The frame: title, legend and axes, drawn where the plot wants them (after its shapes,
    // before its value labels).
    virtual void DrawFrame() = 0;
    // The walls' grid lines, and the line of the base (0) across the floor's front.
    virtual void RenderGrid() = 0;
    virtual void RenderBaseLine() = 0;
    // Value labels in the overlay: asked for between BeginLabels and EndLabels, each with the
    // box of its element in pixels (a bar's, a marker's) and where it goes, and placed together
    // at EndLabels so that none collides with another, with an element other than its own, the
    // legend or the picture's edge (LabelPlacement.h); the others are left out and counted.
    virtual void BeginLabels() = 0;
    virtual void EndLabels() = 0;
    virtual void ValueLabel(const std::string& text, const Box& element, LabelPlace place, bool point, bool downward) = 0;
    // The labels of slices around the ellipse of a pie's top (centre and radii in pixels): on
    // their slices where they fit, else outside with leader lines (PlaceSliceLabels).
    virtual void SliceLabels(const std::vector<std::string>& texts, std::vector<SliceLabel> slices, P::PointF centre, float rx, float ry,
                             float inner) = 0;
    // A label at a point, centred on it (a funnel's or pyramid's stage): placed as a value
    // label inside an element of the given box.
    virtual P::SizeF LabelSize(const std::string& text) = 0;
};

class Plot {
public:
    explicit Plot(const ChartDescription& spec) : m_Spec(spec) {}
    virtual ~Plot() = default;
    Plot(const Plot&) = delete;
    Plot& operator=(const Plot&) = delete;

    // The view unless the file gives one: turned about the vertical and raised, in degrees.
    virtual float Rotation() const = 0;
    virtual float Elevation() const = 0;
    virtual PlotFrame Frame() const = 0;
    virtual LegendSymbol Symbol() const { return LegendSymbol::Swatch; }
    // Whether each slice (category) has a fill of its own.
    virtual bool SliceFills() const { return false; }
    // The data's scales and extent.
    virtual PlotExtent Measure() const = 0;
    virtual void Render(PlotContext& context) = 0;
    // The tooltip of element id of series s, and its names in a hit answer.
    virtual std::string Describe(size_t s, int32_t id) const = 0;
    virtual ElementName Name(size_t s, int32_t id) const = 0;
    // Whether the lights go with the viewer (every side a turn shows is lit) rather than stand
    // in the scene.
    virtual bool LightsWithViewer() const { return false; }
    // Whether series s's markers are drawn (a line's may stand too close together); its legend
    // entry then shows them too.
    virtual bool MarkersShown(PlotContext&, size_t) const { return true; }
    // The legend's entries; by default one per series.
    virtual std::vector<LegendEntry> Legend(const std::vector<SeriesFill>& seriesFills, const std::vector<Z::GLTexture*>& textures,
                                            const std::vector<SeriesFill>& sliceFills, const Scale& value) const;
    // The labels under the floor's front edge of a plot with axes: how many, each one's text
    // and where it stands across.
    virtual size_t CategoryLabels(const Scale&) const { return 0; }
    virtual std::string CategoryLabel(const Scale&, size_t) const { return {}; }
    virtual float CategoryLabelX(const Scale&, size_t) const { return 0.0f; }
    // Whether the category labels stand between categories' ends (points: at both ends).
    virtual bool LabelsSpanEnds() const { return false; }

protected:
    const ChartDescription& m_Spec;

    // How a value of series s is written: the series' format, else the chart's, else the value
    // axis'.
    const std::optional<NumberFormat>& FormatOf(size_t s) const;
    std::string Exact(size_t s, double v) const;
    std::string Short(size_t s, double v) const;
    std::string XText(double x) const;
    bool LabelsOn(size_t s) const;
    // Where series s's value labels go: its own placement, else the chart's; auto in a stack
    // is the centre of its part.
    LabelPlace LabelPlaceOf(size_t s) const;
    std::string SeriesName(size_t s) const;
    std::string CategoryName(size_t c) const;
};

// The plot of the chart's family.
std::unique_ptr<Plot> MakePlot(const ChartDescription& spec);

// Categories of a chart: the named ones, or as many as the longest series has values.
size_t CategoryCount(const ChartDescription& spec);
// The names the legend and the tooltips give a series ("Series 2" when it has none) and a
// category ("3" when the chart names none), and a surface's column ("column 3" when unnamed).
std::string ChartSeriesName(const ChartDescription& spec, size_t s);
std::string ChartCategoryName(const ChartDescription& spec, size_t c);
std::string ChartColumnName(const ChartDescription& spec, size_t c);

// The corner of a surface's floor (x, z at +-3) lowest in the picture, which is the nearest.
std::pair<float, float> NearCorner(const PlotContext& context);

// The number format of the value axis' ticks: the axis', else the chart's.
const std::optional<NumberFormat>& TickFormat(const ChartDescription& spec);

}  // namespace ZARaziCharts
