// The linear scale: ticks at whole multiples of a round step, so that 0 is a tick exactly.
#pragma once

#include "charts/scales/Scale.h"

namespace ZARaziCharts {

class LinearScale : public Scale {
public:
    LinearScale(double dataLow, double dataHigh, const AxisSpec& axis, const ScaleRequest& request);
    double Fraction(double v) const override { return (v - m_dLow) / (m_dHigh - m_dLow); }
    // 0 when the range holds it, else the nearer end.
    double Base() const override;
    // With as many decimals as the step needs, in a common SI unit when the numbers are large
    // or tiny.
    std::vector<std::string> TickLabels(const std::optional<NumberFormat>& format) const override;
    double Step() const { return m_dStep; }

private:
    double m_dStep = 1.0;
};

class LinearScaleType : public ScaleType {
public:
    const char* Name() const override { return "linear"; }
    std::unique_ptr<Scale> Make(double dataLow, double dataHigh, const AxisSpec& axis, const ScaleRequest& request) const override {
        return std::make_unique<LinearScale>(dataLow, dataHigh, axis, request);
    }
};

}  // namespace ZARaziCharts
