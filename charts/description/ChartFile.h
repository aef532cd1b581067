// The chart layer's description of a chart (charts/description): the chart files' reader, the data
// types it fills and the limits it holds a chart to. Nothing here draws: the reader and its
// tests need no renderer.
//
// Chart description files: a chart's kind, data, labels, background, camera and picture
// settings in JSON, with the data inline or in a CSV file beside it. Reading checks every key
// and value; a fault is a ChartFileError, one line naming the file, the line and column of the
// value concerned, and the key, each also a field of its own (CSV faults too).
#pragma once

#include "charts/layout/ChartLayout.h"
#include "charts/layout/LabelPlacement.h"
#include "charts/scales/Scale.h"
#include "charts/description/BackgroundSetting.h"
#include "charts/description/ChartPalette.h"
#include "charts/description/DataAccess.h"

#include <ZARazi/GLCamera.h>
#include <ZARazi/Platform/Types.h>

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ZARaziCharts {

namespace P = Vevoror::Chart::ZARazi::Platform;

enum class ChartKind { Bar, Pie, SmoothPie, Doughnut, Funnel, Pyramid, Line, Surface, Scatter, Bubble };
enum class BarShape { Box, CutEdge, SmoothEdge, Cylinder, Cone, Pyramid };
enum class BarLayout { SideBySide, Stacked };
enum class MarkerShape { Sphere, Rectangle, Ellipse, CutEdgeRectangle, Star, Cross, DiagonalCross };
enum class SortOrder { None, Ascending, Descending };
// What a series of a bar or line chart draws: the chart's kind, or bars or a line of its own.
enum class SeriesKind { Chart, Bar, Line };

// How a series (or a slice) is filled: a colour, or a texture from a gradient, a gradient
// scheme or a hatch pattern of two colours.
struct SeriesFill {
    enum class Kind { Color, Gradient, Scheme, Pattern };
    Kind kind = Kind::Color;
    P::Color color;
    // Gradient and scheme fills, as the background settings give them.
    ZARaziRender::BackgroundSetting spec;
    int pattern = 0;
    P::Color foreground, background;
};

struct ChartSeries {
    std::string name;
    // One value per category (bars, lines, pies, funnels, pyramids); NaN where the file has
    // null (no value: no bar, a gap in the line, no slice).
    std::vector<double> values;
    // Scatter and bubble points: x, y and, for bubbles, the size; a point whose y is NaN (null)
    // is not drawn. On a time axis x is seconds since 1970 (UTC).
    std::vector<std::array<double, 3>> points;
    // A surface's heights, row by row.
    std::vector<std::vector<double>> grid;
    std::optional<SeriesFill> fill;
    // Pies, funnels and pyramids: one fill per slice.
    std::vector<SeriesFill> sliceFills;
    // Bars, lines' markers and scatter points: a colour per element ("colors"); unset ones
    // take the series' colour.
    std::vector<std::optional<P::Color>> elementColors;
    MarkerShape marker = MarkerShape::Sphere;
    // The markers' size in pixels; unset, the kind's own.
    std::optional<float> markerSize;
    SeriesKind kind = SeriesKind::Chart;
    // Against the secondary value axis, on the right.
    bool secondary = false;
    // Where a click on the series leads, and on each of its elements (empty: the series').
    std::string url;
    std::vector<std::string> urls;
    // How its values are written, and whether they are drawn beside its bars or points; unset,
    // the chart's.
    std::optional<NumberFormat> format;
    std::optional<bool> labels;
    std::optional<LabelPlace> labelPlace;
};

struct ChartDescription {
    // The file's name as given, for messages and for naming the picture.
    std::string source;
    ChartKind kind = ChartKind::Bar;
    BarShape shape = BarShape::Box;
    BarLayout layout = BarLayout::SideBySide;
    std::string title;
    // The value axis (y; a surface's heights), the category axis (x: the categories, or the
    // points' x) and the depth axis (a surface's rows).
    AxisSpec valueAxis, categoryAxis, depthAxis;
    // The value axis on the right, for series that ask for it.
    AxisSpec secondaryAxis;
    bool legend = true;
    LegendPlace legendPlace = LegendPlace::Right;
    // Every value drawn beside its bar, point or slice; the chart's own number format.
    bool labels = false;
    LabelPlace labelPlace = LabelPlace::Auto;
    // The colours series (slices) take when the file gives them none.
    std::vector<P::Color> palette = DefaultPalette();
    // Pies and doughnuts: where the first slice starts, in degrees clockwise from 12 o'clock,
    // and which way the slices follow each other.
    double start = 0.0;
    bool clockwise = true;
    // Slices, stages and bars by value.
    SortOrder sort = SortOrder::None;
    // The categories (or a scatter's x values) are times: categoryTimes holds each category's
    // time in seconds since 1970 (UTC), and the category axis' timeFormat its labels' format.
    bool timeAxis = false;
    std::vector<double> categoryTimes;
    // Where each category stands across the plot, 0..1, and how wide a slot is there: by time
    // on a time axis, in the order of `sort` otherwise; empty when evenly in the file's order.
    std::vector<double> categoryPlaces;
    double categorySlot = 0.0;
    // The time axis' ends (the first and last time, with half a slot of room each side).
    double timeLow = 0.0, timeHigh = 1.0;
    std::optional<NumberFormat> format;
    // The size of text: 1 draws a 10 pt label 13 px high (96 dpi), whatever the picture's size.
    float scale = 1.0f;
    std::vector<std::string> categories;
    // A surface's rows by name, front to back.
    std::vector<std::string> rows;
    std::vector<ChartSeries> series;
    std::optional<ZARaziRender::BackgroundSetting> background;
    std::optional<float> rotation, elevation, zoom;
    std::optional<Vevoror::Chart::ZARazi::GLProjectionType> projection;
    // How the view turns: on a turntable (verticals stay upright) unless the file asks for the
    // trackball.
    Vevoror::Chart::ZARazi::GLRotationMode cameraMode = Vevoror::Chart::ZARazi::GLRotationMode::Turntable;
    // 0 when the file leaves the size to the command line.
    int width = 0, height = 0;
    std::optional<int> antialias;
    std::string font;
    // The labels' colour; without it, black or white, whichever stands out more from the
    // background.
    std::optional<Vevoror::Chart::ZARazi::Platform::Color> textColor;
};

// A fault in a chart file or its data, as "FILE:LINE:COLUMN: message". The fault also says
// where apart: the line and column (0 when unknown), the path of the value concerned in the
// chart text ("/series/0/values/3"; empty in a CSV file), its key ("values"; in a CSV file the
// column's series name), the message without the place, and the data file it is in (empty
// when it is in the chart text).
struct ChartFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
    int line = 0, column = 0;
    std::string path, key, detail;
    std::string file;
};

