#include "charts/scales/TimeScale.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace ZARaziCharts {

namespace {

constexpr double cMinute = 60.0, cHour = 3600.0, cDay = 86400.0;

const std::array<const char*, 12> c_Months = {"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};
const std::array<const char*, 7> c_Weekdays = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Reads exactly n digits at text[at]; -1 when they are not there.
int Digits(std::string_view text, size_t at, size_t n) {
    if (at + n > text.size()) return -1;
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

std::string Padded(int v, int width) {
    std::string s = std::to_string(v);
    while (int(s.size()) < width) s.insert(s.begin(), '0');
    return s;
}

}  // namespace

// Howard Hinnant's days-from-civil: eras of 400 years, each of 146097 days.
long long DaysFromCivil(int year, int month, int day) {
    const long long y = year - (month <= 2 ? 1 : 0);
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : days[std::clamp(month, 1, 12) - 1];
}

double SecondsFromCivil(const CivilTime& t) {
    return double(DaysFromCivil(t.year, t.month, t.day)) * cDay + t.hour * cHour + t.minute * cMinute + t.second +
           t.millisecond / 1000.0;
}

CivilTime CivilFromSeconds(double seconds) {
    // Rounded to the millisecond first, so that 0.9996 s is written as the next second.
    const double ms = std::round(seconds * 1000.0);
    long long days = (long long)std::floor(ms / (cDay * 1000.0));
    long long rest = (long long)(ms - double(days) * cDay * 1000.0);
    CivilTime t;
    t.millisecond = int(rest % 1000);
    rest /= 1000;
    t.hour = int(rest / 3600);
    t.minute = int(rest / 60 % 60);
    t.second = int(rest % 60);
    // The inverse of DaysFromCivil.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    t.day = int(doy - (153 * mp + 2) / 5 + 1);
    t.month = int(mp < 10 ? mp + 3 : mp - 9);
    t.year = int(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
    return t;
}

namespace {

// The offset from UTC that ends a date-time: none, Z, +HH, +HHMM or +HH:MM (or -).
std::optional<double> ZoneOffset(std::string_view zone) {
    if (zone.empty() || zone == "Z") return 0.0;
    if (zone[0] != '+' && zone[0] != '-') return std::nullopt;
    const int hh = Digits(zone, 1, 2);
    int mm = 0;
    if (zone.size() == 6 && zone[3] == ':') mm = Digits(zone, 4, 2);
    else if (zone.size() == 5) mm = Digits(zone, 3, 2);
    else if (zone.size() != 3) return std::nullopt;
    if (hh < 0 || hh > 23 || mm < 0 || mm > 59) return std::nullopt;
    return (zone[0] == '+' ? 1.0 : -1.0) * (hh * cHour + mm * cMinute);
}

}  // namespace

std::optional<double> ParseIsoTime(std::string_view s) {
    CivilTime t;
    t.year = Digits(s, 0, 4);
    if (t.year < 1) return std::nullopt;
    if (s.size() == 4) return SecondsFromCivil(t);
    if (s.size() < 7 || s[4] != '-') return std::nullopt;
    t.month = Digits(s, 5, 2);
    if (t.month < 1 || t.month > 12) return std::nullopt;
    if (s.size() == 7) return SecondsFromCivil(t);
    if (s[7] != '-') return std::nullopt;
    t.day = Digits(s, 8, 2);
    if (t.day < 1 || t.day > DaysInMonth(t.year, t.month)) return std::nullopt;
    if (s.size() == 10) return SecondsFromCivil(t);
    if (s[10] != 'T' && s[10] != ' ') return std::nullopt;
    t.hour = Digits(s, 11, 2);
    t.minute = s.size() > 13 && s[13] == ':' ? Digits(s, 14, 2) : -1;
    if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59) return std::nullopt;
    size_t at = 16;
    double fraction = 0.0;
    if (at < s.size() && s[at] == ':') {
        t.second = Digits(s, at + 1, 2);
        // 60 is a leap second, read as the end of its minute.
        if (t.second < 0 || t.second > 60) return std::nullopt;
        at += 3;
        if (at < s.size() && (s[at] == '.' || s[at] == ',')) {
            size_t end = at + 1;
            for (double unit = 0.1; end < s.size() && s[end] >= '0' && s[end] <= '9'; ++end, unit /= 10.0)
                fraction += (s[end] - '0') * unit;
            if (end == at + 1 || end - at > 10) return std::nullopt;
            at = end;
        }
    }
    const std::optional<double> offset = ZoneOffset(s.substr(at));
    if (!offset) return std::nullopt;
    return SecondsFromCivil(t) + fraction - *offset;
}

bool AllIsoTimes(const std::vector<std::string>& texts) {
    if (texts.empty()) return false;
    for (const std::string& t : texts)
        if (t.size() < 7 || !ParseIsoTime(t)) return false;
    return true;
}

TimeFormat ParseTimeFormat(const std::string& text) {
    static const std::string known = "YymdejbBaAqHIpMSL%";
    static const std::string unpaddable = "mdHI";
    TimeFormat f;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            if (f.pieces.empty() || f.pieces.back().field != 0) f.pieces.push_back({});
            f.pieces.back().text += text[i];
            continue;
        }
        bool unpadded = false;
        if (i + 1 < text.size() && text[i + 1] == '-') {
            unpadded = true;
            ++i;
        }
        if (i + 1 >= text.size()) throw std::invalid_argument("a time format ends in a lone %");
        const char c = text[++i];
        if (known.find(c) == std::string::npos || (unpadded && unpaddable.find(c) == std::string::npos))
            throw std::invalid_argument(std::string("unknown time field %") + (unpadded ? "-" : "") + c +
                                        " (known: %Y %y %m %d %e %j %b %B %a %A %q %H %I %p %M %S %L %%, and %-m %-d %-H %-I)");
        if (c == '%') {
            if (f.pieces.empty() || f.pieces.back().field != 0) f.pieces.push_back({});
            f.pieces.back().text += '%';
            continue;
        }
        f.pieces.push_back({c, unpadded, {}});
    }
    return f;
}

