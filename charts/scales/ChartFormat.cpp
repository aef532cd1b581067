#include "charts/scales/ChartFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace ZARaziCharts {

namespace {

// SI prefixes from 1e-24 (index 0) to 1e24 (index 16); 1 has none.
const char* const c_Prefixes[] = {"y", "z", "a", "f", "p", "n", "\xC2\xB5", "m", "", "k", "M", "G", "T", "P", "E", "Z", "Y"};
constexpr int cNoPrefix = 8;

std::string WithSeparators(const std::string& digits) {
    // digits: an optional sign, the integer part and an optional fraction.
    const size_t start = digits[0] == '-' ? 1 : 0;
    size_t end = digits.find('.');
    if (end == std::string::npos) end = digits.size();
    std::string out = digits.substr(0, start);
    for (size_t i = start; i < end; ++i) {
        out += digits[i];
        const size_t left = end - i - 1;
        if (left > 0 && left % 3 == 0) out += ',';
    }
    return out + digits.substr(end);
}

// v with exactly `decimals` decimals; no "-0".
std::string Fixed(double v, int decimals, bool thousands) {
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 40), v);
    std::string s = text;
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return thousands ? WithSeparators(s) : s;
}

std::string TrimZeros(std::string s) {
    if (s.find('.') == std::string::npos) return s;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// The decimals that give v `significant` significant digits.
int DecimalsFor(double v, int significant) {
    if (v == 0.0 || !std::isfinite(v)) return 0;
    return std::max(0, significant - 1 - int(std::floor(std::log10(std::fabs(v)))));
}

std::string General(double v, int significant, bool thousands) {
    // Digits past the significant ones are rounded away, also before the point: 1234.5 to
    // three digits is 1230.
    const int e = v == 0.0 ? 0 : int(std::floor(std::log10(std::fabs(v))));
    if (e - significant + 1 > 0) {
        const double unit = std::pow(10.0, e - significant + 1);
        v = std::round(v / unit) * unit;
    }
    return TrimZeros(Fixed(v, DecimalsFor(v, significant), thousands));
}

// The SI prefix index for v; 1 for 0.
int PrefixOf(double v) {
    if (v == 0.0) return cNoPrefix;
    return std::clamp(cNoPrefix + int(std::floor(std::log10(std::fabs(v)) / 3.0)), 0, 16);
}

std::string Si(double v, int significant) {
    int p = PrefixOf(v);
    // Rounding may carry into the next unit: 999.96k is 1M.
    double scaled = v / std::pow(1000.0, p - cNoPrefix);
    const double rounded = std::stod(Fixed(scaled, DecimalsFor(scaled, significant), false));
    if (std::fabs(rounded) >= 1000.0 && p < 16) {
        ++p;
        scaled = v / std::pow(1000.0, p - cNoPrefix);
    }
    return General(scaled, significant, false) + c_Prefixes[p];
}

}  // namespace

NumberFormat ParseNumberFormat(const std::string& text) {
    NumberFormat f;
    std::string spec = text;
    const size_t open = text.find('{');
    if (open != std::string::npos) {
        const size_t close = text.find('}', open);
        if (close == std::string::npos) throw std::invalid_argument("bad format '" + text + "': '{' without '}'");
        if (text.find('{', open + 1) < close || text.find('{', close) != std::string::npos)
            throw std::invalid_argument("bad format '" + text + "': one {} field only");
        f.prefix = text.substr(0, open);
        f.suffix = text.substr(close + 1);
        spec = text.substr(open + 1, close - open - 1);
        if (!spec.empty() && spec[0] == ':') spec.erase(0, 1);
    }
    size_t i = 0;
    if (i < spec.size() && spec[i] == ',') {
        f.thousands = true;
        ++i;
    }
    if (i < spec.size() && spec[i] == '.') {
        ++i;
        const size_t start = i;
        while (i < spec.size() && std::isdigit(static_cast<unsigned char>(spec[i]))) ++i;
        if (i == start || i - start > 2 || std::stoi(spec.substr(start, i - start)) > 15)
            throw std::invalid_argument("bad format '" + text + "': '.' must be followed by 0 to 15");
        f.digits = std::stoi(spec.substr(start, i - start));
    }
    if (i < spec.size() && std::string("f%sg").find(spec[i]) != std::string::npos) f.type = spec[i++];
    if (i != spec.size())
        throw std::invalid_argument("bad format '" + text + "': expected [,][.N][f|%|s|g], as in \",.2f\" or \"{:.1%} of all\"");
    if (f.type == 's' && f.digits == 0) throw std::invalid_argument("bad format '" + text + "': s needs at least 1 digit");
    return f;
}

std::string FormatNumber(double v, const NumberFormat& f) {
    std::string body;
    switch (f.type) {
        case 'f': body = Fixed(v, f.digits < 0 ? 2 : f.digits, f.thousands); break;
        case '%': body = Fixed(v * 100.0, f.digits < 0 ? 0 : f.digits, f.thousands) + "%"; break;
        case 's': body = Si(v, f.digits < 0 ? 3 : f.digits); break;
        default: body = General(v, f.digits < 1 ? 10 : f.digits, f.thousands); break;
    }
    return f.prefix + body + f.suffix;
}

std::string FormatExact(double v) { return General(v, 10, true); }

std::string FormatShort(double v) {
    const double a = std::fabs(v);
    // Large and tiny values in SI units, as the ticks write them: 3p, not 0.000000000003.
    if (a >= 1e6 || (a > 0.0 && a < 1e-3)) return Si(v, 3);
    if (a > 0.0 && a < 0.01) return General(v, 3, false);
    return TrimZeros(Fixed(v, 2, true));
}

std::vector<std::string> FormatTicks(const std::vector<double>& ticks, const NumberFormat& format) {
    std::vector<std::string> out;
    for (double t : ticks) out.push_back(FormatNumber(t, format));
    return out;
}

std::vector<std::string> FormatLogTicks(const std::vector<double>& ticks) {
    std::vector<std::string> out;
    for (double t : ticks) out.push_back(t >= 1e6 || t < 1e-3 ? Si(t, 3) : General(t, 3, true));
    return out;
}

std::vector<std::string> FormatLinearTicks(const std::vector<double>& ticks, double step) {
    std::vector<std::string> out;
    double top = 0.0;
    for (double t : ticks) top = std::max(top, std::fabs(t));
    const bool si = top >= 1e6 || (top > 0.0 && top < 1e-3);
    const int p = si ? PrefixOf(top) : cNoPrefix;
    const double unit = std::pow(1000.0, p - cNoPrefix);
    const int decimals = step > 0.0 ? std::max(0, -int(std::floor(std::log10(step / unit) + 1e-9))) : 0;
    for (double t : ticks) {
        // A tick a rounding error away from 0 is 0.
        if (std::fabs(t) < 1e-9 * step) t = 0.0;
        out.push_back(t == 0.0 ? "0" : Fixed(t / unit, decimals, !si) + c_Prefixes[p]);
    }
    return out;
}

}  // namespace ZARaziCharts
