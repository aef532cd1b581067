// Charts read back from their pictures: where the data stand, what is left out and how the
// edges are drawn, found in the pixels rather than in the code that draws them.
#include "charts/picture/ChartPicture.h"
#include "charts/spec/ChartFile.h"

#include <ZARazi/Platform/Bitmap.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace C = ZARaziCharts;
namespace P = Vevoror::Chart::ZARazi::Platform;

namespace {

std::unique_ptr<P::Bitmap> Draw(const std::string& text, int width, int height) {
    const C::ChartSpec spec = C::ParseChart(text, "t.json", ".");
    C::ChartCanvas canvas(spec, {width, height, 1});
    return canvas.Render();
}

int Sum(P::Color c) { return c.R + c.G + c.B; }

}  // namespace

// A tall box bar seen from the left keeps its dark edges whole: the edge between the side and
// the front, and the front's right edge, are drawn on every row of the front (they used to be
// lost in parts to the faces they bound: a gap in the left edge, a dark streak on the right).
TEST(ChartPictureRead, TallBoxBarKeepsItsEdgesWhole) {
    const int w = 640, h = 400;
    const auto bmp = Draw(R"({"kind": "bar", "categories": ["a", "b", "c"], "series": [{"values": [3, 5, 9]}]})", w, h);
    const int background = Sum(bmp->GetPixel(2, 2));
    // The edges are a dark gray at 80 %: over a colour of sum s a pixel it covers is this dark.
    const auto lined = [](double s) { return 0.8 * 122.0 + 0.2 * s; };
    const auto red = [&](int x, int y) {
        const P::Color c = bmp->GetPixel(x, y);
        return c.R > c.G + 40;
    };
    // The rows of the tallest bar's front, by its column a few pixels in from its right edge.
    int right = w - 1;
    while (right > 0 && !red(right, h / 2)) --right;
    int top = h / 2, bottom = h / 2;
    while (top > 0 && red(right - 6, top - 1)) --top;
    while (bottom < h - 1 && red(right - 6, bottom + 1)) ++bottom;
    ASSERT_GT(bottom - top, 200);
    int gaps = 0, faint = 0;
    for (int y = top + 12; y < bottom - 12; ++y) {
        std::vector<int> s(static_cast<size_t>(w));
        for (int x = 0; x < w; ++x) s[size_t(x)] = Sum(bmp->GetPixel(x, y));
        int r = w - 1;
        while (!red(r, y)) --r;
        const int front = s[size_t(r - 6)];
        // Left from the front to the side face; the side's last column; the darkness of the
        // three pixels after it, beyond the front's colour.
        int l = r - 6;
        while (std::abs(s[size_t(l)] - front) < 4) --l;
        const int side = s[size_t(l - 4)];
        int x0 = l - 4;
        while (std::abs(s[size_t(x0 + 1)] - side) < 4) ++x0;
        int darkness = 0;
        for (int k = x0 + 1; k <= x0 + 3; ++k) darkness += std::max(0, front - s[size_t(k)]);
        // Unlined, the step from side to front darkens at most one pixel by front - side.
        if (darkness < (front - side) / 2 + 60) ++gaps;
        // The right edge: how much of a line the last face pixel and the background pixel
        // after it hold together.
        double coverage = 0.0;
        for (int k = r; k <= r + 1; ++k) {
            const double under = red(k, y) ? front : background;
            coverage += std::max(0.0, under - s[size_t(k)]) / (under - lined(under));
        }
        if (coverage < 0.6) ++faint;
    }
    EXPECT_EQ(gaps, 0) << "rows without the front-left edge";
    EXPECT_EQ(faint, 0) << "rows with too little of the right edge";
}
