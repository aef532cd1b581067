#include "charts/scales/Scale.h"

#include "charts/scales/LinearScale.h"
#include "charts/scales/LogScale.h"
#include "charts/scales/TimeAxis.h"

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

const ScaleType& TypeOf(ScaleKind kind) {
    static const LinearScaleType c_Linear;
    static const LogScaleType c_Log;
    static const TimeScaleType c_Time;
    switch (kind) {
        case ScaleKind::Linear: return c_Linear;
        case ScaleKind::Log: return c_Log;
        case ScaleKind::Time: return c_Time;
    }
    return c_Linear;
}

std::unique_ptr<Scale> MakeScale(double lo, double hi, const AxisSpec& axis, const ScaleRequest& request) {
    if (lo > hi) std::swap(lo, hi);
    return TypeOf(axis.kind).Make(lo, hi, axis, request);
}

}  // namespace ZARaziCharts
