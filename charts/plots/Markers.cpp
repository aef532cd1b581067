// The markers of lines and points: shapes, or points of their size in pixels when a series has
// many.
#include "charts/plots/Plots.h"

#include <ZARazi/GLLines.h>
#include <ZARazi/GLMarkers.h>
#include <ZARazi/GLSphere.h>

namespace ZARaziCharts {

namespace {

Z::GLAxisParallelPrimitive& MarkerOf(Z::GLDevice& d, MarkerShape m) {
    switch (m) {
        case MarkerShape::Sphere: return *d.Sphere;
        case MarkerShape::Rectangle: return *d.Rectangle;
        case MarkerShape::Ellipse: return *d.Ellipse;
        case MarkerShape::CutEdgeRectangle: d.CutEdgeRect->SetEdgePercent(30.0f); return *d.CutEdgeRect;
        case MarkerShape::Star: return *d.Star;
        case MarkerShape::Cross: return *d.Cross;
        case MarkerShape::DiagonalCross: return *d.DiagonalCross;
    }
    return *d.Sphere;
}

constexpr size_t cPointsPerRun = 4096;

void RenderMarkerSprites(PlotContext& ctx, size_t s, Z::GLAxisParallelPrimitive& m, const std::vector<size_t>& indices,
                         const PlaceMarker& place) {
    Z::GLDevice& d = ctx.Device();
    // Points of one size are drawn together, the largest first.
    std::vector<std::pair<float, size_t>> sized;
    sized.reserve(indices.size());
    for (size_t i : indices) {
        place(m, i);
        Z::GLVector a, b;
        ctx.Camera().ProjectFloat(m.Center, a);
        ctx.Camera().ProjectFloat(Z::GLVector(m.Center.x + 0.5f * m.Dimensions.x, m.Center.y, m.Center.z), b);
        sized.emplace_back(std::clamp(std::round(2.0f * std::hypot(b.x - a.x, b.y - a.y)), 1.0f, 64.0f), i);
    }
    std::stable_sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    d.ActivateLineRendering();
    const P::Color c = ctx.SeriesColor(s);
    d.SetColor(c.R / 255.0f, c.G / 255.0f, c.B / 255.0f, 1.0f);
    for (size_t k = 0; k < sized.size();) {
        const float size = sized[k].first;
        d.Point->BeginPoints(size);
        for (size_t n = 1; k < sized.size() && sized[k].first == size; ++k, ++n) {
            d.SetEventSink(ctx.Object(s), int32_t(sized[k].second));
            place(m, sized[k].second);
            m.Center.RenderVertex();
            // A frame of many points can be cancelled between runs of them.
            if (n % cPointsPerRun == 0) {
                d.Point->EndPoints();
                d.CheckCancel();
                d.Point->BeginPoints(size);
            }
        }
        d.Point->EndPoints();
    }
    d.Point->BeginPoints(1.0f);
    d.Point->EndPoints();
    d.DeactivateLineRendering();
}

}  // namespace

Box ScreenBox(PlotContext& ctx, const Z::GLVector& c, const Z::GLVector& size) {
    Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (int k = 0; k < 8; ++k) {
        const P::PointF p = ctx.Project(c.x + ((k & 1) ? 0.5f : -0.5f) * size.x, c.y + ((k & 2) ? 0.5f : -0.5f) * size.y,
                                        c.z + ((k & 4) ? 0.5f : -0.5f) * size.z);
        b.left = std::min(b.left, p.X);
        b.right = std::max(b.right, p.X);
        b.top = std::min(b.top, p.Y);
        b.bottom = std::max(b.bottom, p.Y);
    }
    return b;
}

float SeriesMarkerSide(PlotContext& ctx, const ChartDescription& spec, size_t s, float side) {
    if (!spec.series[s].markerSize) return MarkerSide(ctx, side);
    const P::PointF a = ctx.Project(0.0f, 0.5f * ctx.Height(), 0.0f), b = ctx.Project(1.0f, 0.5f * ctx.Height(), 0.0f);
    const float perUnit = std::hypot(b.X - a.X, b.Y - a.Y);
    return perUnit > 0.0f ? *spec.series[s].markerSize / perUnit : side;
}

float MarkerSide(PlotContext& ctx, float side) {
    // Pixels per scene unit across the back wall, half-way up.
    const P::PointF a = ctx.Project(0.0f, 0.5f * ctx.Height(), 0.0f), b = ctx.Project(1.0f, 0.5f * ctx.Height(), 0.0f);
    const float perUnit = std::hypot(b.X - a.X, b.Y - a.Y);
    return perUnit > 0.0f ? std::max(side, 6.0f / perUnit) : side;
}

std::pair<float, float> CameraPixel(PlotContext& ctx, const Z::GLVector& v) {
    Z::GLVector p;
    ctx.Camera().ProjectFloat(v, p);
    return {p.x, p.y};
}

std::vector<size_t> AllOf(size_t n) {
    std::vector<size_t> all(n);
    for (size_t i = 0; i < n; ++i) all[i] = i;
    return all;
}

void RenderMarkers(PlotContext& ctx, const ChartDescription& spec, size_t s, const std::vector<size_t>& indices, const PlaceMarker& place) {
    Z::GLDevice& d = ctx.Device();
    Z::GLAxisParallelPrimitive& m = MarkerOf(d, spec.series[s].marker);
    if (indices.size() > cSpriteMarkers) {
        RenderMarkerSprites(ctx, s, m, indices, place);
        return;
    }
    const bool flat = spec.series[s].marker != MarkerShape::Sphere;
    d.ActivatePolygonRendering();
    ctx.UseSeriesFill(s, !flat);
    const auto& colors = spec.series[s].elementColors;
    for (size_t i : indices) {
        d.SetEventSink(ctx.Object(s), int32_t(i));
        place(m, i);
        if (flat) m.Dimensions.z = 0.0f;
        // A marker of a colour of its own, and the series' fill again after it.
        const bool own = i < colors.size() && colors[i];
        if (own) ctx.UseColor(*colors[i]);
        m.Render();
        if (own) ctx.UseSeriesFill(s, !flat);
    }
    d.SetTexture(nullptr, nullptr);
    d.DeactivatePolygonRendering();
    if (flat && ctx.IsImage()) {
        // Filled markers get a dark rim; the line markers (star, crosses) are drawn in the
        // series' colour.
        const MarkerShape shape = spec.series[s].marker;
        const bool lines = shape == MarkerShape::Star || shape == MarkerShape::Cross || shape == MarkerShape::DiagonalCross;
        const P::Color c = ctx.SeriesColor(s);
        d.ActivateLineRendering();
        if (lines) {
            d.SetLineProperties(2.0f, 0xFFFF, 1);
            d.SetColor(c.R / 255.0f, c.G / 255.0f, c.B / 255.0f, 1.0f);
        } else {
            d.SetColor(0.12f, 0.12f, 0.15f, 0.9f);
        }
        for (size_t i : indices) {
            place(m, i);
            m.Dimensions.z = 0.0f;
            m.RenderBorder();
        }
        d.SetLineProperties(1.0f, 0xFFFF, 1);
        d.DeactivateLineRendering();
    }
}

}  // namespace ZARaziCharts
