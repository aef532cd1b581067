#include "charts/scales/ChartAxis.h"

#include <algorithm>
#include <cmath>

namespace ZARaziCharts {

double NiceStep(double span, int count) {
    if (!(span > 0.0) || !std::isfinite(span)) return 1.0;
    const double rough = span / std::max(count, 1), power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= rough * (1.0 - 1e-9)) return m * power;
    return 10.0 * power;
}

double AxisScale::Fraction(double v) const {
    if (log) {
        const double l = std::log10(low), h = std::log10(high);
        return v > 0.0 ? (std::log10(v) - l) / (h - l) : 0.0;
    }
    return (v - low) / (high - low);
}

double AxisScale::Base() const {
    if (log) return low;
    return std::clamp(0.0, low, high);
}

namespace {

AxisScale LogScale(double lo, double hi, const AxisSpec& axis, int count) {
    AxisScale s;
    s.log = true;
    if (!(lo > 0.0)) lo = hi > 0.0 ? hi / 10.0 : 1.0;
    if (!(hi > lo)) hi = lo * 10.0;
    const double l = std::floor(std::log10(lo) + 1e-9), h = std::ceil(std::log10(hi) - 1e-9);
    s.low = axis.min && *axis.min > 0.0 ? *axis.min : std::pow(10.0, l);
    s.high = axis.max && *axis.max > s.low ? *axis.max : std::pow(10.0, std::max(h, l + 1.0));
    const double decades = std::log10(s.high) - std::log10(s.low);
    // Every decade up to ten of them; beyond, every second or more.
    s.step = std::max(1.0, std::ceil(decades / std::max(2 * count, 1)));
    // Few decades get ticks at 2 and 5 times each power of ten as well.
    const std::vector<double> within = decades <= 3.0 ? std::vector<double>{1.0, 2.0, 5.0} : std::vector<double>{1.0};
    for (double e = std::floor(std::log10(s.low)); e <= std::log10(s.high) + 1e-9; e += 1.0) {
        if (std::fmod(e - std::floor(std::log10(s.low)), s.step) != 0.0) continue;
        for (double m : within) {
            const double v = m * std::pow(10.0, e);
            if (v >= s.low * (1 - 1e-9) && v <= s.high * (1 + 1e-9)) s.ticks.push_back(v);
        }
    }
    return s;
}

}  // namespace

AxisScale MakeAxisScale(double lo, double hi, const AxisSpec& axis, bool includeZero, int count) {
    if (lo > hi) std::swap(lo, hi);
    if (axis.log) return LogScale(lo, hi, axis, count);
    if (includeZero) {
        lo = std::min(lo, 0.0);
        hi = std::max(hi, 0.0);
    }
    if (axis.min) lo = *axis.min;
    if (axis.max) hi = *axis.max;
    if (!(hi > lo)) {
        // One value, or an axis given as narrower than nothing: a range around it.
        const double pad = lo != 0.0 ? std::fabs(lo) * 0.5 : 1.0;
        if (axis.max && !axis.min) lo = hi - pad;
        else hi = lo + pad;
    }
    AxisScale s;
    s.step = NiceStep(hi - lo, count);
    s.low = axis.min ? *axis.min : std::floor(lo / s.step + 1e-9) * s.step;
    s.high = axis.max ? *axis.max : std::ceil(hi / s.step - 1e-9) * s.step;
    if (!(s.high > s.low)) s.high = s.low + s.step;
    // Ticks at whole multiples of the step, so that 0 is a tick exactly.
    const double first = std::ceil(s.low / s.step - 1e-9), last = std::floor(s.high / s.step + 1e-9);
    for (double k = first; k <= last && s.ticks.size() < 100; k += 1.0) s.ticks.push_back(k * s.step);
    return s;
}

}  // namespace ZARaziCharts
