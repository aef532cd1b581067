// Where a chart's texts go (charts/layout): the category labels turned, wrapped or thinned so
// that no two overlap, and the legend beside the plot or, in a narrow picture, below it in
// rows; labels fitted into a width (LabelFit.h) and large series thinned to the picture's
// pixels (ChartThinning.h). Pure geometry in pixels (y down), so that it can be checked
// without drawing.
#pragma once

#include <ZARazi/Platform/Types.h>

#include <array>
#include <string>
#include <vector>

namespace ZARaziCharts {

namespace P = Vevoror::Chart::ZARazi::Platform;

using Corners = std::array<P::PointF, 4>;

// The box of a text of the given size hung below anchor: level and centred under it, or turned
// counter-clockwise by 45 or 90 degrees with its end at the anchor.
Corners LabelCorners(P::PointF anchor, P::SizeF size, int rotation);
// Whether two convex boxes share any area (touching edges do not count).
bool Overlap(const Corners& a, const Corners& b);

struct CategoryPlan {
    // 0, 45 or 90 degrees.
    int rotation = 0;
    // Every how many labels one is drawn (1: all).
    int every = 1;
    // Level labels broken at spaces into lines.
    bool wrap = false;
    // How far the labels reach below their anchors.
    float depth = 0.0f;
};

// The widest label (level, and wrapped at spaces), the line height and the distance between
// neighbouring anchors decide: level when the labels fit, else wrapped, else turned 45 degrees,
// else 90, else every n-th label at 90. gap is the least room between two labels.
CategoryPlan PlanCategories(float widest, float widestWrapped, int wrappedLines, float lineHeight, float spacing,
                            float gap);
// A label broken at spaces into lines no wider than about half its width; the lines joined
// with "\n".
std::string WrapLabel(const std::string& text);

enum class LegendPlace { Right, Left, Top, Bottom, None };

struct LegendPlan {
    // Where it stands: Right or Left in one column, Top or Bottom in rows.
    LegendPlace place = LegendPlace::Right;
    bool below = false;
    // Entries per row when in rows; one per row in a column.
    std::vector<int> rows;
    float width = 0.0f, height = 0.0f;
    bool InRows() const { return place == LegendPlace::Top || place == LegendPlace::Bottom; }
};
// The legend of entries of the given widths (swatch and name) with rows of rowHeight, where
// asked: at the right or left in one column unless that takes more than a quarter of the
// picture's width or more than 80 % of its height (then below), at the top or bottom in rows
// no wider than the picture. None gives an empty plan.
LegendPlan PlanLegend(const std::vector<float>& widths, float rowHeight, float pad, float pictureWidth, float pictureHeight,
                      LegendPlace place = LegendPlace::Right);

}  // namespace ZARaziCharts
