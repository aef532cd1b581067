#include "charts/scales/LinearScale.h"

#include <algorithm>
#include <cmath>

namespace ZARaziCharts {

LinearScale::LinearScale(double lo, double hi, const AxisSpec& axis, const ScaleRequest& request) {
    if (request.padded) {
        const double pad = 0.03 * (hi - lo);
        lo -= pad;
        hi += pad;
    }
    if (request.includeZero) {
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
    // A step of the file's own, unless it would make more ticks than an axis can show.
    m_dStep = axis.step && (hi - lo) / *axis.step <= 100.0 ? *axis.step : NiceStep(hi - lo, request.count);
    m_dLow = axis.min ? *axis.min : std::floor(lo / m_dStep + 1e-9) * m_dStep;
    m_dHigh = axis.max ? *axis.max : std::ceil(hi / m_dStep - 1e-9) * m_dStep;
    if (!(m_dHigh > m_dLow)) m_dHigh = m_dLow + m_dStep;
    const double first = std::ceil(m_dLow / m_dStep - 1e-9), last = std::floor(m_dHigh / m_dStep + 1e-9);
    for (double k = first; k <= last && m_arrTicks.size() < 100; k += 1.0) m_arrTicks.push_back(k * m_dStep);
}

double LinearScale::Base() const { return std::clamp(0.0, m_dLow, m_dHigh); }

std::vector<std::string> LinearScale::TickLabels(const std::optional<NumberFormat>& format) const {
    return format ? FormatTicks(m_arrTicks, *format) : FormatLinearTicks(m_arrTicks, m_dStep);
}

}  // namespace ZARaziCharts
