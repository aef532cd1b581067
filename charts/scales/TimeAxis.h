// The time scale: an axis of times (seconds since 1970, UTC) with ticks on calendar units
// chosen by the span, written in the axis' time format or by their unit (TimeScale.h).
#pragma once

#include "charts/scales/Scale.h"
#include "charts/scales/TimeScale.h"

namespace ZARaziCharts {

class TimeAxisScale : public Scale {
public:
    // From dataLow to dataHigh exactly (within the axis' min and max when it has them): the
    // plot gives the room it wants around its first and last time.
    TimeAxisScale(double dataLow, double dataHigh, const AxisSpec& axis, const ScaleRequest& request);
    double Fraction(double v) const override { return (v - m_dLow) / (m_dHigh - m_dLow); }
    double Base() const override { return m_dLow; }
    std::vector<std::string> TickLabels(const std::optional<NumberFormat>& format) const override;
    const TimeTicks& Calendar() const { return m_Ticks; }

private:
    TimeTicks m_Ticks;
    TimeFormat m_Format;
};

class TimeScaleType : public ScaleType {
public:
    const char* Name() const override { return "time"; }
    bool Stacks() const override { return false; }
    std::unique_ptr<Scale> Make(double dataLow, double dataHigh, const AxisSpec& axis, const ScaleRequest& request) const override {
        return std::make_unique<TimeAxisScale>(dataLow, dataHigh, axis, request);
    }
};

}  // namespace ZARaziCharts
