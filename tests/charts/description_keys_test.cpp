// The chart file's keys for reports: gaps, time categories, combinations and a second axis,
// colours per element and palettes, labels, links, legends and slices, read and refused.
#include "charts/description/ChartFile.h"
#include "charts/scales/TimeScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace ZARaziCharts;

namespace {

ChartDescription Read(const std::string& text) { return ParseChart(text, "c.json", "."); }

std::string Fault(const std::string& text) {
    try {
        Read(text);
    } catch (const ChartFileError& e) {
        return e.what();
    }
    return "accepted";
}

}  // namespace

TEST(ChartKeys, NullAndNaNAreNoValue) {
    // In the text's table, in the tree the reader walks when a table breaks off, beside the
    // text as a host's array, and as an empty CSV field.
    const ChartDescription text = Read(R"({"kind": "line", "series": [{"values": [1, null, 3]}]})");
    ASSERT_EQ(text.series[0].values.size(), 3u);
    EXPECT_TRUE(std::isnan(text.series[0].values[1]));
    EXPECT_EQ(text.series[0].values[2], 3.0);
    const double given[] = {4, NAN, 6};
    const ChartDescription host = ParseChart(R"({"kind": "bar", "series": [{"values": null}]})", "c.json", ".",
                                      ChartArrays{{"/series/0/values", ChartArray{given, 3, 1, 1}}});
    EXPECT_TRUE(std::isnan(host.series[0].values[1]));
    const ChartDescription points = Read(R"({"kind": "scatter", "series": [{"points": [[1, 2], [2, null], [3, 4]]}]})");
    EXPECT_TRUE(std::isnan(points.series[0].points[1][1]));
    // A pie with a missing slice still needs a value above 0; a log axis skips the gap.
    EXPECT_EQ(Fault(R"({"kind": "pie", "series": [{"values": [null, 0]}]})"),
              "c.json:1:27: the values of a pie chart must not all be 0");
    EXPECT_EQ(Fault(R"({"kind": "line", "axes": {"value": {"log": true}}, "series": [{"values": [1, null, 10]}]})"), "accepted");
    EXPECT_EQ(Fault(R"({"kind": "scatter", "series": [{"points": [[null, 2]]}]})"),
              "c.json:1:45: \"points\"[0][0] must be a number, not null");
    EXPECT_EQ(Fault(R"({"kind": "surface", "series": [{"grid": [[1, 2], [3, null]]}]})"),
              "c.json:1:54: a surface's heights must all be numbers");
    const double inf[] = {1, INFINITY};
    EXPECT_THROW(ParseChart(R"({"kind": "bar", "series": [{"values": null}]})", "c.json", ".",
                            ChartArrays{{"/series/0/values", ChartArray{inf, 2, 1, 1}}}),
                 ChartFileError);
    const auto dir = std::filesystem::temp_directory_path() / ("chart_keys_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "d.csv") << "day,a,b\nMon,1,\nTue,,2\n";
    const ChartDescription csv = ParseChart(R"({"kind": "line", "data": "d.csv"})", "c.json", dir.string());
    EXPECT_TRUE(std::isnan(csv.series[1].values[0]));
    EXPECT_TRUE(std::isnan(csv.series[0].values[1]));
    EXPECT_EQ(csv.series[1].values[1], 2.0);
    std::filesystem::remove_all(dir);
}

TEST(ChartKeys, DatedCategoriesAndPointsMakeATimeAxis) {
    const ChartDescription bars = Read(R"({"kind": "bar", "categories": ["2024-01-31", "2024-02-29", "2024-03-31"],
        "axes": {"category": {"format": "%b %-d"}}, "series": [{"values": [1, 2, 3]}]})");
    EXPECT_TRUE(bars.timeAxis);
    ASSERT_EQ(bars.categoryTimes.size(), 3u);
    EXPECT_EQ(bars.categoryTimes[1] - bars.categoryTimes[0], 29 * 86400.0);
    EXPECT_EQ(bars.categoryAxis.timeFormat, "%b %-d");
    // Names that merely look like years stay names; "time" decides either way.
    EXPECT_FALSE(Read(R"({"kind": "bar", "categories": ["2023", "2024"], "series": [{"values": [1, 2]}]})").timeAxis);
    EXPECT_FALSE(Read(R"({"kind": "bar", "categories": ["2024-01", "2024-02"], "axes": {"category": {"time": false}},
        "series": [{"values": [1, 2]}]})").timeAxis);
    EXPECT_TRUE(Read(R"({"kind": "line", "categories": ["2023", "2024"], "axes": {"category": {"time": true}},
        "series": [{"values": [1, 2]}]})").timeAxis);
    const ChartDescription scatter = Read(R"({"kind": "scatter", "series": [{"points": [["2024-03-01T12:00Z", 2], ["2024-03-02", 3]]}]})");
    EXPECT_TRUE(scatter.timeAxis);
    EXPECT_EQ(scatter.series[0].points[0][0], *ParseIsoTime("2024-03-01T12:00"));
    const struct {
        const char *text, *fault;
    } faults[] = {
        {R"({"kind": "line", "categories": ["2024-01", "May"], "axes": {"category": {"time": true}}, "series": [{"values": [1, 2]}]})",
         "c.json:1:44: category \"May\" is not an ISO 8601 date or date-time (2024-03-31, 2024-03-31T14:05)"},
        {R"({"kind": "line", "categories": ["2024-01"], "axes": {"category": {"format": "%Q"}}, "series": [{"values": [1]}]})",
         "c.json:1:77: \"format\": unknown time field %Q (known: %Y %y %m %d %e %j %b %B %a %A %q %H %I %p %M %S %L %%, and %-m %-d %-H %-I)"},
        {R"({"kind": "bar", "categories": ["a"], "axes": {"category": {"format": ",.2f"}}, "series": [{"values": [1]}]})",
         "c.json:1:70: a \"format\" is for the category axis of a time or scatter chart"},
        {R"({"kind": "scatter", "series": [{"points": [["2024-03-01", 2], [5, 3]]}]})",
         "c.json:1:64: the points' x must all be numbers or all be dates"},
        {R"({"kind": "scatter", "series": [{"points": [["2024-02-30", 2]]}]})",
         "c.json:1:45: \"points\"[0][0] must be a number or an ISO 8601 date, not \"2024-02-30\""},
        {R"({"kind": "pie", "axes": {"category": {"time": true}}, "series": [{"values": [1]}]})",
         "c.json:1:47: a time axis is for bar, line, scatter and bubble charts"},
    };
    for (const auto& f : faults) EXPECT_EQ(Fault(f.text), f.fault) << f.text;
}