// Numbers a host program holds, given beside the chart text instead of written into it: the
// text has null where they stand ("values": null), and the table's rows stand in its place, each
// of `columns` numbers, row after row. A series' values are one column; points are rows of
// [x, y] or [x, y, size]; a grid is its rows. They are held to the same limits as numbers in the
// text, and their faults name the path of the number at fault.
struct ChartArray {
    const double* data = nullptr;
    size_t rows = 0, columns = 0;
    // 1 for a list of numbers, 2 for a table of rows.
    int dimensions = 1;
};
// By path of the value they stand for: "/series/0/values", "/series/1/points", "/series/0/grid".
using ChartArrays = std::map<std::string, ChartArray>;

// Reads the chart text; sName names it in messages and baseDir is where a CSV file it names is
// looked for; access says which files it may name.
ChartDescription ParseChart(const std::string& text, const std::string& sName, const std::string& baseDir,
                     const DataAccess& access = {});
ChartDescription ParseChart(const std::string& text, const std::string& sName, const std::string& baseDir,
                     const ChartArrays& arrays, const DataAccess& access = {});
// Reads a chart file, or standard input for "-".
ChartDescription LoadChartFile(const std::string& path, const DataAccess& access = {});

// The limits the reader holds a chart to.
constexpr int cMaxSeries = 64;
// Categories of a chart and values of a bar, pie, funnel or pyramid series.
constexpr int cMaxCategories = 10000;
// Values of a chart, all series together: a line's values, scatter and bubble points, a
// surface's heights.
constexpr int cMaxValues = 1000000;
constexpr int cMaxPoints = cMaxValues;
// Rows of a surface's grid, and heights of a row.
constexpr int cMaxGrid = 1000;
constexpr int cMaxPictureSide = 16384;
constexpr int cMaxNesting = 32;
// Values, coordinates and sizes lie within ±cMaxValue, well inside what the scene's floats hold.
constexpr double cMaxValue = 1e15;
// Chart and CSV files, and standard input, are read up to this size.
constexpr size_t cMaxFileBytes = size_t(64) << 20;

// What drawing a chart costs, in nanoseconds of this renderer on one core as measured, for each
// anti-aliasing pass: the picture's pixels, and each bar (by its shape), slice or stage (with its
// label), line value, point and marker (a bubble's more), and surface cell. An item costs more in a larger picture
// (its faces, outlines and label cover more pixels) and once more in every portion the picture
// is rendered in: an item's cost is multiplied by the portions plus the picture's pixels in
// units of cItemPixels. A chart costing more than cDrawBudget at the size, passes and portions
// it is drawn with is refused, so that every chart accepted is drawn in bounded time (about 12 s
// here) and memory.
constexpr long long cDrawBudget = 12000000000;
struct DrawCosts {
    // Box, cut-edge, smooth-edge, cylinder, cone, pyramid: as BarShape.
    long long bar[6];
    long long slice, stage, value, bubble, flatMarker, sphereMarker, cell, pixel;
};
constexpr DrawCosts cDrawCosts = {{35000, 12000, 70000, 80000, 45000, 40000}, 90000, 250000, 1000, 8000, 500, 2000, 1500, 15};
constexpr long long cItemPixels = 3000000;
// The picture size a chart without one is drawn at.
constexpr int cDefaultWidth = 800, cDefaultHeight = 600;
// The cost of drawing the chart at width x height in the given passes and portions.
long long DrawCost(const ChartDescription& spec, int width, int height, int passes, int portions = 1);
// At the chart's own size and anti-aliasing (or the defaults), whole.
long long DrawCost(const ChartDescription& spec);
// Empty when the chart may be drawn so, else the one line that refuses it, naming its cost and
// the budget.
std::string DrawBudgetRefusal(const ChartDescription& spec, int width, int height, int passes, int portions = 1);

}  // namespace ZARaziCharts
