#include "charts/layout/LabelFit.h"

#include <algorithm>
#include <cmath>

namespace ZARaziCharts {

std::string WrapToWidth(const MeasureWidth& measure, const std::string& text, float width) {
    std::string out, line;
    const float space = measure("x x") - measure("xx");
    float lineWidth = 0.0f;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        const float wordWidth = measure(word);
        const float longerWidth = line.empty() ? wordWidth : lineWidth + space + wordWidth;
        bool past = !line.empty() && longerWidth > width;
        if (!line.empty() && std::abs(longerWidth - width) <= 2.0f) past = measure(line + " " + word) > width;
        if (past) {
            out += line + "\n";
            line = word;
            lineWidth = wordWidth;
        } else {
            if (!line.empty()) line += ' ';
            line += word;
            lineWidth = longerWidth;
        }
        at = end + 1;
    }
    return out + line;
}

std::string Shortened(const FitToWidth& fit, const std::string& text, float width) {
    return fit(text, width, "\xE2\x80\xA6");
}

float CappedWidth(const MeasureWidth& measure, const FitToWidth& fit, const std::string& text, float cap) {
    if (text.size() <= 4096) return std::min(measure(text), cap);
    return fit(text, cap, "") == text ? std::min(measure(text), cap) : cap;
}

}  // namespace ZARaziCharts
