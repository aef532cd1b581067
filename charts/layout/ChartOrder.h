// The order and place of a chart's elements: slices of a pie by their start, direction and
// sort; categories sorted by value; categories that are times placed by time.
#pragma once

#include "charts/description/ChartFile.h"

#include <cstddef>
#include <vector>

namespace ZARaziCharts {

// The indexes of the values in the order asked: as given, or by value (ties keep their order).
// Values that are not there (NaN) come last, in their order.
std::vector<size_t> SortedOrder(const std::vector<double>& values, SortOrder sort);

// A chart's categories in the order they are drawn: as given, or sorted by the first series'
// values (stacked bars: by each category's total). Time categories keep their times.
std::vector<size_t> CategoryOrder(const ChartDescription& spec);

// A slice of a pie from `begin` to `end`, radians counter-clockwise from 3 o'clock as the pie
// shapes take them (begin < end, begin in 0..2π).
struct SliceSpan {
    size_t index = 0;
    double begin = 0.0, end = 0.0;
    double Middle() const { return 0.5 * (begin + end); }
};
// The slices of the values above 0, in the order given by `order`, the first starting `start`
// degrees clockwise from 12 o'clock and each following the one before clockwise or
// counter-clockwise.
std::vector<SliceSpan> PieSpans(const std::vector<double>& values, const std::vector<size_t>& order, double startDegrees, bool clockwise);

// Where times stand along an axis from 0 to 1: by time, with half the shortest distance
// between two of them as room before the first and after the last (all at 0.5 when they are
// the same time); slotWidth is that shortest distance as a fraction of the axis.
struct TimePlaces {
    std::vector<double> fractions;
    double low = 0.0, high = 1.0;
    double slotWidth = 1.0;
};
TimePlaces PlaceTimes(const std::vector<double>& times);

}  // namespace ZARaziCharts
