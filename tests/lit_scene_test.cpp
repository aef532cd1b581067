// A box under the library's camera and light model: its faces differ in shade with the light,
// and a selection pass draws it in one flat colour.
#include "tests/TestSupport.h"

#include <ZARazi/GLCamera.h>
#include <ZARazi/GLLightModel.h>
#include <ZARazi/GLLightSource.h>
#include <ZARazi/GLMaterial.h>
#include <ZARazi/GLVertexArray.h>

#include "device/GLCalls.h"

#include <gtest/gtest.h>

#include <set>

using namespace ZARaziTest;
namespace gl = Vevoror::Chart::ZARazi::gl;

namespace {

class OneLight : public Z::GLLightModel {
public:
    OneLight() {
        SetEnableLighting(true);
        SetGlobalAmbientLightInternal(P::Color::FromArgb(40, 40, 40));
        m_Source.SetDirectionalSourceInternal(true);
        m_Source.SetPositionXYZ(-0.3f, 1.0f, 0.5f);
    }

protected:
    int32_t GetLightSourceCount() override { return 1; }
    Z::GLLightSource* GetLightSource(int32_t) override { return &m_Source; }

private:
    Z::GLLightSource m_Source;
};

class Scene : public Z::ISceneDimensionsCallback {
public:
    Z::GLVector GetSceneDimensions() override { return Z::GLVector(40, 40, 40); }
};

// A 40-unit cube at the origin, faces counter-clockwise from outside.
void Cube(Z::GLDevice& d) {
    static const int faces[6][4] = {{0, 1, 3, 2}, {1, 5, 7, 3}, {5, 4, 6, 7}, {4, 0, 2, 6}, {2, 3, 7, 6}, {4, 5, 1, 0}};
    static const float normals[6][3] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    Z::GLInternalVector* v = nullptr;
    Z::GLInternalVector* n = nullptr;
    d.GetVertexArray()->GetVertexSpace(GL_QUADS, 24, v, n);
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 4; ++k) {
            const int c = faces[f][k];
            v[f * 4 + k].SetXYZ((c & 1) ? 20.0f : -20.0f, (c & 2) ? 20.0f : -20.0f, (c & 4) ? -20.0f : 20.0f);
            n[f * 4 + k].SetXYZ(normals[f][0], normals[f][1], normals[f][2]);
        }
}

}  // namespace

TEST(LitScene, FacesDifferWithTheLightAndSelectionIsFlat) {
    TestDevice d;
    Scene dims;
    Z::GLCamera camera;
    camera.CreateNonSerializedObjects();
    camera.SetDevice(&d);
    camera.SetSceneDimensionsCallback(&dims);
    camera.SetRotation(35.0f);
    camera.SetElevation(25.0f);
    OneLight lights;
    lights.SetDevice(&d);
    Z::GLMaterial material;
    material.SetAmbientDiffuse(0.2f, 0.5f, 0.9f, 1.0f);

    d.Init(true, nullptr, P::Size(160, 120), -1);
    d.scene = [&](TestDevice& dev) {
        ClearTo(1, 1, 1);
        camera.Activate();
        lights.Activate();
        dev.ActivatePolygonRendering();
        // The identifying colour of a selection pass (ignored by lighting in a normal pass).
        gl::Color3f(0.0f, 1.0f, 0.0f);
        dev.SetMaterial(material);
        Cube(dev);
        dev.DeactivatePolygonRendering();
    };
    auto shades = [&] {
        std::set<uint32_t> s;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x) {
                const P::Color c = d.Output().GetPixel(x, y);
                if (c != P::Color::FromArgb(255, 255, 255)) s.insert(c.ToArgb());
            }
        return s;
    };

    d.Render();
    EXPECT_TRUE(d.m_bLightsEnabled);
    const auto lit = shades();
    // Three faces show, each in its own shade of the material's blue.
    ASSERT_GE(lit.size(), 3u);
    for (uint32_t argb : lit) EXPECT_GT(argb & 0xFF, (argb >> 16) & 0xFF) << std::hex << argb;

    d.SetRenderMode(Z::rmSelection);
    d.Render();
    EXPECT_TRUE(d.m_bLightsEnabled);  // the model reports its switch, but no light is applied
    const auto flat = shades();
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_EQ(*flat.begin(), P::Color::FromArgb(0, 255, 0).ToArgb());
}
