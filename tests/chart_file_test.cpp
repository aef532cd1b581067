// Chart description files: every example renders and names its data in hit tests; a malformed
// file gets one message with its line, column and key.
#include "tests/TestSupport.h"

#include "charts/frame/ChartDevice.h"
#include "charts/spec/ChartFile.h"
#include "charts/frame/ChartScene.h"

#include <ZARazi/GLBitmapRenderSurface.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

namespace Z = Vevoror::Chart::ZARazi;
namespace P = Vevoror::Chart::ZARazi::Platform;
namespace C = ZARaziCharts;

// Takes chart descriptions from text to picture: a ChartSpec is loaded from a file or parsed from
// a string, MakeChartDevice builds a device from it, and after Init and Render the tests read
// pixels, hit-test elements or query the camera, then call Dispose. That order matters, since
// bitmap, scene and camera are reached through the live device. Faulty input takes the other path:
// ParseChart has to throw ChartFileError, whose text is compared whole. Two parameterised fixtures
// carry the repeated cases, one over example names and one over a table of bad texts. The CSV
// tests write their own data files below the temporary directory and pass that directory as the
// base for relative names.
class ExampleChart : public ::testing::TestWithParam<std::string> {};

// Each example renders a picture of more than a few colours, and a hit test somewhere on it
// finds an element whose tooltip starts with one of the chart's series names.
TEST_P(ExampleChart, RendersAndNamesItsData) {
    const auto spec = std::make_shared<const C::ChartSpec>(C::LoadChartFile(std::string(ZARAZI_EXAMPLES_DIR) + "/" + GetParam() + ".json"));
    auto device = C::MakeChartDevice(spec, ZARaziRender::CameraOptions());
    device->Init(true, nullptr, P::Size(240, 160), -1);
    device->Render();
    auto* surface = dynamic_cast<Z::GLBitmapRenderSurface*>(device->GetRenderSurface());
    ASSERT_NE(surface, nullptr);
    const P::Bitmap& bmp = *surface->GetOutputBitmap();
    std::set<uint32_t> colours;
    for (int y = 0; y < bmp.GetHeight(); y += 2)
        for (int x = 0; x < bmp.GetWidth(); x += 2) colours.insert(bmp.GetPixel(x, y).ToArgb());
    EXPECT_GT(colours.size(), 30u);

    std::string tooltip;
    for (int y = 4; y < 160 && tooltip.empty(); y += 6)
        for (int x = 4; x < 240 && tooltip.empty(); x += 6) {
            Z::GLEventSinkDescription d;
            if (!device->GetSelectedObject(x, y, d)) continue;
            auto* o = dynamic_cast<ZARaziRender::ChartObject*>(d.ObjectEventSink);
            if (o && !o->IsBackground()) tooltip = o->GetTooltipText(d.ID);
        }
    bool named = false;
    for (const C::ChartSeries& s : spec->series) named = named || (!s.name.empty() && tooltip.rfind(s.name + ", ", 0) == 0);
    EXPECT_TRUE(named) << "tooltip: '" << tooltip << "'";
    ZARaziTest::ExpectNoGLError(*device);
    device->Dispose();
}

// GoogleTest accepts only letters, digits and underscores in a parameterised test's name, so a
// hyphen in an example name is replaced: "smooth-pie" would run as "smooth_pie". Two examples that
// differ only in hyphen and underscore would clash.
INSTANTIATE_TEST_SUITE_P(Examples, ExampleChart, ::testing::ValuesIn(ZARaziTest::ExampleChartNames()), [](const auto& info) {
    std::string n = info.param;
    for (char& c : n)
        if (c == '-') c = '_';
    return n;
});

// The bar example takes its categories, series names and values from the CSV file beside it,
// and its colours from the chart file.
TEST(ChartFile, ReadsCsvDataBesideTheFile) {
    const C::ChartSpec spec = C::LoadChartFile(std::string(ZARAZI_EXAMPLES_DIR) + "/bars.json");
    // Asserted rather than expected, since the lines below index series 1 and 2.
    ASSERT_EQ(spec.series.size(), 3u);
    EXPECT_EQ(spec.categories, (std::vector<std::string>{"Jan", "Feb", "Mar", "Apr", "May", "Jun"}));
    EXPECT_EQ(spec.series[1].name, "South");
    // Exact comparison of doubles works here because each decimal, read correctly, rounds to the
    // same double as the literal in this list.
    EXPECT_EQ(spec.series[1].values, (std::vector<double>{1.1, 1.8, 2.6, 1.5, 2.9, 2.0}));
    // The fill can be absent, so it is asserted before being dereferenced on the next line.
    ASSERT_TRUE(spec.series[2].fill);
    EXPECT_EQ(spec.series[2].fill->color.ToArgb(), P::Color::FromArgb(0x33, 0x73, 0xD9).ToArgb());
    EXPECT_EQ(spec.width, 800);
    EXPECT_EQ(spec.antialias, 4);
}

