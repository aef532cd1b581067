// The base of the sample charts: a host control (a GLDevice) that owns its camera and its light
// model, tells the camera the scene's extent, and clears the picture at the start of a frame.
#pragma once

#include "Scenes.h"

#include <ZARazi/GLCamera.h>
#include <ZARazi/GLDevice.h>
#include <ZARazi/GLImageMapState.h>
#include <ZARazi/GLLightModel.h>
#include <ZARazi/GLLightSource.h>
#include <ZARazi/GLMaterial.h>
#include <ZARazi/Platform/Types.h>

#include <functional>
#include <string>

namespace ZARaziRender {

namespace Z = Vevoror::Chart::ZARazi;
namespace P = Vevoror::Chart::ZARazi::Platform;

// Two directional lights: a bright key light from the upper left front and a weak fill light
// from the right.
class TwoLights : public Z::GLLightModel {
public:
    TwoLights();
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

// A chart object as hit tests and image maps see it: a series of bars, a pie, the background.
// Its elements are numbered by the chart; the tooltip of an element names the data behind it.
class ChartObject : public Z::IObjectEventSink {
public:
    using Describe = std::function<std::string(int32_t nID)>;
    ChartObject(int32_t nUniqueNumber, Describe tooltip, std::string url = {}, bool bNewWindow = false)
        : m_nUniqueNumber(nUniqueNumber), m_Tooltip(std::move(tooltip)), m_sURL(std::move(url)), m_bNewWindow(bNewWindow) {}

    void OnMouseDown(Z::IFormControlCallback*, const P::MouseEventArgs&, int32_t) override {}
    void OnMouseMove(Z::IFormControlCallback*, const P::MouseEventArgs&, int32_t) override {}
    void OnMouseUp(Z::IFormControlCallback*, const P::MouseEventArgs&, int32_t) override {}
    void OnMouseWheel(Z::IFormControlCallback*, const P::MouseEventArgs&, int32_t) override {}
    bool GetChangeCursor(int32_t) override { return !m_sURL.empty(); }
    int32_t GetCursorType(int32_t) override { return 0; }
    bool GetOpenInNewWindow(int32_t) override { return m_bNewWindow; }
    std::string GetTooltipText(int32_t nID) override { return m_Tooltip ? m_Tooltip(nID) : std::string(); }
    std::string GetURL(int32_t nID) override { return m_sURL.empty() ? m_sURL : m_sURL + "?element=" + std::to_string(nID); }
    const P::Cursor* GetCursor(int32_t) override { return m_sURL.empty() ? nullptr : P::Cursors::Hand(); }
    std::string GetServerEventDescription(int32_t) override { return {}; }
    std::string GetCustomMapAreaAttributes(int32_t nID) override {
        return m_sURL.empty() ? std::string() : "data-element=\"" + std::to_string(nID) + "\"";
    }
    int32_t GetUniqueNumber() override { return m_nUniqueNumber; }
    bool IsBackground() const { return m_nUniqueNumber == 0; }

private:
    int32_t m_nUniqueNumber;
    Describe m_Tooltip;
    std::string m_sURL;
    bool m_bNewWindow;
};

class ChartScene : public Z::GLDevice, public Z::ISceneDimensionsCallback {
public:
    ChartScene(Z::GLProjectionType projection, float rotation, float elevation, const CameraOptions& options);

    Z::GLVector GetSceneDimensions() override { return m_vecDimensions; }
    Z::GLVector GetSceneOffset() override { return m_vecOffset; }
    P::Size GetScene2DXMargin() override { return P::Size(); }
    P::Size GetScene2DYMargin() override { return P::Size(); }

protected:
    // Clears colour and depth (the library's backgrounds will take this over), then places the
    // camera and switches the lights on.
    void BeginFrame(float r = 0.97f, float g = 0.97f, float b = 0.98f);

    // Outlines, grids and other decoration are left out of selection and mask renderings: only
    // the chart objects are drawn there, each in its own colour.
    bool IsImageRendering() const { return GetRenderMode() == Z::rmImage; }

    Z::GLCamera m_Camera;
    TwoLights m_Lights;
    ChartObject m_Background{0, [](int32_t) { return std::string("background"); }};
    Z::GLVector m_vecDimensions{100.0f, 60.0f, 60.0f};
    Z::GLVector m_vecOffset{0.0f, -20.0f, 0.0f};
};

}  // namespace ZARaziRender
