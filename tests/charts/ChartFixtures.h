// What the chart layer's tests share: the namespaces, and chart texts made to size.
#pragma once

#include "charts/description/ChartFile.h"

#include <string>

namespace ZARaziChartTest {

namespace Z = Vevoror::Chart::ZARazi;
namespace P = Vevoror::Chart::ZARazi::Platform;
namespace C = ZARaziCharts;

// The item n times, separated by commas.
inline std::string Repeat(const std::string& item, size_t n) {
    std::string s;
    s.reserve(item.size() * n + n);
    for (size_t i = 0; i < n; ++i) s += (i ? "," : "") + item;
    return s;
}

}  // namespace ZARaziChartTest
