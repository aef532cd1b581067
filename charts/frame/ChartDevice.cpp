// The frame around a chart's plot: the title, the legend, the axes with their ticks and
// labels, the walls' grid and the value labels, laid out for the picture's size; the plot
// renders into the frame as its context.
#include "charts/frame/ChartDevice.h"

#include "charts/frame/ChartScene.h"
#include "charts/frame/FittedChart.h"
#include "charts/layout/ChartLayout.h"
#include "charts/layout/ChartThinning.h"
#include "charts/layout/LabelFit.h"
#include "charts/layout/LabelPlacement.h"
#include "charts/plots/Plot.h"

#include <ZARazi/GLAdvancedGradient.h>
#include <ZARazi/GLFlatPolygons.h>
#include <ZARazi/GLLines.h>
#include <ZARazi/GLMarkers.h>
#include <ZARazi/GLPattern.h>
#include <ZARazi/GLRenderSurface.h>
#include <ZARazi/GLTextureCollection.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ZARaziCharts {

namespace {

namespace Z = Vevoror::Chart::ZARazi;
using ZARaziRender::ChartLabels;
using ZARaziRender::ChartObject;

// Series (and slice) colours when the file gives none: the chart's palette, then colours of
// their own beyond it (slices beyond the most colours take them round again).
SeriesFill PaletteFill(const std::vector<P::Color>& colors, size_t i) {
    SeriesFill f;
    f.color = colors[i % colors.size()];
    return f;
}

// Pixels per point at scale 1 (96 dpi).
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
ZARaziRender::ChartOverlay::Inks LabelInks(const ChartDescription& spec, const ZARaziRender::BackgroundSetting& background) {
    ZARaziRender::ChartOverlay::Inks inks;
    if (spec.textColor) {
        inks.title = inks.text = inks.soft = *spec.textColor;
        return inks;
    }
    double l = 1.0;
    if (background.kind == ZARaziRender::BackgroundSetting::Kind::Color)
        l = Luminance(background.color);
    else if (background.kind == ZARaziRender::BackgroundSetting::Kind::Gradient)
        l = 0.5 * (Luminance(background.gradient.GetColor1()) + Luminance(background.gradient.GetColor2()));
    if (1.05 / (l + 0.05) > (l + 0.05) / 0.05) {
        inks.title = P::Color::FromArgb(255, 255, 255);
        inks.text = P::Color::FromArgb(245, 246, 250);
        inks.soft = P::Color::FromArgb(215, 218, 225);
    }
    return inks;
}


class ChartDevice : public ZARaziRender::ChartScene, public PlotContext {
public:
    ChartDevice(std::shared_ptr<const ChartDescription> pSpec, const ZARaziRender::CameraOptions& options)
        : ChartDevice(*pSpec, MakePlot(*pSpec), pSpec, options) {}

    void RenderScene() override {
        if (!m_bTexturesMade) MakeTextures();
        // Text is sized in points at the chart's scale, not by the picture's size.
        if (GetScale2DObjects() != 1.0f) SetScale2DObjects(1.0f);
        const P::Size size = GetRenderSurface()->GetSurfaceDimensions();
        if (size.Width != m_Frame.width || size.Height != m_Frame.height) Arrange(size.Width, size.Height);
        BeginFrame();
        // The faces lie a little behind the outlines drawn over them (the device keeps polygon
        // offset on), so that no outline is lost in parts to the faces it bounds. The floor
        // sets the same offset as it draws, which used to leave it to the passes after the
        // first one.
        PolygonOffset(0.8f, 1.0f);
        if (Pixels()) {
            // The scene placed into the plot's pixels (y down, depth squeezed into the
            // projection's 0..1), turned half round x so that it stays right-handed; the
            // normals, scaled unevenly, are normalised again for the lights.
            EnableNormalizing();
            const Z::GLVector c(-m_vecOffset.x, -m_vecOffset.y, -m_vecOffset.z);
            SetTranslation(m_ptPlotCentre.X - m_fPixels * c.x, m_ptPlotCentre.Y + m_fPixels * c.y, 0.5f + m_fPixelDepth * c.z);
            SetScale(m_fPixels, -m_fPixels, -m_fPixelDepth);
        }
        m_pPlot->Render(*this);
        if (Pixels()) DisableNormalizing();
    }