TEST(ChartKeys, CombinationsSecondAxisColoursAndLinks) {
    const ChartDescription spec = Read(R"({"kind": "bar", "categories": ["a", "b", "c"],
        "axes": {"secondary": {"title": "Share", "min": 0, "max": 1, "format": ".0%", "step": 0.25}},
        "series": [{"values": [1, 2, 3], "colors": [null, "#FF0000"], "url": "https://example.com/a", "urls": ["b.html", null]},
                   {"kind": "line", "axis": "secondary", "values": [0.2, 0.5, 0.9], "marker": "star", "markerSize": 12}],
        "legend": "bottom", "labels": "outside", "palette": "okabe-ito", "sort": "descending"})");
    EXPECT_EQ(spec.series[0].kind, SeriesKind::Chart);
    EXPECT_EQ(spec.series[1].kind, SeriesKind::Line);
    EXPECT_TRUE(spec.series[1].secondary);
    EXPECT_EQ(spec.series[1].marker, MarkerShape::Star);
    EXPECT_EQ(spec.series[1].markerSize, 12.0f);
    EXPECT_EQ(spec.secondaryAxis.title, "Share");
    EXPECT_EQ(spec.secondaryAxis.step, 0.25);
    ASSERT_EQ(spec.series[0].elementColors.size(), 2u);
    EXPECT_FALSE(spec.series[0].elementColors[0]);
    EXPECT_EQ(spec.series[0].elementColors[1]->ToArgb(), 0xFFFF0000u);
    EXPECT_EQ(spec.series[0].url, "https://example.com/a");
    EXPECT_EQ(spec.series[0].urls, (std::vector<std::string>{"b.html", ""}));
    EXPECT_EQ(spec.legendPlace, LegendPlace::Bottom);
    EXPECT_TRUE(spec.labels);
    EXPECT_EQ(spec.labelPlace, LabelPlace::Outside);
    EXPECT_EQ(spec.palette, *NamedPalette("okabe-ito"));
    EXPECT_EQ(spec.sort, SortOrder::Descending);
    EXPECT_EQ(Read(R"({"kind": "bar", "legend": false, "series": [{"values": [1]}]})").legendPlace, LegendPlace::None);
    EXPECT_FALSE(Read(R"({"kind": "bar", "legend": "none", "series": [{"values": [1]}]})").legend);
    const ChartDescription own = Read(R"({"kind": "pie", "palette": ["#112233", "#445566"], "start": 90, "direction": "counterclockwise",
        "series": [{"values": [1, 2, 3]}]})");
    EXPECT_EQ(own.palette.size(), 2u);
    EXPECT_EQ(own.start, 90.0);
    EXPECT_FALSE(own.clockwise);
    EXPECT_TRUE(Read(R"({"kind": "doughnut", "series": [{"values": [1]}]})").clockwise);
}

