// How the charts write numbers: a small format language for ticks, tooltips and value labels,
// and the defaults used where a file gives none. Numbers are never written in exponent form.
//
// A format is a pattern with one field in braces, "{:,.2f} €", or the field's spec alone,
// ",.2f". The spec is [,][.N][type]:
//   ,     thousands separators (1,234,567)
//   .N    N decimals for f and %, N significant digits for s and the general type (0..15)
//   f     fixed: exactly N decimals (default 2)
//   %     percent: the value times 100 with N decimals (default 0) and a % sign
//   s     SI suffix: 1.2k, 3.4M, 5G, 12m, 3µ (N significant digits, default 3)
//   none  general: up to N significant digits (default 10), trailing zeros dropped
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ZARaziCharts {

struct NumberFormat {
    std::string prefix, suffix;
    bool thousands = false;
    // -1: the type's default.
    int digits = -1;
    // 'f', '%', 's', or 'g' for the general type.
    char type = 'g';
};

// Reads a format; a malformed one throws std::invalid_argument saying what is wrong.
NumberFormat ParseNumberFormat(const std::string& text);
std::string FormatNumber(double v, const NumberFormat& format);

// Tooltips without a format: up to ten significant digits with thousands separators.
std::string FormatExact(double v);
// Value labels without a format: up to two decimals with thousands separators below a
// million, SI suffixes from a million and below 0.001 (1.23G, 3p), and three significant
// digits between (0.00456).
std::string FormatShort(double v);
// The labels of an axis' ticks: in the format; on a linear scale with as many decimals as the
// step needs, in a common SI unit when the numbers are large or tiny; on a log scale each in
// its own unit.
std::vector<std::string> FormatTicks(const std::vector<double>& ticks, const NumberFormat& format);
std::vector<std::string> FormatLinearTicks(const std::vector<double>& ticks, double step);
std::vector<std::string> FormatLogTicks(const std::vector<double>& ticks);

}  // namespace ZARaziCharts
