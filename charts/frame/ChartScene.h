// The base of the sample charts: a host control (a GLDevice) that owns its camera, its light
// model and its background, tells the camera the scene's extent, and draws the background at
// the start of a frame.
#pragma once

#include "charts/frame/SceneOptions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <ZARazi/GL2DFont.h>
#include <ZARazi/GLBackground.h>
#include <ZARazi/GLCamera.h>
#include <ZARazi/GLDevice.h>
#include <ZARazi/GLImageMapState.h>
#include <ZARazi/GLLightModel.h>
#include <ZARazi/GLLightSource.h>
#include <ZARazi/GLMaterial.h>
#include <ZARazi/GLTexture.h>
#include <ZARazi/GLTextureMapper.h>
#include <ZARazi/Platform/Types.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ZARaziRender {

namespace Z = Vevoror::Chart::ZARazi;
namespace P = Vevoror::Chart::ZARazi::Platform;

// Two directional lights: a bright key light from the upper left front and a weak fill light
// from the right.
class TwoLights : public Z::GLLightModel {
public:
    TwoLights();
    // Lights that go with the viewer (placed before the camera).
    void WithViewer();
    // Lights for a scene seen in pixel units (y down, the viewer looking along +z).
    void ForPixelSpace();

protected:
    int32_t GetLightSourceCount() override { return 2; }
    Z::GLLightSource* GetLightSource(int32_t n) override { return n == 0 ? &m_Key : &m_Fill; }

private:
    Z::GLLightSource m_Key, m_Fill;
};

// A plain, slightly shiny material of one colour.
Z::GLMaterial SolidMaterial(float r, float g, float b, float alpha = 1.0f);

// What a chart says besides its shapes. Empty texts and lists are left out.
struct ChartLabels {
    std::string title;
    std::string valueAxisTitle;
    std::string categoryAxisTitle;
    // Value-axis ticks: from valueMin to valueMax in steps of valueStep, with the unit after
    // each number.
    float valueMin = 0.0f;
    float valueMax = 0.0f;
    float valueStep = 0.0f;
    std::string valueUnit;
    // Where a value stands: valueOrigin + value * valueScale up y, in scene units.
    float valueScale = 1.0f;
    float valueOrigin = 0.0f;
    std::vector<std::string> categories;
    // The legend: one swatch and name per series.
    std::vector<std::string> series;
    std::vector<P::Color> seriesColors;
};

// Labels in the 2D overlay, drawn with textured fonts after the scene: the host opens the
// overlay, places its texts, swatches and marks in pixels (origin at the top left, y down),
// and closes it.
class ChartOverlay {
public:
    // The colours of the labels over the background: the title, the axis titles, and the ticks
    // and category names. The legend's names keep their dark colour on the legend's white box.
    struct Inks {
        P::Color title = P::Color::FromArgb(30, 32, 38);
        P::Color text = P::Color::FromArgb(40, 42, 48);
        P::Color soft = P::Color::FromArgb(90, 92, 100);
    };

    ChartOverlay(Z::GLDevice& device, std::string family) : m_Device(device), m_sFamily(std::move(family)) {}

    const Inks& GetInks() const { return m_Inks; }
    void SetInks(const Inks& inks) { m_Inks = inks; }

    // A pixel projection of the whole picture; everything below is drawn over the scene.
    void Begin();
    void End();

    // A font of the overlay's family at an em size in pixels; requested once and kept.
    Z::GL2DFont* Font(float size, bool bold = false);
    // Text aligned to (x, y); an orientation turns it by that many degrees counter-clockwise
    // about the point.
    void Text(Z::GL2DFont* font, float x, float y, const std::string& text, Z::HorizontalAlign h, Z::VerticalAlign v,
              P::Color color, int orientation = 0);
    // Filled rectangles and lines, in the colour given.
    void Box(float x, float y, float w, float h, P::Color fill, P::Color outline);
    void Lines(const std::vector<std::pair<P::PointF, P::PointF>>& lines, P::Color color);

    // The chart's title centred at the top, and the legend, top right: a swatch and a name per
    // series. The legend returns its left edge.
    void Title(const std::string& title);
    float Legend(const std::vector<std::string>& names, const std::vector<P::Color>& colors);

private:
    Z::GLDevice& m_Device;
    std::string m_sFamily;
    std::map<std::pair<float, bool>, Z::GL2DFont*> m_mapFonts;
    Inks m_Inks;
};

// The tooltip of a data point in the names the chart shows: "West, Apr: 2.5" for the point of
// series s in category c; without categories, "West: 2.5".
std::string DataTooltip(const ChartLabels& labels, int s, int c, float value);

