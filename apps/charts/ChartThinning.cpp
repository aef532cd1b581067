#include "ChartThinning.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ZARaziCharts {

std::vector<size_t> ThinPerColumn(const std::vector<float>& x, const std::vector<float>& y) {
    const size_t n = std::min(x.size(), y.size());
    std::vector<size_t> kept;
    size_t first = 0;
    // Each run of points in one column gives its first, lowest, highest and last point.
    const auto close = [&](size_t end) {
        size_t low = first, high = first;
        for (size_t i = first; i < end; ++i) {
            if (y[i] < y[low]) low = i;
            if (y[i] > y[high]) high = i;
        }
        size_t run[4] = {first, low, high, end - 1};
        std::sort(run, run + 4);
        for (size_t i : run)
            if (kept.empty() || kept.back() != i) kept.push_back(i);
    };
    for (size_t i = 1; i <= n; ++i)
        if (i == n || std::floor(x[i]) != std::floor(x[first]) || !std::isfinite(x[i])) {
            close(i);
            first = i;
        }
    return kept;
}

std::vector<size_t> ThinPerPixel(const std::vector<float>& x, const std::vector<float>& y, int width, int height) {
    const size_t n = std::min(x.size(), y.size());
    std::vector<bool> taken(size_t(std::max(width, 0)) * size_t(std::max(height, 0)));
    std::vector<size_t> kept;
    for (size_t i = 0; i < n; ++i) {
        const float px = std::floor(x[i]), py = std::floor(y[i]);
        if (!(px >= 0.0f && py >= 0.0f && px < float(width) && py < float(height))) {
            kept.push_back(i);
            continue;
        }
        const size_t at = size_t(py) * size_t(width) + size_t(px);
        if (!taken[at]) {
            taken[at] = true;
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