// The largest values a file may hold render, with their axis ticks, in bounded time.
TEST(ChartFile, ExtremeValuesRender) {
    for (const char* text : {"{\"kind\": \"bar\", \"series\": [{\"values\": [1e15, 1e-300, 0]}]}",
                             "{\"kind\": \"bubble\", \"series\": [{\"points\": [[-1e15, -1e15, 1e-300], [1e15, 1e15, 1e15]]}]}",
                             "{\"kind\": \"surface\", \"series\": [{\"grid\": [[-1e15, 1e15], [0, 0]]}]}"}) {
        SCOPED_TRACE(text);
        auto device = C::MakeChartDevice(std::make_shared<const C::ChartSpec>(C::ParseChart(text, "x.json", ".")), ZARaziRender::CameraOptions());
        device->Init(true, nullptr, P::Size(64, 48), -1);
        device->Render();
        ZARaziTest::ExpectNoGLError(*device);
        device->Dispose();
    }
}

// Charts turn on a turntable unless the file asks for the trackball: turned and tilted, a
// vertical of the scene through the centre of the perspective view stays vertical on the
// picture.
TEST(ChartFile, CameraTurnsOnATurntableUnlessTheFileAsksForTheTrackball) {
    const struct {
        const char* mode;
        Z::GLRotationMode expected;
    } cases[] = {{"", Z::GLRotationMode::Turntable},
                 {", \"mode\": \"turntable\"", Z::GLRotationMode::Turntable},
                 {", \"mode\": \"trackball\"", Z::GLRotationMode::Trackball}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string text =
            std::string("{\"kind\": \"bar\", \"series\": [{\"values\": [1, 2]}], \"camera\": {\"rotation\": 35, "
                        "\"elevation\": 30, \"projection\": \"perspective\"") +
            c.mode + "}}";
        auto device = C::MakeChartDevice(std::make_shared<const C::ChartSpec>(C::ParseChart(text, "x.json", ".")), ZARaziRender::CameraOptions());
        device->Init(true, nullptr, P::Size(200, 150), -1);
        device->Render();
        auto& scene = dynamic_cast<ZARaziRender::ChartScene&>(*device);
        const Z::GLCamera& camera = scene.GetSceneCamera();
        EXPECT_EQ(camera.GetRotationMode(), c.expected);
        // The vertical that the turn brings onto the centre of the view.
        const Z::GLVector offset = scene.GetSceneOffset();
        const float r = 35.0f * 3.14159265f / 180.0f, x = -offset.x * std::cos(r), z = -offset.x * std::sin(r);
        Z::GLVector bottom, top;
        camera.ProjectFloat(Z::GLVector(x, 0.0f, z), bottom);
        camera.ProjectFloat(Z::GLVector(x, 3.0f, z), top);
        EXPECT_GT(bottom.y - top.y, 10.0f);
        const float fLean = std::fabs(top.x - bottom.x);
        if (c.expected == Z::GLRotationMode::Turntable)
            EXPECT_LT(fLean, 1e-2f);
        else
            EXPECT_GT(fLean, 2.0f);
        device->Dispose();
    }
}

