// Large charts: the reader refuses what is over a limit with its place and the limit, long
// series are thinned to the picture's resolution without losing their spikes, and many markers
// still answer hit tests.
#include "tests/TestSupport.h"

#include "charts/frame/ChartDevice.h"
#include "charts/spec/ChartFile.h"
#include "charts/frame/ChartScene.h"
#include "charts/layout/ChartThinning.h"
#include "charts/picture/ChartPicture.h"

#include <ZARazi/GLBitmapRenderSurface.h>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>

// Sanitizer builds take more time and memory than any bound of ours: there the tests check the
// answers only.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool cSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool cSanitized = true;
#else
constexpr bool cSanitized = false;
#endif
#else
constexpr bool cSanitized = false;
#endif

namespace {

namespace Z = Vevoror::Chart::ZARazi;
namespace P = Vevoror::Chart::ZARazi::Platform;
namespace C = ZARaziCharts;

std::string Repeat(const std::string& item, size_t n) {
    std::string s;
    s.reserve(item.size() * n + n);
    for (size_t i = 0; i < n; ++i) s += (i ? "," : "") + item;
    return s;
}

C::PixelPlace Places(const std::vector<float>& x, const std::vector<float>& y) {
    return [&x, &y](size_t i) { return std::make_pair(x[i], y[i]); };
}

TEST(ChartThinning, KeepsFirstLowestHighestAndLastOfEachColumn) {
    struct Case {
        std::vector<float> x, y;
        std::vector<size_t> kept;
    };
    const Case cases[] = {
        // No two points in a column: all of them.
        {{0.5f, 1.5f, 2.5f}, {3, 1, 2}, {0, 1, 2}},
        // One column: first, lowest, highest, last, in order.
        {{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, {5, 9, 4, 1, 6, 5}, {0, 1, 3, 5}},
        // Two columns of three; the highest of the first is also its last.
        {{0.1f, 0.5f, 0.9f, 1.1f, 1.5f, 1.9f}, {2, 1, 3, 0, 0, 0}, {0, 1, 2, 3, 5}},
        // A column visited again later is a run of its own.
        {{0.2f, 0.4f, 1.5f, 0.6f, 0.8f}, {1, 2, 3, 4, 5}, {0, 1, 2, 3, 4}},
        {{}, {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(C::ThinPerColumn(c.x.size(), Places(c.x, c.y)), c.kept) << ::testing::PrintToString(c.y);

    // A single spike among a million points in 1000 columns survives, and the rest shrinks to
    // at most four points a column.
    std::vector<float> x(1000000), y(1000000, 10.0f);
    for (size_t i = 0; i < x.size(); ++i) x[i] = float(i) / 1000.0f;
    y[654321] = 500.0f;
    const std::vector<size_t> kept = C::ThinPerColumn(x.size(), Places(x, y));
    EXPECT_LE(kept.size(), 4000u);
    EXPECT_TRUE(std::binary_search(kept.begin(), kept.end(), size_t(654321)));
}

TEST(ChartThinning, KeepsOnePointPerPixelAndThoseOffThePicture) {
    const std::vector<float> x = {1.2f, 1.7f, 2.0f, -3.0f, 1.9f, 50.0f, 1.1f};
    const std::vector<float> y = {1.5f, 1.1f, 1.0f, 1.0f, 1.9f, 2.0f, 2.2f};
    EXPECT_EQ(C::ThinPerPixel(x.size(), Places(x, y), 10, 10), (std::vector<size_t>{0, 2, 3, 5, 6}));
}

TEST(ChartThinning, LabelStepLeavesRoomForTheWidestLabel) {
    const auto width = [](float w) { return [w](size_t) { return w; }; };
    EXPECT_EQ(C::LabelStep(10, 100.0f, width(40.0f)), 1u);
    EXPECT_EQ(C::LabelStep(100, 10.0f, width(40.0f)), 5u);
    EXPECT_EQ(C::LabelStep(1000000, 0.001f, width(40.0f)), 50000u);
    // One very wide label among narrow ones: the step fits the widest of those drawn.
    EXPECT_EQ(C::LabelStep(100, 10.0f, [](size_t c) { return c == 3 ? 500.0f : 10.0f; }), 2u);
    EXPECT_EQ(C::LabelStep(5, 0.0f, width(1.0f)), 5u);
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
    const C::ChartSpec line = C::ParseChart("{\"kind\": \"line\", \"series\": [{\"values\": [" + Repeat("1.5", 1000000) + "]}]}", "x.json", ".");
    ASSERT_EQ(line.series[0].values.size(), 1000000u);
    EXPECT_LE(C::DrawCost(line), C::cDrawBudget);
    const C::ChartSpec scatter =
        C::ParseChart("{\"kind\": \"scatter\", \"series\": [{\"points\": [" + Repeat("[1, -2.5]", 1000000) + "]}]}", "x.json", ".");
    ASSERT_EQ(scatter.series[0].points.size(), 1000000u);
    EXPECT_EQ(scatter.series[0].points.back()[1], -2.5);
}

// The drawing budget counts each bar by its shape, every pass and the picture's pixels, at the
// chart's own size and passes and at those a caller gives: 25 series of 10,000 boxes are drawn
// in one pass (about 7 s here), not in 16, nor as cylinders; a picture of the largest size with
// one bar is not drawn in 16 passes. Just over the budget is refused, just under it accepted.
TEST(ChartFile, DrawingBudgetCountsShapesPassesAndPixels) {
    const auto bars = [](const std::string& shape, int series, int n, const std::string& extra) {
        return "{\"kind\": \"bar\", \"shape\": \"" + shape + "\"" + extra + ", \"series\": [" +
               Repeat("{\"values\": [" + Repeat("1", size_t(n)) + "]}", size_t(series)) + "]}";
    };
    struct Case {
        std::string text;
        bool accepted;
    };
    const std::string big = ", \"size\": {\"width\": 16384, \"height\": 16384}";
    const Case cases[] = {
        {bars("box", 25, 10000, ""), true},
        {bars("box", 25, 10000, ", \"antialias\": 16"), false},
        {bars("cylinder", 25, 10000, ""), false},
        {bars("cut-edge", 25, 10000, ""), true},
        {bars("box", 1, 1, big + ", \"antialias\": 2"), true},
        {bars("box", 1, 1, big + ", \"antialias\": 16"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 120));
        try {
            const C::ChartSpec spec = C::ParseChart(c.text, "x.json", ".");
            EXPECT_TRUE(c.accepted);
            EXPECT_LE(C::DrawCost(spec), C::cDrawBudget);
        } catch (const C::ChartFileError& e) {
            EXPECT_FALSE(c.accepted) << e.what();
            EXPECT_NE(std::string(e.what()).find("above the budget of 12000000000"), std::string::npos) << e.what();
        }
    }
    // The most boxes of a 4096 x 4096 picture in 16 passes, and one more.
    const C::ChartSpec one = C::ParseChart(bars("box", 1, 1, ""), "x.json", ".");
    const long long pass = C::DrawCost(one, 4096, 4096, 1);
    const long long perBar = C::DrawCost(C::ParseChart(bars("box", 1, 2, ""), "x.json", "."), 4096, 4096, 1) - pass;
    ASSERT_GT(perBar, 0);
    const int most = int((C::cDrawBudget / 16 - pass) / perBar) + 1;
    const std::string size4096 = ", \"size\": {\"width\": 4096, \"height\": 4096}, \"antialias\": 16";
    EXPECT_NO_THROW(C::ParseChart(bars("box", 1, most, size4096), "x.json", "."));
    EXPECT_THROW(C::ParseChart(bars("box", 1, most + 1, size4096), "x.json", "."), C::ChartFileError);
    // The same chart, accepted at its own size and passes, is refused at those a caller asks for,
    // and in more portions.
    const C::ChartSpec boxes = C::ParseChart(bars("box", 25, 10000, ""), "x.json", ".");
    EXPECT_EQ(C::DrawBudgetRefusal(boxes, 800, 600, 1), "");
    EXPECT_NE(C::DrawBudgetRefusal(boxes, 800, 600, 16).find("at 800x600 in 16 passes, above the budget"), std::string::npos);
    const C::ChartSpec few = C::ParseChart(bars("box", 1, most, size4096), "x.json", ".");
    EXPECT_NE(C::DrawBudgetRefusal(few, 4096, 4096, 16, 8).find("in 16 passes and 8 portions"), std::string::npos);
    C::PictureRequest sixteen;
    sixteen.antialias = 16;
    EXPECT_THROW(C::PlanPicture(&boxes, sixteen), C::PictureBudgetError);
    EXPECT_NO_THROW(C::PlanPicture(&boxes, C::PictureRequest{}));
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

struct Rendered {
    std::unique_ptr<Z::GLDevice> device;
    const P::Bitmap* bitmap = nullptr;
};

Rendered Render(const C::ChartSpec& spec, int width, int height) {
    Rendered r;
    r.device = C::MakeChartDevice(std::make_shared<const C::ChartSpec>(spec), ZARaziRender::CameraOptions());
    r.device->Init(true, nullptr, P::Size(width, height), -1);
    r.device->Render();
    r.bitmap = dynamic_cast<Z::GLBitmapRenderSurface*>(r.device->GetRenderSurface())->GetOutputBitmap();
    return r;
}

// The highest row with a pixel of the line's red between columns x0 and x1, or the picture's
// height for none.
int TopOfRed(const P::Bitmap& bmp, int x0, int x1) {
    for (int y = 0; y < bmp.GetHeight(); ++y)
        for (int x = x0; x < x1; ++x) {
            const P::Color c = bmp.GetPixel(x, y);
            if (c.R > 150 && c.G < 110 && c.B < 110) return y;
        }
    return bmp.GetHeight();
}

// One spike among a million points still reaches its height in the picture: in the middle of
// the picture, the line stands far higher with it than without (the first point, as high as
// the spike, keeps the value axis the same).
TEST(ChartFile, ASpikeAmongAMillionPointsIsDrawn) {
    const auto line = [](bool bSpike) {
        std::string values = Repeat("1", 1000000);
        values[0] = '9';
        if (bSpike) values.replace(2 * 654321, 1, "9");
        // Seen straight on, a point's column does not depend on its height.
        return C::ParseChart("{\"kind\": \"line\", \"legend\": false, \"camera\": {\"rotation\": 0, \"elevation\": 0, \"projection\": "
                             "\"orthogonal\"}, \"series\": [{\"color\": \"#E02020\", \"values\": [" + values + "]}]}",
                             "x.json", ".");
    };
    const Rendered flat = Render(line(false), 800, 600), spiked = Render(line(true), 800, 600);
    const int flatTop = TopOfRed(*flat.bitmap, 200, 700), spikeTop = TopOfRed(*spiked.bitmap, 200, 700);
    ASSERT_LT(flatTop, 600);
    EXPECT_LT(spikeTop, flatTop - 20);
    ZARaziTest::ExpectNoGLError(*spiked.device);
    flat.device->Dispose();
    spiked.device->Dispose();
}

// Thousands of markers drawn as points still name their point in hit tests.
TEST(ChartFile, ManyMarkersAnswerHitTests) {
    std::string points;
    for (int i = 0; i < 5000; ++i) points += (i ? ", [" : "[") + std::to_string(i % 100) + ", " + std::to_string(i / 100) + "]";
    const C::ChartSpec spec = C::ParseChart("{\"kind\": \"scatter\", \"series\": [{\"name\": \"Cloud\", \"points\": [" + points + "]}]}", "x.json", ".");
    Rendered r = Render(spec, 320, 240);
    int hits = 0;
    for (int y = 4; y < 240; y += 8)
        for (int x = 4; x < 320; x += 8) {
            Z::GLEventSinkDescription d;
            if (!r.device->GetSelectedObject(x, y, d)) continue;
            auto* o = dynamic_cast<ZARaziRender::ChartObject*>(d.ObjectEventSink);
            if (o && !o->IsBackground() && o->GetTooltipText(d.ID).rfind("Cloud, point ", 0) == 0) ++hits;
        }
    EXPECT_GT(hits, 50);
    ZARaziTest::ExpectNoGLError(*r.device);
    r.device->Dispose();
}

// A category name of any length is cut to fit in time proportional to its length: the old
// shortener, dropping one character and measuring again, took 0.6 s at 16 KiB, 8 s at 64 KiB
// and hours at 1 MiB; fitted once, a 1 MiB name (Latin, and Arabic for the shaping road) takes
// a fraction of a second more than a short one. The bound is far above that and far below the
// old cost.
TEST(ChartFile, AMebibyteCategoryNameIsFittedInLinearTime) {
    const std::string arabic = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 ";  // "مرحبا "
    for (const std::string& unit : {std::string("Category "), arabic}) {
        std::string name;
        while (name.size() < (1u << 20)) name += unit;
        const C::ChartSpec spec = C::ParseChart("{\"kind\": \"bar\", \"categories\": [\"" + name +
                                                    "\", \"b\"], \"series\": [{\"values\": [1, 2]}]}",
                                                "x.json", ".");
        // The processor's time (the test's, Mesa's threads' and nothing else's), which other work
        // on the machine does not lengthen.
        const auto cpu = [] {
            timespec t{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
            return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
        };
        const double start = cpu();
        Rendered r = Render(spec, 640, 480);
        const double seconds = cpu() - start;
        if (!cSanitized) {
            EXPECT_LT(seconds, 20.0) << unit;
        }
        ZARaziTest::ExpectNoGLError(*r.device);
        r.device->Dispose();
    }
}

}  // namespace
