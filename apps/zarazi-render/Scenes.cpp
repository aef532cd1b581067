// The built-in sample scenes: small box charts, lit by a light model with two light sources
// and seen through the library's camera, one scene per projection. Until the library's chart
// shapes are in place, the host writes each box's faces and normals into the device's shared
// vertex array itself.
#include "Scenes.h"

#include <ZARazi/GLLightModel.h>
#include <ZARazi/GLLightSource.h>
#include <ZARazi/GLMaterial.h>
#include <ZARazi/GLVertexArray.h>

#include <GL/gl.h>

#include <array>
#include <cmath>

namespace ZARaziRender {

using namespace Vevoror::Chart::ZARazi;
namespace P = Vevoror::Chart::ZARazi::Platform;

namespace {

// Two directional lights: a bright key light from the upper left front and a weak fill light
// from the right.
class TwoLights : public GLLightModel {
public:
    TwoLights() {
        SetEnableLighting(true);
        SetGlobalAmbientLightInternal(P::Color::FromArgb(60, 60, 60));
        m_Key.SetDirectionalSourceInternal(true);
        m_Key.SetPositionXYZ(-0.4f, 0.8f, 0.6f);
        m_Key.SetAmbientInternal(P::Color::FromArgb(0, 0, 0));
        m_Key.SetDiffuseInternal(P::Color::FromArgb(235, 235, 235));
        m_Key.SetSpecularInternal(P::Color::FromArgb(120, 120, 120));
        m_Fill.SetDirectionalSourceInternal(true);
        m_Fill.SetPositionXYZ(0.8f, 0.1f, 0.3f);
        m_Fill.SetAmbientInternal(P::Color::FromArgb(0, 0, 0));
        m_Fill.SetDiffuseInternal(P::Color::FromArgb(70, 70, 80));
        m_Fill.SetSpecularInternal(P::Color::FromArgb(0, 0, 0));
    }
    // Lights for a scene seen in pixel units (y down, the viewer looking along +z).
    void ForPixelSpace() {
        m_Key.SetPositionXYZ(-0.4f, -0.8f, -0.6f);
        m_Fill.SetPositionXYZ(0.8f, -0.1f, -0.3f);
    }

protected:
    int32_t GetLightSourceCount() override { return 2; }
    GLLightSource* GetLightSource(int32_t n) override { return n == 0 ? &m_Key : &m_Fill; }

private:
    GLLightSource m_Key, m_Fill;
};

GLMaterial SeriesMaterial(float r, float g, float b) {
    GLMaterial m;
    m.SetAmbientDiffuse(r, g, b, 1.0f);
    m.SetSpecular(0.35f, 0.35f, 0.35f, 1.0f);
    m.SetShininess(24.0f);
    return m;
}

// A box chart: three series of five values. The host owns the camera and the lights, tells the
// camera the scene's extent, and draws inside the device's rendering phases.
class BoxChart : public GLDevice, public ISceneDimensionsCallback {
public:
    BoxChart(GLProjectionType projection, const CameraOptions& options) {
        m_Camera.CreateNonSerializedObjects();
        m_Camera.SetDevice(this);
        m_Camera.SetSceneDimensionsCallback(this);
        m_Camera.SetProjection(options.projection.value_or(projection));
        m_Camera.SetRotation(options.rotation.value_or(m_Camera.GetProjection() == GLProjectionType::Perspective ? 32.0f : 0.0f));
        m_Camera.SetElevation(options.elevation.value_or(m_Camera.GetProjection() == GLProjectionType::Perspective ? 22.0f : 0.0f));
        if (options.zoom) m_Camera.SetZoom(*options.zoom);
        if (m_Camera.GetProjection() == GLProjectionType::Orthogonal) {
            // Oblique depth: every unit towards the back moves the picture up and to the right.
            m_Camera.SetXDepth(0.35f);
            m_Camera.SetYDepth(0.35f);
        }
        if (m_Camera.GetProjection() == GLProjectionType::OrthogonalViewport) m_Lights.ForPixelSpace();
        m_Lights.SetDevice(this);
        m_arrMaterials = {SeriesMaterial(0.85f, 0.25f, 0.2f), SeriesMaterial(0.95f, 0.7f, 0.15f),
                          SeriesMaterial(0.2f, 0.45f, 0.85f)};
    }

    GLVector GetSceneDimensions() override { return GLVector(90.0f, 50.0f, 50.0f); }
    GLVector GetSceneOffset() override { return GLVector(0.0f, -20.0f, 0.0f); }
    P::Size GetScene2DXMargin() override { return P::Size(); }
    P::Size GetScene2DYMargin() override { return P::Size(); }

