// Charts that read true: bars and points against their gridlines, the axes' ranges, ticks and
// number formats, labels that never overlap, text sized in points, and legends that show what
// each series draws.
#include "tests/TestSupport.h"

#include "charts/scales/Scale.h"
#include "charts/frame/ChartDevice.h"
#include "charts/spec/ChartFile.h"
#include "charts/scales/ChartFormat.h"
#include "charts/layout/ChartLayout.h"
#include "charts/picture/ChartPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace Z = Vevoror::Chart::ZARazi;
namespace P = Vevoror::Chart::ZARazi::Platform;
namespace C = ZARaziCharts;

struct Picture {
    std::unique_ptr<P::Bitmap> bitmap;
    std::vector<C::Corners> categoryBoxes;
};

C::PictureRequest Sized(int w, int h) {
    C::PictureRequest r;
    r.width = w;
    r.height = h;
    r.antialias = 1;
    return r;
}

Picture Render(const std::string& text, int w, int h) {
    C::ChartPicture canvas(std::make_shared<const C::ChartSpec>(C::ParseChart(text, "t.json", ".")), Sized(w, h));
    Picture p;
    p.bitmap = canvas.Render();
    return p;
}

bool IsRed(P::Color c) { return c.R >= 50 && c.R > c.G + 40 && c.R > c.B + 40; }
bool IsBlue(P::Color c) { return c.B >= 50 && c.B > c.R + 40 && c.B > c.G + 20; }
// The gridlines' gray against the white background.
bool IsGrid(P::Color c) {
    return std::abs(c.R - c.G) < 25 && std::abs(c.G - c.B) < 30 && c.R < 215 && c.R > 60;
}

// The bounds of the pixels for which `match` holds within columns [x0, x1).
template <class Match>
P::Rectangle Extent(const P::Bitmap& b, int x0, int x1, Match&& match) {
    int l = 1 << 30, t = 1 << 30, r = -1, bo = -1;
    for (int y = 0; y < b.GetHeight(); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, b.GetWidth()); ++x)
            if (match(b.GetPixel(x, y))) {
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                bo = std::max(bo, y);
            }
    return r < 0 ? P::Rectangle() : P::Rectangle(l, t, r - l + 1, bo - t + 1);
}

