// Bars of every shape, side by side or stacked, standing against the back wall.
#include "charts/plots/Plots.h"

#include <ZARazi/GLBar.h>
#include <ZARazi/GLCones.h>
#include <ZARazi/GLCutEdgeBar.h>
#include <ZARazi/GLPyramids.h>
#include <ZARazi/GLSmoothEdgeBar.h>

namespace ZARaziCharts {

std::unique_ptr<Scale> CategoryTimeScale(const ChartDescription& spec) {
    if (!spec.timeAxis) return nullptr;
    AxisSpec axis = spec.categoryAxis;
    axis.min.reset();
    axis.max.reset();
    return MakeScale(spec.timeLow, spec.timeHigh, axis);
}

std::unique_ptr<Scale> CategoryValueScale(const ChartDescription& spec, bool bStacked, bool bIncludeZero, bool bSecondary) {
    const size_t nC = std::max<size_t>(CategoryCount(spec), 1), nS = spec.series.size();
    double lo = 1e300, hi = -1e300;
    for (size_t c = 0; c < nC; ++c) {
        // Stacks grow upward from 0 by their positive parts and downward by the negative ones.
        double up = 0.0, down = 0.0;
        for (size_t s = 0; s < nS; ++s) {
            if (c >= spec.series[s].values.size() || spec.series[s].secondary != bSecondary) continue;
            const double v = spec.series[s].values[c];
            // No value: nothing to show.
            if (std::isnan(v)) continue;
            if (bStacked) {
                (v >= 0.0 ? up : down) += v;
            } else {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
        if (bStacked) {
            lo = std::min(lo, down);
            hi = std::max(hi, up);
        }
    }
    if (lo > hi) lo = hi = 0.0;
    ScaleRequest request;
    request.includeZero = bIncludeZero;
    return MakeScale(lo, hi, bSecondary ? spec.secondaryAxis : spec.valueAxis, request);
}

namespace {

class BarPlot : public CategoryPlot {
public:
    explicit BarPlot(const ChartDescription& spec) : CategoryPlot(spec) {
        // The series drawn as bars (each in its place beside the others) and as lines over them.
        for (size_t s = 0; s < m_Spec.series.size(); ++s) {
            const SeriesKind k = m_Spec.series[s].kind;
            const bool bar = k == SeriesKind::Bar || (k == SeriesKind::Chart && m_Spec.kind == ChartKind::Bar);
            m_arrPlace.push_back(bar ? m_arrBars.size() : size_t(-1));
            (bar ? m_arrBars : m_arrLines).push_back(s);
        }
    }

    PlotExtent Measure() const override {
        PlotExtent e;
        e.value = CategoryValueScale(m_Spec, Stacked(), !m_arrBars.empty());
        if (HasSecondary(m_Spec)) e.secondary = CategoryValueScale(m_Spec, false, true, true);
        e.x = CategoryTimeScale(m_Spec);
        // Bars stand against the back wall: as deep as they are wide, the floor as deep as the
        // bars.
        e.depth = m_arrBars.empty() ? 0.5f : std::min(BarWidth() * 0.9f, 0.8f);
        return e;
    }

    std::vector<LegendEntry> Legend(const std::vector<SeriesFill>& fills, const std::vector<Z::GLTexture*>& textures,
                                    const std::vector<SeriesFill>& slices, const Scale& value) const override {
        std::vector<LegendEntry> e = Plot::Legend(fills, textures, slices, value);
        // Lines show their line and marker.
        for (size_t s : m_arrLines) {
            e[s].series = int(s);
            e[s].symbol = LegendSymbol::Line;
        }
        return e;
    }

    void Render(PlotContext& ctx) override {
        Z::GLDevice& d = ctx.Device();
        const size_t nC = CategoryCount(m_Spec);
        if (ctx.IsImage()) ctx.RenderGrid();
        d.ActivatePolygonRendering();
        Z::GLAxisParallelPrimitive& shape = Shape(d);
        for (size_t s : m_arrBars) {
            ctx.UseSeriesFill(s);
            const auto& colors = m_Spec.series[s].elementColors;
            for (size_t c = 0; c < nC; ++c) {
                if (!Place(ctx, shape, s, c)) continue;
                // A bar of a colour of its own, and the series' fill again after it.
                const bool own = c < colors.size() && colors[c];
                if (own) ctx.UseColor(*colors[c]);
                d.SetEventSink(ctx.Object(s), int32_t(c));
                shape.Render();
                if (own) ctx.UseSeriesFill(s);
            }
        }
        d.SetTexture(nullptr, nullptr);
        d.DeactivatePolygonRendering();
        if (ctx.IsImage()) {
            d.ActivateLineRendering();
            if (m_Spec.shape != BarShape::SmoothEdge && m_Spec.shape != BarShape::CutEdge) {
                d.SetColor(0.15f, 0.15f, 0.18f, 0.8f);
                for (size_t s : m_arrBars)
                    for (size_t c = 0; c < nC; ++c)
                        if (Place(ctx, shape, s, c)) shape.RenderBorder();
            }
            if (ctx.ValueScale().Base() != ctx.ValueScale().Low()) ctx.RenderBaseLine();
            d.DeactivateLineRendering();
        }
        // Lines over the bars, in front of them.
        const float front = m_arrBars.empty() ? 0.0f : ctx.Depth() + 0.01f;
        RenderLines(ctx, m_arrLines, front);
        if (!ctx.IsImage()) return;
        ctx.DrawFrame();
        ctx.BeginLabels();
        for (size_t s : m_arrBars)
            for (size_t c = 0; c < nC && LabelsOn(s); ++c) {
                // A bar cut off at the axis' end has no label.
                if (!Place(ctx, shape, s, c) || !Shown(ctx, s, Top(s, c))) continue;
                const double v = Value(s, c);
                ctx.ValueLabel(Short(s, v), ScreenBox(ctx, shape.Center, shape.Dimensions), LabelPlaceOf(s), false, v < 0.0);
            }
        ctx.EndLabels();
        LineLabels(ctx, m_arrLines, front);
    }

private:
    std::vector<size_t> m_arrBars, m_arrLines;
    // Each series' place among the bars (-1 for a line).
    std::vector<size_t> m_arrPlace;

    bool Stacked() const { return m_Spec.layout == BarLayout::Stacked; }
    float BarWidth() const {
        const size_t n = std::max<size_t>(m_arrBars.size(), 1);
        return CategorySlot(m_Spec) * (Stacked() ? 0.6f : std::min(0.8f / float(n), 0.6f));
    }
    // Where bar (s, c) ends: its value, or the top of its part of the stack.
    double Top(size_t s, size_t c) const {
        const double v = Value(s, c);
        if (!Stacked()) return v;
        double below = 0.0;
        for (size_t k : m_arrBars) {
            if (k == s) break;
            if (!m_Spec.series[k].secondary && !std::isnan(Value(k, c)) && (Value(k, c) >= 0.0) == (v >= 0.0)) below += Value(k, c);
        }
        return below + v;
    }
    Z::GLAxisParallelPrimitive& Shape(Z::GLDevice& d) const {
        switch (m_Spec.shape) {
            case BarShape::Box: return *d.Bar;
            case BarShape::CutEdge:
                d.CutEdgeBar->SetEdgePercent(22);
                d.CutEdgeBar->m_bHasTopEdge = true;
                d.CutEdgeBar->m_bHasBottomEdge = false;
                return *d.CutEdgeBar;
            case BarShape::SmoothEdge:
                d.SmoothEdgeBar->SetEdgePercent(20);
                d.SmoothEdgeBar->m_bHasTopEdge = true;
                d.SmoothEdgeBar->SetLevelOfDetail(6);
                return *d.SmoothEdgeBar;
            case BarShape::Cylinder: return *d.Cylinder;
            case BarShape::Cone: return *d.Cone;
            case BarShape::Pyramid: return *d.Pyramid;
        }
        return *d.Bar;
    }
    // Places bar (s, c) against the back wall, from the base (or the top of the parts of its
    // stack below it, the negative parts downward) to its value; false when it has no height
    // or no value. A bar beyond the axis' end is cut off there.
    bool Place(const PlotContext& ctx, Z::GLAxisParallelPrimitive& p, size_t s, size_t c) const {
        if (c >= m_Spec.series[s].values.size()) return false;
        const double v = Value(s, c);
        if (std::isnan(v)) return false;
        double from = ctx.SeriesScale(s).Base(), to = v;
        float x = CategoryX(m_Spec, c);
        if (Stacked()) {
            to = Top(s, c);
            from = to - v;
        } else {
            x += (float(m_arrPlace[s]) - 0.5f * float(m_arrBars.size() - 1)) * BarWidth();
        }
        const float y0 = ctx.SeriesY(s, from), y1 = ctx.SeriesY(s, to);
        if (!(std::fabs(y1 - y0) > 1e-6f)) return false;
        const float w = BarWidth() * 0.9f;
        p.Center = Z::GLVector(x, 0.5f * (y0 + y1), 0.5f * ctx.Depth());
        p.Dimensions = Z::GLVector(w, std::fabs(y1 - y0), ctx.Depth());
        return true;
    }
};

}  // namespace

std::unique_ptr<Plot> MakeBarPlot(const ChartDescription& spec) { return std::make_unique<BarPlot>(spec); }

}  // namespace ZARaziCharts
