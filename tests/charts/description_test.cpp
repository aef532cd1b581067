// The chart reader: CSV data beside the file, every fault named by its file, line, column and
// key (in the message and as fields), and the limits a chart is held to. Nothing is drawn.
#include "tests/charts/ChartFixtures.h"
#include "charts/description/ChartFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace ZARaziChartTest;

// The bar example takes its categories, series names and values from the CSV file beside it,
// and its colours from the chart file.
TEST(ChartFile, ReadsCsvDataBesideTheFile) {
    const C::ChartDescription spec = C::LoadChartFile(std::string(ZARAZI_EXAMPLES_DIR) + "/bars.json");
    ASSERT_EQ(spec.series.size(), 3u);
    EXPECT_EQ(spec.categories, (std::vector<std::string>{"Jan", "Feb", "Mar", "Apr", "May", "Jun"}));
    EXPECT_EQ(spec.series[1].name, "South");
    EXPECT_EQ(spec.series[1].values, (std::vector<double>{1.1, 1.8, 2.6, 1.5, 2.9, 2.0}));
    ASSERT_TRUE(spec.series[2].fill);
    EXPECT_EQ(spec.series[2].fill->color.ToArgb(), P::Color::FromArgb(0x33, 0x73, 0xD9).ToArgb());
    EXPECT_EQ(spec.width, 800);
    EXPECT_EQ(spec.antialias, 4);
}

struct BadCase {
    const char* text;
    const char* message;
};

class MalformedChart : public ::testing::TestWithParam<BadCase> {};

