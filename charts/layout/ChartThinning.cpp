#include "charts/layout/ChartThinning.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>

namespace ZARaziCharts {

std::vector<size_t> ThinPerColumn(size_t n, const PixelPlace& at) {
    std::vector<size_t> kept;
    if (n == 0) return kept;
    size_t first = 0, low = 0, high = 0, last = 0;
    auto [x, y] = at(0);
    float column = std::floor(x), yLow = y, yHigh = y;
    // Each run of points in one column gives its first, lowest, highest and last point.
    const auto close = [&] {
        size_t run[4] = {first, low, high, last};
        std::sort(run, run + 4);
        for (size_t i : run)
            if (kept.empty() || kept.back() != i) kept.push_back(i);
    };
    for (size_t i = 1; i < n; ++i) {
        std::tie(x, y) = at(i);
        // A point without a place (NaN) is a run of its own.
        if (std::floor(x) != column) {
            close();
            column = std::floor(x);
            first = low = high = last = i;
            yLow = yHigh = y;
            continue;
        }
        last = i;
        if (y < yLow) yLow = y, low = i;
        if (y > yHigh) yHigh = y, high = i;
    }
    close();
    return kept;
}

std::vector<size_t> ThinPerPixel(size_t n, const PixelPlace& at, int width, int height) {
    std::vector<bool> taken(size_t(std::max(width, 0)) * size_t(std::max(height, 0)));
    std::vector<size_t> kept;
    for (size_t i = 0; i < n; ++i) {
        const auto [x, y] = at(i);
        const float px = std::floor(x), py = std::floor(y);
        if (!(px >= 0.0f && py >= 0.0f && px < float(width) && py < float(height))) {
            kept.push_back(i);
            continue;
        }
        const size_t cell = size_t(py) * size_t(width) + size_t(px);
        if (!taken[cell]) {
            taken[cell] = true;
            kept.push_back(i);
        }
    }
    return kept;
}

size_t LabelStep(size_t count, float spacing, const std::function<float(size_t)>& width, float gap) {
    if (count < 2) return 1;
    // Labels at one place (an axis seen end on): one label.
    if (!(spacing > 0.0f)) return count;
    // No label is narrower than a few pixels: start where at least that fits.
    size_t step = 1;
    const size_t steps[] = {1, 2, 5};
    for (size_t power = 1; power <= count; power *= 10)
        for (size_t m : steps) {
            step = m * power;
            if (step * spacing < 4.0f + gap) continue;
            float widest = 0.0f;
            for (size_t c = 0; c < count; c += step) widest = std::max(widest, width(c));
            if (widest + gap <= float(step) * spacing) return step;
        }
    return std::max<size_t>(step, 1);
}

}  // namespace ZARaziCharts
