// Bars of every shape, side by side or stacked, standing against the back wall.
#include "charts/plots/Plots.h"

#include <ZARazi/GLBar.h>
#include <ZARazi/GLCones.h>
#include <ZARazi/GLCutEdgeBar.h>
#include <ZARazi/GLPyramids.h>
#include <ZARazi/GLSmoothEdgeBar.h>

namespace ZARaziCharts {

std::unique_ptr<Scale> CategoryValueScale(const ChartSpec& spec, bool bStacked, bool bIncludeZero) {
    const size_t nC = std::max<size_t>(CategoryCount(spec), 1), nS = spec.series.size();
    double lo = 1e300, hi = -1e300;
    for (size_t c = 0; c < nC; ++c) {
        // Stacks grow upward from 0 by their positive parts and downward by the negative ones.
        double up = 0.0, down = 0.0;
        for (size_t s = 0; s < nS; ++s) {
            if (c >= spec.series[s].values.size()) continue;
            const double v = spec.series[s].values[c];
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
    return MakeScale(lo, hi, spec.valueAxis, request);
}

namespace {

class BarPlot : public CategoryPlot {
public:
    using CategoryPlot::CategoryPlot;

    PlotExtent Measure() const override {
        PlotExtent e;
        e.value = CategoryValueScale(m_Spec, Stacked(), true);
        // Bars stand against the back wall: as deep as they are wide, the floor as deep as the
        // bars.
        e.depth = std::min(BarWidth() * 0.9f, 0.8f);
        return e;
    }

    void Render(PlotContext& ctx) override {
        Z::GLDevice& d = ctx.Device();
        const size_t nC = CategoryCount(m_Spec);
        const Scale& value = ctx.ValueScale();
        if (ctx.IsImage()) ctx.RenderGrid();
        d.ActivatePolygonRendering();
        Z::GLAxisParallelPrimitive& shape = Shape(d);
        for (size_t s = 0; s < m_Spec.series.size(); ++s) {
            ctx.UseSeriesFill(s);
            for (size_t c = 0; c < nC; ++c) {
                if (!Place(ctx, shape, s, c)) continue;
                d.SetEventSink(ctx.Object(s), int32_t(c));
                shape.Render();
            }
        }
        d.SetTexture(nullptr, nullptr);
        d.DeactivatePolygonRendering();
        if (!ctx.IsImage()) return;
        d.ActivateLineRendering();
        if (m_Spec.shape != BarShape::SmoothEdge && m_Spec.shape != BarShape::CutEdge) {
            d.SetColor(0.15f, 0.15f, 0.18f, 0.8f);
            for (size_t s = 0; s < m_Spec.series.size(); ++s)
                for (size_t c = 0; c < nC; ++c)
                    if (Place(ctx, shape, s, c)) shape.RenderBorder();
        }
        if (value.Base() != value.Low()) ctx.RenderBaseLine();
        d.DeactivateLineRendering();
        ctx.DrawFrame();
        ctx.BeginLabels();
        for (size_t s = 0; s < m_Spec.series.size(); ++s)
            for (size_t c = 0; c < nC && LabelsOn(s); ++c)
                if (Place(ctx, shape, s, c)) {
                    const bool down = Value(s, c) < 0.0;
                    // Above the top's back edge, or below the front face's bottom edge; in the
                    // middle of the front face for the parts of a stack.
                    const Z::GLVector& m = shape.Center;
                    const float y = m.y + (down ? -0.5f : 0.5f) * shape.Dimensions.y;
                    if (Stacked()) ctx.ValueLabel(Short(s, Value(s, c)), ctx.Project(m.x, m.y, ctx.Depth()), false, true);
                    else ctx.ValueLabel(Short(s, Value(s, c)), ctx.Project(m.x, y, down ? ctx.Depth() : 0.0f), down);
                }
        ctx.EndLabels();
    }

private:
    bool Stacked() const { return m_Spec.layout == BarLayout::Stacked; }
    float BarWidth() const {
        return CategorySlot(m_Spec) * (Stacked() ? 0.6f : std::min(0.8f / float(std::max<size_t>(m_Spec.series.size(), 1)), 0.6f));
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
    // stack below it, the negative parts downward) to its value; false when it has no height.
    bool Place(const PlotContext& ctx, Z::GLAxisParallelPrimitive& p, size_t s, size_t c) const {
        const size_t nS = m_Spec.series.size();
        if (c >= m_Spec.series[s].values.size()) return false;
        const double v = Value(s, c);
        double from = ctx.ValueScale().Base(), to = v;
        float x = CategoryX(m_Spec, c);
        if (Stacked()) {
            double below = 0.0;
            for (size_t k = 0; k < s; ++k)
                if ((Value(k, c) >= 0.0) == (v >= 0.0)) below += Value(k, c);
            from = below;
            to = below + v;
        } else {
            x += (float(s) - 0.5f * float(nS - 1)) * BarWidth();
        }
        const float y0 = ctx.Y(from), y1 = ctx.Y(to);
        if (!(std::fabs(y1 - y0) > 1e-6f)) return false;
        const float w = BarWidth() * 0.9f;
        p.Center = Z::GLVector(x, 0.5f * (y0 + y1), 0.5f * ctx.Depth());
        p.Dimensions = Z::GLVector(w, std::fabs(y1 - y0), ctx.Depth());
        return true;
    }
};

}  // namespace

std::unique_ptr<Plot> MakeBarPlot(const ChartSpec& spec) { return std::make_unique<BarPlot>(spec); }

}  // namespace ZARaziCharts
