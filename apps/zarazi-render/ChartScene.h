// The base of the sample charts: a host control (a GLDevice) that owns its camera and its light
// model, tells the camera the scene's extent, and clears the picture at the start of a frame.
#pragma once

#include "Scenes.h"

#include <ZARazi/GLCamera.h>
#include <ZARazi/GLDevice.h>
#include <ZARazi/GLLightModel.h>
#include <ZARazi/GLLightSource.h>
#include <ZARazi/GLMaterial.h>
#include <ZARazi/Platform/Types.h>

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

    Z::GLCamera m_Camera;
    TwoLights m_Lights;
    Z::GLVector m_vecDimensions{100.0f, 60.0f, 60.0f};
    Z::GLVector m_vecOffset{0.0f, -20.0f, 0.0f};
};

}  // namespace ZARaziRender