    const Plot& GetPlot() const { return *m_pPlot; }

    // ---- What the frame lends the plot ----
    Z::GLDevice& Device() override { return *this; }
    Z::GLCamera& Camera() override { return m_Camera; }
    bool IsImage() const override { return IsImageRendering(); }
    const Scale& ValueScale() const override { return *m_pValue; }
    const Scale& XScale() const override { return *m_pX; }
    // Where a value stands up the value axis; values beyond the axis' ends stop at them.
    float Y(double v) const override { return float(std::clamp(m_pValue->Fraction(v), 0.0, 1.0)) * m_fHeight; }
    double SeriesFraction(size_t s, double v) const override {
        return (m_pSecondary && m_Spec.series[s].secondary ? *m_pSecondary : *m_pValue).Fraction(v);
    }
    const Scale& SeriesScale(size_t s) const override { return m_pSecondary && m_Spec.series[s].secondary ? *m_pSecondary : *m_pValue; }
    float SeriesY(size_t s, double v) const override { return float(std::clamp(SeriesFraction(s, v), 0.0, 1.0)) * m_fHeight; }
    float Height() const override { return m_fHeight; }
    float Depth() const override { return m_fDepth; }
    P::Size PictureSize() const override { return GetRenderSurface()->GetSurfaceDimensions(); }
    Z::IObjectEventSink* Object(size_t s) override { return m_arrObjects[s].get(); }
    void UseSeriesFill(size_t s, bool bTexture) override { UseFill(m_arrFills[s], bTexture ? m_arrTextures[s] : nullptr); }
    void UseSliceFill(size_t i) override { UseFill(m_arrSliceFills[i], m_arrSliceTextures[i]); }
    void UseColor(P::Color c) override {
        SeriesFill f;
        f.color = c;
        UseFill(f, nullptr);
    }
    P::Color SeriesColor(size_t s) const override { return Swatch(m_arrFills[s]); }
    float Px(float points) const override { return std::round(points * cPixelsPerPoint * m_Spec.scale); }
    void RenderBaseLine() override { RenderZeroLine(false); }
    void BeginLabels() override {
        m_arrLabelTexts.clear();
        m_arrLabelRequests.clear();
    }
    P::SizeF LabelSize(const std::string& text) override {
        const P::SizeF s = Font(cLabelPoints)->MeasureString(text);
        return P::SizeF(std::ceil(s.Width) + 2.0f, std::ceil(s.Height));
    }
    void ValueLabel(const std::string& text, const Box& element, LabelPlace place, bool point, bool downward) override {
        LabelRequest r;
        r.element = element;
        r.size = LabelSize(text);
        r.place = place;
        r.point = point;
        r.downward = downward;
        m_arrLabelRequests.push_back(r);
        m_arrLabelTexts.push_back(text);
    }
    void EndLabels() override {
        const LabelPlan plan = PlaceLabels(m_arrLabelRequests, PictureBox(), Obstacles());
        BeginOverlay();
        Z::GL2DFont* pFont = Font(cLabelPoints);
        for (size_t i = 0; i < plan.boxes.size(); ++i) {
            if (!plan.boxes[i]) continue;
            const Box& b = *plan.boxes[i];
            // Labels on their bars keep the dark ink; those over the background take its own.
            const bool onBar = !m_arrLabelRequests[i].point && b.Within(m_arrLabelRequests[i].element);
            m_Overlay.Text(pFont, std::floor(0.5f * (b.left + b.right) + 0.5f), b.top, m_arrLabelTexts[i], Z::HorizontalAlign::Center,
                           Z::VerticalAlign::Top, onBar ? Dark() : Ink());
            m_arrLabelBoxes.push_back(b);
        }
        Deactivate2DRendering();
        m_nLabelsLeftOut += plan.leftOut;
    }
    void SliceLabels(const std::vector<std::string>& texts, std::vector<SliceLabel> slices, P::PointF centre, float rx, float ry,
                     float inner) override {
        Z::GL2DFont* pFont = Font(cLabelPoints, true);
        for (size_t i = 0; i < slices.size(); ++i) {
            const P::SizeF s = pFont->MeasureString(texts[i]);
            slices[i].size = P::SizeF(std::ceil(s.Width) + 2.0f, std::ceil(s.Height));
        }
        const SlicePlan plan = PlaceSliceLabels(slices, centre, rx, ry, inner, PictureBox());
        BeginOverlay();
        std::vector<std::pair<P::PointF, P::PointF>> leaders;
        for (size_t i = 0; i < plan.boxes.size(); ++i) {
            if (!plan.boxes[i]) continue;
            const Box& b = *plan.boxes[i];
            const bool outside = !plan.leaders[i].empty();
            m_Overlay.Text(pFont, std::floor(0.5f * (b.left + b.right) + 0.5f), b.top, texts[i], Z::HorizontalAlign::Center,
                           Z::VerticalAlign::Top, outside ? Ink() : Dark());
            for (size_t k = 1; k < plan.leaders[i].size(); ++k) leaders.push_back({plan.leaders[i][k - 1], plan.leaders[i][k]});
            m_arrLabelBoxes.push_back(b);
        }
        m_Overlay.Lines(leaders, Soft());
        Deactivate2DRendering();
        m_nLabelsLeftOut += plan.leftOut;
    }

private:
    ChartDevice(const ChartDescription& spec, std::unique_ptr<Plot> pPlot, std::shared_ptr<const ChartDescription> pSpec,
                const ZARaziRender::CameraOptions& options)
        : ChartScene(options.projection ? *options.projection : spec.projection.value_or(Z::GLProjectionType::Perspective),
                     spec.rotation.value_or(pPlot->Rotation()), spec.elevation.value_or(pPlot->Elevation()), Merged(spec, options)),
          m_pSpec(std::move(pSpec)),
          m_Spec(*m_pSpec),
          m_pPlot(std::move(pPlot)) {
        m_Camera.SetFitStrategy(Z::MarginFitStrategy::Fit);
        m_Camera.SetRotationMode(spec.cameraMode);
        m_bLightsWithViewer = m_pPlot->LightsWithViewer();
        if (m_bLightsWithViewer) m_Lights.WithViewer();
        m_Overlay.SetInks(LabelInks(spec, m_BackgroundSetting));
        m_Camera.SetPerspectiveAngle(30.0f);
        if (!options.zoom && spec.zoom) m_Camera.SetZoom(*spec.zoom);
        m_arrPalette = PaletteColors(m_Spec.palette, cMostPaletteColors);
        for (size_t s = 0; s < m_Spec.series.size(); ++s) {
            m_arrFills.push_back(m_Spec.series[s].fill.value_or(PaletteFill(m_arrPalette, s)));
            m_arrObjects.push_back(std::make_unique<ChartObject>(
                int32_t(s + 1), [this, s](int32_t id) { return m_pPlot->Describe(s, id); }, m_Spec.series[s].url, false, m_Spec.series[s].urls));
        }
        // The plot's scales and extent; with axes the scene is sized to the room the frame leaves.
        PlotExtent e = m_pPlot->Measure();
        m_pValue = std::move(e.value);
        m_pSecondary = std::move(e.secondary);
        m_pX = e.x ? std::move(e.x) : MakeScale(0.0, 1.0, AxisSpec());
        m_fDepth = e.depth;
        m_fHeight = e.height;
        m_vecDimensions = e.dimensions;
        m_vecOffset = e.offset;
        SetAxisHeight(3.0f);
    }