std::string FormatTime(double seconds, const TimeFormat& format) {
    const CivilTime t = CivilFromSeconds(seconds);
    std::string out;
    for (const TimeFormat::Piece& p : format.pieces) {
        const int width = p.unpadded ? 1 : 2;
        switch (p.field) {
            case 0: out += p.text; break;
            case 'Y': out += Padded(t.year, 4); break;
            case 'y': out += Padded(t.year % 100, 2); break;
            case 'm': out += Padded(t.month, width); break;
            case 'd': out += Padded(t.day, width); break;
            case 'e': out += std::to_string(t.day); break;
            case 'j': out += Padded(int(DaysFromCivil(t.year, t.month, t.day) - DaysFromCivil(t.year, 1, 1)) + 1, 3); break;
            case 'b': out += std::string(c_Months[size_t(t.month - 1)]).substr(0, 3); break;
            case 'B': out += c_Months[size_t(t.month - 1)]; break;
            case 'a':
            case 'A': {
                // 1970-01-01 was a Thursday.
                const long long days = DaysFromCivil(t.year, t.month, t.day);
                const std::string name = c_Weekdays[size_t(((days + 3) % 7 + 7) % 7)];
                out += p.field == 'a' ? name.substr(0, 3) : name;
                break;
            }
            case 'q': out += std::to_string((t.month - 1) / 3 + 1); break;
            case 'H': out += Padded(t.hour, width); break;
            case 'I': out += Padded(t.hour % 12 == 0 ? 12 : t.hour % 12, width); break;
            case 'p': out += t.hour < 12 ? "AM" : "PM"; break;
            case 'M': out += Padded(t.minute, 2); break;
            case 'S': out += Padded(t.second, 2); break;
            case 'L': out += Padded(t.millisecond, 3); break;
            default: break;
        }
    }
    return out;
}

std::string DefaultTimeFormat(TimeUnit unit, bool bCrossesYear) {
    switch (unit) {
        case TimeUnit::Year: return "%Y";
        case TimeUnit::Quarter: return "Q%q %Y";
        case TimeUnit::Month: return "%b %Y";
        case TimeUnit::Week:
        case TimeUnit::Day: return bCrossesYear ? "%b %-d %Y" : "%b %-d";
        case TimeUnit::Hour: return "%b %-d %H:%M";
        case TimeUnit::Minute: return "%H:%M";
        case TimeUnit::Second: return "%H:%M:%S";
    }
    return "%Y-%m-%d";
}

