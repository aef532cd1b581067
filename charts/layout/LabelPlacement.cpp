#include "charts/layout/LabelPlacement.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ZARaziCharts {

namespace {

Box BoxAt(float left, float top, P::SizeF s) { return {left, top, left + s.Width, top + s.Height}; }

Box Centred(float x, float y, P::SizeF s) { return BoxAt(x - 0.5f * s.Width, y - 0.5f * s.Height, s); }

bool Fits(const LabelRequest& r) {
    return r.size.Width + 2 * cLabelGap <= r.element.Width() && r.size.Height + 2 * cLabelGap <= r.element.Height();
}

// The candidate places of a label, best first.
std::vector<Box> Candidates(const LabelRequest& r) {
    const Box& e = r.element;
    const float cx = 0.5f * (e.left + e.right), g = cLabelGap;
    const P::SizeF s = r.size;
    const Box above = BoxAt(cx - 0.5f * s.Width, e.top - g - s.Height, s);
    const Box below = BoxAt(cx - 0.5f * s.Width, e.bottom + g, s);
    std::vector<Box> outside;
    if (r.point) {
        const float cy = 0.5f * (e.top + e.bottom);
        outside = {above, below, BoxAt(e.right + g, cy - 0.5f * s.Height, s), BoxAt(e.left - g - s.Width, cy - 0.5f * s.Height, s)};
    } else {
        outside = {r.downward ? below : above};
    }
    const Box inside = r.downward ? BoxAt(cx - 0.5f * s.Width, e.bottom - g - s.Height, s) : BoxAt(cx - 0.5f * s.Width, e.top + g, s);
    const Box centre = Centred(cx, 0.5f * (e.top + e.bottom), s);
    LabelPlace place = r.place;
    if (place == LabelPlace::Auto) place = Fits(r) && !r.point ? LabelPlace::Inside : LabelPlace::Outside;
    if ((place == LabelPlace::Inside || place == LabelPlace::Center) && (r.point || !Fits(r))) place = LabelPlace::Outside;
    switch (place) {
        case LabelPlace::Inside: return {inside};
        case LabelPlace::Center: return {centre};
        default: return outside;
    }
}

}  // namespace

LabelPlan PlaceLabels(const std::vector<LabelRequest>& requests, const Box& bounds, const std::vector<Box>& obstacles) {
    LabelPlan plan;
    plan.boxes.resize(requests.size());
    std::vector<Box> placed;
    for (size_t i = 0; i < requests.size(); ++i) {
        for (const Box& c : Candidates(requests[i])) {
            if (!c.Within(bounds)) continue;
            bool bFree = std::none_of(placed.begin(), placed.end(), [&](const Box& p) { return p.Intersects(c); }) &&
                         std::none_of(obstacles.begin(), obstacles.end(), [&](const Box& o) { return o.Intersects(c); });
            for (size_t j = 0; bFree && j < requests.size(); ++j)
                bFree = j == i || !requests[j].element.Intersects(c);
            if (!bFree) continue;
            plan.boxes[i] = c;
            placed.push_back(c);
            break;
        }
        if (!plan.boxes[i]) ++plan.leftOut;
    }
    return plan;
}

SlicePlan PlaceSliceLabels(const std::vector<SliceLabel>& slices, P::PointF c, float rx, float ry, float inner, const Box& bounds) {
    SlicePlan plan;
    const size_t n = slices.size();
    plan.boxes.resize(n);
    plan.leaders.resize(n);
    std::vector<Box> placed;
    const auto free = [&](const Box& b) {
        return b.Within(bounds) && std::none_of(placed.begin(), placed.end(), [&](const Box& p) { return p.Intersects(b); });
    };
    // Labels on their slices first.
    std::vector<size_t> outside;
    for (size_t i = 0; i < n; ++i) {
        const SliceLabel& s = slices[i];
        const Box b = Centred(c.X + float(std::cos(s.angle)) * rx * inner, c.Y - float(std::sin(s.angle)) * ry * inner, s.size);
        if (s.fits && free(b)) {
            plan.boxes[i] = b;
            placed.push_back(b);
        } else {
            outside.push_back(i);
        }
    }
    // The others in a column on each side, in the order of their wanted heights, moved apart.
    const float elbow = 10.0f, gap = cLabelGap;
    for (int side : {1, -1}) {
        std::vector<size_t> column;
        for (size_t i : outside)
            if ((std::cos(slices[i].angle) >= 0.0) == (side > 0)) column.push_back(i);
        const auto wantedY = [&](size_t i) { return c.Y - float(std::sin(slices[i].angle)) * (ry + elbow); };
        std::sort(column.begin(), column.end(), [&](size_t a, size_t b) { return wantedY(a) < wantedY(b); });
        std::vector<float> tops(column.size());
        // Down from the top, then back up from the bottom where the column runs out of room.
        float next = bounds.top;
        for (size_t k = 0; k < column.size(); ++k) {
            const float h = slices[column[k]].size.Height;
            tops[k] = std::max(wantedY(column[k]) - 0.5f * h, next);
            next = tops[k] + h + gap;
        }
        float limit = bounds.bottom;
        for (size_t k = column.size(); k-- > 0;) {
            const float h = slices[column[k]].size.Height;
            tops[k] = std::min(tops[k], limit - h);
            limit = tops[k] - gap;
        }
        for (size_t k = 0; k < column.size(); ++k) {
            const size_t i = column[k];
            const P::SizeF s = slices[i].size;
            float left = side > 0 ? c.X + rx + elbow + gap : c.X - rx - elbow - gap - s.Width;
            left = std::clamp(left, bounds.left, bounds.right - s.Width);
            const Box b = BoxAt(left, tops[k], s);
            if (!free(b)) {
                ++plan.leftOut;
                continue;
            }
            plan.boxes[i] = b;
            placed.push_back(b);
            const float ca = float(std::cos(slices[i].angle)), sa = float(std::sin(slices[i].angle));
            const P::PointF rim(c.X + ca * rx, c.Y - sa * ry), bend(c.X + ca * (rx + elbow), c.Y - sa * (ry + elbow));
            const P::PointF end(side > 0 ? b.left - 1.0f : b.right + 1.0f, 0.5f * (b.top + b.bottom));
            plan.leaders[i] = {rim, bend, end};
        }
    }
    return plan;
}

}  // namespace ZARaziCharts
