// Drawing a chart description with the library's shapes.
#include "ChartDevice.h"

#include "ChartScene.h"
#include "ChartThinning.h"
#include "FittedChart.h"

#include <ZARazi/GLAdvancedGradient.h>
#include <ZARazi/GLBar.h>
#include <ZARazi/GLCones.h>
#include <ZARazi/GLCutEdgeBar.h>
#include <ZARazi/GLFlatPolygons.h>
#include <ZARazi/GLGradient.h>
#include <ZARazi/GLIntersectedPrimitives.h>
#include <ZARazi/GLLines.h>
#include <ZARazi/GLMarkers.h>
#include <ZARazi/GLPattern.h>
#include <ZARazi/GLPies.h>
#include <ZARazi/GLRenderSurface.h>
#include <ZARazi/GLPyramids.h>
#include <ZARazi/GLSmoothEdgeBar.h>
#include <ZARazi/GLSphere.h>
#include <ZARazi/GLTextureCollection.h>
#include <ZARazi/GLTorusSegment.h>
#include <ZARazi/GLUtils.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ZARaziCharts {

namespace {

namespace Z = Vevoror::Chart::ZARazi;
using ZARaziRender::ChartLabels;
using ZARaziRender::ChartObject;

// Series colours when the file gives none: the samples' palette, then round again.
SeriesFill PaletteFill(size_t i) {
    SeriesFill f;
    const auto& palette = ZARaziRender::Palette();
    f.color = ZARaziRender::SwatchColor(palette[i % palette.size()]);
    return f;
}

// A round step for value ticks: 1, 2, 2.5 or 5 times a power of ten, giving about four steps
// up to top.
double NiceStep(double top) {
    if (!(top > 0.0)) return 1.0;
    const double rough = top / 4.0, power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * power >= rough) return m * power;
    return 10.0 * power;
}

