#include "charts/layout/ChartLayout.h"

#include <algorithm>
#include <cmath>

namespace ZARaziCharts {

Corners LabelCorners(P::PointF a, P::SizeF s, int rotation) {
    if (rotation == 0) {
        const float l = a.X - 0.5f * s.Width;
        return {P::PointF(l, a.Y), P::PointF(l + s.Width, a.Y), P::PointF(l + s.Width, a.Y + s.Height), P::PointF(l, a.Y + s.Height)};
    }
    // The text's right end, centred on its height, at the anchor; the text runs back along
    // the direction (cos, -sin) turned by the rotation (y down).
    const double r = rotation * M_PI / 180.0;
    const float ux = float(std::cos(r)), uy = float(-std::sin(r)), nx = -uy, ny = ux;
    const float hx = 0.5f * s.Height * nx, hy = 0.5f * s.Height * ny;
    const P::PointF end(a.X, a.Y), start(a.X - s.Width * ux, a.Y - s.Width * uy);
    return {P::PointF(start.X - hx, start.Y - hy), P::PointF(end.X - hx, end.Y - hy), P::PointF(end.X + hx, end.Y + hy),
            P::PointF(start.X + hx, start.Y + hy)};
}

bool Overlap(const Corners& a, const Corners& b) {
    // Separating axes: the edge normals of both boxes.
    for (const Corners* q : {&a, &b})
        for (size_t i = 0; i < 4; ++i) {
            const P::PointF& p0 = (*q)[i];
            const P::PointF& p1 = (*q)[(i + 1) % 4];
            const float nx = p0.Y - p1.Y, ny = p1.X - p0.X;
            float aMin = 1e30f, aMax = -1e30f, bMin = 1e30f, bMax = -1e30f;
            for (const P::PointF& p : a) {
                aMin = std::min(aMin, p.X * nx + p.Y * ny);
                aMax = std::max(aMax, p.X * nx + p.Y * ny);
            }
            for (const P::PointF& p : b) {
                bMin = std::min(bMin, p.X * nx + p.Y * ny);
                bMax = std::max(bMax, p.X * nx + p.Y * ny);
            }
            const float slack = 1e-3f * std::sqrt(nx * nx + ny * ny);
            if (aMax <= bMin + slack || bMax <= aMin + slack) return false;
        }
    return true;
}

CategoryPlan PlanCategories(float widest, float widestWrapped, int wrappedLines, float lineHeight, float spacing, float gap) {
    CategoryPlan p;
    if (widest + gap <= spacing) {
        p.depth = lineHeight;
        return p;
    }
    if (wrappedLines > 1 && wrappedLines <= 3 && widestWrapped + gap <= spacing) {
        p.wrap = true;
        p.depth = lineHeight * float(wrappedLines);
        return p;
    }
    // Turned by 45 degrees, neighbours lie a spacing apart along x: their boxes, a line high,
    // clear each other when the spacing is at least the line height times the square root of 2.
    if ((lineHeight + gap) * 1.4143f <= spacing) {
        p.rotation = 45;
        p.depth = (widest + lineHeight) * 0.7072f;
        return p;
    }
    p.rotation = 90;
    p.depth = widest;
    if (spacing > 0.0f) p.every = std::max(1, int(std::ceil((lineHeight + gap) / spacing)));
    return p;
}

std::string WrapLabel(const std::string& text) {
    if (text.find(' ') == std::string::npos) return text;
    const size_t target = std::max<size_t>(text.size() / 2, 8);
    std::string out, line, word;
    const auto flush = [&] {
        if (line.empty()) {
            line = word;
        } else if (line.size() + 1 + word.size() <= target) {
            line += " " + word;
        } else {
            out += (out.empty() ? "" : "\n") + line;
            line = word;
        }
        word.clear();
    };
    for (char c : text) {
        if (c == ' ') flush();
        else word += c;
    }
    flush();
    return out + (out.empty() ? "" : "\n") + line;
}

LegendPlan PlanLegend(const std::vector<float>& widths, float rowHeight, float pad, float pictureWidth, float pictureHeight,
                      LegendPlace place) {
    LegendPlan p;
    p.place = place;
    if (widths.empty() || place == LegendPlace::None) return p;
    const float widest = *std::max_element(widths.begin(), widths.end());
    const bool bColumn = place == LegendPlace::Right || place == LegendPlace::Left;
    if (bColumn && widest + 2 * pad <= 0.25f * pictureWidth && rowHeight * float(widths.size()) + 2 * pad <= 0.8f * pictureHeight) {
        p.rows.assign(widths.size(), 1);
        p.width = widest + 2 * pad;
        p.height = rowHeight * float(widths.size()) + 2 * pad;
        return p;
    }
    if (bColumn) p.place = LegendPlace::Bottom;
    p.below = p.place == LegendPlace::Bottom;
    const float room = pictureWidth - 2 * pad;
    float used = 0.0f;
    for (float w : widths) {
        if (p.rows.empty() || (used > 0.0f && used + w > room)) {
            p.rows.push_back(0);
            used = 0.0f;
        }
        ++p.rows.back();
        used += w + 2 * pad;
        p.width = std::max(p.width, used);
    }
    p.height = rowHeight * float(p.rows.size()) + pad;
    return p;
}

}  // namespace ZARaziCharts
