#include "charts/layout/ChartOrder.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ZARaziCharts {

std::vector<size_t> SortedOrder(const std::vector<double>& values, SortOrder sort) {
    std::vector<size_t> order(values.size());
    std::iota(order.begin(), order.end(), size_t(0));
    if (sort == SortOrder::None) return order;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const double x = values[a], y = values[b];
        if (std::isnan(x) || std::isnan(y)) return !std::isnan(x) && std::isnan(y);
        return sort == SortOrder::Ascending ? x < y : x > y;
    });
    return order;
}

std::vector<size_t> CategoryOrder(const ChartDescription& spec) {
    const size_t n = spec.series.empty() ? 0 : spec.series[0].values.size();
    if (spec.sort == SortOrder::None || spec.timeAxis || n == 0) return SortedOrder(std::vector<double>(n), SortOrder::None);
    std::vector<double> keys = spec.series[0].values;
    if (spec.layout == BarLayout::Stacked && spec.kind == ChartKind::Bar)
        for (size_t c = 0; c < n; ++c) {
            double total = 0.0;
            bool any = false;
            for (const ChartSeries& s : spec.series)
                if (c < s.values.size() && !std::isnan(s.values[c])) {
                    total += s.values[c];
                    any = true;
                }
            keys[c] = any ? total : std::nan("");
        }
    return SortedOrder(keys, spec.sort);
}

std::vector<SliceSpan> PieSpans(const std::vector<double>& values, const std::vector<size_t>& order, double startDegrees, bool clockwise) {
    double total = 0.0;
    for (double v : values)
        if (v > 0.0) total += v;
    std::vector<SliceSpan> spans;
    if (!(total > 0.0)) return spans;
    const double turn = 2.0 * M_PI;
    // 12 o'clock is a quarter turn counter-clockwise from 3 o'clock.
    double at = M_PI / 2.0 - startDegrees * M_PI / 180.0;
    for (size_t i : order) {
        if (!(values[i] > 0.0)) continue;
        const double w = values[i] / total * turn;
        SliceSpan s;
        s.index = i;
        s.begin = clockwise ? at - w : at;
        at = clockwise ? at - w : at + w;
        s.begin = std::fmod(s.begin, turn);
        if (s.begin < 0.0) s.begin += turn;
        s.end = s.begin + w;
        spans.push_back(s);
    }
    return spans;
}

TimePlaces PlaceTimes(const std::vector<double>& times) {
    TimePlaces p;
    if (times.empty()) return p;
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    double gap = 0.0;
    for (size_t i = 1; i < sorted.size(); ++i) {
        const double d = sorted[i] - sorted[i - 1];
        if (d > 0.0 && (gap == 0.0 || d < gap)) gap = d;
    }
    const double span = sorted.back() - sorted.front();
    if (!(gap > 0.0)) {
        p.fractions.assign(times.size(), 0.5);
        p.low = sorted.front() - 0.5;
        p.high = sorted.front() + 0.5;
        return p;
    }
    p.low = sorted.front() - 0.5 * gap;
    p.high = sorted.back() + 0.5 * gap;
    p.slotWidth = gap / (span + gap);
    for (double t : times) p.fractions.push_back((t - p.low) / (p.high - p.low));
    return p;
}

}  // namespace ZARaziCharts
