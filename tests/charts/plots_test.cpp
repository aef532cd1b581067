// The plots and the frame around them, drawn with real Mesa: every example chart, values that
// read true against their gridlines, large series, text sized in points, labels that never
// overlap, legends that show what each series draws, and label colours that stand out.
#include "tests/TestSupport.h"
#include "tests/charts/PictureFixtures.h"
#include "charts/frame/ChartDevice.h"
#include "charts/frame/ChartScene.h"
#include "charts/layout/ChartLayout.h"

#include <ZARazi/GLBitmapRenderSurface.h>

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace ZARaziChartTest;

class ExampleChart : public ::testing::TestWithParam<std::string> {};

// Each example renders a picture of more than a few colours, and a hit test somewhere on it
// finds an element whose tooltip starts with one of the chart's series names.
TEST_P(ExampleChart, RendersAndNamesItsData) {
    const auto spec = std::make_shared<const C::ChartDescription>(C::LoadChartFile(std::string(ZARAZI_EXAMPLES_DIR) + "/" + GetParam() + ".json"));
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

INSTANTIATE_TEST_SUITE_P(Examples, ExampleChart, ::testing::ValuesIn(ZARaziTest::ExampleChartNames()), [](const auto& info) {
    std::string n = info.param;
    for (char& c : n)
        if (c == '-') c = '_';
    return n;
});

// The largest values a file may hold render, with their axis ticks, in bounded time.
TEST(ChartFile, ExtremeValuesRender) {
    for (const char* text : {"{\"kind\": \"bar\", \"series\": [{\"values\": [1e15, 1e-300, 0]}]}",
                             "{\"kind\": \"bubble\", \"series\": [{\"points\": [[-1e15, -1e15, 1e-300], [1e15, 1e15, 1e15]]}]}",
                             "{\"kind\": \"surface\", \"series\": [{\"grid\": [[-1e15, 1e15], [0, 0]]}]}"}) {
        SCOPED_TRACE(text);
        auto device = C::MakeChartDevice(std::make_shared<const C::ChartDescription>(C::ParseChart(text, "x.json", ".")), ZARaziRender::CameraOptions());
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
        auto device = C::MakeChartDevice(std::make_shared<const C::ChartDescription>(C::ParseChart(text, "x.json", ".")), ZARaziRender::CameraOptions());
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
        auto device = C::MakeChartDevice(std::make_shared<const C::ChartDescription>(C::ParseChart(text, "x.json", ".")), ZARaziRender::CameraOptions());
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

struct Rendered {
    std::unique_ptr<Z::GLDevice> device;
    const P::Bitmap* bitmap = nullptr;
};

Rendered RenderDevice(const C::ChartDescription& spec, int width, int height) {
    Rendered r;
    r.device = C::MakeChartDevice(std::make_shared<const C::ChartDescription>(spec), ZARaziRender::CameraOptions());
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
    const Rendered flat = RenderDevice(line(false), 800, 600), spiked = RenderDevice(line(true), 800, 600);
    const int flatTop = TopOfRed(*flat.bitmap, 200, 700), spikeTop = TopOfRed(*spiked.bitmap, 200, 700);
    ASSERT_LT(flatTop, 600);
    EXPECT_LT(spikeTop, flatTop - 20);
    ZARaziTest::ExpectNoGLError(*spiked.device);
    flat.device->Dispose();
    spiked.device->Dispose();
}

// Sanitizer builds take more time than any bound of ours: there the test checks the answers only.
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
        const C::ChartDescription spec = C::ParseChart("{\"kind\": \"bar\", \"categories\": [\"" + name +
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
        Rendered r = RenderDevice(spec, 640, 480);
        const double seconds = cpu() - start;
        if (!cSanitized) {
            EXPECT_LT(seconds, 20.0) << unit;
        }
        ZARaziTest::ExpectNoGLError(*r.device);
        r.device->Dispose();
    }
}

// Thousands of markers drawn as points still name their point in hit tests.
TEST(ChartFile, ManyMarkersAnswerHitTests) {
    std::string points;
    for (int i = 0; i < 5000; ++i) points += (i ? ", [" : "[") + std::to_string(i % 100) + ", " + std::to_string(i / 100) + "]";
    const C::ChartDescription spec = C::ParseChart("{\"kind\": \"scatter\", \"series\": [{\"name\": \"Cloud\", \"points\": [" + points + "]}]}", "x.json", ".");
    Rendered r = RenderDevice(spec, 320, 240);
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

struct ReadCase {
    const char* name;
    const char* chart;
};

class ValuesReadTrue : public ::testing::TestWithParam<std::tuple<ReadCase, const char*>> {};

// Seen straight from the front, a bar of 100 on an axis that ends at 100 reaches the row of the
// gridline at 100, and its front face ends on the zero line; a line's marker of 100 is centred
// on the gridline at 100 and its marker of 40 on the gridline at 40.
TEST_P(ValuesReadTrue, AgainstTheirGridlines) {
    const auto& [c, projection] = GetParam();
    const std::string text = std::string("{") + c.chart + R"(, "categories": ["A", "B", "C"], "legend": false, "background": "#FFFFFF",
        "camera": {"rotation": 0, "elevation": 0, "projection": ")" + projection + R"("}})";
    for (const auto& [w, h] : {std::pair(800, 600), std::pair(480, 320)}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const Picture pic = Render(text, w, h);
        const P::Bitmap& b = *pic.bitmap;
        // The first category's bar (or stack, or marker) is the leftmost red.
        const P::Rectangle any = Extent(b, 0, w, [](P::Color p) { return IsRed(p) || IsBlue(p); });
        ASSERT_GT(any.Width, 0);
        const int x0 = any.X, x1 = any.X + w / 12;
        const P::Rectangle first = Extent(b, x0, x1, [](P::Color p) { return IsRed(p) || IsBlue(p); });
        const std::vector<float> rows = GridRows(b, x0 - 6);
        ASSERT_GE(rows.size(), 6u);
        // From the top: 100, 80, 60, 40, 20, 0 (and the floor's front edge at 0).
        const bool line = std::string(c.chart).find("line") != std::string::npos;
        if (!line) {
            EXPECT_NEAR(float(first.Y), rows.front(), 2.0f);
            EXPECT_NEAR(float(first.Y + first.Height - 1), rows.back(), 2.0f);
            continue;
        }
        // The markers' outer columns, which the line between them does not reach: the first
        // marker at 100, the third at 40.
        const P::Rectangle marker = Extent(b, x0, x0 + 4, IsRed);
        EXPECT_NEAR(marker.Y + 0.5f * float(marker.Height - 1), rows[0], 2.0f);
        const P::Rectangle third = Extent(b, any.X + any.Width - 4, any.X + any.Width, IsRed);
        ASSERT_GT(third.Width, 0);
        EXPECT_NEAR(third.Y + 0.5f * float(third.Height - 1), rows[3], 2.0f);
    }
}

const ReadCase c_ReadCases[] = {
    {"bars", R"("kind": "bar", "series": [{"values": [100, 0, 40], "color": "#FF0000"}])"},
    {"stacked_bars", R"("kind": "stacked-bar", "series": [{"values": [60, 0, 20], "color": "#FF0000"},
                                                        {"values": [40, 0, 20], "color": "#0000FF"}])"},
    // Bars below 0 hang from the zero line, the stack's negative parts downward.
    {"negative_bars", R"("kind": "bar", "series": [{"values": [-100, 0, -40], "color": "#FF0000"}])"},
    {"negative_stacks", R"("kind": "stacked-bar", "series": [{"values": [-60, 0, -20], "color": "#FF0000"},
                                                          {"values": [-40, 0, -20], "color": "#0000FF"}])"},
    {"cylinders", R"("kind": "bar", "shape": "cylinder", "series": [{"values": [100, 0, 40], "color": "#FF0000"}])"},
    {"line_spheres", R"("kind": "line", "axes": {"value": {"min": 0}}, "series": [{"values": [100, 100, 40], "color": "#FF0000"}])"},
    {"line_rectangles", R"("kind": "line", "axes": {"value": {"min": 0}},
                           "series": [{"values": [100, 100, 40], "color": "#FF0000", "marker": "rectangle"}])"},
};

INSTANTIATE_TEST_SUITE_P(Charts, ValuesReadTrue,
                         ::testing::Combine(::testing::ValuesIn(c_ReadCases), ::testing::Values("perspective", "orthogonal", "pixel")),
                         [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param); });

// However many categories and however small the picture, no two category labels' boxes share
// a pixel: they are turned, wrapped or thinned until they fit.
TEST(ChartLayout, CategoryLabelsNeverOverlap) {
    for (int n : {24, 100, 1000}) {
        std::string categories, values;
        for (int i = 0; i < n; ++i) {
            categories += std::string(i ? ", " : "") + "\"Category number " + std::to_string(i + 1) + (i % 3 ? "\"" : " with a long name\"");
            values += std::string(i ? ", " : "") + std::to_string(i % 17 + 1);
        }
        const std::string text = "{\"kind\": \"bar\", \"categories\": [" + categories + "], \"series\": [{\"values\": [" + values + "]}]}";
        const auto spec = std::make_shared<const C::ChartDescription>(C::ParseChart(text, "t.json", "."));
        for (const auto& [w, h] : {std::pair(480, 320), std::pair(800, 600), std::pair(1920, 1080)}) {
            SCOPED_TRACE(std::to_string(n) + " categories at " + std::to_string(w) + "x" + std::to_string(h));
            auto device = C::MakeChartDevice(spec, ZARaziRender::CameraOptions());
            device->Init(true, nullptr, P::Size(w, h), -1);
            device->Render();
            const std::vector<C::Corners> boxes = C::CategoryLabelBoxes(*device);
            EXPECT_GE(boxes.size(), std::min<size_t>(size_t(n), 8u));
            for (size_t i = 0; i < boxes.size(); ++i)
                for (size_t j = i + 1; j < boxes.size(); ++j) ASSERT_FALSE(C::Overlap(boxes[i], boxes[j])) << i << " and " << j;
            device->Dispose();
        }
    }
}

// The ink of a text's rows: the first and last rows of dark pixels in the top band.
std::pair<int, int> TitleInk(const P::Bitmap& b) {
    int top = -1, bottom = -1;
    for (int y = 0; y < b.GetHeight(); ++y) {
        bool ink = false;
        for (int x = 0; x < b.GetWidth() && !ink; ++x) ink = b.GetPixel(x, y).R < 100;
        if (ink && top < 0) top = y;
        if (ink) bottom = y;
        // The title ends at the first empty row after it.
        if (!ink && top >= 0) break;
    }
    return {top, bottom};
}

// Text is sized in points: the title's letters are as tall at 480 x 320 as at 1920 x 1080, and
// twice as tall at scale 2.
TEST(ChartLayout, TextSizeInPoints) {
    const auto inkHeight = [](const std::string& scale, int w, int h) {
        const Picture p = Render("{\"kind\": \"pie\", \"title\": \"HHHH\", \"legend\": false, \"background\": \"#FFFFFF\"" + scale +
                                     ", \"series\": [{\"values\": [1, 2], \"colors\": [\"#FFD0D0\", \"#D0FFD0\"]}]}",
                                 w, h);
        const auto [top, bottom] = TitleInk(*p.bitmap);
        return bottom - top + 1;
    };
    const int small = inkHeight("", 480, 320), large = inkHeight("", 1920, 1080);
    // 14 pt at 96 dpi is an em of 19 px; DejaVu's capitals are 0.73 em tall.
    EXPECT_NEAR(small, 14, 1);
    EXPECT_EQ(small, large);
    EXPECT_NEAR(inkHeight(", \"scale\": 2", 800, 600), 2 * small, 2);
}

// A title wider than the picture is broken at spaces: all of its ink stays inside the picture,
// on more than one line.
TEST(ChartLayout, LongTitlesWrapInsideThePicture) {
    const Picture p = Render("{\"kind\": \"pie\", \"title\": \"Quarterly revenue of every business line in every region "
                             "of the company\", \"legend\": false, \"background\": \"#FFFFFF\", \"series\": [{\"values\": [1, 2], "
                             "\"colors\": [\"#FFD0D0\", \"#D0FFD0\"]}]}",
                             320, 240);
    const auto [top, bottom] = TitleInk(*p.bitmap);
    ASSERT_GE(top, 0);
    for (int y = top; y <= bottom; ++y)
        for (int x : {0, 1, p.bitmap->GetWidth() - 2, p.bitmap->GetWidth() - 1})
            EXPECT_GE(p.bitmap->GetPixel(x, y).R, 100) << x << "," << y;
    // The second line's ink starts a few rows below the first's.
    bool second = false;
    for (int y = bottom + 1; y <= bottom + 10 && !second; ++y)
        for (int x = 0; x < p.bitmap->GetWidth() && !second; ++x) second = p.bitmap->GetPixel(x, y).R < 100;
    EXPECT_TRUE(second);
}

// Each legend entry shows what its series draws: a line through a square marker, a line
// through a round one, a bar's plain swatch.
TEST(ChartLegend, SymbolsMatchTheSeries) {
    const Picture p = Render(R"({"kind": "line", "background": "#FFFFFF", "categories": ["a", "b"], "scale": 2,
        "series": [{"name": "Square", "values": [1, 2], "color": "#FF0000", "marker": "rectangle"},
                   {"name": "Round", "values": [2, 1], "color": "#0000FF", "marker": "sphere"}]})",
                             800, 600);
    const P::Bitmap& b = *p.bitmap;
    // The legend lies right of the plot: the picture's last quarter.
    for (const bool square : {true, false}) {
        SCOPED_TRACE(square ? "rectangle" : "sphere");
        const auto colour = square ? IsRed : IsBlue;
        const P::Rectangle r = Extent(b, 600, 800, colour);
        ASSERT_GT(r.Width, 0);
        // The line runs wider than the marker is tall.
        EXPECT_GE(r.Width, 2 * r.Height - 2);
        // The marker's box: filled to its corners when square, not when round.
        const int cx = r.X + r.Width / 2, half = r.Height / 2 - 1;
        int corners = 0;
        for (int dx : {-half, half})
            for (int dy : {-half, half}) corners += colour(b.GetPixel(cx + dx, r.Y + r.Height / 2 + dy));
        EXPECT_EQ(corners, square ? 4 : 0);
    }
}

}  // namespace