// The rows of the gridlines crossing column x, top first, each the middle of its run.
std::vector<float> GridRows(const P::Bitmap& b, int x) {
    std::vector<float> rows;
    int start = -1;
    for (int y = 0; y <= b.GetHeight(); ++y) {
        const bool grid = y < b.GetHeight() && IsGrid(b.GetPixel(x, y));
        if (grid && start < 0) start = y;
        if (!grid && start >= 0) {
            rows.push_back(0.5f * float(start + y - 1));
            start = -1;
        }
    }
    return rows;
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

// Ticks at round steps of 1, 2 or 5 times a power of ten for any range, by decades on a log
// axis, written without exponents.
TEST(ChartAxes, NiceTicksForAnyRange) {
    struct Case {
        double low, high;
        bool log, includeZero;
        std::vector<std::string> ticks;
    };
    const Case cases[] = {
        {0.0, 1e-9, false, true, {"0", "0.2n", "0.4n", "0.6n", "0.8n", "1.0n"}},
        {3e-10, 7e-10, false, false, {"300p", "400p", "500p", "600p", "700p"}},
        {0.0, 1e15, false, true, {"0", "0.2P", "0.4P", "0.6P", "0.8P", "1.0P"}},
        {-35.0, 120.0, false, true, {"-50", "0", "50", "100", "150"}},
        {0.0, 1234567.0, false, true, {"0", "0.5M", "1.0M", "1.5M"}},
        {0.25, 0.8, false, false, {"0.2", "0.4", "0.6", "0.8"}},
        {1500.0, 9800.0, false, false, {"0", "2,000", "4,000", "6,000", "8,000", "10,000"}},
        {2e-3, 8e5, true, false, {"0.001", "0.01", "0.1", "1", "10", "100", "1,000", "10,000", "100,000", "1M"}},
        {3.0, 80.0, true, false, {"1", "2", "5", "10", "20", "50", "100"}},
        {1e-12, 1e12, true, false, {"1p", "1n", "1\xC2\xB5", "0.001", "1", "1,000", "1M", "1G", "1T"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + " .. " + std::to_string(c.high));
        C::AxisSpec axis;
        axis.kind = c.log ? C::ScaleKind::Log : C::ScaleKind::Linear;
        C::ScaleRequest request;
        request.includeZero = c.includeZero;
        const auto s = C::MakeScale(c.low, c.high, axis, request);
        EXPECT_LE(s->Low(), c.low);
        EXPECT_GE(s->High(), c.high);
        EXPECT_EQ(s->TickLabels(std::nullopt), c.ticks);
    }
}

// An axis' own minimum and maximum win over the data's range; values beyond it are cut at its
// ends.
TEST(ChartAxes, GivenRangeWins) {
    C::AxisSpec axis;
    axis.min = 10;
    axis.max = 60;
    C::ScaleRequest request;
    request.includeZero = true;
    const auto s = C::MakeScale(0, 200, axis, request);
    EXPECT_EQ(s->Low(), 10);
    EXPECT_EQ(s->High(), 60);
    EXPECT_EQ(s->Ticks(), (std::vector<double>{10, 20, 30, 40, 50, 60}));
    EXPECT_DOUBLE_EQ(s->Base(), 10);
}

TEST(ChartFormats, WriteNumbers) {
    struct Case {
        double v;
        const char* format;
        const char* text;
    };
    const Case cases[] = {
        {1234567.891, "", "1,234,567.891"},
        {1e9, "", "1,000,000,000"},
        {1e-9, "", "0.000000001"},
        {-0.5, "", "-0.5"},
        {1234567.891, ",.2f", "1,234,567.89"},
        {1234567.891, "{:,.0f} \xE2\x82\xAC", "1,234,568 \xE2\x82\xAC"},
        {-0.0001, ".2f", "0.00"},
        {0.4567, ".1%", "45.7%"},
        {0.4567, "{:%} of all", "46% of all"},
        {1234.0, "s", "1.23k"},
        {3400000.0, ".2s", "3.4M"},
        {999960.0, "s", "1M"},
        {-0.0042, ".2s", "-4.2m"},
        {2.5e-6, "s", "2.5\xC2\xB5"},
        {1234.5678, ".3", "1230"},
        {1234.5678, ",.3g", "1,230"},
        {42.0, "$ {:,}", "$ 42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string text = *c.format ? C::FormatNumber(c.v, C::ParseNumberFormat(c.format)) : C::FormatExact(c.v);
        EXPECT_EQ(text, c.text);
    }
    EXPECT_EQ(C::FormatShort(1.23456e9), "1.23G");
    EXPECT_EQ(C::FormatShort(1234.567), "1,234.57");
    // Tiny labels in the unit the ticks use.
    EXPECT_EQ(C::FormatShort(3e-12), "3p");
    EXPECT_EQ(C::FormatShort(-4.5e-5), "-45\xC2\xB5");
    EXPECT_EQ(C::FormatShort(0.00456), "0.00456");
    for (const char* bad : {"{:.2f", "{}{}", ",.2q", ".99f", "{:.0s}"}) EXPECT_THROW(C::ParseNumberFormat(bad), std::invalid_argument) << bad;
}

// Tooltips write a value in full, with separators, never as 1.23457e+06; a series' format wins.
TEST(ChartFormats, TooltipsUseTheFormat) {
    for (const auto& [series, tooltip] : {std::pair("{\"name\": \"A\", \"values\": [1234567.891]}", "A, 1: 1,234,567.891"),
                                          std::pair("{\"name\": \"A\", \"values\": [1234567.891], \"format\": \".2s\"}", "A, 1: 1.2M")}) {
        C::ChartPicture canvas(
            std::make_shared<const C::ChartSpec>(C::ParseChart(std::string("{\"kind\": \"bar\", \"series\": [") + series + "]}", "t.json", ".")),
            Sized(160, 120));
        std::string found;
        for (int y = 0; y < 120 && found.empty(); y += 4)
            for (int x = 0; x < 160 && found.empty(); x += 4)
                if (const auto hit = canvas.Hit(x, y)) found = hit->tooltip;
        EXPECT_EQ(found, tooltip);
    }
}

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
        const auto spec = std::make_shared<const C::ChartSpec>(C::ParseChart(text, "t.json", "."));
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

TEST(ChartLayout, BoxesOverlap) {
    const C::Corners a = C::LabelCorners(P::PointF(100, 100), P::SizeF(80, 12), 45);
    EXPECT_TRUE(C::Overlap(a, C::LabelCorners(P::PointF(110, 100), P::SizeF(80, 12), 45)));
    EXPECT_FALSE(C::Overlap(a, C::LabelCorners(P::PointF(118, 100), P::SizeF(80, 12), 45)));
    EXPECT_FALSE(C::Overlap(C::LabelCorners(P::PointF(0, 0), P::SizeF(10, 10), 0), C::LabelCorners(P::PointF(10, 0), P::SizeF(10, 10), 0)));
    EXPECT_TRUE(C::Overlap(C::LabelCorners(P::PointF(0, 0), P::SizeF(10, 10), 0), C::LabelCorners(P::PointF(9, 0), P::SizeF(10, 10), 0)));
}

// The legend stands right of the plot while it takes at most a quarter of the width, else below
// in rows that wrap at the picture's width.
TEST(ChartLayout, LegendMovesBelowAndWraps) {
    const C::LegendPlan right = C::PlanLegend({60, 80, 70}, 16, 6, 800, 600);
    EXPECT_FALSE(right.below);
    EXPECT_EQ(right.width, 92);
    const C::LegendPlan below = C::PlanLegend({100, 100, 100, 100, 100}, 16, 6, 380, 600);
    EXPECT_TRUE(below.below);
    EXPECT_EQ(below.rows, (std::vector<int>{3, 2}));
    EXPECT_LE(below.width, 380);
    // Too many entries to stand in one column: below too.
    EXPECT_TRUE(C::PlanLegend(std::vector<float>(40, 60), 16, 6, 800, 600).below);
    // Where the file asks: a column at the left (or below where a column does not fit), rows at
    // the top or bottom however narrow, and nothing for none.
    EXPECT_EQ(C::PlanLegend({60, 80, 70}, 16, 6, 800, 600, C::LegendPlace::Left).place, C::LegendPlace::Left);
    EXPECT_EQ(C::PlanLegend({100, 100, 100, 100, 100}, 16, 6, 380, 600, C::LegendPlace::Left).place, C::LegendPlace::Bottom);
    const C::LegendPlan top = C::PlanLegend({60, 80, 70}, 16, 6, 800, 600, C::LegendPlace::Top);
    EXPECT_EQ(top.place, C::LegendPlace::Top);
    EXPECT_FALSE(top.below);
    EXPECT_EQ(top.rows, (std::vector<int>{3}));
    EXPECT_TRUE(C::PlanLegend({60, 80, 70}, 16, 6, 800, 600, C::LegendPlace::None).rows.empty());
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
