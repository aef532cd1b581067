// Value labels placed so that none collides: the plan's boxes, checked as geometry.
#include "charts/layout/LabelPlacement.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ZARaziCharts;

namespace {

const Box cBounds{0, 0, 400, 300};

void ExpectNoCollision(const std::vector<std::optional<Box>>& boxes, const Box& bounds) {
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (!boxes[i]) continue;
        EXPECT_TRUE(boxes[i]->Within(bounds)) << "label " << i << " leaves the bounds";
        for (size_t j = i + 1; j < boxes.size(); ++j)
            if (boxes[j]) {
                EXPECT_FALSE(boxes[i]->Intersects(*boxes[j])) << "labels " << i << " and " << j;
            }
    }
}

LabelRequest Bar(float left, float top, float right, float bottom, LabelPlace place, float width = 30, bool down = false) {
    LabelRequest r;
    r.element = {left, top, right, bottom};
    r.size = P::SizeF(width, 12);
    r.place = place;
    r.downward = down;
    return r;
}

}  // namespace

TEST(LabelPlacement, EachPlacementPutsTheLabelWhereItSays) {
    const struct {
        LabelPlace place;
        bool down;
        float width;
        Box expected;
    } cases[] = {
        // A bar from y 100 to 250, 40 wide at x 100..140; labels 30 × 12.
        {LabelPlace::Outside, false, 30, {105, 86, 135, 98}},
        {LabelPlace::Inside, false, 30, {105, 102, 135, 114}},
        {LabelPlace::Center, false, 30, {105, 169, 135, 181}},
        {LabelPlace::Auto, false, 30, {105, 102, 135, 114}},
        // Too wide for the bar: auto, inside and centre go outside.
        {LabelPlace::Auto, false, 50, {95, 86, 145, 98}},
        {LabelPlace::Inside, false, 50, {95, 86, 145, 98}},
        {LabelPlace::Center, false, 50, {95, 86, 145, 98}},
        // A bar below 0 ends at its bottom.
        {LabelPlace::Outside, true, 30, {105, 252, 135, 264}},
        {LabelPlace::Inside, true, 30, {105, 236, 135, 248}},
    };
    for (const auto& c : cases) {
        const LabelPlan plan = PlaceLabels({Bar(100, 100, 140, 250, c.place, c.width, c.down)}, cBounds);
        ASSERT_TRUE(plan.boxes[0]);
        const Box& b = *plan.boxes[0];
        EXPECT_FLOAT_EQ(b.left, c.expected.left);
        EXPECT_FLOAT_EQ(b.top, c.expected.top);
        EXPECT_FLOAT_EQ(b.right, c.expected.right);
        EXPECT_FLOAT_EQ(b.bottom, c.expected.bottom);
        EXPECT_EQ(plan.leftOut, 0u);
    }
}

TEST(LabelPlacement, CollidingLabelsAreLeftOutAndCounted) {
    // Twenty narrow bars side by side with labels wider than a bar: outside labels would
    // overlap, so every other one is left out; a label never lies on another bar.
    std::vector<LabelRequest> bars;
    for (int i = 0; i < 20; ++i) bars.push_back(Bar(10.0f + 19 * i, 100.0f + 7 * (i % 3), 10.0f + 19 * i + 17, 290, LabelPlace::Outside));
    const LabelPlan plan = PlaceLabels(bars, cBounds);
    ExpectNoCollision(plan.boxes, cBounds);
    size_t placed = 0;
    for (size_t i = 0; i < bars.size(); ++i) {
        if (!plan.boxes[i]) continue;
        ++placed;
        for (size_t j = 0; j < bars.size(); ++j)
            if (j != i) {
                EXPECT_FALSE(plan.boxes[i]->Intersects(bars[j].element)) << i << " on bar " << j;
            }
    }
    EXPECT_EQ(plan.leftOut, bars.size() - placed);
    EXPECT_GE(placed, 6u);
    EXPECT_LT(placed, bars.size());
    // A label that would leave the picture (a bar up to its top edge) is left out, and one
    // that would fall on an obstacle (the legend) too.
    const LabelPlan edge = PlaceLabels({Bar(100, 5, 140, 250, LabelPlace::Outside), Bar(200, 100, 240, 250, LabelPlace::Outside)},
                                       cBounds, {Box{190, 80, 260, 99}});
    EXPECT_FALSE(edge.boxes[0]);
    EXPECT_FALSE(edge.boxes[1]);
    EXPECT_EQ(edge.leftOut, 2u);
}

