// Scales and number formats: round ticks for any range on linear and log scales, an axis' own
// range, and the format language. Nothing is drawn.
#include "tests/charts/ChartFixtures.h"
#include "charts/scales/ChartFormat.h"
#include "charts/scales/Scale.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace ZARaziChartTest;

// Ticks at round steps of 1, 2 or 5 times a power of ten for any range, by decades on a log
// axis, written without exponents.
TEST(ChartAxes, NiceTicksForAnyRange) {
    struct Case {
        double low, high;
        bool log, includeZero;
        std::vector<std::string> ticks;
    };
    const Case cases[] = {
        {0.0, 1e-9, false, true, {"0", "0.2n", "0.4n", "0.6n", "0.8n", "1.0n"}},
        {3e-10, 7e-10, false, false, {"300p", "400p", "500p", "600p", "700p"}},
        {0.0, 1e15, false, true, {"0", "0.2P", "0.4P", "0.6P", "0.8P", "1.0P"}},
        {-35.0, 120.0, false, true, {"-50", "0", "50", "100", "150"}},
        {0.0, 1234567.0, false, true, {"0", "0.5M", "1.0M", "1.5M"}},
        {0.25, 0.8, false, false, {"0.2", "0.4", "0.6", "0.8"}},
        {1500.0, 9800.0, false, false, {"0", "2,000", "4,000", "6,000", "8,000", "10,000"}},
        {2e-3, 8e5, true, false, {"0.001", "0.01", "0.1", "1", "10", "100", "1,000", "10,000", "100,000", "1M"}},
        {3.0, 80.0, true, false, {"1", "2", "5", "10", "20", "50", "100"}},
        {1e-12, 1e12, true, false, {"1p", "1n", "1\xC2\xB5", "0.001", "1", "1,000", "1M", "1G", "1T"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + " .. " + std::to_string(c.high));
        C::AxisSpec axis;
        axis.kind = c.log ? C::ScaleKind::Log : C::ScaleKind::Linear;
        C::ScaleRequest request;
        request.includeZero = c.includeZero;
        const auto s = C::MakeScale(c.low, c.high, axis, request);
        EXPECT_LE(s->Low(), c.low);
        EXPECT_GE(s->High(), c.high);
        EXPECT_EQ(s->TickLabels(std::nullopt), c.ticks);
    }
}

// An axis' own minimum and maximum win over the data's range; values beyond it are cut at its
// ends.
TEST(ChartAxes, GivenRangeWins) {
    C::AxisSpec axis;
    axis.min = 10;
    axis.max = 60;
    C::ScaleRequest request;
    request.includeZero = true;
    const auto s = C::MakeScale(0, 200, axis, request);
    EXPECT_EQ(s->Low(), 10);
    EXPECT_EQ(s->High(), 60);
    EXPECT_EQ(s->Ticks(), (std::vector<double>{10, 20, 30, 40, 50, 60}));
    EXPECT_DOUBLE_EQ(s->Base(), 10);
}

TEST(ChartFormats, WriteNumbers) {
    struct Case {
        double v;
        const char* format;
        const char* text;
    };
    const Case cases[] = {
        {1234567.891, "", "1,234,567.891"},
        {1e9, "", "1,000,000,000"},
        {1e-9, "", "0.000000001"},
        {-0.5, "", "-0.5"},
        {1234567.891, ",.2f", "1,234,567.89"},
        {1234567.891, "{:,.0f} \xE2\x82\xAC", "1,234,568 \xE2\x82\xAC"},
        {-0.0001, ".2f", "0.00"},
        {0.4567, ".1%", "45.7%"},
        {0.4567, "{:%} of all", "46% of all"},
        {1234.0, "s", "1.23k"},
        {3400000.0, ".2s", "3.4M"},
        {999960.0, "s", "1M"},
        {-0.0042, ".2s", "-4.2m"},
        {2.5e-6, "s", "2.5\xC2\xB5"},
        {1234.5678, ".3", "1230"},
        {1234.5678, ",.3g", "1,230"},
        {42.0, "$ {:,}", "$ 42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string text = *c.format ? C::FormatNumber(c.v, C::ParseNumberFormat(c.format)) : C::FormatExact(c.v);
        EXPECT_EQ(text, c.text);
    }
    EXPECT_EQ(C::FormatShort(1.23456e9), "1.23G");
    EXPECT_EQ(C::FormatShort(1234.567), "1,234.57");
    // Tiny labels in the unit the ticks use.
    EXPECT_EQ(C::FormatShort(3e-12), "3p");
    EXPECT_EQ(C::FormatShort(-4.5e-5), "-45\xC2\xB5");
    EXPECT_EQ(C::FormatShort(0.00456), "0.00456");
    for (const char* bad : {"{:.2f", "{}{}", ",.2q", ".99f", "{:.0s}"}) EXPECT_THROW(C::ParseNumberFormat(bad), std::invalid_argument) << bad;
}

}  // namespace
