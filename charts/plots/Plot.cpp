#include "charts/plots/Plot.h"

#include "charts/plots/Plots.h"

#include "charts/scales/TimeScale.h"

#include <algorithm>
#include <cmath>

namespace ZARaziCharts {

std::unique_ptr<Plot> MakePlot(const ChartDescription& spec) {
    switch (spec.kind) {
        case ChartKind::Bar: return MakeBarPlot(spec);
        // A line chart with bars among its series is drawn as bars with lines over them.
        case ChartKind::Line:
            for (const ChartSeries& s : spec.series)
                if (s.kind == SeriesKind::Bar) return MakeBarPlot(spec);
            return MakeLinePlot(spec);
        case ChartKind::Pie: return MakePiePlot(spec, PieStyle::Pie);
        case ChartKind::SmoothPie: return MakePiePlot(spec, PieStyle::Smooth);
        case ChartKind::Doughnut: return MakePiePlot(spec, PieStyle::Doughnut);
        case ChartKind::Funnel: return MakeStagePlot(spec, StageStyle::Funnel);
        case ChartKind::Pyramid: return MakeStagePlot(spec, StageStyle::Pyramid);
        case ChartKind::Surface: return MakeSurfacePlot(spec);
        case ChartKind::Scatter: return MakePointPlot(spec, PointStyle::Scatter);
        case ChartKind::Bubble: return MakePointPlot(spec, PointStyle::Bubbles);
    }
    return MakeBarPlot(spec);
}

size_t CategoryCount(const ChartDescription& spec) {
    size_t n = spec.categories.size();
    for (const ChartSeries& s : spec.series) n = std::max(n, s.values.size());
    return n;
}

std::string ChartSeriesName(const ChartDescription& spec, size_t s) {
    return spec.series[s].name.empty() ? "Series " + std::to_string(s + 1) : spec.series[s].name;
}

std::string ChartCategoryName(const ChartDescription& spec, size_t c) {
    return c < spec.categories.size() ? spec.categories[c] : std::to_string(c + 1);
}

std::string ChartColumnName(const ChartDescription& spec, size_t c) {
    return c < spec.categories.size() ? spec.categories[c] : "column " + std::to_string(c + 1);
}

const std::optional<NumberFormat>& TickFormat(const ChartDescription& spec) {
    return spec.valueAxis.format ? spec.valueAxis.format : spec.format;
}

std::vector<LegendEntry> Plot::Legend(const std::vector<SeriesFill>& seriesFills, const std::vector<Z::GLTexture*>& textures,
                                      const std::vector<SeriesFill>&, const Scale&) const {
    std::vector<LegendEntry> e;
    for (size_t s = 0; s < m_Spec.series.size(); ++s)
        e.push_back({SeriesName(s), seriesFills[s], s < textures.size() ? textures[s] : nullptr,
                     Symbol() == LegendSymbol::Swatch ? -1 : int(s), Symbol()});
    return e;
}

const std::optional<NumberFormat>& Plot::FormatOf(size_t s) const {
    if (s < m_Spec.series.size() && m_Spec.series[s].format) return m_Spec.series[s].format;
    return m_Spec.format ? m_Spec.format : m_Spec.valueAxis.format;
}

std::string Plot::Exact(size_t s, double v) const { return FormatOf(s) ? FormatNumber(v, *FormatOf(s)) : FormatExact(v); }
std::string Plot::Short(size_t s, double v) const { return FormatOf(s) ? FormatNumber(v, *FormatOf(s)) : FormatShort(v); }

std::string Plot::XText(double x) const {
    if (m_Spec.timeAxis) {
        // A time: in the axis' format, else its date (and time of day when it has one).
        const std::string& format = m_Spec.categoryAxis.timeFormat;
        const bool bMidnight = std::fmod(x, 86400.0) == 0.0;
        return FormatTime(x, ParseTimeFormat(!format.empty() ? format : bMidnight ? "%Y-%m-%d" : "%Y-%m-%d %H:%M:%S"));
    }
    const auto& f = m_Spec.categoryAxis.format ? m_Spec.categoryAxis.format : m_Spec.format;
    return f ? FormatNumber(x, *f) : FormatExact(x);
}

bool Plot::LabelsOn(size_t s) const { return m_Spec.series[s].labels.value_or(m_Spec.labels); }
LabelPlace Plot::LabelPlaceOf(size_t s) const {
    const LabelPlace p = m_Spec.series[s].labelPlace.value_or(m_Spec.labelPlace);
    return p == LabelPlace::Auto && m_Spec.layout == BarLayout::Stacked && m_Spec.kind == ChartKind::Bar ? LabelPlace::Center : p;
}
std::string Plot::SeriesName(size_t s) const { return ChartSeriesName(m_Spec, s); }
std::string Plot::CategoryName(size_t c) const { return ChartCategoryName(m_Spec, c); }

}  // namespace ZARaziCharts