TEST(LabelPlacement, PointLabelsGoRoundTheirPoint) {
    // Three points close together: the first label above its point, the next ones below or
    // beside theirs, none on a marker or another label.
    std::vector<LabelRequest> points;
    for (int i = 0; i < 3; ++i) {
        LabelRequest r;
        r.point = true;
        r.element = {100.0f + 12 * i, 100.0f + 4 * i, 108.0f + 12 * i, 108.0f + 4 * i};
        r.size = P::SizeF(24, 12);
        points.push_back(r);
    }
    const LabelPlan plan = PlaceLabels(points, cBounds);
    ExpectNoCollision(plan.boxes, cBounds);
    ASSERT_TRUE(plan.boxes[0]);
    EXPECT_LT(plan.boxes[0]->bottom, points[0].element.top);
    for (size_t i = 0; i < points.size(); ++i)
        for (size_t j = 0; j < points.size(); ++j)
            if (plan.boxes[i]) {
                EXPECT_FALSE(plan.boxes[i]->Intersects(points[j].element));
            }
}

TEST(LabelPlacement, ThinSlicesGetLabelsOutsideWithLeaderLines) {
    // A pie with one big slice and many thin ones near 3 o'clock: the big slice's label on it,
    // the thin ones outside on the right, stacked without overlap, each with a leader line
    // from its slice's rim.
    std::vector<SliceLabel> slices;
    SliceLabel big;
    big.angle = M_PI;
    big.size = P::SizeF(30, 12);
    slices.push_back(big);
    for (int i = 0; i < 8; ++i) {
        SliceLabel s;
        s.angle = -0.2 + 0.05 * i;
        s.size = P::SizeF(26, 12);
        s.fits = false;
        slices.push_back(s);
    }
    const P::PointF centre(200, 150);
    const SlicePlan plan = PlaceSliceLabels(slices, centre, 100, 60, 0.6f, cBounds);
    ExpectNoCollision(plan.boxes, cBounds);
    EXPECT_EQ(plan.leftOut, 0u);
    ASSERT_TRUE(plan.boxes[0]);
    EXPECT_TRUE(plan.leaders[0].empty());
    EXPECT_LT(plan.boxes[0]->right, centre.X);
    for (size_t i = 1; i < slices.size(); ++i) {
        ASSERT_TRUE(plan.boxes[i]);
        EXPECT_GT(plan.boxes[i]->left, centre.X + 100);
        ASSERT_EQ(plan.leaders[i].size(), 3u);
        const P::PointF rim = plan.leaders[i].front();
        EXPECT_NEAR(std::hypot((rim.X - centre.X) / 100, (rim.Y - centre.Y) / 60), 1.0, 1e-3);
        EXPECT_NEAR(plan.leaders[i].back().X, plan.boxes[i]->left - 1, 1e-3);
    }
    // Slices higher on the screen have their labels higher.
    EXPECT_LT(plan.boxes[8]->top, plan.boxes[1]->top);
    // More labels than the side has room for: the rest are left out, never drawn off the picture.
    std::vector<SliceLabel> many(40, slices[1]);
    const SlicePlan crowded = PlaceSliceLabels(many, centre, 100, 60, 0.6f, cBounds);
    ExpectNoCollision(crowded.boxes, cBounds);
    EXPECT_GT(crowded.leftOut, 0u);
}
