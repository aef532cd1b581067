// The base of the sample charts: a host control (a GLDevice) that owns its camera, its light
// model and its background, tells the camera the scene's extent, and draws the background at
// the start of a frame.
#pragma once

#include "Scenes.h"

#include <ZARazi/GLBackground.h>
#include <ZARazi/GLCamera.h>
#include <ZARazi/GLDevice.h>
#include <ZARazi/GLLightModel.h>
#include <ZARazi/GLLightSource.h>
#include <ZARazi/GLMaterial.h>
#include <ZARazi/GLTexture.h>
#include <ZARazi/GLTextureMapper.h>
#include <ZARazi/Platform/Types.h>

#include <memory>
#include <optional>
#include <vector>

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

    // Lets go of the background and of the held textures before the device's caches go.
    void Dispose() override;
    ~ChartScene() override;

protected:
    // Draws the background in the surface's pixels (made at the first frame, when the
    // device's caches can build textures), then places the camera and switches the lights on.
    void BeginFrame();
    // Fits the scene into the surface with a margin of fMargin percent on every side, seen
    // through a perspective of 30 degrees.
    void FitWithMargin(float fMargin);
    // Takes a reference on a texture of the device's cache and keeps it until Dispose or
    // destruction; returns the texture.
    Z::GLTexture* HoldTexture(Z::GLTexture* pTexture);

    Z::GLCamera m_Camera;
    TwoLights m_Lights;
    Z::GLVector m_vecDimensions{100.0f, 60.0f, 60.0f};
    Z::GLVector m_vecOffset{0.0f, -20.0f, 0.0f};
    // What the background shows: the command line's choice, or a light gray.
    BackgroundSpec m_BackgroundSpec;

private:
    void ReleaseTextures();

    std::unique_ptr<Z::GLBackground> m_pBackground;
    std::vector<Z::GLTexture*> m_arrHeldTextures;
    // How texture backgrounds lay their picture over the surface: stretched.
    Z::GLTextureMapper m_BackgroundMapper;
};

}  // namespace ZARaziRender