    void OnRender() override {
        glClearColor(0.97f, 0.97f, 0.98f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        m_Camera.Activate();
        m_Lights.Activate();
        ActivatePolygonRendering();
        if (m_Camera.GetProjection() == GLProjectionType::OrthogonalViewport)
            DrawInPixels();
        else
            DrawInScene();
        DeactivatePolygonRendering();
    }

private:
    static constexpr float c_Values[3][5] = {
        {22, 35, 28, 40, 31}, {15, 26, 33, 21, 38}, {30, 18, 24, 36, 27}};

    // Categories along x, series along z, values up the y axis from the floor at y = 0.
    void DrawInScene() {
        for (int s = 0; s < 3; ++s) {
            SetMaterial(m_arrMaterials[size_t(s)]);
            for (int c = 0; c < 5; ++c) {
                const float h = c_Values[s][c];
                Box(GLVector(-36.0f + 18.0f * c, h * 0.5f, -14.0f + 14.0f * s), GLVector(10.0f, h, 9.0f));
            }
        }
    }

    // The same chart seen from the front in viewport pixels: y grows downward and the viewer
    // looks along +z, so the values hang from a base line near the bottom of the picture.
    void DrawInPixels() {
        const P::Size s = GetRenderSurface()->GetSurfaceDimensions();
        // Five groups of three bars with a gap of 0.3 bar widths between groups, across 80 % of the width.
        const float base = s.Height * 0.85f, unit = s.Height * 0.015f, slot = s.Width * 0.8f / 16.2f;
        for (int series = 0; series < 3; ++series) {
            SetMaterial(m_arrMaterials[size_t(series)]);
            for (int c = 0; c < 5; ++c) {
                const float h = c_Values[series][c] * unit;
                const float x = s.Width * 0.1f + slot * (c * 3.3f + series + 0.5f);
                Box(GLVector(x, base - h * 0.5f, 0.5f), GLVector(slot * 0.85f, h, 0.5f));
            }
        }
    }

    // One box into the shared array: six faces, each counter-clockwise seen from outside, with
    // its outward normal.
    void Box(const GLVector& centre, const GLVector& size) {
        static const int c_Faces[6][4] = {{0, 1, 3, 2}, {1, 5, 7, 3}, {5, 4, 6, 7},
                                          {4, 0, 2, 6}, {2, 3, 7, 6}, {4, 5, 1, 0}};
        static const float c_Normals[6][3] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
        GLInternalVector corners[8];
        for (int i = 0; i < 8; ++i)
            corners[i].SetXYZ(centre.x + ((i & 1) ? 0.5f : -0.5f) * size.x, centre.y + ((i & 2) ? 0.5f : -0.5f) * size.y,
                              centre.z + ((i & 4) ? -0.5f : 0.5f) * size.z);
        GLInternalVector* v = nullptr;
        GLInternalVector* n = nullptr;
        GetVertexArray()->GetVertexSpace(GL_QUADS, 24, v, n);
        for (int f = 0; f < 6; ++f)
            for (int k = 0; k < 4; ++k) {
                v[f * 4 + k] = corners[c_Faces[f][k]];
                n[f * 4 + k].SetXYZ(c_Normals[f][0], c_Normals[f][1], c_Normals[f][2]);
            }
    }

    GLCamera m_Camera;
    TwoLights m_Lights;
    std::array<GLMaterial, 3> m_arrMaterials;
};

std::function<std::unique_ptr<GLDevice>(const CameraOptions&)> BoxScene(GLProjectionType projection) {
    return [projection](const CameraOptions& o) { return std::make_unique<BoxChart>(projection, o); };
}

}  // namespace

const std::vector<SceneInfo>& Scenes() {
    static const std::vector<SceneInfo> scenes = {
        {"boxes-perspective", "a lit box chart under a perspective camera", BoxScene(GLProjectionType::Perspective)},
        {"boxes-oblique", "the box chart in an orthogonal projection with oblique depth", BoxScene(GLProjectionType::Orthogonal)},
        {"boxes-pixel", "the box chart from the front in viewport pixels", BoxScene(GLProjectionType::OrthogonalViewport)},
    };
    return scenes;
}

// Compares the whole name, case included, and returns null for an unknown one, which the caller
// must check for.
const SceneInfo* FindScene(const std::string& name) {
    // The loop variable has to be a reference: the address returned is that of the entry in the
    // static table, while a copy would be gone after the loop.
    for (const auto& s : Scenes())
        if (s.name == name) return &s;
    return nullptr;
}

}  // namespace ZARaziRender