    static ZARaziRender::CameraOptions Merged(const ChartDescription& spec, ZARaziRender::CameraOptions o) {
        if (!o.background && spec.background) o.background = spec.background;
        // The options' font is always set: the file's font replaces the default one only.
        if (!spec.font.empty() && o.font == ZARaziRender::CameraOptions().font) o.font = spec.font;
        return o;
    }

    bool HasAxes() const { return m_pPlot->Frame() == PlotFrame::Axes; }
    // The scene of a chart with axes: cPlotWidth wide, height tall, as deep as its floor.
    void SetAxisHeight(float height) {
        if (!HasAxes()) return;
        m_fHeight = height;
        m_vecDimensions = Z::GLVector(cPlotWidth + 0.2f, height, m_fDepth);
        m_vecOffset = Z::GLVector(0.0f, -0.5f * height, -0.5f * m_fDepth);
    }
    static MeasureWidth Width(Z::GL2DFont* pFont) {
        return [pFont](const std::string& text) { return pFont->MeasureString(text).Width; };
    }
    static FitToWidth Fit(Z::GL2DFont* pFont) {
        return [pFont](const std::string& text, float width, const std::string& ending) {
            return pFont->FitString(text, width, ending);
        };
    }

    // ---- The frame: title, legend, axis labels, and the plot in the room they leave ----

