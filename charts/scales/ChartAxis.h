// A chart's numeric axes: what a file says of an axis, and the range and ticks drawn for the
// data, at round steps of 1, 2 or 5 times a power of ten, or by decades on a log axis.
#pragma once

#include "charts/scales/ChartFormat.h"

#include <optional>
#include <string>
#include <vector>

namespace ZARaziCharts {

// "axes": {"value": {"title": ..., "min": ..., "max": ..., "log": true, "format": ...}}; the
// plain string form gives the title alone.
struct AxisSpec {
    std::string title;
    std::optional<double> min, max;
    bool log = false;
    std::optional<NumberFormat> format;
};

// The range an axis shows and its ticks; Fraction maps a value onto 0 (low) .. 1 (high).
struct AxisScale {
    double low = 0.0, high = 1.0;
    // The linear step between ticks (on a log axis the decades per tick).
    double step = 1.0;
    bool log = false;
    std::vector<double> ticks;

    double Fraction(double v) const;
    // Where bars stand and areas start: 0 when the range holds it, else the nearer end.
    double Base() const;
};

// A round step of 1, 2 or 5 times a power of ten for about `count` steps over span.
double NiceStep(double span, int count);
// The scale of data from dataLow to dataHigh (within the axis' own min and max when it has
// them); bar charts include 0. A log axis needs values above 0, which its reader checks.
AxisScale MakeAxisScale(double dataLow, double dataHigh, const AxisSpec& axis, bool includeZero, int count = 5);

}  // namespace ZARaziCharts
