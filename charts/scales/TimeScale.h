// Time on an axis. ISO 8601 dates and date-times are read into seconds since 1970-01-01 00:00
// UTC (a time with an offset is moved to UTC; one without is taken as UTC), ticks fall on
// calendar units chosen by the span (years, quarters, months, weeks, days, hours, minutes,
// seconds), and labels are written in a strftime-like format by this file's own code: no part
// of a format reaches a C formatting function.
//
// Dates and times read (years 0001..9999):
//   2024            2024-03         2024-03-31
//   2024-03-31T14:05    2024-03-31T14:05:09    2024-03-31T14:05:09.250
//   any of the date-times with a space for the T, and Z, +01:00, -0530 or +01 after it
//
// A format is text with fields:
//   %Y 2024   %y 24   %m 03   %d 05   %e 5   %j 067 (day of the year)
//   %b Mar    %B March   %a Tue   %A Tuesday   %q 1 (quarter)
//   %H 14     %I 02   %p PM   %M 05   %S 09   %L 250 (milliseconds)   %% a percent sign
// %-m, %-d, %-H, %-I give the number without its leading zero. Any other field is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ZARaziCharts {

struct CivilTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    // Milliseconds past the second.
    int millisecond = 0;
};

// Days from 1970-01-01 to the date (negative before it), in the proleptic Gregorian calendar.
long long DaysFromCivil(int year, int month, int day);
double SecondsFromCivil(const CivilTime& t);
CivilTime CivilFromSeconds(double seconds);
int DaysInMonth(int year, int month);

// The time an ISO 8601 text names, or nothing when it is not one of the forms above (or names
// a day its month does not have).
std::optional<double> ParseIsoTime(std::string_view text);

// A parsed time format: literal text and fields.
struct TimeFormat {
    struct Piece {
        // 0 for literal text; else the field's letter.
        char field = 0;
        bool unpadded = false;
        std::string text;
    };
    std::vector<Piece> pieces;
};
// Reads a format; a field it does not know, or a % at the end, throws std::invalid_argument.
TimeFormat ParseTimeFormat(const std::string& text);
std::string FormatTime(double seconds, const TimeFormat& format);

enum class TimeUnit { Second, Minute, Hour, Day, Week, Month, Quarter, Year };

// Ticks of a time axis from low to high (seconds): every `every` units, at most about `count`
// of them, each at the start of its unit (a week starts on Monday), with the format their unit
// is labelled in unless a format is given.
struct TimeTicks {
    TimeUnit unit = TimeUnit::Day;
    int every = 1;
    std::vector<double> ticks;
    TimeFormat format;
};
TimeTicks MakeTimeTicks(double low, double high, int count = 6);
// The format a unit's ticks are written in by default: "%Y", "Q%q %Y", "%b %Y", "%b %-d",
// "%b %-d %H:%M", "%H:%M", "%H:%M:%S". Days and weeks get the year too when the span crosses one.
std::string DefaultTimeFormat(TimeUnit unit, bool bCrossesYear);

// Whether every text is an ISO 8601 date or date-time of at least a year and a month (a bare
// year such as "2024" alone reads as a name): the categories of a time axis.
bool AllIsoTimes(const std::vector<std::string>& texts);

}  // namespace ZARaziCharts