    struct Frame {
        int width = 0, height = 0;
        float left = 0, top = 0, right = 0, bottom = 0;
        float pad = 8, scale = 1;
        CategoryPlan categories;
        LegendPlan legend;
        float legendTop = 0, legendRow = 0, swatch = 0;
        // Where the value axis' title stands: right of a legend at the left; the secondary
        // axis' title, at the right.
        float axisTitleX = 0, secondaryTitleX = 0;
    };
    Z::GL2DFont* Font(float points, bool bold = false) { return m_Overlay.Font(Px(points), bold); }
    // The names under the floor's front edge: the categories', or the x ticks of points; made
    // one at a time, as a line may have a million categories.
    size_t CategoryTextCount() const { return HasAxes() ? m_pPlot->CategoryLabels(*m_pX) : 0; }
    std::string CategoryText(size_t i) const { return m_pPlot->CategoryLabel(*m_pX, i); }
    std::vector<std::string> TickTexts() const { return m_pValue->TickLabels(TickFormat(m_Spec)); }
    std::vector<LegendEntry> LegendEntries() const {
        if (!m_Spec.legend) return {};
        return m_pPlot->Legend(m_arrFills, m_arrTextures, m_arrSliceFills, *m_pValue);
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
            m_sTitle = WrapToWidth(Width(pTitle), m_Spec.title, float(w) - 2.0f * f.pad);
            const P::SizeF title = pTitle->MeasureString(m_sTitle);
            m_TitleBox = Box{0.5f * (float(w) - title.Width), f.pad, 0.5f * (float(w) + title.Width), f.pad + title.Height};
            top += title.Height + f.pad;
        }
        // The legend: a swatch (a line and marker for lines and points) and the name per entry.
        Z::GL2DFont* pLegend = Font(cTickPoints);
        f.swatch = Px(9.0f);
        f.legendRow = float(pLegend->GetHeight()) + Px(3.0f);
        std::vector<float> widths;
        const float symbol = m_pPlot->Symbol() == LegendSymbol::Swatch ? f.swatch : 2.0f * f.swatch;
        for (const LegendEntry& e : LegendEntries()) widths.push_back(symbol + f.pad + pLegend->MeasureString(e.name).Width);
        f.legend = PlanLegend(widths, f.legendRow, f.pad, float(w), float(h), m_Spec.legendPlace);
        // In rows, the legend takes at most a third of the height; the entries that do not fit
        // are counted at its end.
        const size_t rowsThatFit = size_t(std::max(1.0f, std::floor((float(h) / 3.0f - f.pad) / f.legendRow)));
        if (f.legend.InRows() && f.legend.rows.size() > rowsThatFit) {
            f.legend.rows.resize(rowsThatFit);
            // Room for the count in the last row.
            if (f.legend.rows.back() > 1) --f.legend.rows.back();
            f.legend.height = f.legendRow * float(rowsThatFit) + f.pad;
        }
        m_LegendBox = Box();
        if (!f.legend.rows.empty()) {
            switch (f.legend.place) {
                case LegendPlace::Right:
                    right += f.legend.width + f.pad;
                    f.legendTop = top;
                    m_LegendBox = Box{float(w) - f.legend.width, top, float(w), top + f.legend.height};
                    break;
                case LegendPlace::Left:
                    f.legendTop = top;
                    m_LegendBox = Box{left - f.pad, top, left - f.pad + f.legend.width, top + f.legend.height};
                    left += f.legend.width + f.pad;
                    break;
                case LegendPlace::Top:
                    f.legendTop = top;
                    top += f.legend.height + f.pad;
                    break;
                default:
                    bottom += f.legend.height + f.pad;
                    f.legendTop = float(h) - bottom + f.pad;
                    break;
            }
            if (f.legend.InRows())
                m_LegendBox = Box{0.5f * (float(w) - f.legend.width), f.legendTop, 0.5f * (float(w) + f.legend.width), f.legendTop + f.legend.height};
        }
        f.axisTitleX = left;
        Z::GL2DFont* pAxis = Font(cAxisPoints, true);
        Z::GL2DFont* pTick = Font(cTickPoints);
        const float axisTitle = float(pAxis->GetHeight());
        if (m_pPlot->Frame() != PlotFrame::None) {
            float widest = 0.0f;
            for (const std::string& t : TickTexts()) widest = std::max(widest, pTick->MeasureString(t).Width);
            left += widest + Px(6.0f) + (m_Spec.valueAxis.title.empty() ? 0.0f : axisTitle + f.pad);
            if (m_pSecondary) {
                // The secondary axis' ticks and title at the right, inside the legend there.
                float widestRight = 0.0f;
                for (const std::string& t : SecondaryTickTexts()) widestRight = std::max(widestRight, pTick->MeasureString(t).Width);
                right += widestRight + Px(6.0f);
                if (!m_Spec.secondaryAxis.title.empty()) right += axisTitle + f.pad;
                f.secondaryTitleX = float(w) - right + widestRight + Px(6.0f) + f.pad + axisTitle;
            }
            if (!m_Spec.categoryAxis.title.empty()) bottom += axisTitle + f.pad;
        }
        if (HasAxes()) {
            float widest = 0.0f, widestWrapped = 0.0f;
            // Names wider than the picture plan as one of its size would, and are never
            // measured whole.
            const float cap = float(w + h);
            int lines = 1;
            for (size_t i = 0; i < CategoryTextCount(); ++i) {
                const std::string t = CategoryText(i);
                widest = std::max(widest, CappedWidth(Width(pTick), Fit(pTick), t, cap));
                const std::string wrapped = WrapLabel(t);
                for (size_t at = 0; at <= wrapped.size();) {
                    const size_t end = std::min(wrapped.find('\n', at), wrapped.size());
                    widestWrapped = std::max(widestWrapped, CappedWidth(Width(pTick), Fit(pTick), wrapped.substr(at, end - at), cap));
                    at = end + 1;
                }
                lines = std::max(lines, int(std::count(wrapped.begin(), wrapped.end(), '\n')) + 1);
            }
            // The plot spans most of the width left; turned views draw the categories closer.
            const float plot = std::max(float(w) - left - right, 1.0f);
            const size_t n = std::max<size_t>(CategoryTextCount(), 1);
            const float spacing = plot * 0.85f / float(m_pPlot->LabelsSpanEnds() ? std::max<size_t>(n - 1, 1) : n);
            f.categories = PlanCategories(widest, widestWrapped, lines, float(pTick->GetHeight()), spacing, Px(3.0f));
            // Turned labels never take more than 40 % of the picture's height.
            f.categories.depth = std::min(f.categories.depth, 0.4f * float(h));
            bottom += Px(4.0f) + f.categories.depth;
            // Turned labels reach left of their anchor: the first one must stay in the picture.
            if (f.categories.rotation == 45) left = std::max(left, f.pad + std::min(widest, 0.4f * float(h) / 0.7072f) * 0.7072f - 0.5f * spacing);
        } else if (m_pPlot->Frame() == PlotFrame::Surface) {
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
    P::PointF Project(float x, float y, float z) const override {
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
        UsePixelRowsDown();
        Activate2DRendering();
    }

    // The title, the legend and, for charts with axes, the ticks, the axis titles and the
    // category labels; value labels where they are on.
    void DrawFrame() override {
        m_arrLabelBoxes.clear();
        m_nLabelsLeftOut = 0;
        BeginOverlay();
        const Frame& f = m_Frame;
        if (!m_Spec.title.empty())
            m_Overlay.Text(Font(cTitlePoints, true), std::floor(0.5f * float(f.width)), f.pad, m_sTitle, Z::HorizontalAlign::Center,
                           Z::VerticalAlign::Top, m_Overlay.GetInks().title);
        DrawLegend();
        if (HasAxes()) DrawAxes();
        if (m_pPlot->Frame() == PlotFrame::Surface) DrawSurfaceAxes();
        Deactivate2DRendering();
    }

    void DrawAxes() {
        const Frame& f = m_Frame;
        Z::GL2DFont* pTick = Font(cTickPoints);
        Z::GL2DFont* pAxis = Font(cAxisPoints, true);
        const float z1 = m_fDepth;
        // Value ticks at the front edge of the side wall; its lines carry them to the back. The
        // secondary axis' at the right end of the floor's back edge.
        DrawValueAxis(-0.5f * cPlotWidth, z1);
        if (m_pSecondary) DrawTicks(0.5f * cPlotWidth, 0.0f, *m_pSecondary, SecondaryTickTexts(), m_Spec.secondaryAxis.title, true);
        // Category names (or the x ticks of points) under the floor's front edge.
        m_arrCategoryBoxes.clear();
        float below = -1e9f, l = 1e9f, r = -1e9f;
        const CategoryPlan& plan = f.categories;
        Corners last{};
        bool any = false;
        for (size_t c = 0; c < CategoryTextCount(); c += size_t(plan.every)) {
            const P::PointF p = Project(m_pPlot->CategoryLabelX(*m_pX, c), 0.0f, z1);
            const P::PointF a(std::floor(p.X + 0.5f), std::floor(p.Y + Px(4.0f)));
            const std::string name = CategoryText(c);
            const std::string text = plan.wrap ? WrapLabel(name) : Shortened(Fit(pTick), name, MaxLabelWidth());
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
        DrawTicks(x, z, *m_pValue, TickTexts(), m_Spec.valueAxis.title, false);
    }
    // The ticks of a value scale up the vertical edge at (x, z), left of it (right of it for the
    // secondary axis), and its title turned up the picture's side.
    void DrawTicks(float x, float z, const Scale& scale, const std::vector<std::string>& ticks, const std::string& title, bool bRight) {
        Z::GL2DFont* pTick = Font(cTickPoints);
        const float dir = bRight ? 1.0f : -1.0f;
        std::vector<std::pair<P::PointF, P::PointF>> marks;
        float top = 1e9f, bottom = -1e9f;
        for (size_t i = 0; i < ticks.size(); ++i) {
            const P::PointF p = Project(x, float(std::clamp(scale.Fraction(scale.Ticks()[i]), 0.0, 1.0)) * m_fHeight, z);
            marks.push_back({P::PointF(p.X + dir * Px(3.0f), p.Y), p});
            m_Overlay.Text(pTick, p.X + dir * Px(4.5f), p.Y, ticks[i], bRight ? Z::HorizontalAlign::Left : Z::HorizontalAlign::Right,
                           Z::VerticalAlign::Center, Soft());
            top = std::min(top, p.Y);
            bottom = std::max(bottom, p.Y);
        }
        m_Overlay.Lines(marks, Soft());
        if (!title.empty() && top < 1e9f)
            m_Overlay.Text(Font(cAxisPoints, true), bRight ? m_Frame.secondaryTitleX : m_Frame.axisTitleX, std::floor(0.5f * (top + bottom)),
                           title, Z::HorizontalAlign::Center, bRight ? Z::VerticalAlign::Bottom : Z::VerticalAlign::Top, Ink(), 90);
    }
    std::vector<std::string> SecondaryTickTexts() const {
        const auto& f = m_Spec.secondaryAxis.format;
        return m_pSecondary->TickLabels(f);
    }

    // How long a turned label may be: its reach below the plot stays within 40 % of the picture.
    float MaxLabelWidth() const {
        const float room = 0.4f * float(m_Frame.height);
        return m_Frame.categories.rotation == 45 ? room / 0.7072f - float(Px(cTickPoints)) : room;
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
        const auto [nx, nz] = NearCorner(*this);
        const float outX = nx + (nx > 0.0f ? 0.3f : -0.3f), outZ = nz + (nz > 0.0f ? 0.3f : -0.3f);
        float below = -1e9f;
        // Columns as often as their names fit between them.
        const P::PointF c0 = Project(-3.0f, 0.0f, outZ), c1 = Project(3.0f, 0.0f, outZ);
        const float spacing = std::hypot(c1.X - c0.X, c1.Y - c0.Y) / float(cols - 1);
        const size_t columnStep =
            LabelStep(cols, spacing, [&](size_t c) { return pTick->MeasureString(ChartCategoryName(m_Spec, c)).Width; }, Px(4.0f));
        for (size_t c = 0; c < cols; c += columnStep) {
            const P::PointF p = Project(-3.0f + 6.0f * float(c) / float(cols - 1), 0.0f, outZ);
            const std::string t = ChartCategoryName(m_Spec, c);
            m_Overlay.Text(pTick, std::floor(p.X), std::floor(p.Y + Px(3.0f)), t, Z::HorizontalAlign::Center, Z::VerticalAlign::Top, Soft());
            below = std::max(below, p.Y + Px(3.0f) + float(pTick->GetHeight()));
        }
        // Rows on the side of the floor left of its centre are written leftward, else rightward.
        const bool leftward = Project(outX, 0.0f, 0.0f).X < Project(0.0f, 0.0f, 0.0f).X;
        const float dir = leftward ? -1.0f : 1.0f;
        float outer = leftward ? 1e9f : -1e9f;
        P::PointF last;
        // Rows as often as their names' lines fit above each other; named rows all where they do.
        const P::PointF r0 = Project(outX, 0.0f, -3.0f), r1 = Project(outX, 0.0f, 3.0f);
        const float rowSpacing = std::fabs(r1.Y - r0.Y) / float(rows - 1);
        const size_t rowStep = m_Spec.rows.empty() ? every(rows)
                                                   : LabelStep(rows, rowSpacing, [&](size_t) { return float(pTick->GetHeight()); }, Px(1.0f));
        for (size_t r = 0; r < rows; r += rowStep) {
            const P::PointF p = Project(outX, 0.0f, -3.0f + 6.0f * float(r) / float(rows - 1));
            const std::string t = r < m_Spec.rows.size() ? m_Spec.rows[r] : std::to_string(r + 1);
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
        const float symbol = m_pPlot->Symbol() == LegendSymbol::Swatch ? f.swatch : 2.0f * f.swatch;
        size_t i = 0;
        for (size_t row = 0; row < f.legend.rows.size(); ++row) {
            float widthOfRow = 0.0f;
            for (size_t k = i; k < i + size_t(f.legend.rows[row]); ++k)
                widthOfRow += symbol + 3.0f * f.pad + pFont->MeasureString(entries[k].name).Width;
            float x = f.legend.InRows() ? std::floor(0.5f * (float(f.width) - widthOfRow + 2.0f * f.pad))
                      : f.legend.place == LegendPlace::Left ? m_LegendBox.left
                                                             : float(f.width) - f.legend.width;
            const float y = std::floor(f.legendTop + f.legendRow * float(f.legend.InRows() ? row : i) + 0.5f * f.legendRow);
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
        if (e.symbol == LegendSymbol::Line) {
            Activate2DLines(true);
            SetLineProperties(std::max(1.0f, std::round(2.0f * m_Spec.scale)), 0xFFFF, 1);
            SetColorNF(c);
            LineArray->AddLine(x, y + 0.5f, 0.0f, x + w, y + 0.5f, 0.0f);
            LineArray->RenderBorder();
            SetLineProperties(1.0f, 0xFFFF, 1);
            Deactivate2DLines();
        }
        // A line whose markers the chart leaves out shows none in the legend either.
        if (e.symbol == LegendSymbol::Line && !m_pPlot->MarkersShown(*this, size_t(e.series))) return;
        DrawMarker2D(m_Spec.series[size_t(e.series)].marker, c, x + 0.5f * w, y + 0.5f, s * (e.symbol == LegendSymbol::Line ? 0.8f : 1.0f));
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

    // Textures of the fills, made in the first frame when the device's caches can build them.
    void MakeTextures() {
        m_bTexturesMade = true;
        for (SeriesFill& f : m_arrFills) m_arrTextures.push_back(TextureOf(f));
        // Slices have a fill each; the categories of other charts may be a million.
        if (!m_Spec.series.empty() && m_pPlot->SliceFills())
            for (size_t i = 0; i < CategoryCount(m_Spec); ++i) {
                m_arrSliceFills.push_back(i < m_Spec.series[0].sliceFills.size() ? m_Spec.series[0].sliceFills[i] : PaletteFill(m_arrPalette, i));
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
    void RenderGrid() override {
        const float x0 = -0.5f * cPlotWidth, x1 = 0.5f * cPlotWidth, zb = -0.01f, z1 = m_fDepth;
        ActivateLineRendering();
        SetLineProperties(1.0f, 0xFFFF, 1);
        SetColor(0.62f, 0.63f, 0.67f, 1.0f);
        for (double t : m_pValue->Ticks()) {
            if (t == m_pValue->Base() && m_pValue->Base() != m_pValue->Low()) continue;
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
        if (m_pValue->Base() != m_pValue->Low()) RenderZeroLine(true);
        DeactivateLineRendering();
    }
    // The line of 0 on the back wall, the side wall and across the front; drawn again after
    // bars that hang below it.
    void RenderZeroLine(bool back) {
        const float x0 = -0.5f * cPlotWidth, x1 = 0.5f * cPlotWidth, zb = -0.01f, z1 = m_fDepth, y = Y(m_pValue->Base());
        SetColor(0.3f, 0.31f, 0.36f, 1.0f);
        if (back) {
            LineArray->AddLine(x0, y, zb, x1, y, zb);
            LineArray->AddLine(x0, y, zb, x0, y, z1);
        }
        LineArray->AddLine(x0, y, z1, x1, y, z1);
        LineArray->RenderBorder();
    }
    // The chart, shared with whoever made the device.
    std::shared_ptr<const ChartDescription> m_pSpec;
    const ChartDescription& m_Spec;
    std::unique_ptr<Plot> m_pPlot;
    std::vector<P::Color> m_arrPalette;
    std::vector<SeriesFill> m_arrFills, m_arrSliceFills;
    std::vector<Z::GLTexture*> m_arrTextures, m_arrSliceTextures;
    std::vector<std::unique_ptr<ChartObject>> m_arrObjects;
    Z::GLTextureMapper m_Mapper;
    bool m_bTexturesMade = false;
    std::unique_ptr<Scale> m_pValue, m_pSecondary, m_pX;
    // The value axis' height and the floor's depth, in scene units.
    float m_fHeight = 3.0f, m_fDepth = 0.5f;
    Frame m_Frame;
    // The title as drawn, broken into lines that fit the picture.
    std::string m_sTitle;
    // The pixel projection's pixels per scene unit across, depth per unit, and the plot's centre.
    float m_fPixels = 1.0f, m_fPixelDepth = 1.0f;
    P::PointF m_ptPlotCentre;
    // The value labels asked for since BeginLabels.
    std::vector<LabelRequest> m_arrLabelRequests;
    std::vector<std::string> m_arrLabelTexts;

    Box PictureBox() const { return Box{0.0f, 0.0f, float(m_Frame.width), float(m_Frame.height)}; }
    // What value labels must not cover: the labels placed before, the title and the legend.
    std::vector<Box> Obstacles() const {
        std::vector<Box> o = m_arrLabelBoxes;
        if (!m_Spec.title.empty()) o.push_back(m_TitleBox);
        if (m_LegendBox.Width() > 0.0f) o.push_back(m_LegendBox);
        return o;
    }
    Box m_TitleBox, m_LegendBox;

public:
    // The boxes of the category labels and of the value labels the last frame drew, and how
    // many value labels it left out.
    std::vector<Corners> m_arrCategoryBoxes;
    std::vector<Box> m_arrLabelBoxes;
    size_t m_nLabelsLeftOut = 0;
};

}  // namespace

std::vector<Corners> CategoryLabelBoxes(Z::GLDevice& device) {
    const auto* chart = dynamic_cast<const ChartDevice*>(&device);
    return chart ? chart->m_arrCategoryBoxes : std::vector<Corners>();
}

ValueLabelReport ValueLabels(Z::GLDevice& device) {
    const auto* chart = dynamic_cast<const ChartDevice*>(&device);
    return chart ? ValueLabelReport{chart->m_arrLabelBoxes, chart->m_nLabelsLeftOut} : ValueLabelReport();
}

const Plot* PlotOf(Z::GLDevice& device) {
    const auto* chart = dynamic_cast<const ChartDevice*>(&device);
    return chart ? &chart->GetPlot() : nullptr;
}

std::unique_ptr<Z::GLDevice> MakeChartDevice(std::shared_ptr<const ChartDescription> spec, const ZARaziRender::CameraOptions& options) {
    return std::make_unique<ChartDevice>(std::move(spec), options);
}

}  // namespace ZARaziCharts