namespace {

struct Step {
    TimeUnit unit;
    int every;
    // About how long, for choosing.
    double seconds;
};

std::vector<Step> Steps() {
    std::vector<Step> steps;
    for (int n : {1, 2, 5, 10, 15, 30}) steps.push_back({TimeUnit::Second, n, double(n)});
    for (int n : {1, 2, 5, 10, 15, 30}) steps.push_back({TimeUnit::Minute, n, n * cMinute});
    for (int n : {1, 2, 3, 6, 12}) steps.push_back({TimeUnit::Hour, n, n * cHour});
    for (int n : {1, 2}) steps.push_back({TimeUnit::Day, n, n * cDay});
    for (int n : {1, 2}) steps.push_back({TimeUnit::Week, n, n * 7 * cDay});
    for (int n : {1, 2}) steps.push_back({TimeUnit::Month, n, n * 30.436875 * cDay});
    steps.push_back({TimeUnit::Quarter, 1, 91.3 * cDay});
    steps.push_back({TimeUnit::Month, 6, 182.6 * cDay});
    for (double n = 1; n <= 5000; n *= 10)
        for (int m : {1, 2, 5}) steps.push_back({TimeUnit::Year, int(n * m), n * m * 365.2425 * cDay});
    return steps;
}

}  // namespace

TimeTicks MakeTimeTicks(double low, double high, int count) {
    if (high < low) std::swap(low, high);
    const double span = high - low;
    TimeTicks out;
    static const std::vector<Step> steps = Steps();
    Step chosen = steps.back();
    for (const Step& s : steps)
        if (span / s.seconds <= std::max(count, 1) + 1e-9) {
            chosen = s;
            break;
        }
    out.unit = chosen.unit;
    out.every = chosen.every;
    const CivilTime first = CivilFromSeconds(low);
    const auto add = [&](double t) {
        if (t >= low - 1e-6 && t <= high + 1e-6) out.ticks.push_back(t);
    };
    switch (chosen.unit) {
        case TimeUnit::Second:
        case TimeUnit::Minute:
        case TimeUnit::Hour:
        case TimeUnit::Day: {
            // Days and smaller are whole multiples of their length from 1970 (UTC has no
            // daylight saving).
            const double unit = chosen.seconds;
            for (double t = std::ceil(low / unit - 1e-9) * unit; t <= high + 1e-6 && out.ticks.size() < 1000; t += unit) add(t);
            break;
        }
        case TimeUnit::Week: {
            // Mondays: 1970-01-05 was one.
            const double monday = 4 * cDay, unit = chosen.seconds;
            for (double t = monday + std::ceil((low - monday) / unit - 1e-9) * unit; t <= high + 1e-6 && out.ticks.size() < 1000; t += unit)
                add(t);
            break;
        }
        case TimeUnit::Month:
        case TimeUnit::Quarter: {
            const int every = chosen.unit == TimeUnit::Quarter ? 3 : chosen.every;
            int y = first.year, m = first.month;
            // Back to a month the step starts in (January, and every `every` months after it).
            m -= (m - 1) % every;
            for (int i = 0; i < 2000 && out.ticks.size() < 1000; ++i) {
                const double t = SecondsFromCivil({y, m, 1, 0, 0, 0, 0});
                if (t > high + 1e-6) break;
                add(t);
                m += every;
                while (m > 12) {
                    m -= 12;
                    ++y;
                }
            }
            break;
        }
        case TimeUnit::Year: {
            int y = first.year - ((first.year % chosen.every) + chosen.every) % chosen.every;
            for (; y <= 9999 && out.ticks.size() < 1000; y += chosen.every) {
                const double t = SecondsFromCivil({std::max(y, 1), 1, 1, 0, 0, 0, 0});
                if (t > high + 1e-6) break;
                add(t);
            }
            break;
        }
    }
    const bool bCrossesYear = CivilFromSeconds(low).year != CivilFromSeconds(high).year;
    out.format = ParseTimeFormat(DefaultTimeFormat(chosen.unit, bCrossesYear));
    return out;
}

}  // namespace ZARaziCharts
