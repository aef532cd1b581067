// Scales: how an axis maps values onto its length, where its ticks stand and how they are
// written. Every kind of scale is a class of its own behind one interface, made by the one
// function MakeScale from the kind the chart reader chose for the axis: linear (round steps of
// 1, 2 or 5 times a power of ten) and log (by decades). A new kind of scale is a new ScaleKind,
// a ScaleType that makes it and a Scale that maps, ticks and labels.
#pragma once

#include "charts/scales/ChartFormat.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ZARaziCharts {

enum class ScaleKind { Linear, Log, Time };

// "axes": {"value": {"title": ..., "min": ..., "max": ..., "log": true, "format": ...}}; the
// plain string form gives the title alone. The reader picks the axis' scale once, in kind.
struct AxisSpec {
    std::string title;
    std::optional<double> min, max;
    ScaleKind kind = ScaleKind::Linear;
    std::optional<NumberFormat> format;
    // The distance between ticks, instead of a round step chosen for about five of them.
    std::optional<double> step;
    // A time axis' format ("%b %Y"); "time" true or false makes the categories times or names
    // whatever they look like.
    std::string timeFormat;
    std::optional<bool> time;
};

// The range an axis shows and its ticks; Fraction maps a value onto 0 (low) .. 1 (high).
class Scale {
public:
    virtual ~Scale() = default;
    double Low() const { return m_dLow; }
    double High() const { return m_dHigh; }
    const std::vector<double>& Ticks() const { return m_arrTicks; }
    virtual double Fraction(double v) const = 0;
    // Where bars stand and areas start.
    virtual double Base() const = 0;
    // The ticks' labels: in the format when one is given, else as the scale writes them.
    virtual std::vector<std::string> TickLabels(const std::optional<NumberFormat>& format) const = 0;

protected:
    double m_dLow = 0.0, m_dHigh = 1.0;
    std::vector<double> m_arrTicks;
};

// What a scale is made for: data from low to high, about count ticks; bar charts include 0,
// points keep a little room from the walls where the scale allows it.
struct ScaleRequest {
    bool includeZero = false;
    bool padded = false;
    int count = 5;
};

// A kind of scale: what values it can show, and the scale it makes for data.
class ScaleType {
public:
    virtual ~ScaleType() = default;
    // The kind's name in messages ("log").
    virtual const char* Name() const = 0;
    // Whether a value can stand on the scale; the condition in words ("above 0") when not all can.
    virtual bool Accepts(double) const { return true; }
    virtual const char* Condition() const { return ""; }
    // Whether stacked bars can stand on it.
    virtual bool Stacks() const { return true; }
    virtual std::unique_ptr<Scale> Make(double dataLow, double dataHigh, const AxisSpec& axis, const ScaleRequest& request) const = 0;
};

const ScaleType& TypeOf(ScaleKind kind);

// The scale of data from dataLow to dataHigh (within the axis' own min and max when it has
// them), of the kind the axis names.
std::unique_ptr<Scale> MakeScale(double dataLow, double dataHigh, const AxisSpec& axis, const ScaleRequest& request = {});

// A round step of 1, 2 or 5 times a power of ten for about `count` steps over span.
double NiceStep(double span, int count);

}  // namespace ZARaziCharts
