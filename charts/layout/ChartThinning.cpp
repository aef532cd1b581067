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


std::vector<LinePiece> LinePieces(const std::vector<double>& x, const std::vector<double>& f) {
    std::vector<LinePiece> pieces;
    LinePiece piece;
    const auto end = [&] {
        if (piece.size() >= 2) pieces.push_back(std::move(piece));
        piece.clear();
    };
    const auto inside = [](double v) { return v >= 0.0 && v <= 1.0; };
    const size_t n = std::min(x.size(), f.size());
    for (size_t i = 0; i < n; ++i) {
        if (std::isnan(f[i])) {
            end();
            continue;
        }
        if (i > 0 && !std::isnan(f[i - 1])) {
            // The segment from the point before, cut to the band.
            double a = f[i - 1], b = f[i], t0 = 0.0, t1 = 1.0;
            for (const double edge : {0.0, 1.0}) {
                const bool aIn = edge == 0.0 ? a >= 0.0 : a <= 1.0, bIn = edge == 0.0 ? b >= 0.0 : b <= 1.0;
                if (!aIn && !bIn) {
                    t0 = 1.0;
                    t1 = 0.0;
                } else if (!aIn) {
                    t0 = std::max(t0, (edge - a) / (b - a));
                } else if (!bIn) {
                    t1 = std::min(t1, (edge - a) / (b - a));
                }
            }
            if (t0 > t1) {
                end();
                continue;
            }
            const auto at = [&](double t) { return std::pair(x[i - 1] + t * (x[i] - x[i - 1]), a + t * (b - a)); };
            if (piece.empty() || t0 > 0.0) {
                end();
                piece.push_back(at(t0));
            }
            piece.push_back(at(t1));
            if (t1 < 1.0) end();
        } else if (inside(f[i])) {
            end();
            piece.push_back({x[i], f[i]});
        }
    }
    end();
    return pieces;
}

}  // namespace ZARaziCharts
