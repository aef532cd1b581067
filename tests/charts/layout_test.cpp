// Where labels go: thinning large series to the picture's pixels, label boxes, the legend's
// plan and labels fitted into a width. Nothing is drawn.
#include "tests/charts/ChartFixtures.h"
#include "charts/layout/ChartLayout.h"
#include "charts/layout/ChartThinning.h"
#include "charts/layout/LabelFit.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ZARaziChartTest;

C::PixelPlace Places(const std::vector<float>& x, const std::vector<float>& y) {
    return [&x, &y](size_t i) { return std::make_pair(x[i], y[i]); };
}

TEST(ChartThinning, KeepsFirstLowestHighestAndLastOfEachColumn) {
    struct Case {
        std::vector<float> x, y;
        std::vector<size_t> kept;
    };
    const Case cases[] = {
        // No two points in a column: all of them.
        {{0.5f, 1.5f, 2.5f}, {3, 1, 2}, {0, 1, 2}},
        // One column: first, lowest, highest, last, in order.
        {{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, {5, 9, 4, 1, 6, 5}, {0, 1, 3, 5}},
        // Two columns of three; the highest of the first is also its last.
        {{0.1f, 0.5f, 0.9f, 1.1f, 1.5f, 1.9f}, {2, 1, 3, 0, 0, 0}, {0, 1, 2, 3, 5}},
        // A column visited again later is a run of its own.
        {{0.2f, 0.4f, 1.5f, 0.6f, 0.8f}, {1, 2, 3, 4, 5}, {0, 1, 2, 3, 4}},
        {{}, {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(C::ThinPerColumn(c.x.size(), Places(c.x, c.y)), c.kept) << ::testing::PrintToString(c.y);

    // A single spike among a million points in 1000 columns survives, and the rest shrinks to
    // at most four points a column.
    std::vector<float> x(1000000), y(1000000, 10.0f);
    for (size_t i = 0; i < x.size(); ++i) x[i] = float(i) / 1000.0f;
    y[654321] = 500.0f;
    const std::vector<size_t> kept = C::ThinPerColumn(x.size(), Places(x, y));
    EXPECT_LE(kept.size(), 4000u);
    EXPECT_TRUE(std::binary_search(kept.begin(), kept.end(), size_t(654321)));
}

TEST(ChartThinning, KeepsOnePointPerPixelAndThoseOffThePicture) {
    const std::vector<float> x = {1.2f, 1.7f, 2.0f, -3.0f, 1.9f, 50.0f, 1.1f};
    const std::vector<float> y = {1.5f, 1.1f, 1.0f, 1.0f, 1.9f, 2.0f, 2.2f};
    EXPECT_EQ(C::ThinPerPixel(x.size(), Places(x, y), 10, 10), (std::vector<size_t>{0, 2, 3, 5, 6}));
}

TEST(ChartThinning, LabelStepLeavesRoomForTheWidestLabel) {
    const auto width = [](float w) { return [w](size_t) { return w; }; };
    EXPECT_EQ(C::LabelStep(10, 100.0f, width(40.0f)), 1u);
    EXPECT_EQ(C::LabelStep(100, 10.0f, width(40.0f)), 5u);
    EXPECT_EQ(C::LabelStep(1000000, 0.001f, width(40.0f)), 50000u);
    // One very wide label among narrow ones: the step fits the widest of those drawn.
    EXPECT_EQ(C::LabelStep(100, 10.0f, [](size_t c) { return c == 3 ? 500.0f : 10.0f; }), 2u);
    EXPECT_EQ(C::LabelStep(5, 0.0f, width(1.0f)), 5u);
}

TEST(ChartLayout, BoxesOverlap) {
    const C::Corners a = C::LabelCorners(P::PointF(100, 100), P::SizeF(80, 12), 45);
    EXPECT_TRUE(C::Overlap(a, C::LabelCorners(P::PointF(110, 100), P::SizeF(80, 12), 45)));
    EXPECT_FALSE(C::Overlap(a, C::LabelCorners(P::PointF(118, 100), P::SizeF(80, 12), 45)));
    EXPECT_FALSE(C::Overlap(C::LabelCorners(P::PointF(0, 0), P::SizeF(10, 10), 0), C::LabelCorners(P::PointF(10, 0), P::SizeF(10, 10), 0)));
    EXPECT_TRUE(C::Overlap(C::LabelCorners(P::PointF(0, 0), P::SizeF(10, 10), 0), C::LabelCorners(P::PointF(9, 0), P::SizeF(10, 10), 0)));
}

// The legend stands right of the plot while it takes at most a quarter of the width, else below
// in rows that wrap at the picture's width.
TEST(ChartLayout, LegendMovesBelowAndWraps) {
    const C::LegendPlan right = C::PlanLegend({60, 80, 70}, 16, 6, 800, 600);
    EXPECT_FALSE(right.below);
    EXPECT_EQ(right.width, 92);
    const C::LegendPlan below = C::PlanLegend({100, 100, 100, 100, 100}, 16, 6, 380, 600);
    EXPECT_TRUE(below.below);
    EXPECT_EQ(below.rows, (std::vector<int>{3, 2}));
    EXPECT_LE(below.width, 380);
    // Too many entries to stand in one column: below too.
    EXPECT_TRUE(C::PlanLegend(std::vector<float>(40, 60), 16, 6, 800, 600).below);
    // Where the file asks: a column at the left (or below where a column does not fit), rows at
    // the top or bottom however narrow, and nothing for none.
    EXPECT_EQ(C::PlanLegend({60, 80, 70}, 16, 6, 800, 600, C::LegendPlace::Left).place, C::LegendPlace::Left);
    EXPECT_EQ(C::PlanLegend({100, 100, 100, 100, 100}, 16, 6, 380, 600, C::LegendPlace::Left).place, C::LegendPlace::Bottom);
    const C::LegendPlan top = C::PlanLegend({60, 80, 70}, 16, 6, 800, 600, C::LegendPlace::Top);
    EXPECT_EQ(top.place, C::LegendPlace::Top);
    EXPECT_FALSE(top.below);
    EXPECT_EQ(top.rows, (std::vector<int>{3}));
    EXPECT_TRUE(C::PlanLegend({60, 80, 70}, 16, 6, 800, 600, C::LegendPlace::None).rows.empty());
}

// Labels fitted into a width, measured here at 10 pixels a character (a UTF-8 character counts
// once): wrapped before the word that would end past it, or cut short with an ellipsis that
// never splits a character.
TEST(ChartLayout, LabelsFitTheirWidth) {
    const C::MeasureWidth measure = [](const std::string& t) {
        float n = 0;
        for (unsigned char c : t) n += (c & 0xC0) != 0x80 ? 10.0f : 0.0f;
        return n;
    };
    // The font's cut at that measure: the longest start of whole characters that fits with the
    // ending.
    const C::FitToWidth fit = [&measure](const std::string& t, float width, const std::string& ending) {
        if (measure(t) <= width) return t;
        std::string best;
        for (size_t i = 1; i <= t.size(); ++i) {
            if (i < t.size() && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) continue;
            if (measure(t.substr(0, i) + ending) > width) break;
            best = t.substr(0, i);
        }
        return best + ending;
    };
    struct Case {
        const char* text;
        float width;
        const char* wrapped;
        const char* shortened;
    };
    const Case cases[] = {
        {"Revenue by region", 200, "Revenue by region", "Revenue by region"},
        {"Revenue by region", 100, "Revenue by\nregion", "Revenue b\xE2\x80\xA6"},
        {"Revenue by region", 30, "Revenue\nby\nregion", "Re\xE2\x80\xA6"},
        // A word longer than the width stands on a line of its own, not cut.
        {"Überschallgeschwindigkeit ist", 100, "Überschallgeschwindigkeit\nist", "Überschal\xE2\x80\xA6"},
        {"東京都 北京", 40, "東京都\n北京", "東京都\xE2\x80\xA6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(C::WrapToWidth(measure, c.text, c.width), c.wrapped);
        EXPECT_EQ(C::Shortened(fit, c.text, c.width), c.shortened);
    }
}

}  // namespace
