// The time scale: ISO 8601 texts read into seconds, calendar ticks by span, and the time format.
#include "charts/scales/TimeScale.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ZARaziCharts;

namespace {

constexpr double cDay = 86400.0;

double At(const char* text) {
    const auto t = ParseIsoTime(text);
    EXPECT_TRUE(t) << text;
    return t.value_or(0.0);
}

std::string Format(const char* iso, const char* format) { return FormatTime(At(iso), ParseTimeFormat(format)); }

}  // namespace

TEST(TimeScale, ReadsIsoDatesAndTimesByTheCalendar) {
    EXPECT_EQ(At("1970-01-01"), 0.0);
    // Month ends of a leap year stand 29, 31 and 91 days apart.
    EXPECT_EQ(At("2024-02-29") - At("2024-01-31"), 29 * cDay);
    EXPECT_EQ(At("2024-03-31") - At("2024-02-29"), 31 * cDay);
    EXPECT_EQ(At("2024-06-30") - At("2024-03-31"), 91 * cDay);
    EXPECT_EQ(At("2000-03-01") - At("2000-02-28"), 2 * cDay);
    EXPECT_EQ(At("1900-03-01") - At("1900-02-28"), 1 * cDay);
    EXPECT_EQ(At("1969-12-31"), -cDay);
    EXPECT_EQ(At("0001-01-01"), -62135596800.0);
    EXPECT_EQ(At("2024-03"), At("2024-03-01"));
    EXPECT_EQ(At("2024"), At("2024-01-01"));
    EXPECT_EQ(At("2024-03-31T14:05"), At("2024-03-31") + 14 * 3600 + 5 * 60);
    EXPECT_EQ(At("2024-03-31 14:05:09"), At("2024-03-31T14:05") + 9);
    EXPECT_DOUBLE_EQ(At("2024-03-31T14:05:09.25Z"), At("2024-03-31T14:05:09") + 0.25);
    // Offsets move the time to UTC.
    EXPECT_EQ(At("2024-03-31T14:05+02:00"), At("2024-03-31T12:05"));
    EXPECT_EQ(At("2024-03-31T14:05-0530"), At("2024-03-31T19:35"));
    EXPECT_EQ(At("2024-03-31T14:05:00+01"), At("2024-03-31T13:05"));
    for (const char* bad : {"", "24-03-01", "2024-3-1", "2024-02-30", "2023-02-29", "2024-13-01", "2024-00-10", "2024-01-01T24:00",
                            "2024-01-01T10", "2024-01-01T10:60", "2024-01-01T10:00:00.", "2024-01-01T10:00+2", "2024-01-01x",
                            "0000-01-01", "March", "2024/01/01", "2024-01-01T10:00:00+01:00:00"})
        EXPECT_FALSE(ParseIsoTime(bad)) << bad;
    // Categories are a time axis only when all are dates of at least a month.
    EXPECT_TRUE(AllIsoTimes({"2024-01", "2024-02-15", "2024-03-01T00:00Z"}));
    EXPECT_FALSE(AllIsoTimes({"2022", "2023"}));
    EXPECT_FALSE(AllIsoTimes({"2024-01-01", "Total"}));
    EXPECT_FALSE(AllIsoTimes({}));
}

TEST(TimeScale, RoundTripsThroughTheCivilCalendar) {
    for (const char* iso : {"0001-01-01", "1600-02-29", "1969-07-20", "1970-01-01", "2000-02-29", "2024-12-31", "9999-12-31"}) {
        const CivilTime t = CivilFromSeconds(At(iso) + 3600 * 23 + 59 * 60 + 59.5);
        char text[11];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
        EXPECT_EQ(std::string(text), iso);
        EXPECT_EQ(t.hour * 10000 + t.minute * 100 + t.second, 235959);
        EXPECT_EQ(t.millisecond, 500);
    }
}

