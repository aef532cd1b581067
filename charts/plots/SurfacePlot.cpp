// A surface over a grid of heights, one element per cell, coloured by height unless the series
// has a fill of its own.
#include "charts/plots/Plots.h"

#include <ZARazi/GLLines.h>
#include <ZARazi/GLFlatPolygons.h>

namespace ZARaziCharts {

std::pair<float, float> NearCorner(const PlotContext& ctx) {
    const float e = 3.0f;
    float nx = -e, nz = e;
    for (float x : {-e, e})
        for (float z : {-e, e})
            if (ctx.Project(x, 0.0f, z).Y > ctx.Project(nx, 0.0f, nz).Y) nx = x, nz = z;
    return {nx, nz};
}

namespace {

// Blue at the lowest point (t = 0) through green to orange at the highest (t = 1).
P::Color HeightColor(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return P::Color::FromArgb(uint8_t(40 + 210 * t), uint8_t(90 + 120 * (1 - std::fabs(2 * t - 1))), uint8_t(220 - 190 * t));
}

class SurfacePlot : public Plot {
public:
    using Plot::Plot;
    float Rotation() const override { return 35.0f; }
    float Elevation() const override { return 30.0f; }
    PlotFrame Frame() const override { return PlotFrame::Surface; }

    PlotExtent Measure() const override {
        double lo = 1e300, hi = -1e300;
        for (const auto& row : m_Spec.series[0].grid)
            for (double v : row) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        PlotExtent e;
        e.value = MakeScale(lo, hi, m_Spec.valueAxis);
        e.height = 2.0f;
        e.dimensions = Z::GLVector(6.0f, 2.0f, 6.0f);
        e.offset = Z::GLVector(0.0f, -1.0f, 0.0f);
        return e;
    }

    std::string Describe(size_t s, int32_t id) const override {
        const auto& grid = m_Spec.series[s].grid;
        const size_t cols = grid.front().size(), r = size_t(id) / cols, c = size_t(id) % cols;
        return SeriesName(s) + ", row " + std::to_string(r + 1) + ", " + ChartColumnName(m_Spec, c) + ": " + Exact(s, grid[r][c]);
    }
    ElementName Name(size_t s, int32_t id) const override {
        const auto& grid = m_Spec.series[s].grid;
        const size_t columns = grid.front().size(), e = size_t(id);
        return {ChartColumnName(m_Spec, e % columns), grid.at(e / columns).at(e % columns)};
    }

    // The colours of the heights, highest first, each with its range.
    std::vector<LegendEntry> Legend(const std::vector<SeriesFill>& seriesFills, const std::vector<Z::GLTexture*>& textures,
                                    const std::vector<SeriesFill>& sliceFills, const Scale& value) const override {
        if (m_Spec.series[0].fill) return Plot::Legend(seriesFills, textures, sliceFills, value);
        std::vector<LegendEntry> e;
        const auto& t = value.Ticks();
        const std::vector<std::string> text = value.TickLabels(TickFormat(m_Spec));
        for (size_t i = t.size() - 1; i > 0; --i) {
            SeriesFill f;
            f.color = HeightColor(float(0.5 * (value.Fraction(t[i]) + value.Fraction(t[i - 1]))));
            e.push_back({text[i - 1] + " \xE2\x80\x93 " + text[i], f, nullptr, -1});
        }
        return e;
    }

    void Render(PlotContext& ctx) override {
        Z::GLDevice& d = ctx.Device();
        const auto& grid = m_Spec.series[0].grid;
        const size_t rows = grid.size(), cols = grid.front().size();
        const auto point = [&](size_t r, size_t c) {
            return Z::GLVector(-3.0f + 6.0f * float(c) / float(cols - 1), ctx.Y(grid[r][c]), -3.0f + 6.0f * float(r) / float(rows - 1));
        };
        d.ActivatePolygonRendering();
        const bool bCulling = d.EnableTwoSidedRendering();
        const bool byHeight = !m_Spec.series[0].fill;
        if (byHeight) d.EnableColorMaterial();
        else ctx.UseSeriesFill(0, false);
        const Scale& value = ctx.ValueScale();
        const auto vertex = [&](size_t r, size_t c, const Z::GLVector& n) {
            if (byHeight && ctx.IsImage()) Z::GLSurfacePolygon::Color(HeightColor(float(value.Fraction(grid[r][c]))));
            n.RenderNormal();
            point(r, c).RenderVertex();
        };
        for (size_t r = 0; r + 1 < rows; ++r)
            for (size_t c = 0; c + 1 < cols; ++c) {
                d.SetEventSink(ctx.Object(0), int32_t(r * cols + c));
                Z::GLVector n;
                n.CalculateNormal(point(r + 1, c), point(r, c + 1), point(r, c));
                if (n.y < 0.0f) n.Invert();
                Z::GLSurfacePolygon::BeginTriangles();
                vertex(r, c, n);
                vertex(r + 1, c, n);
                vertex(r + 1, c + 1, n);
                vertex(r, c, n);
                vertex(r + 1, c + 1, n);
                vertex(r, c + 1, n);
                Z::GLSurfacePolygon::End();
            }
        if (byHeight) d.DisableColorMaterial();
        d.DisableTwoSidedRendering(bCulling);
        d.DeactivatePolygonRendering();
        if (!ctx.IsImage()) return;
        RenderGrid(ctx);
        ctx.DrawFrame();
    }

private:
    // The floor's outline and the heights' lines on the two walls away from the viewer: those
    // that do not meet at the floor's corner lowest in the picture, which is the nearest.
    void RenderGrid(PlotContext& ctx) const {
        Z::GLDevice& d = ctx.Device();
        const float e = 3.0f;
        const auto [nx, nz] = NearCorner(ctx);
        const float wx = -nx, wz = -nz;
        d.ActivateLineRendering();
        d.SetLineProperties(1.0f, 0xFFFF, 1);
        d.SetColor(0.62f, 0.63f, 0.67f, 1.0f);
        for (double t : ctx.ValueScale().Ticks()) {
            d.LineArray->AddLine(-e, ctx.Y(t), wz, e, ctx.Y(t), wz);
            d.LineArray->AddLine(wx, ctx.Y(t), -e, wx, ctx.Y(t), e);
        }
        d.LineArray->AddLine(-e, 0.0f, -wz, e, 0.0f, -wz);
        d.LineArray->AddLine(-wx, 0.0f, -e, -wx, 0.0f, e);
        for (const auto& [x, z] : {std::pair(wx, wz), std::pair(-wx, wz), std::pair(wx, -wz)})
            d.LineArray->AddLine(x, 0.0f, z, x, ctx.Height(), z);
        d.LineArray->RenderBorder();
        d.DeactivateLineRendering();
    }
};

}  // namespace

std::unique_ptr<Plot> MakeSurfacePlot(const ChartDescription& spec) { return std::make_unique<SurfacePlot>(spec); }

}  // namespace ZARaziCharts
