// Charts that read true: bars and points against their gridlines, the axes' ranges, ticks and
// number formats, labels that never overlap, text sized in points, and legends that show what
// each series draws.
#include "tests/TestSupport.h"

#include "ChartAxis.h"
#include "ChartDevice.h"
#include "ChartFile.h"
#include "ChartFormat.h"
#include "ChartLayout.h"
#include "ChartPicture.h"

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

Picture Render(const std::string& text, int w, int h) {
    const C::ChartSpec spec = C::ParseChart(text, "t.json", ".");
    C::ChartCanvas canvas(spec, {w, h, 1});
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
    {"cylinders", R"("kind": "bar", "shape": "cylinder", "series": [{"values": [100, 0, 40], "color": "#FF0000"}])"},
    {"line_spheres", R"("kind": "line", "axes": {"value": {"min": 0}}, "series": [{"values": [100, 100, 40], "color": "#FF0000"}])"},
    {"line_rectangles", R"("kind": "line", "axes": {"value": {"min": 0}},
                           "series": [{"values": [100, 100, 40], "color": "#FF0000", "marker": "rectangle"}])"},
};

INSTANTIATE_TEST_SUITE_P(Charts, ValuesReadTrue,
                         ::testing::Combine(::testing::ValuesIn(c_ReadCases), ::testing::Values("perspective", "orthogonal")),
                         [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param); });

}  // namespace
