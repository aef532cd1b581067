// Drawing a chart description with the library's shapes.
#include "charts/plots/ChartDevice.h"

#include "charts/layout/ChartLayout.h"
#include "charts/frame/ChartScene.h"
#include "charts/layout/ChartThinning.h"
#include "charts/frame/FittedChart.h"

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

#include <GL/gl.h>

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

// Charts with axes are this wide in scene units; the value axis is as tall as the plot's
// shape asks.
constexpr float cPlotWidth = 10.0f;
// Text sizes in points, and pixels per point at scale 1 (96 dpi).
constexpr float cTitlePoints = 14.0f, cAxisPoints = 10.0f, cTickPoints = 9.0f, cLabelPoints = 8.0f;
constexpr float cPixelsPerPoint = 96.0f / 72.0f;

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

bool HasAxes(ChartKind k) { return k == ChartKind::Bar || k == ChartKind::Line || k == ChartKind::Scatter || k == ChartKind::Bubble; }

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
        if (!options.zoom && spec.zoom) m_Camera.SetZoom(*spec.zoom);
        for (size_t s = 0; s < m_Spec.series.size(); ++s) {
            m_arrFills.push_back(m_Spec.series[s].fill.value_or(PaletteFill(s)));
            m_arrObjects.push_back(std::make_unique<ChartObject>(int32_t(s + 1), [this, s](int32_t id) { return Tooltip(s, id); }));
        }
        Layout();
    }

    void RenderScene() override {
        if (!m_bTexturesMade) MakeTextures();
        // Text is sized in points at the chart's scale, not by the picture's size.
        if (GetScale2DObjects() != 1.0f) SetScale2DObjects(1.0f);
        const P::Size size = GetRenderSurface()->GetSurfaceDimensions();
        if (size.Width != m_Frame.width || size.Height != m_Frame.height) Arrange(size.Width, size.Height);
        BeginFrame();
        if (Pixels()) {
            // The scene placed into the plot's pixels (y down, depth squeezed into the
            // projection's 0..1), turned half round x so that it stays right-handed; the
            // normals, scaled unevenly, are normalised again for the lights.
            glEnable(GL_NORMALIZE);
            const Z::GLVector c(-m_vecOffset.x, -m_vecOffset.y, -m_vecOffset.z);
            SetTranslation(m_ptPlotCentre.X - m_fPixels * c.x, m_ptPlotCentre.Y + m_fPixels * c.y, 0.5f + m_fPixelDepth * c.z);
            SetScale(m_fPixels, -m_fPixels, -m_fPixelDepth);
        }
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
        if (Pixels()) glDisable(GL_NORMALIZE);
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

    // How a value of series s is written: the series' format, else the chart's, else the
    // value axis'.
    const std::optional<NumberFormat>& FormatOf(size_t s) const {
        if (s < m_Spec.series.size() && m_Spec.series[s].format) return m_Spec.series[s].format;
        return m_Spec.format ? m_Spec.format : m_Spec.valueAxis.format;
    }
    std::string Exact(size_t s, double v) const { return FormatOf(s) ? FormatNumber(v, *FormatOf(s)) : FormatExact(v); }
    std::string Short(size_t s, double v) const { return FormatOf(s) ? FormatNumber(v, *FormatOf(s)) : FormatShort(v); }
    std::string XText(double x) const {
        const auto& f = m_Spec.categoryAxis.format ? m_Spec.categoryAxis.format : m_Spec.format;
        return f ? FormatNumber(x, *f) : FormatExact(x);
    }
    bool LabelsOn(size_t s) const { return m_Spec.series[s].labels.value_or(m_Spec.labels); }

    std::string Tooltip(size_t s, int32_t id) const {
        const ChartSeries& series = m_Spec.series[s];
        if (IsPoints()) {
            const auto& p = series.points[size_t(id)];
            std::string t = SeriesName(s) + ", point " + std::to_string(id + 1) + ": (" + XText(p[0]) + ", " + Exact(s, p[1]) + ")";
            return m_Spec.kind == ChartKind::Bubble ? t + ", size " + FormatExact(p[2]) : t;
        }
        if (m_Spec.kind == ChartKind::Surface) {
            const size_t cols = series.grid.front().size(), r = size_t(id) / cols, c = size_t(id) % cols;
            return SeriesName(s) + ", row " + std::to_string(r + 1) + ", " + ChartColumnName(m_Spec, c) + ": " +
                   Exact(s, series.grid[r][c]);
        }
        return SeriesName(s) + ", " + CategoryName(size_t(id)) + ": " + Exact(s, Value(s, size_t(id)));
    }

    // The value scale (and the points' x scale) from the data.
    void Layout() {
        const size_t nC = std::max<size_t>(Categories(), 1), nS = m_Spec.series.size();
        if (m_Spec.kind == ChartKind::Bar || m_Spec.kind == ChartKind::Line) {
            double lo = 1e300, hi = -1e300;
            for (size_t c = 0; c < nC; ++c) {
                // Stacks grow upward from 0 by their positive parts and downward by the negative ones.
                double up = 0.0, down = 0.0;
                for (size_t s = 0; s < nS; ++s) {
                    if (c >= m_Spec.series[s].values.size()) continue;
                    const double v = Value(s, c);
                    if (Stacked()) {
                        (v >= 0.0 ? up : down) += v;
                    } else {
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                    }
                }
                if (Stacked()) {
                    lo = std::min(lo, down);
                    hi = std::max(hi, up);
                }
            }
            if (lo > hi) lo = hi = 0.0;
            m_Value = MakeAxisScale(lo, hi, m_Spec.valueAxis, m_Spec.kind == ChartKind::Bar);
            // Bars stand against the back wall: as deep as they are wide, the floor as deep as
            // the bars; lines lie on the wall, with a shallow floor in front.
            m_fDepth = m_Spec.kind == ChartKind::Bar ? std::min(BarWidth() * 0.9f, 0.8f) : 0.5f;
        } else if (IsPoints()) {
            double lo = 1e300, hi = -1e300, yLo = 1e300, yHi = -1e300, big = 0.0;
            for (const ChartSeries& s : m_Spec.series)
                for (const auto& p : s.points) {
                    lo = std::min(lo, p[0]);
                    hi = std::max(hi, p[0]);
                    yLo = std::min(yLo, p[1]);
                    yHi = std::max(yHi, p[1]);
                    big = std::max(big, p[2]);
                }
            // Points keep a little room from the walls' edges, unless the axis is a log one.
            const auto padded = [](double& a, double& b, const AxisSpec& axis) {
                if (axis.log) return;
                const double pad = 0.03 * (b - a);
                a -= pad;
                b += pad;
            };
            padded(lo, hi, m_Spec.categoryAxis);
            padded(yLo, yHi, m_Spec.valueAxis);
            m_X = MakeAxisScale(lo, hi, m_Spec.categoryAxis, false);
            m_dBiggest = big > 0.0 ? big : 1.0;
            m_Value = MakeAxisScale(yLo, yHi, m_Spec.valueAxis, false);
            m_fDepth = 0.5f;
        } else if (m_Spec.kind == ChartKind::Surface) {
            double lo = 1e300, hi = -1e300;
            for (const auto& row : m_Spec.series[0].grid)
                for (double v : row) {
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
            m_Value = MakeAxisScale(lo, hi, m_Spec.valueAxis, false);
            m_fHeight = 2.0f;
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
        SetAxisHeight(3.0f);
    }
    // The scene of a chart with axes: cPlotWidth wide, height tall, as deep as its floor.
    void SetAxisHeight(float height) {
        if (!HasAxes(m_Spec.kind)) return;
        m_fHeight = height;
        m_vecDimensions = Z::GLVector(cPlotWidth + 0.2f, height, m_fDepth);
        m_vecOffset = Z::GLVector(0.0f, -0.5f * height, -0.5f * m_fDepth);
    }
    // Where a value stands up the value axis; values beyond the axis' ends stop at them.
    float Y(double v) const { return float(std::clamp(m_Value.Fraction(v), 0.0, 1.0)) * m_fHeight; }
    bool Stacked() const { return m_Spec.layout == BarLayout::Stacked; }
    float Slot() const { return cPlotWidth / float(std::max<size_t>(Categories(), 1)); }
    float CategoryX(size_t c) const { return -0.5f * cPlotWidth + Slot() * (float(c) + 0.5f); }
    float PointX(double x) const { return float(-0.5 * cPlotWidth + cPlotWidth * std::clamp(m_X.Fraction(x), 0.0, 1.0)); }
    float BarWidth() const {
        return Slot() * (Stacked() ? 0.6f : std::min(0.8f / float(std::max<size_t>(m_Spec.series.size(), 1)), 0.6f));
    }

    // ---- The frame: title, legend, axis labels, and the plot in the room they leave ----

    struct Frame {
        int width = 0, height = 0;
        float left = 0, top = 0, right = 0, bottom = 0;
        float pad = 8, scale = 1;
        CategoryPlan categories;
        LegendPlan legend;
        float legendTop = 0, legendRow = 0, swatch = 0;
    };
    float Px(float points) const { return std::round(points * cPixelsPerPoint * m_Spec.scale); }
    Z::GL2DFont* Font(float points, bool bold = false) { return m_Overlay.Font(Px(points), bold); }
    // The names under the floor's front edge: the categories', or the x ticks of points; made
    // one at a time, as a line may have a million categories.
    size_t CategoryTextCount() const { return IsPoints() ? m_X.ticks.size() : HasAxes(m_Spec.kind) ? Categories() : 0; }
    std::string CategoryText(size_t i) const { return IsPoints() ? XText(m_X.ticks[i]) : CategoryName(i); }
    std::vector<std::string> TickTexts() const {
        return FormatTicks(m_Value.ticks, m_Value.step, m_Value.log, m_Spec.valueAxis.format ? m_Spec.valueAxis.format : m_Spec.format);
    }
    struct LegendEntry {
        std::string name;
        SeriesFill fill;
        Z::GLTexture* texture = nullptr;
        // -1: a swatch; else the series whose line and marker it shows.
        int series = -1;
    };
    std::vector<LegendEntry> LegendEntries() const {
        std::vector<LegendEntry> e;
        if (!m_Spec.legend) return e;
        if (IsSlices()) {
            for (size_t i = 0; i < m_Spec.series[0].values.size() && i < m_arrSliceFills.size(); ++i)
                e.push_back({CategoryName(i) + " " + Short(0, m_Spec.series[0].values[i]), m_arrSliceFills[i], nullptr, -1});
        } else if (m_Spec.kind == ChartKind::Surface && !m_Spec.series[0].fill) {
            // The colours of the heights, highest first, each with its range.
            const auto& t = m_Value.ticks;
            const std::vector<std::string> text = TickTexts();
            for (size_t i = t.size() - 1; i > 0; --i) {
                SeriesFill f;
                f.color = HeightColor(float(0.5 * (m_Value.Fraction(t[i]) + m_Value.Fraction(t[i - 1]))));
                e.push_back({text[i - 1] + " \xE2\x80\x93 " + text[i], f, nullptr, -1});
            }
        } else {
            for (size_t s = 0; s < m_Spec.series.size(); ++s)
                e.push_back({SeriesName(s), m_arrFills[s], s < m_arrTextures.size() ? m_arrTextures[s] : nullptr,
                             m_Spec.kind == ChartKind::Bar || m_Spec.kind == ChartKind::Surface ? -1 : int(s)});
        }
        return e;
    }

    // The text with a line break before each word that would end past width.
    static std::string WrapToWidth(Z::GL2DFont* pFont, const std::string& text, float width) {
        std::string out, line;
        size_t at = 0;
        while (at <= text.size()) {
            const size_t space = std::min(text.find(' ', at), text.size());
            const std::string word = text.substr(at, space - at);
            const std::string longer = line.empty() ? word : line + " " + word;
            if (!line.empty() && pFont->MeasureString(longer).Width > width) {
                out += line + "\n";
                line = word;
            } else {
                line = longer;
            }
            at = space + 1;
        }
        return out + line;
    }

    // Lays the frame out for a picture of w x h pixels and fits the plot into what is left.
    void Arrange(int w, int h) {
        Frame f;
        f.width = w;
        f.height = h;
        f.pad = Px(6.0f);
        float top = f.pad, left = f.pad, right = f.pad, bottom = f.pad;
        if (!m_Spec.title.empty()) {
            // A title wider than the picture goes on over as many lines as it needs, broken at spaces.
            Z::GL2DFont* pTitle = Font(cTitlePoints, true);
            m_sTitle = WrapToWidth(pTitle, m_Spec.title, float(w) - 2.0f * f.pad);
            top += pTitle->MeasureString(m_sTitle).Height + f.pad;
        }
        // The legend: a swatch (a line and marker for lines and points) and the name per entry.
        Z::GL2DFont* pLegend = Font(cTickPoints);
        f.swatch = Px(9.0f);
        f.legendRow = float(pLegend->GetHeight()) + Px(3.0f);
        std::vector<float> widths;
        const float symbol = IsPoints() || m_Spec.kind == ChartKind::Line ? 2.0f * f.swatch : f.swatch;
        for (const LegendEntry& e : LegendEntries()) widths.push_back(symbol + f.pad + pLegend->MeasureString(e.name).Width);
        f.legend = PlanLegend(widths, f.legendRow, f.pad, float(w), float(h));
        // Below, the legend takes at most a third of the height; the entries that do not fit
        // are counted at its end.
        const size_t rowsThatFit = size_t(std::max(1.0f, std::floor((float(h) / 3.0f - f.pad) / f.legendRow)));
        if (f.legend.below && f.legend.rows.size() > rowsThatFit) {
            f.legend.rows.resize(rowsThatFit);
            // Room for the count in the last row.
            if (f.legend.rows.back() > 1) --f.legend.rows.back();
            f.legend.height = f.legendRow * float(rowsThatFit) + f.pad;
        }
        if (!widths.empty() && !f.legend.below) right += f.legend.width + f.pad;
        if (f.legend.below) bottom += f.legend.height + f.pad;
        f.legendTop = f.legend.below ? float(h) - bottom + f.pad : top;
        Z::GL2DFont* pAxis = Font(cAxisPoints, true);
        Z::GL2DFont* pTick = Font(cTickPoints);
        const float axisTitle = float(pAxis->GetHeight());
        if (HasAxes(m_Spec.kind) || m_Spec.kind == ChartKind::Surface) {
            float widest = 0.0f;
            for (const std::string& t : TickTexts()) widest = std::max(widest, pTick->MeasureString(t).Width);
            left += widest + Px(6.0f) + (m_Spec.valueAxis.title.empty() ? 0.0f : axisTitle + f.pad);
            if (!m_Spec.categoryAxis.title.empty()) bottom += axisTitle + f.pad;
        }
        if (HasAxes(m_Spec.kind)) {
            float widest = 0.0f, widestWrapped = 0.0f;
            int lines = 1;
            for (size_t i = 0; i < CategoryTextCount(); ++i) {
                const std::string t = CategoryText(i);
                widest = std::max(widest, pTick->MeasureString(t).Width);
                const std::string wrapped = WrapLabel(t);
                widestWrapped = std::max(widestWrapped, pTick->MeasureString(wrapped).Width);
                lines = std::max(lines, int(std::count(wrapped.begin(), wrapped.end(), '\n')) + 1);
            }
            // The plot spans most of the width left; turned views draw the categories closer.
            const float plot = std::max(float(w) - left - right, 1.0f);
            const size_t n = std::max<size_t>(CategoryTextCount(), 1);
            const float spacing = plot * 0.85f / float(IsPoints() ? std::max<size_t>(n - 1, 1) : n);
            f.categories = PlanCategories(widest, widestWrapped, lines, float(pTick->GetHeight()), spacing, Px(3.0f));
            // Turned labels never take more than 40 % of the picture's height.
            f.categories.depth = std::min(f.categories.depth, 0.4f * float(h));
            bottom += Px(4.0f) + f.categories.depth;
            // Turned labels reach left of their anchor: the first one must stay in the picture.
            if (f.categories.rotation == 45) left = std::max(left, f.pad + std::min(widest, 0.4f * float(h) / 0.7072f) * 0.7072f - 0.5f * spacing);
        } else if (m_Spec.kind == ChartKind::Surface) {
            bottom += float(pTick->GetHeight()) * 2.0f + Px(6.0f);
            if (!m_Spec.depthAxis.title.empty()) right += axisTitle + f.pad;
        }
        // The plot keeps at least a fifth of the picture each way.
        f.left = std::min(left, 0.4f * float(w));
        f.right = std::max(float(w) - std::min(right, 0.4f * float(w)), f.left + 0.2f * float(w));
        f.top = std::min(top, 0.4f * float(h));
        f.bottom = std::max(float(h) - std::min(bottom, 0.4f * float(h)), f.top + 0.2f * float(h));
        m_Frame = f;
        // The value axis is as tall as makes the plot's shape that of the room.
        SetAxisHeight(std::clamp(cPlotWidth * (f.bottom - f.top) / std::max(f.right - f.left, 1.0f), 1.0f, 40.0f));
        // In pixels the plot's room is filled by the scene's front.
        m_fPixels = std::min((f.right - f.left) / m_vecDimensions.x, (f.bottom - f.top) / std::max(m_vecDimensions.y, 1e-3f));
        m_fPixelDepth = 0.4f / std::max(m_vecDimensions.z, 1e-3f);
        m_ptPlotCentre = P::PointF(0.5f * (f.left + f.right), 0.5f * (f.top + f.bottom));
        m_Camera.SetRightMargin(100.0f);
        m_Camera.SetBottomMargin(100.0f);
        m_Camera.SetLeftMargin(100.0f * f.left / float(w));
        m_Camera.SetTopMargin(100.0f * f.top / float(h));
        m_Camera.SetRightMargin(100.0f * f.right / float(w));
        m_Camera.SetBottomMargin(100.0f * f.bottom / float(h));
    }

    bool Pixels() const { return m_Camera.GetProjection() == Z::GLProjectionType::OrthogonalViewport; }
    P::PointF Project(float x, float y, float z) const {
        if (Pixels()) {
            // As the pixel projection places a vertex: a third of a pixel in from the corner.
            const Z::GLVector c(-m_vecOffset.x, -m_vecOffset.y, -m_vecOffset.z);
            return P::PointF(m_ptPlotCentre.X + m_fPixels * (x - c.x) + 0.3f, m_ptPlotCentre.Y - m_fPixels * (y - c.y) + 0.3f);
        }
        Z::GLVector p;
        m_Camera.ProjectFloat(Z::GLVector(x, y, z), p);
        return P::PointF(p.x, p.y);
    }
    // Labels over the background take its contrasting inks; those on a slice or inside a bar
    // keep the dark one.
    P::Color Ink() const { return m_Overlay.GetInks().text; }
    P::Color Soft() const { return m_Overlay.GetInks().soft; }
    static P::Color Dark() { return ZARaziRender::ChartOverlay::Inks().text; }
    void BeginOverlay() {
        ZARaziRender::UsePixelRowsDown(*this);
        Activate2DRendering();
    }

    // The title, the legend and, for charts with axes, the ticks, the axis titles and the
    // category labels; value labels where they are on.
    void DrawFrame() {
        m_arrValueBoxes.clear();
        BeginOverlay();
        const Frame& f = m_Frame;
        if (!m_Spec.title.empty())
            m_Overlay.Text(Font(cTitlePoints, true), std::floor(0.5f * float(f.width)), f.pad, m_sTitle, Z::HorizontalAlign::Center,
                           Z::VerticalAlign::Top, m_Overlay.GetInks().title);
        DrawLegend();
        if (HasAxes(m_Spec.kind)) DrawAxes();
        if (m_Spec.kind == ChartKind::Surface) DrawSurfaceAxes();
        Deactivate2DRendering();
    }

    void DrawAxes() {
        const Frame& f = m_Frame;
        Z::GL2DFont* pTick = Font(cTickPoints);
        Z::GL2DFont* pAxis = Font(cAxisPoints, true);
        const float z1 = m_fDepth;
        // Value ticks at the front edge of the side wall; its lines carry them to the back.
        DrawValueAxis(-0.5f * cPlotWidth, z1);
        // Category names (or the x ticks of points) under the floor's front edge.
        m_arrCategoryBoxes.clear();
        float below = -1e9f, l = 1e9f, r = -1e9f;
        const CategoryPlan& plan = f.categories;
        Corners last{};
        bool any = false;
        for (size_t c = 0; c < CategoryTextCount(); c += size_t(plan.every)) {
            const P::PointF p = Project(IsPoints() ? PointX(m_X.ticks[c]) : CategoryX(c), 0.0f, z1);
            const P::PointF a(std::floor(p.X + 0.5f), std::floor(p.Y + Px(4.0f)));
            const std::string name = CategoryText(c);
            const std::string text = plan.wrap ? WrapLabel(name) : Shortened(pTick, name, MaxLabelWidth());
            const P::SizeF size = pTick->MeasureString(text);
            const Corners box = LabelCorners(a, size, plan.rotation);
            // A label that would still touch the one before it is left out.
            if (any && Overlap(box, last)) continue;
            if (plan.rotation == 0)
                m_Overlay.Text(pTick, a.X, a.Y, text, Z::HorizontalAlign::Center, Z::VerticalAlign::Top, Soft());
            else
                m_Overlay.Text(pTick, a.X, a.Y, text, Z::HorizontalAlign::Right, Z::VerticalAlign::Center, Soft(), plan.rotation);
            m_arrCategoryBoxes.push_back(box);
            last = box;
            any = true;
            for (const P::PointF& q : box) below = std::max(below, q.Y);
            l = std::min(l, p.X);
            r = std::max(r, p.X);
        }
        if (!m_Spec.categoryAxis.title.empty() && below > -1e9f)
            m_Overlay.Text(pAxis, std::floor(0.5f * (l + r)), std::floor(below + Px(3.0f)), m_Spec.categoryAxis.title,
                           Z::HorizontalAlign::Center, Z::VerticalAlign::Top, Ink());
    }

    // The value ticks up the vertical edge at (x, z), with short marks left of it, and the value
    // axis' title turned up the picture's left side, level with their middle.
    void DrawValueAxis(float x, float z) {
        Z::GL2DFont* pTick = Font(cTickPoints);
        const std::vector<std::string> ticks = TickTexts();
        std::vector<std::pair<P::PointF, P::PointF>> marks;
        float top = 1e9f, bottom = -1e9f;
        for (size_t i = 0; i < ticks.size(); ++i) {
            const P::PointF p = Project(x, Y(m_Value.ticks[i]), z);
            marks.push_back({P::PointF(p.X - Px(3.0f), p.Y), p});
            m_Overlay.Text(pTick, p.X - Px(4.5f), p.Y, ticks[i], Z::HorizontalAlign::Right, Z::VerticalAlign::Center, Soft());
            top = std::min(top, p.Y);
            bottom = std::max(bottom, p.Y);
        }
        m_Overlay.Lines(marks, Soft());
        if (!m_Spec.valueAxis.title.empty() && top < 1e9f)
            m_Overlay.Text(Font(cAxisPoints, true), m_Frame.pad, std::floor(0.5f * (top + bottom)), m_Spec.valueAxis.title,
                           Z::HorizontalAlign::Center, Z::VerticalAlign::Top, Ink(), 90);
    }

    // How long a turned label may be: its reach below the plot stays within 40 % of the picture.
    float MaxLabelWidth() const {
        const float room = 0.4f * float(m_Frame.height);
        return m_Frame.categories.rotation == 45 ? room / 0.7072f - float(Px(cTickPoints)) : room;
    }
    // The text, cut short with an ellipsis to fit the width.
    static std::string Shortened(Z::GL2DFont* font, const std::string& text, float width) {
        if (font->MeasureString(text).Width <= width) return text;
        std::string t = text;
        while (!t.empty() && font->MeasureString(t + "\xE2\x80\xA6").Width > width) {
            // Drop one UTF-8 character: its continuation bytes and its first byte.
            while (!t.empty() && (static_cast<unsigned char>(t.back()) & 0xC0) == 0x80) t.pop_back();
            if (!t.empty()) t.pop_back();
        }
        return t + "\xE2\x80\xA6";
    }

    // The surface's axes: heights up the back-left edge, columns along the front, rows along
    // the right side.
    void DrawSurfaceAxes() {
        Z::GL2DFont* pTick = Font(cTickPoints);
        Z::GL2DFont* pAxis = Font(cAxisPoints, true);
        const auto& grid = m_Spec.series[0].grid;
        const size_t rows = grid.size(), cols = grid.front().size();
        // Heights up the vertical edge that lies leftmost in the picture.
        float cx = -3.0f, cz = 3.0f;
        for (float x : {-3.0f, 3.0f})
            for (float z : {-3.0f, 3.0f})
                if (Project(x, 0.0f, z).X < Project(cx, 0.0f, cz).X) cx = x, cz = z;
        DrawValueAxis(cx, cz);
        // Columns and rows at about five round steps each.
        const auto every = [](size_t n) { return std::max<size_t>(1, size_t(NiceStep(double(n - 1), 5))); };
        // Columns along the floor's near edge across x, rows along its near edge across z, both
        // a little outside the floor.
        const auto [nx, nz] = NearCorner();
        const float outX = nx + (nx > 0.0f ? 0.3f : -0.3f), outZ = nz + (nz > 0.0f ? 0.3f : -0.3f);
        float below = -1e9f;
        for (size_t c = 0; c < cols; c += every(cols)) {
            const P::PointF p = Project(-3.0f + 6.0f * float(c) / float(cols - 1), 0.0f, outZ);
            const std::string t = CategoryName(c);
            m_Overlay.Text(pTick, std::floor(p.X), std::floor(p.Y + Px(3.0f)), t, Z::HorizontalAlign::Center, Z::VerticalAlign::Top, Soft());
            below = std::max(below, p.Y + Px(3.0f) + float(pTick->GetHeight()));
        }
        // Rows on the side of the floor left of its centre are written leftward, else rightward.
        const bool leftward = Project(outX, 0.0f, 0.0f).X < Project(0.0f, 0.0f, 0.0f).X;
        const float dir = leftward ? -1.0f : 1.0f;
        float outer = leftward ? 1e9f : -1e9f;
        P::PointF last;
        for (size_t r = 0; r < rows; r += every(rows)) {
            const P::PointF p = Project(outX, 0.0f, -3.0f + 6.0f * float(r) / float(rows - 1));
            const std::string t = std::to_string(r + 1);
            // Not over the heights' ticks at the corner they share.
            const P::PointF corner = Project(cx, 0.0f, cz);
            if (std::fabs(p.Y - corner.Y) < float(pTick->GetHeight()) && std::fabs(p.X - corner.X) < Px(30.0f)) continue;
            m_Overlay.Text(pTick, std::floor(p.X + dir * Px(4.0f)), std::floor(p.Y), t,
                           leftward ? Z::HorizontalAlign::Right : Z::HorizontalAlign::Left, Z::VerticalAlign::Center, Soft());
            const float end = p.X + dir * (Px(4.0f) + pTick->MeasureString(t).Width);
            outer = leftward ? std::min(outer, end) : std::max(outer, end);
            last = p;
        }
        const P::PointF front = Project(0.0f, 0.0f, outZ);
        if (!m_Spec.categoryAxis.title.empty() && below > -1e9f)
            m_Overlay.Text(pAxis, std::floor(front.X), std::floor(below + Px(2.0f)), m_Spec.categoryAxis.title, Z::HorizontalAlign::Center,
                           Z::VerticalAlign::Top, Ink());
        // The rows' title beyond the last row's label, at the near end of its edge.
        if (!m_Spec.depthAxis.title.empty() && std::fabs(outer) < 1e9f)
            m_Overlay.Text(pAxis, std::floor(last.X + dir * Px(4.0f)), std::floor(last.Y + float(pTick->GetHeight())), m_Spec.depthAxis.title,
                           leftward ? Z::HorizontalAlign::Right : Z::HorizontalAlign::Left, Z::VerticalAlign::Top, Ink());
    }

    // Each entry's symbol: the series' line and marker, or a swatch of its fill.
    void DrawLegend() {
        const Frame& f = m_Frame;
        const std::vector<LegendEntry> entries = LegendEntries();
        if (entries.empty()) return;
        Z::GL2DFont* pFont = Font(cTickPoints);
        const float symbol = IsPoints() || m_Spec.kind == ChartKind::Line ? 2.0f * f.swatch : f.swatch;
        size_t i = 0;
        for (size_t row = 0; row < f.legend.rows.size(); ++row) {
            float widthOfRow = 0.0f;
            for (size_t k = i; k < i + size_t(f.legend.rows[row]); ++k)
                widthOfRow += symbol + 3.0f * f.pad + pFont->MeasureString(entries[k].name).Width;
            float x = f.legend.below ? std::floor(0.5f * (float(f.width) - widthOfRow + 2.0f * f.pad))
                                     : float(f.width) - f.pad - f.legend.width + f.pad;
            const float y = std::floor(f.legendTop + f.legendRow * float(f.legend.below ? row : i) + 0.5f * f.legendRow);
            for (int k = 0; k < f.legend.rows[row]; ++k, ++i) {
                DrawSymbol(entries[i], x, y, symbol);
                m_Overlay.Text(pFont, x + symbol + f.pad, y, entries[i].name, Z::HorizontalAlign::Left, Z::VerticalAlign::Center, Ink());
                x += symbol + 3.0f * f.pad + pFont->MeasureString(entries[i].name).Width;
            }
            if (row + 1 == f.legend.rows.size() && i < entries.size())
                m_Overlay.Text(pFont, x, y, "+" + std::to_string(entries.size() - i) + " more", Z::HorizontalAlign::Left,
                               Z::VerticalAlign::Center, Soft());
        }
    }
    void DrawSymbol(const LegendEntry& e, float x, float y, float w) {
        const float s = m_Frame.swatch, top = std::floor(y - 0.5f * s);
        const P::Color outline = P::Color::FromArgb(70, 70, 80);
        if (e.series < 0) {
            DrawSwatch(e.fill, x, top, s);
            const float l = x + 0.5f, t = top + 0.5f, r = x + s - 0.5f, b = top + s - 0.5f;
            m_Overlay.Lines({{{l, t}, {r, t}}, {{r, t}, {r, b}}, {{r, b}, {l, b}}, {{l, b}, {l, t}}}, outline);
            return;
        }
        const P::Color c = Swatch(e.fill);
        if (m_Spec.kind == ChartKind::Line) {
            Activate2DLines(true);
            SetLineProperties(std::max(1.0f, std::round(2.0f * m_Spec.scale)), 0xFFFF, 1);
            SetColorNF(c);
            LineArray->AddLine(x, y + 0.5f, 0.0f, x + w, y + 0.5f, 0.0f);
            LineArray->RenderBorder();
            SetLineProperties(1.0f, 0xFFFF, 1);
            Deactivate2DLines();
        }
        DrawMarker2D(m_Spec.series[size_t(e.series)].marker, c, x + 0.5f * w, y + 0.5f, s * (m_Spec.kind == ChartKind::Line ? 0.8f : 1.0f));
    }
    // A marker's shape in the overlay: round ones as a disc, flat ones as drawn, the line
    // markers as strokes.
    void DrawMarker2D(MarkerShape m, P::Color c, float x, float y, float d) {
        const P::Color rim = P::Color::FromArgb(30, 30, 38);
        Z::GLAxisParallelPrimitive* p = nullptr;
        switch (m) {
            case MarkerShape::Sphere:
            case MarkerShape::Ellipse: p = Ellipse2D.get(); break;
            case MarkerShape::Rectangle: p = Rectangle2D.get(); break;
            case MarkerShape::CutEdgeRectangle: CutEdgeRect2D->SetEdgePercent(30.0f); p = CutEdgeRect2D.get(); break;
            default: break;
        }
        if (p) {
            p->Center = Z::GLVector(x, y, 0.0f);
            p->Dimensions = Z::GLVector(d, d, 0.0f);
            SetTexture(nullptr, nullptr);
            Activate2DPolygons(false);
            SetColorNF(c);
            p->Render();
            Deactivate2DPolygons();
            Activate2DLines(true);
            SetColorNF(rim);
            p->RenderBorder();
            Deactivate2DLines();
            return;
        }
        Z::GLAxisParallelPrimitive& stroke = m == MarkerShape::Star ? static_cast<Z::GLAxisParallelPrimitive&>(*Star)
                                             : m == MarkerShape::Cross ? static_cast<Z::GLAxisParallelPrimitive&>(*Cross)
                                                                       : static_cast<Z::GLAxisParallelPrimitive&>(*DiagonalCross);
        stroke.Center = Z::GLVector(x, y, 0.0f);
        stroke.Dimensions = Z::GLVector(d, d, 0.0f);
        Activate2DLines(true);
        SetLineProperties(2.0f, 0xFFFF, 1);
        SetColorNF(c);
        stroke.RenderBorder();
        SetLineProperties(1.0f, 0xFFFF, 1);
        Deactivate2DLines();
    }
    // A fill in a small square: its colour, a gradient's run from one colour to the other, a
    // pattern's hatch over its background.
    void DrawSwatch(const SeriesFill& f, float x, float y, float s) {
        if (f.kind == SeriesFill::Kind::Gradient) {
            const P::Color a = f.spec.gradient.GetColor1(), b = f.spec.gradient.GetColor2();
            const int n = std::max(1, int(s));
            for (int i = 0; i < n; ++i) {
                const float t = (float(i) + 0.5f) / float(n);
                const auto mix = [t](uint8_t u, uint8_t v) { return uint8_t(float(u) + (float(v) - float(u)) * t + 0.5f); };
                const P::Color c = P::Color::FromArgb(mix(a.R, b.R), mix(a.G, b.G), mix(a.B, b.B));
                m_Overlay.Box(x + float(i), y, 1.0f, s, c, c);
            }
            return;
        }
        if (f.kind == SeriesFill::Kind::Pattern) {
            m_Overlay.Box(x, y, s, s, f.background, f.background);
            std::vector<std::pair<P::PointF, P::PointF>> hatch;
            for (float k = 3.0f; k < 2.0f * s; k += 3.0f)
                hatch.push_back({P::PointF(x + std::max(0.0f, k - s), y + std::min(k, s)), P::PointF(x + std::min(k, s), y + std::max(0.0f, k - s))});
            m_Overlay.Lines(hatch, f.foreground);
            return;
        }
        m_Overlay.Box(x, y, s, s, Swatch(f), Swatch(f));
    }

    // A value's label just above (below, for a negative value) the projected point; left out
    // where it would overlap one of the labels drawn just before it.
    void DrawValueLabel(const std::string& text, P::PointF p, bool below, bool centred = false) {
        Z::GL2DFont* pFont = Font(cLabelPoints);
        const P::SizeF size = pFont->MeasureString(text);
        const float y = std::floor(centred ? p.Y + 0.5f * size.Height : p.Y + (below ? Px(2.0f) : -Px(2.0f)));
        const Corners box = LabelCorners(P::PointF(std::floor(p.X + 0.5f), below ? y : y - size.Height), size, 0);
        for (const Corners& other : m_arrValueBoxes)
            if (Overlap(box, other)) return;
        m_arrValueBoxes.push_back(box);
        if (m_arrValueBoxes.size() > 8) m_arrValueBoxes.erase(m_arrValueBoxes.begin());
        m_Overlay.Text(pFont, std::floor(p.X + 0.5f), y, text, Z::HorizontalAlign::Center,
                       below ? Z::VerticalAlign::Top : Z::VerticalAlign::Bottom, centred ? Dark() : Ink());
    }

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

    // The walls' lines at the value ticks: across the back wall (just behind the data, which
    // stands against it), along the side wall to the floor's front edge, and the floor's
    // outline; 0 darker where the axis crosses it.
    void RenderGrid() {
        const float x0 = -0.5f * cPlotWidth, x1 = 0.5f * cPlotWidth, zb = -0.01f, z1 = m_fDepth;
        ActivateLineRendering();
        SetLineProperties(1.0f, 0xFFFF, 1);
        SetColor(0.62f, 0.63f, 0.67f, 1.0f);
        for (double t : m_Value.ticks) {
            if (t == m_Value.Base() && m_Value.Base() != m_Value.low) continue;
            LineArray->AddLine(x0, Y(t), zb, x1, Y(t), zb);
            LineArray->AddLine(x0, Y(t), zb, x0, Y(t), z1);
        }
        // The walls' top edges, where the axis ends between ticks.
        LineArray->AddLine(x0, m_fHeight, zb, x1, m_fHeight, zb);
        LineArray->AddLine(x0, m_fHeight, zb, x0, m_fHeight, z1);
        LineArray->AddLine(x0, 0.0f, zb, x0, m_fHeight, zb);
        LineArray->AddLine(x0, 0.0f, z1, x0, m_fHeight, z1);
        LineArray->AddLine(x0, 0.0f, z1, x1, 0.0f, z1);
        LineArray->AddLine(x1, 0.0f, zb, x1, 0.0f, z1);
        LineArray->RenderBorder();
        if (m_Value.Base() != m_Value.low) RenderZeroLine(true);
        DeactivateLineRendering();
    }
    // The line of 0 on the back wall, the side wall and across the front; drawn again after
    // bars that hang below it.
    void RenderZeroLine(bool back) {
        const float x0 = -0.5f * cPlotWidth, x1 = 0.5f * cPlotWidth, zb = -0.01f, z1 = m_fDepth, y = Y(m_Value.Base());
        SetColor(0.3f, 0.31f, 0.36f, 1.0f);
        if (back) {
            LineArray->AddLine(x0, y, zb, x1, y, zb);
            LineArray->AddLine(x0, y, zb, x0, y, z1);
        }
        LineArray->AddLine(x0, y, z1, x1, y, z1);
        LineArray->RenderBorder();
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
    // Places bar (s, c) against the back wall, from the base (or the top of the parts of its
    // stack below it, the negative parts downward) to its value; false when it has no height.
    bool PlaceBar(Z::GLAxisParallelPrimitive& p, size_t s, size_t c) {
        const size_t nS = m_Spec.series.size();
        if (c >= m_Spec.series[s].values.size()) return false;
        const double v = Value(s, c);
        double from = m_Value.Base(), to = v;
        float x = CategoryX(c);
        if (Stacked()) {
            double below = 0.0;
            for (size_t k = 0; k < s; ++k)
                if ((Value(k, c) >= 0.0) == (v >= 0.0)) below += Value(k, c);
            from = below;
            to = below + v;
        } else {
            x += (float(s) - 0.5f * float(nS - 1)) * BarWidth();
        }
        const float y0 = Y(from), y1 = Y(to);
        if (!(std::fabs(y1 - y0) > 1e-6f)) return false;
        const float w = BarWidth() * 0.9f;
        p.Center = Z::GLVector(x, 0.5f * (y0 + y1), 0.5f * m_fDepth);
        p.Dimensions = Z::GLVector(w, std::fabs(y1 - y0), m_fDepth);
        return true;
    }

    void RenderBars() {
        const size_t nC = Categories();
        if (IsImageRendering()) RenderGrid();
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
        ActivateLineRendering();
        if (m_Spec.shape != BarShape::SmoothEdge && m_Spec.shape != BarShape::CutEdge) {
            SetColor(0.15f, 0.15f, 0.18f, 0.8f);
            for (size_t s = 0; s < m_Spec.series.size(); ++s)
                for (size_t c = 0; c < nC; ++c)
                    if (PlaceBar(shape, s, c)) shape.RenderBorder();
        }
        if (m_Value.Base() != m_Value.low) RenderZeroLine(false);
        DeactivateLineRendering();
        DrawFrame();
        BeginOverlay();
        for (size_t s = 0; s < m_Spec.series.size(); ++s)
            for (size_t c = 0; c < nC && LabelsOn(s); ++c)
                if (PlaceBar(shape, s, c)) {
                    const bool down = Value(s, c) < 0.0;
                    // Above the top's back edge, or below the front face's bottom edge; in the
                    // middle of the front face for the parts of a stack.
                    const Z::GLVector& m = shape.Center;
                    const float y = m.y + (down ? -0.5f : 0.5f) * shape.Dimensions.y;
                    if (Stacked()) DrawValueLabel(Short(s, Value(s, c)), Project(m.x, m.y, m_fDepth), false, true);
                    else DrawValueLabel(Short(s, Value(s, c)), Project(m.x, y, down ? m_fDepth : 0.0f), down);
                }
        Deactivate2DRendering();
    }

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

    // A marker's side in scene units: `side`, but never under 6 pixels across in a small
    // picture, where it would be lost under the line or missed by the pointer.
    float MarkerSide(float side) const {
        const float perUnit = PixelsPerUnit();
        return perUnit > 0.0f ? std::max(side, 6.0f / perUnit) : side;
    }
    // Pixels per scene unit across the back wall, half-way up.
    float PixelsPerUnit() const {
        const P::PointF a = Project(0.0f, 0.5f * m_fHeight, 0.0f), b = Project(1.0f, 0.5f * m_fHeight, 0.0f);
        return std::hypot(b.X - a.X, b.Y - a.Y);
    }

    // Lines and points lie on the back wall, where its grid lines read their values.
    float SeriesZ(size_t) const { return 0.0f; }
    // Labels of the values above their points, where they are on.
    template <class At>
    void DrawPointLabels(size_t s, size_t n, At&& at) {
        if (!LabelsOn(s)) return;
        BeginOverlay();
        const float lift = Px(5.0f);
        for (size_t i = 0; i < n; ++i) {
            const auto [x, v] = at(i);
            const P::PointF p = Project(x, Y(v), 0.0f);
            DrawValueLabel(Short(s, v), P::PointF(p.X, p.Y - lift), false);
        }
        Deactivate2DRendering();
    }

    void RenderLines() {
        const size_t nS = m_Spec.series.size();
        std::vector<std::vector<size_t>> kept;
        for (size_t s = 0; s < nS; ++s) kept.push_back(LinePoints(s));
        if (IsImageRendering()) {
            RenderGrid();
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
        const float side = MarkerSide(0.2f);
        // Points closer together than one and a half markers show as the line alone, their
        // markers left out of the picture (but not of hit tests, which still find them).
        const bool crowded = IsImageRendering() && Slot() < 1.5f * side;
        for (size_t s = 0; s < nS && !crowded; ++s)
            RenderMarkers(s, kept[s], [&](Z::GLAxisParallelPrimitive& m, size_t i) {
                m.Center = Z::GLVector(CategoryX(i), Y(Value(s, i)), SeriesZ(s));
                m.Dimensions = Z::GLVector(side, side, side);
            });
        if (!IsImageRendering()) return;
        DrawFrame();
        for (size_t s = 0; s < nS; ++s)
            DrawPointLabels(s, m_Spec.series[s].values.size(), [&](size_t i) { return std::pair(CategoryX(i), Value(s, i)); });
    }

    void RenderPoints() {
        if (IsImageRendering()) RenderGrid();
        const float side = MarkerSide(0.3f);
        for (size_t s = 0; s < m_Spec.series.size(); ++s) {
            const auto& pts = m_Spec.series[s].points;
            RenderMarkers(s, ScatterPoints(s), [&](Z::GLAxisParallelPrimitive& m, size_t i) {
                const auto& p = pts[i];
                const float d = m_Spec.kind == ChartKind::Bubble ? float(1.4 * std::sqrt(p[2] / m_dBiggest)) : side;
                m.Center = Z::GLVector(PointX(p[0]), Y(p[1]), SeriesZ(s));
                m.Dimensions = Z::GLVector(d, d, d);
            });
        }
        if (!IsImageRendering()) return;
        DrawFrame();
        for (size_t s = 0; s < m_Spec.series.size(); ++s)
            DrawPointLabels(s, m_Spec.series[s].points.size(),
                            [&](size_t i) { return std::pair(PointX(m_Spec.series[s].points[i][0]), m_Spec.series[s].points[i][1]); });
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
    // A slice's label: its share of the whole, or its value in the series' format.
    std::string SliceText(size_t i) const {
        const auto& v = m_Spec.series[0].values;
        double total = 0.0;
        for (double x : v) total += x;
        if (FormatOf(0)) return FormatNumber(v[i], *FormatOf(0));
        NumberFormat percent;
        percent.type = '%';
        percent.digits = v[i] / total < 0.1 ? 1 : 0;
        return FormatNumber(v[i] / total, percent);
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
        DrawFrame();
        if (!LabelsOn(0)) return;
        // On the top of each slice, two thirds of the way out (on the ring of a doughnut).
        BeginOverlay();
        const float top = m_Spec.kind == ChartKind::Doughnut ? 0.35f : 0.3f, r = m_Spec.kind == ChartKind::Doughnut ? 1.0f : 0.65f;
        ForEachSlice([&](size_t i, float, float, float m) {
            const P::PointF p = Project(r * std::cos(m), top, -r * std::sin(m));
            m_Overlay.Text(Font(cLabelPoints, true), std::floor(p.X + 0.5f), std::floor(p.Y + 0.5f), SliceText(i), Z::HorizontalAlign::Center,
                           Z::VerticalAlign::Center, Dark());
        });
        Deactivate2DRendering();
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
        DrawFrame();
        if (!LabelsOn(0)) return;
        BeginOverlay();
        ForEachStage([&](size_t i, Z::GLIntersectedPrimitive& s) {
            const P::PointF p = Project(s.Center.x, s.Center.y, s.Center.z + 0.5f * s.Dimensions.z);
            m_Overlay.Text(Font(cLabelPoints, true), std::floor(p.X + 0.5f), std::floor(p.Y + 0.5f), SliceText(i), Z::HorizontalAlign::Center,
                           Z::VerticalAlign::Center, Dark());
        });
        Deactivate2DRendering();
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
            return Z::GLVector(-3.0f + 6.0f * float(c) / float(cols - 1), Y(grid[r][c]),
                               -3.0f + 6.0f * float(r) / float(rows - 1));
        };
        ActivatePolygonRendering();
        const bool bCulling = EnableTwoSidedRendering();
        const bool byHeight = !m_Spec.series[0].fill;
        if (byHeight) EnableColorMaterial();
        else UseFill(m_arrFills[0], nullptr);
        const auto vertex = [&](size_t r, size_t c, const Z::GLVector& n) {
            if (byHeight && IsImageRendering()) Z::GLSurfacePolygon::Color(HeightColor(float(m_Value.Fraction(grid[r][c]))));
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
        RenderSurfaceGrid();
        DrawFrame();
    }
    // The floor's outline and the heights' lines on the two walls away from the viewer: those
    // that do not meet at the floor's corner lowest in the picture, which is the nearest.
    std::pair<float, float> NearCorner() const {
        const float e = 3.0f;
        float nx = -e, nz = e;
        for (float x : {-e, e})
            for (float z : {-e, e})
                if (Project(x, 0.0f, z).Y > Project(nx, 0.0f, nz).Y) nx = x, nz = z;
        return {nx, nz};
    }
    void RenderSurfaceGrid() {
        const float e = 3.0f;
        const auto [nx, nz] = NearCorner();
        const float wx = -nx, wz = -nz;
        ActivateLineRendering();
        SetLineProperties(1.0f, 0xFFFF, 1);
        SetColor(0.62f, 0.63f, 0.67f, 1.0f);
        for (double t : m_Value.ticks) {
            LineArray->AddLine(-e, Y(t), wz, e, Y(t), wz);
            LineArray->AddLine(wx, Y(t), -e, wx, Y(t), e);
        }
        LineArray->AddLine(-e, 0.0f, -wz, e, 0.0f, -wz);
        LineArray->AddLine(-wx, 0.0f, -e, -wx, 0.0f, e);
        for (const auto& [x, z] : {std::pair(wx, wz), std::pair(-wx, wz), std::pair(wx, -wz)})
            LineArray->AddLine(x, 0.0f, z, x, m_fHeight, z);
        LineArray->RenderBorder();
        DeactivateLineRendering();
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
    AxisScale m_Value, m_X;
    double m_dBiggest = 1.0;
    // The value axis' height and the floor's depth, in scene units.
    float m_fHeight = 3.0f, m_fDepth = 0.5f;
    Frame m_Frame;
    // The title as drawn, broken into lines that fit the picture.
    std::string m_sTitle;
    // The pixel projection's pixels per scene unit across, depth per unit, and the plot's centre.
    float m_fPixels = 1.0f, m_fPixelDepth = 1.0f;
    P::PointF m_ptPlotCentre;
    // The value labels drawn last, which the next one must not overlap.
    std::vector<Corners> m_arrValueBoxes;

public:
    // The boxes of the category labels the last frame drew.
    std::vector<Corners> m_arrCategoryBoxes;
};

}  // namespace

std::string ChartSeriesName(const ChartSpec& spec, size_t s) {
    return spec.series[s].name.empty() ? "Series " + std::to_string(s + 1) : spec.series[s].name;
}

std::string ChartCategoryName(const ChartSpec& spec, size_t c) {
    return c < spec.categories.size() ? spec.categories[c] : std::to_string(c + 1);
}

std::string ChartColumnName(const ChartSpec& spec, size_t c) {
    return c < spec.categories.size() ? spec.categories[c] : "column " + std::to_string(c + 1);
}

std::vector<Corners> CategoryLabelBoxes(Z::GLDevice& device) {
    const auto* chart = dynamic_cast<const ChartDevice*>(&device);
    return chart ? chart->m_arrCategoryBoxes : std::vector<Corners>();
}

std::unique_ptr<Z::GLDevice> MakeChartDevice(const ChartSpec& spec, const ZARaziRender::CameraOptions& options) {
    return std::make_unique<ChartDevice>(std::make_shared<const ChartSpec>(spec), options);
}

std::unique_ptr<Z::GLDevice> MakeChartDevice(std::shared_ptr<const ChartSpec> spec, const ZARaziRender::CameraOptions& options) {
    return std::make_unique<ChartDevice>(std::move(spec), options);
}

}  // namespace ZARaziCharts
