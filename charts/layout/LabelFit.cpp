#include "charts/layout/LabelFit.h"

#include <algorithm>

namespace ZARaziCharts {

std::string WrapToWidth(const MeasureWidth& measure, const std::string& text, float width) {
    std::string out, line;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t space = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, space - at);
        const std::string longer = line.empty() ? word : line + " " + word;
        if (!line.empty() && measure(longer) > width) {
            out += line + "\n";
            line = word;
        } else {
            line = longer;
        }
        at = space + 1;
    }
    return out + line;
}

std::string Shortened(const MeasureWidth& measure, const std::string& text, float width) {
    if (measure(text) <= width) return text;
    std::string t = text;
    while (!t.empty() && measure(t + "\xE2\x80\xA6") > width) {
        // Drop one UTF-8 character: its continuation bytes and its first byte.
        while (!t.empty() && (static_cast<unsigned char>(t.back()) & 0xC0) == 0x80) t.pop_back();
        if (!t.empty()) t.pop_back();
    }
    return t + "\xE2\x80\xA6";
}

}  // namespace ZARaziCharts
