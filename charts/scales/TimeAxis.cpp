#include "charts/scales/TimeAxis.h"

namespace ZARaziCharts {

TimeAxisScale::TimeAxisScale(double lo, double hi, const AxisSpec& axis, const ScaleRequest& request) {
    if (axis.min) lo = *axis.min;
    if (axis.max) hi = *axis.max;
    if (!(hi > lo)) {
        // One time: a day around it.
        lo -= 43200.0;
        hi = lo + 86400.0;
    }
    m_dLow = lo;
    m_dHigh = hi;
    m_Ticks = MakeTimeTicks(lo, hi, request.count + 1);
    m_arrTicks = m_Ticks.ticks;
    m_Format = axis.timeFormat.empty() ? m_Ticks.format : ParseTimeFormat(axis.timeFormat);
}

std::vector<std::string> TimeAxisScale::TickLabels(const std::optional<NumberFormat>&) const {
    std::vector<std::string> out;
    for (double t : m_arrTicks) out.push_back(FormatTime(t, m_Format));
    return out;
}

}  // namespace ZARaziCharts