// The message names the file, the line and column of the offending value (or key), and the key.
TEST_P(MalformedChart, NamesLineColumnAndKey) {
    const std::string dir = ::testing::TempDir();
    try {
        C::ParseChart(GetParam().text, "sales.json", dir);
        ADD_FAILURE() << "accepted";
    } catch (const C::ChartFileError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

const BadCase c_BadCases[] = {
    {"{\"kind\": \"bar\",\n \"series\": [{\"values\": [1, \"x\"]}]}", "sales.json:2:28: \"values\" must be an array of numbers"},
    {"{\"kind\": \"bar\",\n \"series\": [{\"values\": 3}]}", "sales.json:2:24: \"values\" must be an array of numbers"},
    {"{\"kind\": \"bar\", \"colour\": \"#FF0000\", \"series\": [{\"values\": [1]}]}",
     "sales.json:1:17: unknown key \"colour\" (known: kind, shape, layout, title, axes, legend, categories, series, data, "
     "background, camera, size, antialias, font, textColor, format, labels, scale, palette, start, direction, sort, rows)"},
    {"{\"kind\": \"bar\", \"series\": [{\"value\": [1]}]}",
     "sales.json:1:29: unknown key \"value\" (known: name, values, points, grid, color, fill, colors, marker, format, labels, kind, axis, url, urls, markerSize)"},
    {"{\"series\": [{\"values\": [1]}]}", "sales.json:1:1: missing key \"kind\" (one of bar, stacked-bar, pie, ...)"},
    {"{\"kind\": \"bars\", \"series\": []}",
     "sales.json:1:10: \"kind\" must be one of bar, pie, smooth-pie, doughnut, funnel, pyramid, line, surface, scatter, "
     "bubble, stacked-bar, not \"bars\""},
    {"{\"kind\": \"bar\", \"series\": [{\"name\": \"A\"}]}", "sales.json:1:28: missing key \"values\" in series 0"},
    {"{\"kind\": \"pie\", \"series\": [{\"values\": [1, -2]}]}", "sales.json:1:43: \"values\"[1] must not be negative"},
    // A log axis refuses what it cannot show, where it stands.
    {"{\"kind\": \"line\", \"axes\": {\"value\": {\"log\": true}},\n \"series\": [{\"values\": [10, 0.5, 0]}]}",
     "sales.json:2:34: \"values\"[2]: a value on the log value axis must be above 0, not 0"},
    {"{\"kind\": \"scatter\", \"axes\": {\"category\": {\"log\": true}}, \"series\": [{\"points\": [[1, 2], [-3, 4]]}]}",
     "sales.json:1:90: \"points\"[1][0]: a value on the log category axis must be above 0, not -3"},
    {"{\"kind\": \"bar\", \"axes\": {\"value\": {\"log\": true, \"min\": 0}}, \"series\": [{\"values\": [1]}]}",
     "sales.json:1:56: \"min\" of a log axis must be above 0"},
    {"{\"kind\": \"bar\", \"axes\": {\"value\": {\"min\": 5, \"max\": 5}}, \"series\": [{\"values\": [1]}]}",
     "sales.json:1:53: \"max\" must be above \"min\""},
    {"{\"kind\": \"bar\", \"axes\": {\"category\": {\"max\": 5}}, \"series\": [{\"values\": [1]}]}",
     "sales.json:1:46: \"max\" is for numeric axes"},
    {"{\"kind\": \"stacked-bar\", \"axes\": {\"value\": {\"log\": true}}, \"series\": [{\"values\": [1]}]}",
     "sales.json:1:51: a log axis is not for stacked bars"},
    {"{\"kind\": \"bar\", \"axes\": {\"value\": 3}, \"series\": [{\"values\": [1]}]}",
     "sales.json:1:35: \"value\" must be a title or an object"},
    {"{\"kind\": \"bar\", \"format\": \"{:,.2q}\", \"series\": [{\"values\": [1]}]}",
     "sales.json:1:27: \"format\": bad format '{:,.2q}': expected [,][.N][f|%|s|g], as in \",.2f\" or \"{:.1%} of all\""},
    {"{\"kind\": \"bar\", \"scale\": 0, \"series\": [{\"values\": [1]}]}", "sales.json:1:26: \"scale\" must be from 0.25 to 8, not 0"},
    {"{\"kind\": \"bar\", \"categories\": [\"a\", \"b\"], \"series\": [{\"values\": [1]}]}",
     "sales.json:1:65: \"values\" must have one number per category (2), not 1"},
    {"{\"kind\": \"bar\", \"series\": [{\"values\": [1], \"color\": \"red\"}]}",
     "sales.json:1:53: \"color\": bad colour 'red': expected #RRGGBB or #AARRGGBB"},
    {"{\"kind\": \"bar\", \"series\": [{\"values\": [1], \"fill\": \"pattern:99:#000000:#FFFFFF\"}]}",
     "sales.json:1:52: \"fill\": bad pattern 'pattern:99:#000000:#FFFFFF': expected pattern:N:#FG:#BG, N from 0 to 47"},
    {"{\"kind\": \"bar\", \"series\": [{\"values\": [1]}], \"size\": {\"width\": 0, \"height\": 10}}",
     "sales.json:1:64: \"width\" must be from 1 to 16384, not 0"},
    {"{\"kind\": \"bar\", \"series\": [{\"values\": [1]}], \"size\": {\"width\": 10.5, \"height\": 10}}",
     "sales.json:1:64: \"width\" must be a whole number"},
    {"{\"kind\": \"bar\", \"series\": [{\"values\": [1]}], \"antialias\": 40}", "sales.json:1:59: \"antialias\" must be from 1 to 16, not 40"},
    {"{\"kind\": \"bar\", \"series\": [{\"values\": [1]}], \"camera\": {\"zoom\": \"big\"}}",
     "sales.json:1:65: \"zoom\" must be a number"},
    {"{\"kind\": \"bar\", \"series\": [{\"values\": [1]}], \"camera\": {\"projection\": \"pixels\"}}",
     "sales.json:1:71: \"projection\" must be one of perspective, orthogonal, pixel, not \"pixels\""},
    {"{\"kind\": \"pie\", \"series\": [{\"values\": [1]}], \"camera\": {\"projection\": \"pixel\"}}",
     "sales.json:1:71: \"pixel\" is for bar, line, scatter and bubble charts"},
    {"{\"kind\": \"bar\", \"series\": [{\"values\": [1]}], \"camera\": {\"mode\": \"free\"}}",
     "sales.json:1:65: \"mode\" must be one of turntable, trackball, not \"free\""},
    {"{\"kind\": \"bar\", \"series\": [{\"values\": [3e38]}]}", "sales.json:1:40: \"values\"[0] must be from -1e15 to 1e15"},
    {"{\"kind\": \"bar\", \"series\": [{\"values\": [1e999]}]}", "sales.json:1:40: number 1e999 is out of range"},
    {"{\"kind\": \"bar\", \"background\": \"plaid\", \"series\": [{\"values\": [1]}]}",
     "sales.json:1:31: \"background\": bad colour 'plaid': expected #RRGGBB or #AARRGGBB"},
    {"{\"kind\": \"pie\", \"series\": [{\"values\": [0, 0]}]}", "sales.json:1:27: the values of a pie chart must not all be 0"},
    {"{\"kind\": \"pie\", \"series\": [{\"values\": [1]}, {\"values\": [2]}]}", "sales.json:1:27: a pie chart shows one series, not 2"},
    {"{\"kind\": \"scatter\", \"series\": [{\"points\": [[1, 2], [3]]}]}", "sales.json:1:52: \"points\"[1] must be [x, y]"},
    {"{\"kind\": \"bubble\", \"series\": [{\"points\": [[1, 2, 0]]}]}", "sales.json:1:50: a bubble's size must be above 0"},
    {"{\"kind\": \"surface\", \"series\": [{\"grid\": [[1, 2], [3]]}]}",
     "sales.json:1:50: \"grid\"[1] must have as many numbers as the first row"},
    {"{\"kind\": \"line\", \"shape\": \"cone\", \"series\": [{\"values\": [1]}]}", "sales.json:1:27: \"shape\" is for bar charts"},
    {"{\"kind\": \"bar\", \"data\": \"/nonexistent/missing.csv\"}", "sales.json:1:25: \"data\": cannot read '/nonexistent/missing.csv'"},
    {"{\"kind\": \"bar\",\n  \"series\": [{\"values\": [1,]}]}", "sales.json:2:28: not JSON: syntax error while parsing value - unexpected ']'; expected '[', '{', or a literal"},
    {"[1, 2]", "sales.json:1:1: a chart file must be an object"},
    {"{\"kind\": \"bar\", \"background\": \"image:/nonexistent/sky.png\", \"series\": [{\"values\": [1]}]}",
     "sales.json:1:31: \"background\": cannot read '/nonexistent/sky.png'"},
    {"{\"kind\": \"bar\", \"title\": [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}",
     "sales.json:1:57: nested deeper than 32 levels"},
    {"", "sales.json:1:1: not JSON: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
    {"{\"kind\": \"bar\", \"legend\": \"yes\", \"series\": [{\"values\": [1]}]}", "sales.json:1:27: \"legend\" must be true, false or one of right, left, top, bottom, none, not \"yes\""},
    {"{\"kind\": \"bar\", \"series\": [{\"values\": [1], \"name\": 7}]}", "sales.json:1:52: \"name\" must be a string"},
};

// The same text behind a byte-order mark or with other line ends reports the same line and
// column: editors show neither the mark nor which line end a file uses.
TEST_P(MalformedChart, SamePositionBehindAByteOrderMarkAndWithOtherLineEnds) {
    const auto withLineEnds = [](std::string text, const std::string& end) {
        for (size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + end.size())) text.replace(i, 1, end);
        return text;
    };
    const std::string bom = "\xEF\xBB\xBF";
    const std::string text = GetParam().text;
    for (const std::string& variant : {bom + text, withLineEnds(text, "\r"), withLineEnds(text, "\r\n"), bom + withLineEnds(text, "\r")}) {
        try {
            C::ParseChart(variant, "sales.json", ::testing::TempDir());
            ADD_FAILURE() << "accepted";
        } catch (const C::ChartFileError& e) {
            EXPECT_EQ(std::string(e.what()), GetParam().message) << ::testing::PrintToString(variant);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedChart, ::testing::ValuesIn(c_BadCases));

// CSV data reads the same whatever its line ends, and with a byte-order mark before its header.
TEST(ChartFile, CsvReadsEveryLineEndAndAByteOrderMark) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "chart-csv-ends";
    std::filesystem::create_directories(dir);
    for (const char* bom : {"", "\xEF\xBB\xBF"}) {
        for (const char* end : {"\n", "\r\n", "\r"}) {
            SCOPED_TRACE(::testing::PrintToString(std::string(bom) + end));
            std::ofstream(dir / "data.csv", std::ios::binary) << bom << "\"month\",North,South" << end << "Jan,1,2" << end << end
                                                              << "Feb,3,4.5" << end;
            const C::ChartDescription spec = C::ParseChart("{\"kind\": \"bar\", \"data\": \"data.csv\"}", "c.json", dir.string());
            EXPECT_EQ(spec.categories, (std::vector<std::string>{"Jan", "Feb"}));
            ASSERT_EQ(spec.series.size(), 2u);
            EXPECT_EQ(spec.series[0].name, "North");
            EXPECT_EQ(spec.series[1].values, (std::vector<double>{2, 4.5}));
        }
    }
}

// CSV faults name the CSV file, its line and column and the series' column, in the message and
// as fields of their own.
TEST(ChartFile, CsvFaultsNameTheirLineAndColumn) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "chart-csv";
    std::filesystem::create_directories(dir);
    struct Case {
        const char* csv;
        const char* message;
        int line, column;
        const char* key;
    };
    const Case cases[] = {
        {"month,North\nJan,1\nFeb,x\n", ":3:5: \"North\" must be a number from -1e15 to 1e15, not 'x'", 3, 5, "North"},
        {"month,North,South\nJan,1\n", ":2:1: a row must have 3 fields, not 2", 2, 1, ""},
        {"month\nJan\n", ":1:1: the header must name the category column and at least one series", 1, 1, ""},
        {"month,\"North\nJan,1\n", ":1:12: unterminated quote", 1, 12, ""},
        // Lines end at a lone CR too; columns count from after a byte-order mark.
        {"month,North\rJan,1\rFeb,x\r", ":3:5: \"North\" must be a number from -1e15 to 1e15, not 'x'", 3, 5, "North"},
        {"\xEF\xBB\xBFmonth,\"North\r\nJan,1\r\n", ":1:12: unterminated quote", 1, 12, ""},
    };
    for (const Case& c : cases) {
        std::ofstream(dir / "data.csv", std::ios::binary) << c.csv;
        try {
            C::ParseChart("{\"kind\": \"bar\", \"data\": \"data.csv\"}", "c.json", dir.string());
            ADD_FAILURE() << c.csv << " accepted";
        } catch (const C::ChartFileError& e) {
            EXPECT_EQ(std::string(e.what()), (dir / "data.csv").string() + c.message) << c.csv;
            EXPECT_EQ(std::pair(e.line, e.column), std::pair(c.line, c.column)) << c.csv;
            EXPECT_EQ(e.key, c.key) << c.csv;
            EXPECT_EQ(e.file, (dir / "data.csv").string()) << c.csv;
            EXPECT_EQ(e.path, "") << c.csv;
            EXPECT_EQ(e.detail, std::string(c.message).substr(std::string(c.message).find(": ") + 2)) << c.csv;
        }
    }
}

// Over a limit: the message names the place of the array (or series) at fault and the limit.
TEST(ChartFile, RefusesWhatIsOverALimit) {
    const std::string bars26 =
        "{\"kind\": \"bar\", \"shape\": \"cylinder\", \"series\": [" + Repeat("{\"values\": [" + Repeat("1", 10000) + "]}", 26) + "]}";
    const std::string lines2 = "{\"kind\": \"line\", \"series\": [{\"values\": [" + Repeat("1", 600000) + "]}, {\"values\": [" +
                               Repeat("1", 600000) + "]}]}";
    const std::string title = "{\"kind\": \"bar\", \"title\": [" + Repeat("[" + Repeat("0", 10000) + "]", 25) + "]}";
    const auto find = [](const std::string& text, const std::string& what, size_t from = 0) { return text.find(what, from); };
    struct Case {
        std::string text, message;
        // The byte of the text the message points at (the texts are one line).
        size_t at;
    };
    const std::string texts[] = {
        "{\"kind\": \"bar\", \"categories\": [" + Repeat("\"a\"", 10001) + "]}",
        "{\"kind\": \"bar\", \"series\": [{\"values\": [" + Repeat("1", 10001) + "]}]}",
        "{\"kind\": \"line\", \"series\": [{\"values\": [" + Repeat("1", 1000001) + "]}]}",
        "{\"kind\": \"scatter\", \"series\": [{\"points\": [" + Repeat("[1, 2]", 1000001) + "]}]}",
        "{\"kind\": \"surface\", \"series\": [{\"grid\": [[" + Repeat("1", 1001) + "]]}]}",
        "{\"kind\": \"line\", \"series\": [{\"values\": [" + Repeat("1", 20000) + ", \"x\"]}]}",
        "{\"kind\": \"scatter\", \"series\": [{\"points\": [" + Repeat("[1, 2]", 5000) + ", [1]]}]}",
        "{\"kind\": \"bubble\", \"series\": [{\"points\": [" + Repeat("[1, 2]", 3) + "]}]}",
    };
    const Case cases[] = {
        {texts[0], "\"categories\" holds more than 10000 entries", find(texts[0], "[")},
        {texts[1], "\"values\" holds more than 10000 entries", find(texts[1], "[1")},
        {texts[2], "\"values\" holds more than 1000000 entries", find(texts[2], "[1")},
        {texts[3], "\"points\" holds more than 1000000 entries", find(texts[3], "[[1")},
        {texts[4], "\"grid\"[0] holds more than 1000 entries", find(texts[4], "[1")},
        {lines2, "the chart holds more than 1000000 values, the most a chart file holds", find(lines2, "[1", find(lines2, "]}, {"))},
        // The 13th series of cylinders crosses the budget.
        {bars26, "the chart costs 24135200000 to draw at 800x600 in 1 pass, above the budget of 12000000000 (nanoseconds here; each "
                 "bar, slice, value or cell by its kind and the picture's size)",
         [&] {
             size_t at = 0;
             for (int i = 0; i < 13; ++i) at = find(bars26, "{\"values\"", at + 1);
             return at;
         }()},
        // The 200001st value: the 9978th number of the 20th array of 10000 (each "0," or "[").
        {title, "the chart file holds more than 200000 values besides the series' numbers", find(title, "[") + 1 + 19 * 20002 + 1 + 2 * 9977},
        // Numbers that do not make a table are checked as the text has them, wherever they are.
        {texts[5], "\"values\" must be an array of numbers", find(texts[5], "\"x\"")},
        {texts[6], "\"points\"[5000] must be [x, y]", find(texts[6], "[1]")},
        {texts[7], "\"points\"[0] must be [x, y, size]", find(texts[7], "[1")},
    };
    for (const Case& c : cases) {
        const std::string expected = "x.json:1:" + std::to_string(c.at + 1) + ": " + c.message;
        try {
            C::ParseChart(c.text, "x.json", ".");
            ADD_FAILURE() << c.message << ": accepted";
        } catch (const C::ChartFileError& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
    }
}

// A line of a million points and a scatter of as many, their markers spheres, are within the
// limits and the budget.
TEST(ChartFile, AcceptsAMillionValues) {
    const C::ChartDescription line = C::ParseChart("{\"kind\": \"line\", \"series\": [{\"values\": [" + Repeat("1.5", 1000000) + "]}]}", "x.json", ".");
    ASSERT_EQ(line.series[0].values.size(), 1000000u);
    EXPECT_LE(C::DrawCost(line), C::cDrawBudget);
    const C::ChartDescription scatter =
        C::ParseChart("{\"kind\": \"scatter\", \"series\": [{\"points\": [" + Repeat("[1, -2.5]", 1000000) + "]}]}", "x.json", ".");
    ASSERT_EQ(scatter.series[0].points.size(), 1000000u);
    EXPECT_EQ(scatter.series[0].points.back()[1], -2.5);
}

// CSV data is held to the same limits, read line by line.
TEST(ChartFile, CsvOverALimit) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "chart-csv-limits";
    std::filesystem::create_directories(dir);
    std::string rows;
    for (int i = 0; i < 10001; ++i) rows += "c,1\n";
    const std::pair<std::string, std::string> cases[] = {
        {std::string(100, ',') + "\n", ":1:1: more than 64 series"},
        {"month,North\n" + rows, ":10002:1: more than 10000 rows"},
    };
    for (const auto& [csv, message] : cases) {
        std::ofstream(dir / "data.csv", std::ios::binary) << csv;
        try {
            C::ParseChart("{\"kind\": \"bar\", \"data\": \"data.csv\"}", "c.json", dir.string());
            ADD_FAILURE() << message << ": accepted";
        } catch (const C::ChartFileError& e) {
            EXPECT_EQ(std::string(e.what()), (dir / "data.csv").string() + message);
        }
    }
    // A line takes as many rows as it has values.
    std::ofstream(dir / "data.csv", std::ios::binary) << "month,North\n" << rows;
    EXPECT_EQ(C::ParseChart("{\"kind\": \"line\", \"data\": \"data.csv\"}", "c.json", dir.string()).categories.size(), 10001u);
}

}  // namespace
