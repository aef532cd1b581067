// Where value labels go so that none collides: with another label, with an element other than
// its own (a bar in front, a marker) or with the picture's edge. Pure geometry in pixels (y
// down) over the boxes of the elements and the sizes of the texts, done before anything is
// drawn, so that the plan can be checked without drawing.
//
// The rule: labels are placed in the order given. Each has a list of candidate places by its
// placement (below); it takes the first that lies within the bounds and overlaps neither a
// label already placed nor an element other than its own. A label with no such place is left
// out, and counted.
//   inside   just within its element's end (the top of a bar above 0, the bottom of one below)
//   center   at its element's centre
//   outside  just beyond its element's end; for a point, above it, then below, right and left
//   auto     inside when the text fits within the element, else outside
// Inside and centre places need the text to fit within the element; where it does not, the
// label goes outside. A label inside or at the centre of its element may lie on that element,
// never on another.
#pragma once

#include <ZARazi/Platform/Types.h>

#include <optional>
#include <vector>

namespace ZARaziCharts {

namespace P = Vevoror::Chart::ZARazi::Platform;

enum class LabelPlace { Auto, Inside, Center, Outside };

// A box in pixels, left < right and top < bottom.
struct Box {
    float left = 0, top = 0, right = 0, bottom = 0;
    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
    bool Intersects(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
    bool Within(const Box& o) const { return left >= o.left && right <= o.right && top >= o.top && bottom <= o.bottom; }
    bool Contains(const Box& o) const { return o.Within(*this); }
};

struct LabelRequest {
    // The element the label belongs to: a bar's box, a marker's box.
    Box element;
    P::SizeF size;
    LabelPlace place = LabelPlace::Auto;
    // A point (of a line or a scatter) rather than a bar: outside places go round it.
    bool point = false;
    // A bar below 0: its end is its bottom.
    bool downward = false;
};

struct LabelPlan {
    // One per request: its box, or nothing for a label left out.
    std::vector<std::optional<Box>> boxes;
    size_t leftOut = 0;
};

// The gap between a label and its element, and between labels.
constexpr float cLabelGap = 2.0f;

// Places the labels within bounds; elements besides the requests' own (a legend, markers that
// carry no label) may be given as further obstacles.
LabelPlan PlaceLabels(const std::vector<LabelRequest>& requests, const Box& bounds, const std::vector<Box>& obstacles = {});

// The labels of slices around an ellipse (a pie seen at a slant: centre and radii in pixels).
// Each slice names the angle of its middle on the screen (radians, counter-clockwise from the
// right, y up) and whether its label fits on the slice (there it stands at the middle of the
// slice, at `inner` of the radius). The others stand outside the pie, beside it on its left or
// right, moved apart vertically so that none overlaps, with a leader line from the slice's rim
// to the label; one that cannot be placed within bounds is left out.
struct SliceLabel {
    double angle = 0.0;
    P::SizeF size;
    bool fits = true;
};
struct SlicePlan {
    std::vector<std::optional<Box>> boxes;
    // From the rim of the slice to the label's near side; empty for a label on its slice.
    std::vector<std::vector<P::PointF>> leaders;
    size_t leftOut = 0;
};
SlicePlan PlaceSliceLabels(const std::vector<SliceLabel>& slices, P::PointF centre, float rx, float ry, float inner,
                           const Box& bounds);

}  // namespace ZARaziCharts