TEST(ChartKeys, RefusesWhatTheKeysDoNotTake) {
    const struct {
        const char *text, *fault;
    } faults[] = {
        {R"({"kind": "bar", "series": [{"values": [1], "color": "#80FF0000"}]})",
         "c.json:1:53: \"color\": the data are drawn opaque: give #RRGGBB (or #FFRRGGBB), not '#80FF0000'"},
        {R"({"kind": "bar", "palette": ["#FF0000", "#40FF0000"], "series": [{"values": [1]}]})",
         "c.json:1:40: \"palette\"[1]: the data are drawn opaque: give #RRGGBB (or #FFRRGGBB), not '#40FF0000'"},
        {R"({"kind": "bar", "palette": "rainbow", "series": [{"values": [1]}]})",
         "c.json:1:28: \"palette\" must be one of safe, classic, okabe-ito, gray or a list of colours, not \"rainbow\""},
        {R"({"kind": "bar", "palette": [], "series": [{"values": [1]}]})", "c.json:1:28: \"palette\" must hold at least one colour"},
        {R"({"kind": "bar", "start": 90, "series": [{"values": [1]}]})", "c.json:1:26: \"start\" is for pie and doughnut charts"},
        {R"({"kind": "pie", "direction": "left", "series": [{"values": [1]}]})",
         "c.json:1:30: \"direction\" must be one of clockwise, counterclockwise, not \"left\""},
        {R"({"kind": "line", "sort": "ascending", "series": [{"values": [1]}]})",
         "c.json:1:26: \"sort\" is for bar, pie, doughnut, funnel and pyramid charts"},
        {R"({"kind": "bar", "labels": "above", "series": [{"values": [1]}]})",
         "c.json:1:27: \"labels\" must be true, false or one of auto, inside, center, outside, not \"above\""},
        {R"({"kind": "pie", "series": [{"values": [1], "kind": "line"}]})", "c.json:1:52: a series' \"kind\" is for bar and line charts"},
        {R"({"kind": "bar", "series": [{"values": [1], "axis": "right"}]})",
         "c.json:1:52: \"axis\" must be one of primary, secondary, not \"right\""},
        {R"({"kind": "pie", "axes": {"secondary": "x"}, "series": [{"values": [1]}]})",
         "c.json:1:39: \"secondary\" is for bar and line charts"},
        {R"({"kind": "bar", "axes": {"value": {"step": 0}}, "series": [{"values": [1]}]})", "c.json:1:44: \"step\" must be above 0"},
        {R"({"kind": "bar", "axes": {"value": {"log": true, "step": 2}}, "series": [{"values": [1]}]})",
         "c.json:1:57: \"step\" is not for log axes (their ticks are decades)"},
        {R"({"kind": "bar", "series": [{"values": [1], "colors": ["#FF0000", "#00FF00"]}]})",
         "c.json:1:54: \"colors\" has 2 entries for 1 values"},
        {R"({"kind": "bar", "series": [{"values": [1], "urls": ["a", "b"]}]})", "c.json:1:52: \"urls\" has 2 entries for 1 values"},
        {R"({"kind": "bar", "series": [{"values": [1], "markerSize": 100}]})",
         "c.json:1:58: \"markerSize\" must be from 1 to 64, not 100"},
        {R"({"kind": "bar", "series": [{"values": [1], "marker": "star"}]})",
         "c.json:1:54: \"marker\" is for line, scatter and bubble charts, and lines of bar charts"},
    };
    for (const auto& f : faults) EXPECT_EQ(Fault(f.text), f.fault) << f.text;
    // A line of a bar chart takes a marker.
    EXPECT_EQ(Fault(R"({"kind": "bar", "series": [{"values": [1], "kind": "line", "marker": "star"}]})"), "accepted");
}
