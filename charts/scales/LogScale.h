// The log scale: values above 0 by decades, ticks at each decade (every second or more across
// many), and at 2 and 5 times each power of ten across few.
#pragma once

#include "charts/scales/Scale.h"

namespace ZARaziCharts {

class LogScale : public Scale {
public:
    LogScale(double dataLow, double dataHigh, const AxisSpec& axis, const ScaleRequest& request);
    double Fraction(double v) const override;
    // The low end: a log scale has no 0.
    double Base() const override { return m_dLow; }
    // Each in its own unit.
    std::vector<std::string> TickLabels(const std::optional<NumberFormat>& format) const override;
    // Decades per tick.
    double Step() const { return m_dStep; }

private:
    double m_dStep = 1.0;
};

class LogScaleType : public ScaleType {
public:
    const char* Name() const override { return "log"; }
    bool Accepts(double v) const override { return v > 0.0; }
    const char* Condition() const override { return "above 0"; }
    bool Stacks() const override { return false; }
    std::unique_ptr<Scale> Make(double dataLow, double dataHigh, const AxisSpec& axis, const ScaleRequest& request) const override {
        return std::make_unique<LogScale>(dataLow, dataHigh, axis, request);
    }
};

}  // namespace ZARaziCharts