TEST(TimeScale, WritesTheFieldsOfAFormatAndRefusesUnknownOnes) {
    const struct {
        const char *iso, *format, *text;
    } cases[] = {
        {"2024-03-05T14:07:09.042", "%Y-%m-%d %H:%M:%S.%L", "2024-03-05 14:07:09.042"},
        {"2024-03-05", "%b %Y", "Mar 2024"},
        {"2024-03-05", "%B %e, %y", "March 5, 24"},
        {"2024-03-05", "%-m/%-d", "3/5"},
        {"2024-03-05", "%a %A", "Tue Tuesday"},
        {"1970-01-01", "%A", "Thursday"},
        {"2024-12-31", "%j", "366"},
        {"2024-08-01", "Q%q '%y", "Q3 '24"},
        {"2024-03-05T00:30", "%I:%M %p", "12:30 AM"},
        {"2024-03-05T13:30", "%-I %p", "1 PM"},
        {"2024-03-05", "100%% %s%n", nullptr},
    };
    for (const auto& c : cases) {
        if (!c.text) {
            EXPECT_THROW(ParseTimeFormat(c.format), std::invalid_argument) << c.format;
            continue;
        }
        EXPECT_EQ(Format(c.iso, c.format), c.text) << c.format;
    }
    // Nothing of the format reaches a C formatting function: text like "%n", "%*d" is refused,
    // "%" at the end too, and literal text is copied as it is.
    for (const char* bad : {"%n", "%*d", "%", "abc%", "%-Y", "%1d", "%x", "%c"})
        EXPECT_THROW(ParseTimeFormat(bad), std::invalid_argument) << bad;
    EXPECT_EQ(Format("2024-01-01", "{} s \\n 100%%"), "{} s \\n 100%");
}

TEST(TimeScale, TicksFallOnCalendarUnitsChosenBySpan) {
    const struct {
        const char *low, *high;
        TimeUnit unit;
        int every;
        const char* first;
        const char* label;
    } cases[] = {
        {"2001-06-10", "2024-02-01", TimeUnit::Year, 5, "2005-01-01", "2005"},
        {"2020-01-01", "2024-12-31", TimeUnit::Year, 1, "2020-01-01", "2020"},
        {"2024-01-15", "2025-03-01", TimeUnit::Quarter, 1, "2024-04-01", "Q2 2024"},
        {"2024-01-31", "2024-06-30", TimeUnit::Month, 1, "2024-02-01", "Feb 2024"},
        {"2024-03-01", "2024-04-10", TimeUnit::Week, 1, "2024-03-04", "Mar 4"},
        {"2024-03-01", "2024-03-06", TimeUnit::Day, 1, "2024-03-01", "Mar 1"},
        {"2024-12-30", "2025-01-03", TimeUnit::Day, 1, "2024-12-30", "Dec 30 2024"},
        {"2024-03-01T09:00", "2024-03-01T17:30", TimeUnit::Hour, 2, "2024-03-01T10:00", "Mar 1 10:00"},
        {"2024-03-01T09:03", "2024-03-01T09:48", TimeUnit::Minute, 10, "2024-03-01T09:10", "09:10"},
        {"2024-03-01T09:03:02", "2024-03-01T09:03:31", TimeUnit::Second, 5, "2024-03-01T09:03:05", "09:03:05"},
    };
    for (const auto& c : cases) {
        const TimeTicks t = MakeTimeTicks(At(c.low), At(c.high), 6);
        SCOPED_TRACE(std::string(c.low) + " .. " + c.high);
        EXPECT_EQ(t.unit, c.unit);
        EXPECT_EQ(t.every, c.every);
        ASSERT_FALSE(t.ticks.empty());
        EXPECT_LE(t.ticks.size(), 7u);
        EXPECT_GE(t.ticks.size(), 2u);
        EXPECT_EQ(t.ticks.front(), At(c.first));
        EXPECT_EQ(FormatTime(t.ticks.front(), t.format), c.label);
        for (double v : t.ticks) {
            EXPECT_GE(v, At(c.low));
            EXPECT_LE(v, At(c.high));
        }
    }
    // Month ticks stand on the first of each month, however long the months are.
    const TimeTicks months = MakeTimeTicks(At("2024-01-01"), At("2024-05-01"));
    ASSERT_EQ(months.ticks.size(), 5u);
    EXPECT_EQ(months.ticks[2], At("2024-03-01"));
    EXPECT_EQ(months.ticks[3] - months.ticks[2], 31 * cDay);
}
