// What the chart layer's tests that draw share: a chart text drawn through the picture road, and
// where colours lie in the picture.
#pragma once

#include "tests/charts/ChartFixtures.h"

#include "charts/layout/ChartLayout.h"
#include "charts/picture/ChartPicture.h"

#include <ZARazi/Platform/Bitmap.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace ZARaziChartTest {

struct Picture {
    std::unique_ptr<P::Bitmap> bitmap;
    std::vector<C::Corners> categoryBoxes;
};

inline C::PictureRequest Sized(int w, int h) {
    C::PictureRequest r;
    r.width = w;
    r.height = h;
    r.antialias = 1;
    return r;
}

inline Picture Render(const std::string& text, int w, int h) {
    C::ChartPicture canvas(std::make_shared<const C::ChartDescription>(C::ParseChart(text, "t.json", ".")), Sized(w, h));
    Picture p;
    p.bitmap = canvas.Render();
    return p;
}

inline bool IsRed(P::Color c) { return c.R >= 50 && c.R > c.G + 40 && c.R > c.B + 40; }
inline bool IsBlue(P::Color c) { return c.B >= 50 && c.B > c.R + 40 && c.B > c.G + 20; }
// The gridlines' gray against the white background.
inline bool IsGrid(P::Color c) {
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
inline std::vector<float> GridRows(const P::Bitmap& b, int x) {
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

}  // namespace ZARaziChartTest
