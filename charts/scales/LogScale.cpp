#include "charts/scales/LogScale.h"

#include <algorithm>
#include <cmath>

namespace ZARaziCharts {

LogScale::LogScale(double lo, double hi, const AxisSpec& axis, const ScaleRequest& request) {
    if (!(lo > 0.0)) lo = hi > 0.0 ? hi / 10.0 : 1.0;
    if (!(hi > lo)) hi = lo * 10.0;
    const double l = std::floor(std::log10(lo) + 1e-9), h = std::ceil(std::log10(hi) - 1e-9);
    m_dLow = axis.min && *axis.min > 0.0 ? *axis.min : std::pow(10.0, l);
    m_dHigh = axis.max && *axis.max > m_dLow ? *axis.max : std::pow(10.0, std::max(h, l + 1.0));
    const double decades = std::log10(m_dHigh) - std::log10(m_dLow);
    // Every decade up to ten of them; beyond, every second or more.
    m_dStep = std::max(1.0, std::ceil(decades / std::max(2 * request.count, 1)));
    // Few decades get ticks at 2 and 5 times each power of ten as well.
    const std::vector<double> within = decades <= 3.0 ? std::vector<double>{1.0, 2.0, 5.0} : std::vector<double>{1.0};
    for (double e = std::floor(std::log10(m_dLow)); e <= std::log10(m_dHigh) + 1e-9; e += 1.0) {
        if (std::fmod(e - std::floor(std::log10(m_dLow)), m_dStep) != 0.0) continue;
        for (double m : within) {
            const double v = m * std::pow(10.0, e);
            if (v >= m_dLow * (1 - 1e-9) && v <= m_dHigh * (1 + 1e-9)) m_arrTicks.push_back(v);
        }
    }
}

double LogScale::Fraction(double v) const {
    const double l = std::log10(m_dLow), h = std::log10(m_dHigh);
    return v > 0.0 ? (std::log10(v) - l) / (h - l) : 0.0;
}

std::vector<std::string> LogScale::TickLabels(const std::optional<NumberFormat>& format) const {
    return format ? FormatTicks(m_arrTicks, *format) : FormatLogTicks(m_arrTicks);
}

}  // namespace ZARaziCharts