// The colour of a material's diffuse part, for legend swatches.
P::Color SwatchColor(const Z::GLMaterial& material);

// A chart object as hit tests and image maps see it: a series of bars, a pie, the background.
// Its elements are numbered by the chart; the tooltip of an element names the data behind it.
class ChartObject : public Z::IObjectEventSink {
public:
    using Describe = std::function<std::string(int32_t nID)>;
    // url leads from every element (named by "?element=N"), urls from each element its own
    // (an empty one: the series' url).
    ChartObject(int32_t nUniqueNumber, Describe tooltip, std::string url = {}, bool bNewWindow = false, std::vector<std::string> urls = {})
        : m_nUniqueNumber(nUniqueNumber),
          m_Tooltip(std::move(tooltip)),
          m_sURL(std::move(url)),
          m_bNewWindow(bNewWindow),
          m_arrURLs(std::move(urls)) {}

    bool GetChangeCursor(int32_t nID) override { return !GetURL(nID).empty(); }
    bool GetOpenInNewWindow(int32_t) override { return m_bNewWindow; }
    std::string GetTooltipText(int32_t nID) override { return m_Tooltip ? m_Tooltip(nID) : std::string(); }
    std::string GetURL(int32_t nID) override {
        if (nID >= 0 && size_t(nID) < m_arrURLs.size() && !m_arrURLs[size_t(nID)].empty()) return m_arrURLs[size_t(nID)];
        return m_sURL.empty() ? m_sURL : m_sURL + "?element=" + std::to_string(nID);
    }
    const P::Cursor* GetCursor(int32_t nID) override { return GetURL(nID).empty() ? nullptr : P::Cursors::Hand(); }
    std::string GetCustomMapAreaAttributes(int32_t nID) override {
        return GetURL(nID).empty() ? std::string() : "data-element=\"" + std::to_string(nID) + "\"";
    }
    int32_t GetUniqueNumber() override { return m_nUniqueNumber; }
    bool IsBackground() const { return m_nUniqueNumber == 0; }

private:
    int32_t m_nUniqueNumber;
    Describe m_Tooltip;
    std::string m_sURL;
    bool m_bNewWindow;
    std::vector<std::string> m_arrURLs;
};

class ChartScene : public Z::GLDevice, public Z::ISceneDimensionsCallback {
public:
    ChartScene(Z::GLProjectionType projection, float rotation, float elevation, const CameraOptions& options);

    Z::GLVector GetSceneDimensions() override { return m_vecDimensions; }
    Z::GLVector GetSceneOffset() override { return m_vecOffset; }

    // The scene's camera, for hosts that let the user move it (the viewer's drag operations).
    Z::GLCamera& GetSceneCamera() { return m_Camera; }

    // Marks of the host's own, drawn over every picture after the scene in the overlay's pixels
    // (the viewer's key help); an empty function draws none. Selection and mask renderings
    // leave them out, so they answer no hit test.
    void SetHostOverlay(std::function<void(ChartOverlay&)> draw) { m_HostOverlay = std::move(draw); }

    // A frame: the scene, then the host's marks.
    void OnRender() final;

    // Lets go of the background and of the held textures before the device's caches go.
    void Dispose() override;
    ~ChartScene() override;

protected:
    // The scene of a frame; it starts with BeginFrame.
    virtual void RenderScene() = 0;
    // Draws the background in the surface's pixels (made at the first frame, when the
    // device's caches can build textures), then places the camera and switches the lights on.
    void BeginFrame();
    // Fits the scene into the surface with a margin of fMargin percent on every side, seen
    // through a perspective of 30 degrees.
    void FitWithMargin(float fMargin);
    // Takes a reference on a texture of the device's cache and keeps it until Dispose or
    // destruction; returns the texture.
    Z::GLTexture* HoldTexture(Z::GLTexture* pTexture);
    // The labels of a 3D chart whose categories lie along x at categoryX(c), standing on y = 0
    // between z0 (back) and z1 (front), from x0 to x1: value ticks up the back wall's left
    // edge, category names below the front edge, axis titles, title and legend.
    template <class CategoryX>
    void DrawChartLabels(const ChartLabels& labels, CategoryX&& categoryX, float x0, float z0, float z1);
    // The title and the legend only.
    void DrawTitleAndLegend(const ChartLabels& labels);

    // Outlines, grids and other decoration are left out of selection and mask renderings: only
    // the chart objects are drawn there, each in its own colour.
    bool IsImageRendering() const { return GetRenderMode() == Z::rmImage; }