// Labels stand out from the background: dark on a light one, white on a dark one, and in the
// file's colour when it names one. The title's darkest and lightest pixels tell.
TEST(ChartFile, LabelsTakeTheColourThatStandsOutFromTheBackground) {
    const struct {
        const char* extra;
        P::Color wanted;
    } cases[] = {
        {"\"background\": \"#F4F4F0\"", P::Color::FromArgb(30, 32, 38)},
        {"\"background\": \"#14161C\"", P::Color::FromArgb(255, 255, 255)},
        {"\"background\": \"gradient:Horizontal:Variant1:#000000:#303850\"", P::Color::FromArgb(255, 255, 255)},
        {"\"background\": \"#14161C\", \"textColor\": \"#E02020\"", P::Color::FromArgb(0xE0, 0x20, 0x20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        const std::string text = std::string("{\"kind\": \"bar\", \"title\": \"MMMM\", \"legend\": false, "
                                             "\"series\": [{\"values\": [1, 2]}], ") + c.extra + "}";
        auto device = C::MakeChartDevice(std::make_shared<const C::ChartSpec>(C::ParseChart(text, "x.json", ".")), ZARaziRender::CameraOptions());
        device->Init(true, nullptr, P::Size(320, 240), -1);
        device->Render();
        const P::Bitmap& bmp = *dynamic_cast<Z::GLBitmapRenderSurface&>(*device->GetRenderSurface()).GetOutputBitmap();
        // The title's pixel farthest from the background's corner colour is its ink.
        const P::Color corner = bmp.GetPixel(2, 2);
        const auto distance = [&](P::Color a) {
            return std::abs(a.R - corner.R) + std::abs(a.G - corner.G) + std::abs(a.B - corner.B);
        };
        P::Color ink = corner;
        for (int y = 0; y < 28; ++y)
            for (int x = 100; x < 220; ++x)
                if (distance(bmp.GetPixel(x, y)) > distance(ink)) ink = bmp.GetPixel(x, y);
        EXPECT_EQ(ink.ToArgb(), c.wanted.ToArgb());
        device->Dispose();
    }
}

// One rejected text and the complete message expected for it, position included. Both point at
// string literals, so rows can be copied freely.
struct BadCase {
    const char* text;
    const char* message;
};

class MalformedChart : public ::testing::TestWithParam<BadCase> {};

// The message names the file, the line and column of the offending value (or key), and the key.
TEST_P(MalformedChart, NamesLineColumnAndKey) {
    // Serves as the base directory for files a description names; the rows that name missing files
    // use absolute paths.
    const std::string dir = ::testing::TempDir();
    try {
        C::ParseChart(GetParam().text, "sales.json", dir);
        // Reached when ParseChart returns without throwing. An exception of another type is not
        // caught here and GoogleTest reports it as a failure.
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
        // The search resumes behind the inserted line end. With "\r\n", resuming one character on
        // would find the newline just inserted and never finish: in "a\nb" the match is at 1, and
        // the next search starts at 3, on the b.
        for (size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + end.size())) text.replace(i, 1, end);
        return text;
    };
    // The UTF-8 mark is three bytes long, so a column counted from the raw start of the first line
    // would be 3 too high.
    const std::string bom = "\xEF\xBB\xBF";
    const std::string text = GetParam().text;
    for (const std::string& variant : {bom + text, withLineEnds(text, "\r"), withLineEnds(text, "\r\n"), bom + withLineEnds(text, "\r")}) {
        try {
            C::ParseChart(variant, "sales.json", ::testing::TempDir());
            ADD_FAILURE() << "accepted";
        } catch (const C::ChartFileError& e) {
            // PrintToString escapes the mark and the carriage returns, which would otherwise be
            // invisible in the failure output.
            EXPECT_EQ(std::string(e.what()), GetParam().message) << ::testing::PrintToString(variant);
        }
    }
}

// One instantiation runs both MalformedChart tests over each row, so a new row is also tried with
// the mark and the other line ends.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedChart, ::testing::ValuesIn(c_BadCases));

// CSV data reads the same whatever its line ends, and with a byte-order mark before its header.
TEST(ChartFile, CsvReadsEveryLineEndAndAByteOrderMark) {
    // This directory differs from the one in the CSV fault test, so the two can run at the same
    // time without overwriting each other's data.csv.
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "chart-csv-ends";
    std::filesystem::create_directories(dir);
    for (const char* bom : {"", "\xEF\xBB\xBF"}) {
        for (const char* end : {"\n", "\r\n", "\r"}) {
            SCOPED_TRACE(::testing::PrintToString(std::string(bom) + end));
            // Binary mode keeps the line ends as given; text mode on Windows would turn "\n" into
            // "\r\n". The temporary stream closes at the end of the statement, so the file is
            // complete before it is parsed. The quoted first field fails to read as quoted if the
            // mark is left in front of it, and the doubled line end puts an empty line between the
            // rows, which must not become a category.
            std::ofstream(dir / "data.csv", std::ios::binary) << bom << "\"month\",North,South" << end << "Jan,1,2" << end << end
                                                              << "Feb,3,4.5" << end;
            // The relative name "data.csv" is resolved against the directory in the third
            // argument, not against the working directory.
            const C::ChartSpec spec = C::ParseChart("{\"kind\": \"bar\", \"data\": \"data.csv\"}", "c.json", dir.string());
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

}  // namespace
