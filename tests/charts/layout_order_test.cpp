// The order and place of elements: pie slices by start, direction and sort; times by time.
#include "charts/layout/ChartOrder.h"
#include "charts/layout/ChartThinning.h"
#include "charts/scales/TimeScale.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ZARaziCharts;

namespace {

double Degrees(double radians) {
    const double d = std::fmod(radians * 180.0 / M_PI, 360.0);
    return d < 0.0 ? d + 360.0 : d;
}

}  // namespace

TEST(ChartOrder, PieSlicesFollowStartDirectionAndSort) {
    // Shares of a half, a quarter and a quarter. Angles are counter-clockwise from 3 o'clock:
    // 12 o'clock is 90, 9 o'clock 180.
    const std::vector<double> v = {2, 1, 1};
    const struct {
        double start;
        bool clockwise;
        SortOrder sort;
        std::vector<size_t> indexes;
        std::vector<double> begins;
    } cases[] = {
        // From 12 o'clock clockwise: the half spans 12 → 6 o'clock on the right.
        {0, true, SortOrder::None, {0, 1, 2}, {270, 180, 90}},
        {0, false, SortOrder::None, {0, 1, 2}, {90, 270, 0}},
        {90, true, SortOrder::None, {0, 1, 2}, {180, 90, 0}},
        {0, true, SortOrder::Ascending, {1, 2, 0}, {0, 270, 90}},
    };
    for (const auto& c : cases) {
        const auto spans = PieSpans(v, SortedOrder(v, c.sort), c.start, c.clockwise);
        ASSERT_EQ(spans.size(), 3u);
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(spans[k].index, c.indexes[k]);
            EXPECT_NEAR(Degrees(spans[k].begin), c.begins[k], 1e-9) << "start " << c.start << ", slice " << k;
            EXPECT_NEAR(spans[k].end - spans[k].begin, v[spans[k].index] / 4.0 * 2 * M_PI, 1e-9);
            EXPECT_GE(spans[k].begin, 0.0);
            EXPECT_LT(spans[k].begin, 2 * M_PI);
        }
    }
    // No slice for nothing, or for no value.
    EXPECT_EQ(PieSpans({1, 0, NAN, 1}, {0, 1, 2, 3}, 0, true).size(), 2u);
    EXPECT_EQ(SortedOrder({3, NAN, 1, 3}, SortOrder::Descending), (std::vector<size_t>{0, 3, 2, 1}));
    EXPECT_EQ(SortedOrder({3, NAN, 1, 3}, SortOrder::Ascending), (std::vector<size_t>{2, 0, 3, 1}));
}

TEST(ChartOrder, TimesArePlacedByTime) {
    std::vector<double> t;
    for (const char* d : {"2024-01-31", "2024-02-29", "2024-03-31", "2024-06-30"}) t.push_back(*ParseIsoTime(d));
    const TimePlaces p = PlaceTimes(t);
    ASSERT_EQ(p.fractions.size(), 4u);
    // 29, 31 and 91 days apart, with half of 29 days before the first and after the last.
    const double unit = 1.0 / (29 + 31 + 91 + 29);
    EXPECT_NEAR(p.fractions[0], 14.5 * unit, 1e-12);
    EXPECT_NEAR(p.fractions[1] - p.fractions[0], 29 * unit, 1e-12);
    EXPECT_NEAR(p.fractions[2] - p.fractions[1], 31 * unit, 1e-12);
    EXPECT_NEAR(p.fractions[3] - p.fractions[2], 91 * unit, 1e-12);
    EXPECT_NEAR(p.slotWidth, 29 * unit, 1e-12);
    EXPECT_EQ(PlaceTimes({5.0, 5.0}).fractions, (std::vector<double>{0.5, 0.5}));
}

TEST(ChartOrder, CategoriesSortByTheFirstSeriesOrTheStack) {
    ChartDescription spec;
    spec.series.resize(2);
    spec.series[0].values = {1, 5, 3};
    spec.series[1].values = {9, 0, 1};
    EXPECT_EQ(CategoryOrder(spec), (std::vector<size_t>{0, 1, 2}));
    spec.sort = SortOrder::Descending;
    EXPECT_EQ(CategoryOrder(spec), (std::vector<size_t>{1, 2, 0}));
    spec.layout = BarLayout::Stacked;
    EXPECT_EQ(CategoryOrder(spec), (std::vector<size_t>{0, 1, 2}));
}

TEST(ChartOrder, LinesStopAtGapsAndAtTheAxisEnds) {
    const double nan = std::nan("");
    using Pieces = std::vector<LinePiece>;
    const struct {
        std::vector<double> f;
        Pieces pieces;
    } cases[] = {
        {{0.1, 0.2, 0.3}, {{{0, 0.1}, {1, 0.2}, {2, 0.3}}}},
        // A gap splits the line; a lone point between gaps makes no piece.
        {{0.1, 0.2, nan, 0.3, 0.4}, {{{0, 0.1}, {1, 0.2}}, {{3, 0.3}, {4, 0.4}}}},
        {{0.1, nan, 0.3, nan, 0.5}, {}},
        // Above the top: to the edge, and back from it.
        {{0.5, 1.5, 0.5}, {{{0, 0.5}, {0.5, 1.0}}, {{1.5, 1.0}, {2, 0.5}}}},
        // Through the band from below to above in one segment.
        {{-1.0, 2.0}, {{{1.0 / 3, 0.0}, {2.0 / 3, 1.0}}}},
        // Wholly outside: nothing.
        {{1.5, 2.0, 3.0}, {}},
    };
    for (const auto& c : cases) {
        std::vector<double> x;
        for (size_t i = 0; i < c.f.size(); ++i) x.push_back(double(i));
        const Pieces got = LinePieces(x, c.f);
        ASSERT_EQ(got.size(), c.pieces.size());
        for (size_t p = 0; p < got.size(); ++p) {
            ASSERT_EQ(got[p].size(), c.pieces[p].size()) << "piece " << p;
            for (size_t k = 0; k < got[p].size(); ++k) {
                EXPECT_NEAR(got[p][k].first, c.pieces[p][k].first, 1e-12);
                EXPECT_NEAR(got[p][k].second, c.pieces[p][k].second, 1e-12);
            }
        }
    }
}