    Z::GLCamera m_Camera;
    TwoLights m_Lights;
    // The lights stand where the viewer is (from the upper left front of the picture) rather
    // than in the scene, so that a turned scene is lit on the side it shows.
    bool m_bLightsWithViewer = false;
    ChartOverlay m_Overlay;

    // The background answers hit tests but says nothing of its own: no tooltip, no link, and
    // so no area in an image map.
    ChartObject m_Background{0, {}};
    Z::GLVector m_vecDimensions{100.0f, 60.0f, 60.0f};
    Z::GLVector m_vecOffset{0.0f, -20.0f, 0.0f};
    // What the background shows: the command line's choice, or a light gray.
    BackgroundSetting m_BackgroundSetting;

private:
    void ReleaseTextures();

    std::unique_ptr<Z::GLBackground> m_pBackground;
    std::function<void(ChartOverlay&)> m_HostOverlay;
    std::vector<Z::GLTexture*> m_arrHeldTextures;
    // How texture backgrounds lay their picture over the surface: stretched.
    Z::GLTextureMapper m_BackgroundMapper;
};

template <class CategoryX>
void ChartScene::DrawChartLabels(const ChartLabels& labels, CategoryX&& categoryX, float x0, float z0, float z1) {
    // Labels are for the picture; hit tests and masks see the chart's objects only.
    if (!IsImageRendering()) return;
    const auto project = [&](float x, float y, float z) {
        Z::GLVector p;
        m_Camera.ProjectFloat(Z::GLVector(x, y, z), p);
        return P::PointF(p.x, p.y);
    };
    m_Overlay.Begin();
    const P::Color ink = m_Overlay.GetInks().text, soft = m_Overlay.GetInks().soft;
    Z::GL2DFont* pTick = m_Overlay.Font(12.0f);
    Z::GL2DFont* pAxis = m_Overlay.Font(13.0f, true);
    // Value ticks: a short mark and the number left of the wall's left edge.
    float fTickLeft = 1e9f, fAxisTop = 1e9f, fAxisBottom = -1e9f;
    if (labels.valueStep > 0.0f) {
        std::vector<std::pair<P::PointF, P::PointF>> marks;
        // At most a thousand ticks, however the range and the step compare.
        for (int i = 0; i < 1000 && labels.valueMin + float(i) * labels.valueStep <= labels.valueMax + 1e-4f * labels.valueStep; ++i) {
            const float v = labels.valueMin + float(i) * labels.valueStep;
            const P::PointF p = project(x0, labels.valueOrigin + v * labels.valueScale, z0);
            marks.push_back({P::PointF(p.X - 5.0f, p.Y), p});
            char text[32];
            std::snprintf(text, sizeof text, "%g%s", double(v), labels.valueUnit.c_str());
            m_Overlay.Text(pTick, p.X - 8.0f, p.Y, text, Z::HorizontalAlign::Right, Z::VerticalAlign::Center, soft);
            fTickLeft = std::min(fTickLeft, p.X - 8.0f - pTick->MeasureString(text).Width);
            fAxisTop = std::min(fAxisTop, p.Y);
            fAxisBottom = std::max(fAxisBottom, p.Y);
        }
        m_Overlay.Lines(marks, soft);
    }
    if (!labels.valueAxisTitle.empty() && fTickLeft < 1e9f)
        m_Overlay.Text(pAxis, fTickLeft - 8.0f, std::floor(0.5f * (fAxisTop + fAxisBottom)), labels.valueAxisTitle,
                       Z::HorizontalAlign::Center, Z::VerticalAlign::Bottom, ink, 90);
    // Category names under the front edge, and the axis title under them.
    float fBelow = -1e9f, fLeft = 1e9f, fRight = -1e9f;
    for (size_t c = 0; c < labels.categories.size(); ++c) {
        const P::PointF p = project(categoryX(int(c)), 0.0f, z1);
        m_Overlay.Text(pTick, p.X, p.Y + 6.0f, labels.categories[c], Z::HorizontalAlign::Center, Z::VerticalAlign::Top,
                       soft);
        fBelow = std::max(fBelow, p.Y + 6.0f + float(pTick->GetHeight()));
        fLeft = std::min(fLeft, p.X);
        fRight = std::max(fRight, p.X);
    }
    if (!labels.categoryAxisTitle.empty() && fBelow > -1e9f)
        m_Overlay.Text(pAxis, std::floor(0.5f * (fLeft + fRight)), fBelow + 6.0f, labels.categoryAxisTitle,
                       Z::HorizontalAlign::Center, Z::VerticalAlign::Top, ink);
    m_Overlay.Title(labels.title);
    m_Overlay.Legend(labels.series, labels.seriesColors);
    m_Overlay.End();
}

}  // namespace ZARaziRender