// The relative luminance of a colour, 0 for black to 1 for white, from its linear light.
double Luminance(P::Color c) {
    const auto linear = [](uint8_t v) {
        const double d = v / 255.0;
        return d <= 0.04045 ? d / 12.92 : std::pow((d + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.R) + 0.7152 * linear(c.G) + 0.0722 * linear(c.B);
}

// The labels' colours: the file's, else dark gray on a background against which black stands
// out more than white, and white-ish on one where white does (contrast ratios as the web's
// accessibility guidelines measure them). A picture or a scheme behind the labels keeps the
// dark ones.
ZARaziRender::ChartOverlay::Inks LabelInks(const ChartSpec& spec, const ZARaziRender::BackgroundSpec& background) {
    ZARaziRender::ChartOverlay::Inks inks;
    if (spec.textColor) {
        inks.title = inks.text = inks.soft = *spec.textColor;
        return inks;
    }
    double l = 1.0;
    if (background.kind == ZARaziRender::BackgroundSpec::Kind::Color)
        l = Luminance(background.color);
    else if (background.kind == ZARaziRender::BackgroundSpec::Kind::Gradient)
        l = 0.5 * (Luminance(background.gradient.GetColor1()) + Luminance(background.gradient.GetColor2()));
    if (1.05 / (l + 0.05) > (l + 0.05) / 0.05) {
        inks.title = P::Color::FromArgb(255, 255, 255);
        inks.text = P::Color::FromArgb(245, 246, 250);
        inks.soft = P::Color::FromArgb(215, 218, 225);
    }
    return inks;
}

// The height of the value axis in scene units.
constexpr float cAxisHeight = 3.0f;

class ChartDevice : public ZARaziRender::ChartScene {
public:
    ChartDevice(std::shared_ptr<const ChartSpec> pSpec, const ZARaziRender::CameraOptions& options)
        : ChartDevice(*pSpec, pSpec, options) {}
    ChartDevice(const ChartSpec& spec, std::shared_ptr<const ChartSpec> pSpec, const ZARaziRender::CameraOptions& options)
        : ChartScene(options.projection ? *options.projection : spec.projection.value_or(Z::GLProjectionType::Perspective),
                     spec.rotation.value_or(DefaultRotation(spec.kind)), spec.elevation.value_or(DefaultElevation(spec.kind)),
                     Merged(spec, options)),
          m_pSpec(std::move(pSpec)),
          m_Spec(*m_pSpec) {
        m_Camera.SetFitStrategy(Z::MarginFitStrategy::Fit);
        m_Camera.SetRotationMode(spec.cameraMode);
        m_Overlay.SetInks(LabelInks(spec, m_BackgroundSpec));
        m_Camera.SetPerspectiveAngle(30.0f);
        // Room for the value labels on the left, the legend on the right, the title above and
        // the category labels below.
        m_Camera.SetLeftMargin(11.0f);
        m_Camera.SetRightMargin(m_Spec.legend ? 78.0f : 92.0f);
        m_Camera.SetTopMargin(12.0f);
        m_Camera.SetBottomMargin(86.0f);
        if (!options.zoom && spec.zoom) m_Camera.SetZoom(*spec.zoom);
        for (size_t s = 0; s < m_Spec.series.size(); ++s) {
            m_arrFills.push_back(m_Spec.series[s].fill.value_or(PaletteFill(s)));
            m_arrObjects.push_back(std::make_unique<ChartObject>(int32_t(s + 1), [this, s](int32_t id) { return Tooltip(s, id); }));
        }
        Layout();
    }

    void RenderScene() override {
        if (!m_bTexturesMade) MakeTextures();
        BeginFrame();
        switch (m_Spec.kind) {
            case ChartKind::Bar: RenderBars(); break;
            case ChartKind::Line: RenderLines(); break;
            case ChartKind::Pie:
            case ChartKind::SmoothPie:
            case ChartKind::Doughnut: RenderPie(); break;
            case ChartKind::Funnel:
            case ChartKind::Pyramid: RenderSlices(); break;
            case ChartKind::Surface: RenderSurface(); break;
            case ChartKind::Scatter:
            case ChartKind::Bubble: RenderPoints(); break;
        }
    }

private:
    static float DefaultRotation(ChartKind k) {
        switch (k) {
            case ChartKind::Pie: case ChartKind::SmoothPie: case ChartKind::Doughnut: case ChartKind::Funnel: return 0.0f;
            case ChartKind::Surface: return 35.0f;
            case ChartKind::Scatter: case ChartKind::Bubble: return 20.0f;
            default: return 24.0f;
        }
    }
    static float DefaultElevation(ChartKind k) {
        switch (k) {
            case ChartKind::Pie: case ChartKind::SmoothPie: case ChartKind::Doughnut: return 35.0f;
            case ChartKind::Funnel: return 20.0f;
            case ChartKind::Surface: return 30.0f;
            default: return 14.0f;
        }
    }
    static ZARaziRender::CameraOptions Merged(const ChartSpec& spec, ZARaziRender::CameraOptions o) {
        if (!o.background && spec.background) o.background = spec.background;
        // The options' font is always set: the file's font replaces the default one only.
        if (!spec.font.empty() && o.font == ZARaziRender::CameraOptions().font) o.font = spec.font;
        return o;
    }

    bool IsSlices() const { return m_Spec.kind != ChartKind::Bar && m_Spec.kind != ChartKind::Line && !IsPoints() && m_Spec.kind != ChartKind::Surface; }
    bool IsPoints() const { return m_Spec.kind == ChartKind::Scatter || m_Spec.kind == ChartKind::Bubble; }
    size_t Categories() const {
        size_t n = m_Spec.categories.size();
        for (const ChartSeries& s : m_Spec.series) n = std::max(n, s.values.size());
        return n;
    }
    std::string CategoryName(size_t c) const { return ChartCategoryName(m_Spec, c); }
    std::string SeriesName(size_t s) const { return ChartSeriesName(m_Spec, s); }
    double Value(size_t s, size_t c) const { return c < m_Spec.series[s].values.size() ? m_Spec.series[s].values[c] : 0.0; }

    std::string Tooltip(size_t s, int32_t id) const {
        const ChartSeries& series = m_Spec.series[s];
        if (IsPoints()) {
            const auto& p = series.points[size_t(id)];
            std::string t = SeriesName(s) + ", point " + std::to_string(id + 1) + ": (" + FormatValue(p[0]) + ", " + FormatValue(p[1]) + ")";
            return m_Spec.kind == ChartKind::Bubble ? t + ", size " + FormatValue(p[2]) : t;
        }
        if (m_Spec.kind == ChartKind::Surface) {
            const size_t cols = series.grid.front().size(), r = size_t(id) / cols, c = size_t(id) % cols;
            return SeriesName(s) + ", row " + std::to_string(r + 1) + ", " +
                   (c < m_Spec.categories.size() ? m_Spec.categories[c] : "column " + std::to_string(c + 1)) + ": " +
                   FormatValue(series.grid[r][c]);
        }
        return SeriesName(s) + ", " + CategoryName(size_t(id)) + ": " + FormatValue(Value(s, size_t(id)));
    }

    // The scene's extent and the value scale.
    void Layout() {
        const size_t nC = std::max<size_t>(Categories(), 1), nS = m_Spec.series.size();
        double top = 0.0;
        if (m_Spec.kind == ChartKind::Bar || m_Spec.kind == ChartKind::Line) {
            for (size_t c = 0; c < nC; ++c) {
                double stack = 0.0;
                for (size_t s = 0; s < nS; ++s) {
                    stack = Stacked() ? stack + Value(s, c) : std::max(stack, Value(s, c));
                }
                top = std::max(top, stack);
            }
            SetValueAxis(0.0, top);
            const float depth = m_Spec.kind == ChartKind::Line || Stacked() ? 1.2f : 1.2f;
            // Many categories keep the width of cLongLine, their bars and points closer together.
            if (nC > cLongLine) m_fPitch = float(cLongLine - 1) / float(nC - 1);
            m_vecDimensions = Z::GLVector(float(nC - 1) * m_fPitch + 1.6f, cAxisHeight + 0.4f, depth + (m_Spec.kind == ChartKind::Line ? 0.3f * float(nS) : 0.0f));
            m_vecOffset = Z::GLVector(0.0f, -0.5f * cAxisHeight, 0.0f);
        } else if (IsPoints()) {
            double lo = 1e300, hi = -1e300, yLo = 0.0, yHi = -1e300, big = 0.0;
            for (const ChartSeries& s : m_Spec.series)
                for (const auto& p : s.points) {
                    lo = std::min(lo, p[0]);
                    hi = std::max(hi, p[0]);
                    yLo = std::min(yLo, p[1]);
                    yHi = std::max(yHi, p[1]);
                    big = std::max(big, p[2]);
                }
            m_dXLow = lo;
            m_dXSpan = hi > lo ? hi - lo : 1.0;
            // x ticks at round steps inside the points' range, named by the labels' categories.
            const double step = NiceStep(m_dXSpan);
            for (double x = std::ceil(lo / step) * step; x <= hi + 1e-9 * step && m_arrXTicks.size() < 20; x += step)
                m_arrXTicks.push_back(x);
            m_dBiggest = big > 0.0 ? big : 1.0;
            SetValueAxis(yLo, yHi);
            m_vecDimensions = Z::GLVector(cPointsWidth + 0.8f, cAxisHeight + 0.6f, 1.6f);
            m_vecOffset = Z::GLVector(0.0f, -0.5f * cAxisHeight, 0.0f);
        } else if (m_Spec.kind == ChartKind::Surface) {
            double lo = 1e300, hi = -1e300;
            for (const auto& row : m_Spec.series[0].grid)
                for (double v : row) {
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
            m_dLow = lo;
            m_dScale = hi > lo ? 2.0 / (hi - lo) : 1.0;
            m_vecDimensions = Z::GLVector(6.0f, 2.0f, 6.0f);
            m_vecOffset = Z::GLVector(0.0f, -1.0f, 0.0f);
        } else if (m_Spec.kind == ChartKind::Funnel || m_Spec.kind == ChartKind::Pyramid) {
            const bool funnel = m_Spec.kind == ChartKind::Funnel;
            m_vecDimensions = Z::GLVector(funnel ? 3.4f : 4.3f, funnel ? 3.8f : 4.3f, funnel ? 3.4f : 4.3f);
            m_vecOffset = Z::GLVector(0.0f, -1.9f, 0.0f);
        } else {
            m_vecDimensions = Z::GLVector(2.6f, m_Spec.kind == ChartKind::Doughnut ? 0.7f : 0.5f, 2.6f);
            m_vecOffset = Z::GLVector();
        }
    }
    void SetValueAxis(double low, double high) {
        if (high <= low) high = low + 1.0;
        m_dStep = NiceStep(high - low);
        m_dLow = std::floor(low / m_dStep) * m_dStep;
        const double top = std::ceil(high / m_dStep) * m_dStep;
        m_dScale = cAxisHeight / (top - m_dLow);
        m_dTop = top;
    }
    float Y(double v) const { return float((v - m_dLow) * m_dScale); }
    bool Stacked() const { return m_Spec.layout == BarLayout::Stacked; }
    float CategoryX(size_t c) const { return m_fPitch * (float(c) - 0.5f * float(std::max<size_t>(Categories(), 1) - 1)); }
    static constexpr size_t cLongLine = 48;

    // Textures of the fills, made in the first frame when the device's caches can build them.
    void MakeTextures() {
        m_bTexturesMade = true;
        for (SeriesFill& f : m_arrFills) m_arrTextures.push_back(TextureOf(f));
        // Slices have a fill each; the categories of other charts may be a million.
        if (!m_Spec.series.empty() && IsSlices())
            for (size_t i = 0; i < Categories(); ++i) {
                m_arrSliceFills.push_back(i < m_Spec.series[0].sliceFills.size() ? m_Spec.series[0].sliceFills[i] : PaletteFill(i));
                m_arrSliceTextures.push_back(TextureOf(m_arrSliceFills.back()));
            }
    }
    Z::GLTexture* TextureOf(const SeriesFill& f) {
        Z::GLTextureCollection& t = *GetTextureCollection();
        switch (f.kind) {
            case SeriesFill::Kind::Color: return nullptr;
            case SeriesFill::Kind::Gradient: return HoldTexture(t.RequestGradientTexture(f.spec.gradient, false, P::Color()));
            case SeriesFill::Kind::Scheme: {
                Z::GLAdvancedGradientDescription desc;
                desc.SetPredefindedAdvancedGradient(f.spec.scheme, f.spec.variant);
                return HoldTexture(t.RequestAdvancedGradientTexture(desc, false, P::Color()));
            }
            case SeriesFill::Kind::Pattern:
                return HoldTexture(t.RequestPatternTexture(Z::PatternType(f.pattern), f.foreground, f.background, false, P::Color()));
        }
        return nullptr;
    }
    // Sets the material, and the texture of a texture fill.
    void UseFill(const SeriesFill& f, Z::GLTexture* texture) {
        if (texture && IsImageRendering()) {
            SetMaterial(ZARaziRender::SolidMaterial(1.0f, 1.0f, 1.0f));
            SetTexture(texture, &m_Mapper);
        } else {
            SetTexture(nullptr, nullptr);
            SetMaterial(ZARaziRender::SolidMaterial(f.color.R / 255.0f, f.color.G / 255.0f, f.color.B / 255.0f, f.color.A / 255.0f));
        }
    }
    static P::Color Swatch(const SeriesFill& f) {
        switch (f.kind) {
            case SeriesFill::Kind::Color: return P::Color::FromArgb(f.color.R, f.color.G, f.color.B);
            case SeriesFill::Kind::Gradient: return f.spec.gradient.GetColor1();
            case SeriesFill::Kind::Pattern: return f.foreground;
            case SeriesFill::Kind::Scheme: break;
        }
        return P::Color::FromArgb(128, 128, 140);
    }

    ChartLabels Labels() const {
        ChartLabels l;
        l.title = m_Spec.title;
        l.valueAxisTitle = m_Spec.valueAxisTitle;
        l.categoryAxisTitle = m_Spec.categoryAxisTitle;
        if (m_Spec.legend)
            for (size_t s = 0; s < m_Spec.series.size(); ++s) {
                l.series.push_back(SeriesName(s));
                l.seriesColors.push_back(Swatch(m_arrFills[s]));
            }
        return l;
    }
    ChartLabels AxisLabels() const {
        ChartLabels l = Labels();
        l.valueMin = float(m_dLow);
        l.valueMax = float(m_dTop);
        l.valueStep = float(m_dStep);
        l.valueScale = float(m_dScale);
        l.valueOrigin = float(-m_dLow * m_dScale);
        return l;
    }

    // Grid lines on the back wall at the value ticks.
    void RenderGrid(float x0, float x1, float z0) {
        ActivateLineRendering();
        SetLineProperties(1.0f, 0xFFFF, 1);
        SetColor(0.6f, 0.61f, 0.65f, 1.0f);
        for (double v = m_dLow; v <= m_dTop + 1e-9 * m_dStep; v += m_dStep) LineArray->AddLine(x0, Y(v), z0, x1, Y(v), z0);
        LineArray->AddLine(x0, 0.0f, z0, x0, Y(m_dTop), z0);
        LineArray->RenderBorder();
        DeactivateLineRendering();
    }

    Z::GLAxisParallelPrimitive& BarShapeOf() {
        switch (m_Spec.shape) {
            case BarShape::Box: return *Bar;
            case BarShape::CutEdge:
                CutEdgeBar->SetEdgePercent(22);
                CutEdgeBar->m_bHasTopEdge = true;
                CutEdgeBar->m_bHasBottomEdge = false;
                return *CutEdgeBar;
            case BarShape::SmoothEdge:
                SmoothEdgeBar->SetEdgePercent(20);
                SmoothEdgeBar->m_bHasTopEdge = true;
                SmoothEdgeBar->SetLevelOfDetail(6);
                return *SmoothEdgeBar;
            case BarShape::Cylinder: return *Cylinder;
            case BarShape::Cone: return *Cone;
            case BarShape::Pyramid: return *Pyramid;
        }
        return *Bar;
    }
    // Places bar (s, c); false when it has no height.
    bool PlaceBar(Z::GLAxisParallelPrimitive& p, size_t s, size_t c) {
        const size_t nS = m_Spec.series.size();
        const double v = Value(s, c);
        if (!(v > 0.0)) return false;
        float bottom = 0.0f, x = CategoryX(c), w = 0.6f * m_fPitch;
        if (Stacked()) {
            double below = 0.0;
            for (size_t k = 0; k < s; ++k) below += Value(k, c);
            bottom = Y(below);
        } else {
            w = std::min(0.8f / float(nS), 0.6f) * m_fPitch;
            x += (float(s) - 0.5f * float(nS - 1)) * 0.8f * m_fPitch / float(nS);
        }
        const float h = std::max(Y(m_dLow + (Stacked() ? 0.0 : 0.0) + v) - Y(m_dLow), 1e-4f);
        p.Center = Z::GLVector(x, bottom + 0.5f * h, 0.0f);
        p.Dimensions = Z::GLVector(w * 0.9f, h, std::min(w * 0.9f, 0.6f));
        return true;
    }

    void RenderBars() {
        const size_t nC = Categories();
        const float x0 = CategoryX(0) - 0.6f, x1 = CategoryX(nC - 1) + 0.6f, z0 = -0.6f, z1 = 0.6f;
        if (IsImageRendering()) RenderGrid(x0, x1, z0);
        ActivatePolygonRendering();
        Z::GLAxisParallelPrimitive& shape = BarShapeOf();
        for (size_t s = 0; s < m_Spec.series.size(); ++s) {
            UseFill(m_arrFills[s], m_arrTextures[s]);
            for (size_t c = 0; c < nC; ++c) {
                if (!PlaceBar(shape, s, c)) continue;
                SetEventSink(m_arrObjects[s].get(), int32_t(c));
                shape.Render();
            }
        }
        SetTexture(nullptr, nullptr);
        DeactivatePolygonRendering();
        if (!IsImageRendering()) return;
        if (m_Spec.shape != BarShape::SmoothEdge && m_Spec.shape != BarShape::CutEdge) {
            ActivateLineRendering();
            SetColor(0.15f, 0.15f, 0.18f, 0.8f);
            for (size_t s = 0; s < m_Spec.series.size(); ++s)
                for (size_t c = 0; c < nC; ++c)
                    if (PlaceBar(shape, s, c)) shape.RenderBorder();
            DeactivateLineRendering();
        }
        DrawLabels(x0, z0, z1);
    }

    void DrawLabels(float x0, float z0, float z1) {
        ChartLabels l = AxisLabels();
        if (IsPoints()) {
            for (double x : m_arrXTicks) l.categories.push_back(FormatValue(x));
            DrawChartLabels(l, [this](int c) { return PointX(m_arrXTicks[size_t(c)]); }, x0, z0, z1);
            return;
        }
        const size_t step = CategoryLabelStep(z1);
        for (size_t c = 0; c < Categories(); c += step) l.categories.push_back(CategoryName(c));
        DrawChartLabels(l, [this, step](int c) { return CategoryX(size_t(c) * step); }, x0, z0, z1);
    }
    // Every how many categories a label fits along the front edge at z.
    size_t CategoryLabelStep(float z) {
        const size_t n = Categories();
        if (n < 2) return 1;
        Z::GLVector a, b;
        m_Camera.ProjectFloat(Z::GLVector(CategoryX(0), 0.0f, z), a);
        m_Camera.ProjectFloat(Z::GLVector(CategoryX(n - 1), 0.0f, z), b);
        Z::GL2DFont* pFont = m_Overlay.Font(12.0f);
        const float spacing = std::hypot(b.x - a.x, b.y - a.y) / float(n - 1);
        return LabelStep(n, spacing, [&](size_t c) { return pFont->MeasureString(CategoryName(c)).Width * GetScale2DObjects(); });
    }
    float PointX(double x) const { return float(-0.5 * cPointsWidth + cPointsWidth * (x - m_dXLow) / m_dXSpan); }

    Z::GLAxisParallelPrimitive& Marker(MarkerShape m) {
        switch (m) {
            case MarkerShape::Sphere: return *Sphere;
            case MarkerShape::Rectangle: return *Rectangle;
            case MarkerShape::Ellipse: return *Ellipse;
            case MarkerShape::CutEdgeRectangle: CutEdgeRect->SetEdgePercent(30.0f); return *CutEdgeRect;
            case MarkerShape::Star: return *Star;
            case MarkerShape::Cross: return *Cross;
            case MarkerShape::DiagonalCross: return *DiagonalCross;
        }
        return *Sphere;
    }
    // Markers at the given points of series s, each its own element.
    template <class Place>
    void RenderMarkers(size_t s, const std::vector<size_t>& indices, Place&& place) {
        Z::GLAxisParallelPrimitive& m = Marker(m_Spec.series[s].marker);
        if (indices.size() > cSpriteMarkers) {
            RenderMarkerSprites(s, m, indices, place);
            return;
        }
        const bool flat = m_Spec.series[s].marker != MarkerShape::Sphere;
        ActivatePolygonRendering();
        UseFill(m_arrFills[s], flat ? nullptr : m_arrTextures[s]);
        for (size_t i : indices) {
            SetEventSink(m_arrObjects[s].get(), int32_t(i));
            place(m, i);
            if (flat) m.Dimensions.z = 0.0f;
            m.Render();
        }
        SetTexture(nullptr, nullptr);
        DeactivatePolygonRendering();
        if (flat && IsImageRendering()) {
            // Filled markers get a dark rim; the line markers (star, crosses) are drawn in the
            // series' colour.
            const MarkerShape shape = m_Spec.series[s].marker;
            const bool lines = shape == MarkerShape::Star || shape == MarkerShape::Cross || shape == MarkerShape::DiagonalCross;
            const P::Color c = Swatch(m_arrFills[s]);
            ActivateLineRendering();
            if (lines) {
                SetLineProperties(2.0f, 0xFFFF, 1);
                SetColor(c.R / 255.0f, c.G / 255.0f, c.B / 255.0f, 1.0f);
            } else {
                SetColor(0.12f, 0.12f, 0.15f, 0.9f);
            }
            for (size_t i : indices) {
                place(m, i);
                m.Dimensions.z = 0.0f;
                m.RenderBorder();
            }
            SetLineProperties(1.0f, 0xFFFF, 1);
            DeactivateLineRendering();
        }
    }

    // Above this many markers in a series, each is drawn as a point of its size in pixels, in
    // the series' colour, rather than as a shape.
    static constexpr size_t cSpriteMarkers = 1000;
    template <class Place>
    void RenderMarkerSprites(size_t s, Z::GLAxisParallelPrimitive& m, const std::vector<size_t>& indices, Place&& place) {
        // Points of one size are drawn together, the largest first.
        std::vector<std::pair<float, size_t>> sized;
        sized.reserve(indices.size());
        for (size_t i : indices) {
            place(m, i);
            Z::GLVector a, b;
            m_Camera.ProjectFloat(m.Center, a);
            m_Camera.ProjectFloat(Z::GLVector(m.Center.x + 0.5f * m.Dimensions.x, m.Center.y, m.Center.z), b);
            sized.emplace_back(std::clamp(std::round(2.0f * std::hypot(b.x - a.x, b.y - a.y)), 1.0f, 64.0f), i);
        }
        std::stable_sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        ActivateLineRendering();
        const P::Color c = Swatch(m_arrFills[s]);
        SetColor(c.R / 255.0f, c.G / 255.0f, c.B / 255.0f, 1.0f);
        for (size_t k = 0; k < sized.size();) {
            const float size = sized[k].first;
            Point->BeginPoints(size);
            for (; k < sized.size() && sized[k].first == size; ++k) {
                SetEventSink(m_arrObjects[s].get(), int32_t(sized[k].second));
                place(m, sized[k].second);
                m.Center.RenderVertex();
            }
            Point->EndPoints();
        }
        Point->BeginPoints(1.0f);
        Point->EndPoints();
        DeactivateLineRendering();
    }
    // Where a point lands in the picture, in pixels.
    std::pair<float, float> Pixel(const Z::GLVector& v) const {
        Z::GLVector p;
        m_Camera.ProjectFloat(v, p);
        return {p.x, p.y};
    }
    static std::vector<size_t> AllOf(size_t n) {
        std::vector<size_t> all(n);
        for (size_t i = 0; i < n; ++i) all[i] = i;
        return all;
    }
    P::Size PictureSize() { return GetRenderSurface()->GetSurfaceDimensions(); }
    // The points of line s worth drawing: thinned per pixel column when they outnumber the
    // picture's columns.
    std::vector<size_t> LinePoints(size_t s) {
        const size_t n = m_Spec.series[s].values.size();
        if (n <= size_t(PictureSize().Width)) return AllOf(n);
        return ThinPerColumn(n, [&](size_t i) { return Pixel(Z::GLVector(CategoryX(i), Y(Value(s, i)), SeriesZ(s))); });
    }
    // The points of scatter series s worth drawing: one per pixel when there are many.
    std::vector<size_t> ScatterPoints(size_t s) {
        const auto& pts = m_Spec.series[s].points;
        const P::Size size = PictureSize();
        if (pts.size() <= cSpriteMarkers) return AllOf(pts.size());
        return ThinPerPixel(pts.size(), [&](size_t i) { return Pixel(Z::GLVector(PointX(pts[i][0]), Y(pts[i][1]), 0.0f)); }, size.Width,
                            size.Height);
    }

    float SeriesZ(size_t s) const { return (float(s) - 0.5f * float(m_Spec.series.size() - 1)) * 0.3f; }

    void RenderLines() {
        const size_t nC = Categories(), nS = m_Spec.series.size();
        const float x0 = CategoryX(0) - 0.6f, x1 = CategoryX(nC - 1) + 0.6f, z0 = SeriesZ(0) - 0.6f, z1 = SeriesZ(nS - 1) + 0.6f;
        std::vector<std::vector<size_t>> kept;
        for (size_t s = 0; s < nS; ++s) kept.push_back(LinePoints(s));
        if (IsImageRendering()) {
            RenderGrid(x0, x1, z0);
            ActivateLineRendering();
            SetLineProperties(2.5f, 0xFFFF, 1);
            for (size_t s = 0; s < nS; ++s) {
                const P::Color c = Swatch(m_arrFills[s]);
                SetColor(c.R / 255.0f, c.G / 255.0f, c.B / 255.0f, 1.0f);
                for (size_t i : kept[s]) LineStrip->AddPoint(CategoryX(i), Y(Value(s, i)), SeriesZ(s));
                LineStrip->RenderBorder();
            }
            SetLineProperties(1.0f, 0xFFFF, 1);
            DeactivateLineRendering();
        }
        for (size_t s = 0; s < nS; ++s)
            RenderMarkers(s, kept[s], [&](Z::GLAxisParallelPrimitive& m, size_t i) {
                m.Center = Z::GLVector(CategoryX(i), Y(Value(s, i)), SeriesZ(s));
                m.Dimensions = Z::GLVector(0.16f, 0.16f, 0.16f);
            });
        if (IsImageRendering()) DrawLabels(x0, z0, z1);
    }

    static constexpr float cPointsWidth = 5.0f;
    void RenderPoints() {
        const float x0 = -0.5f * cPointsWidth - 0.3f, x1 = -x0, z0 = -0.6f;
        if (IsImageRendering()) RenderGrid(x0, x1, z0);
        for (size_t s = 0; s < m_Spec.series.size(); ++s) {
            const auto& pts = m_Spec.series[s].points;
            RenderMarkers(s, ScatterPoints(s), [&](Z::GLAxisParallelPrimitive& m, size_t i) {
                const auto& p = pts[i];
                const float d = m_Spec.kind == ChartKind::Bubble ? float(0.8 * std::sqrt(p[2] / m_dBiggest)) : 0.18f;
                m.Center = Z::GLVector(PointX(p[0]), Y(p[1]), 0.0f);
                m.Dimensions = Z::GLVector(d, d, d);
            });
        }
        if (IsImageRendering()) DrawLabels(x0, z0, 0.6f);
    }

    // Calls f(i, begin, end, middle) for each slice, angles in radians from +x.
    template <class F>
    void ForEachSlice(F&& f) const {
        const auto& v = m_Spec.series[0].values;
        double total = 0.0;
        for (double x : v) total += x;
        double a = 0.0;
        for (size_t i = 0; i < v.size(); ++i) {
            const double b = a + v[i] / total * Z::fRad360;
            if (v[i] > 0.0) f(i, float(a), float(b), float(0.5 * (a + b)));
            a = b;
        }
    }
    ChartLabels SliceLabels() const {
        ChartLabels l;
        l.title = m_Spec.title;
        if (m_Spec.legend)
            for (size_t i = 0; i < m_Spec.series[0].values.size(); ++i) {
                l.series.push_back(CategoryName(i) + " " + FormatValue(m_Spec.series[0].values[i]));
                l.seriesColors.push_back(Swatch(m_arrSliceFills[i]));
            }
        return l;
    }
    void RenderPie() {
        ActivatePolygonRendering();
        BeginTransform();
        SetRotation(-90.0f, 1.0f, 0.0f, 0.0f);
        ForEachSlice([&](size_t i, float a, float b, float) {
            UseFill(m_arrSliceFills[i], m_arrSliceTextures[i]);
            SetEventSink(m_arrObjects[0].get(), int32_t(i));
            PlaceSlice(a, b).Render();
        });
        SetTexture(nullptr, nullptr);
        EndTransform();
        DeactivatePolygonRendering();
        if (!IsImageRendering()) return;
        if (m_Spec.kind == ChartKind::Pie) {
            ActivateLineRendering();
            SetColor(0.15f, 0.15f, 0.18f, 0.8f);
            BeginTransform();
            SetRotation(-90.0f, 1.0f, 0.0f, 0.0f);
            ForEachSlice([&](size_t, float a, float b, float) { PlaceSlice(a, b).RenderBorder(); });
            EndTransform();
            DeactivateLineRendering();
        }
        DrawTitleAndLegend(SliceLabels());
    }
    Z::GLPrimitive& PlaceSlice(float a, float b) {
        if (m_Spec.kind == ChartKind::Doughnut) {
            TorusSegment->Center = Z::GLVector();
            TorusSegment->SetAngles(a, b);
            TorusSegment->m_fRadius1 = 1.0f;
            TorusSegment->m_fRadius2 = 0.35f;
            TorusSegment->SetElevationAngles(0.0f, Z::fRad360);
            return *TorusSegment;
        }
        if (m_Spec.kind == ChartKind::SmoothPie) {
            SmoothEdgePie->Center = Z::GLVector();
            SmoothEdgePie->SetAngles(a, b);
            SmoothEdgePie->m_fRadius = 1.0f;
            SmoothEdgePie->m_fDepth = 0.3f;
            SmoothEdgePie->SetEdgePercent(30);
            return *SmoothEdgePie;
        }
        Pie->Center = Z::GLVector();
        Pie->SetAngles(a, b);
        Pie->m_fRadius = 1.0f;
        Pie->m_fDepth = 0.3f;
        return *Pie;
    }

    void RenderSlices() {
        ActivatePolygonRendering();
        ForEachStage([&](size_t i, Z::GLIntersectedPrimitive& s) {
            UseFill(m_arrSliceFills[i], m_arrSliceTextures[i]);
            SetEventSink(m_arrObjects[0].get(), int32_t(i));
            s.Render();
        });
        SetTexture(nullptr, nullptr);
        DeactivatePolygonRendering();
        if (!IsImageRendering()) return;
        ActivateLineRendering();
        SetColor(0.15f, 0.15f, 0.18f, 0.7f);
        ForEachStage([&](size_t, Z::GLIntersectedPrimitive& s) { s.RenderBorder(); });
        DeactivateLineRendering();
        DrawTitleAndLegend(SliceLabels());
    }
    // Each stage is as tall as its share of the total.
    template <class F>
    void ForEachStage(F&& f) {
        const auto& v = m_Spec.series[0].values;
        double total = 0.0;
        for (double x : v) total += x;
        std::vector<float> shares;
        for (double x : v) shares.push_back(x > 0.0 ? float(x / total) : 0.0f);
        ForEachStackedSlice(*this, m_Spec.kind == ChartKind::Funnel, shares, f);
    }

    // The surface: one element per grid cell, coloured by height unless the series has a
    // colour of its own.
    void RenderSurface() {
        const auto& grid = m_Spec.series[0].grid;
        const size_t rows = grid.size(), cols = grid.front().size();
        const auto point = [&](size_t r, size_t c) {
            return Z::GLVector(-3.0f + 6.0f * float(c) / float(cols - 1), float((grid[r][c] - m_dLow) * m_dScale),
                               -3.0f + 6.0f * float(r) / float(rows - 1));
        };
        ActivatePolygonRendering();
        const bool bCulling = EnableTwoSidedRendering();
        const bool byHeight = !m_Spec.series[0].fill;
        if (byHeight) EnableColorMaterial();
        else UseFill(m_arrFills[0], nullptr);
        const auto vertex = [&](size_t r, size_t c, const Z::GLVector& n) {
            if (byHeight && IsImageRendering()) Z::GLSurfacePolygon::Color(HeightColor(float((grid[r][c] - m_dLow) * m_dScale * 0.5)));
            n.RenderNormal();
            point(r, c).RenderVertex();
        };
        for (size_t r = 0; r + 1 < rows; ++r)
            for (size_t c = 0; c + 1 < cols; ++c) {
                SetEventSink(m_arrObjects[0].get(), int32_t(r * cols + c));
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
        if (byHeight) DisableColorMaterial();
        DisableTwoSidedRendering(bCulling);
        DeactivatePolygonRendering();
        if (!IsImageRendering()) return;
        ChartLabels l;
        l.title = m_Spec.title;
        if (m_Spec.legend && byHeight) {
            l.series = {"high", "middle", "low"};
            l.seriesColors = {HeightColor(1.0f), HeightColor(0.5f), HeightColor(0.0f)};
        } else if (m_Spec.legend) {
            l.series = {SeriesName(0)};
            l.seriesColors = {Swatch(m_arrFills[0])};
        }
        DrawTitleAndLegend(l);
    }
    // Blue at the lowest point (t = 0) through green to orange at the highest (t = 1).
    static P::Color HeightColor(float t) {
        t = std::clamp(t, 0.0f, 1.0f);
        return P::Color::FromArgb(uint8_t(40 + 210 * t), uint8_t(90 + 120 * (1 - std::fabs(2 * t - 1))), uint8_t(220 - 190 * t));
    }

    // The chart, shared with whoever made the device.
    std::shared_ptr<const ChartSpec> m_pSpec;
    const ChartSpec& m_Spec;
    std::vector<SeriesFill> m_arrFills, m_arrSliceFills;
    std::vector<Z::GLTexture*> m_arrTextures, m_arrSliceTextures;
    std::vector<std::unique_ptr<ChartObject>> m_arrObjects;
    Z::GLTextureMapper m_Mapper;
    bool m_bTexturesMade = false;
    double m_dLow = 0.0, m_dTop = 1.0, m_dStep = 1.0, m_dScale = 1.0;
    double m_dXLow = 0.0, m_dXSpan = 1.0, m_dBiggest = 1.0;
    // Scene units between neighbouring categories.
    float m_fPitch = 1.0f;
    std::vector<double> m_arrXTicks;
};

}  // namespace

std::string ChartSeriesName(const ChartSpec& spec, size_t s) {
    return spec.series[s].name.empty() ? "Series " + std::to_string(s + 1) : spec.series[s].name;
}

std::string ChartCategoryName(const ChartSpec& spec, size_t c) {
    return c < spec.categories.size() ? spec.categories[c] : std::to_string(c + 1);
}

std::string FormatValue(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::unique_ptr<Z::GLDevice> MakeChartDevice(const ChartSpec& spec, const ZARaziRender::CameraOptions& options) {
    return std::make_unique<ChartDevice>(std::make_shared<const ChartSpec>(spec), options);
}

std::unique_ptr<Z::GLDevice> MakeChartDevice(std::shared_ptr<const ChartSpec> spec, const ZARaziRender::CameraOptions& options) {
    return std::make_unique<ChartDevice>(std::move(spec), options);
}

}  // namespace ZARaziCharts
