// The smallest host of the library: a chart control that draws three lit bars through the
// library's camera, light model and bar shape, rendered off screen into a PNG file, and a
// hit test that names the bar under a pixel.
#include <ZARazi/ZARazi.h>

#include <iostream>
#include <string>

using namespace Vevoror::Chart::ZARazi;

class OneLight : public GLLightModel {
public:
    OneLight() {
        SetEnableLighting(true);
        // The defaults are white everywhere; a dim ambient keeps the faces apart.
        SetGlobalAmbientLightInternal(Platform::Color::FromArgb(50, 50, 50));
        m_Light.SetAmbientInternal(Platform::Color::FromArgb(0, 0, 0));
        m_Light.SetDirectionalSourceInternal(true);
        m_Light.SetPositionXYZ(-0.4f, 0.8f, 0.6f);
    }

protected:
    int32_t GetLightSourceCount() override { return 1; }
    GLLightSource* GetLightSource(int32_t) override { return &m_Light; }

private:
    GLLightSource m_Light;
};

// The bars as hit tests and image maps see them: element i is bar i.
class BarSeries : public IObjectEventSink {
public:
    std::string GetTooltipText(int32_t nID) override { return "Sales, Q" + std::to_string(nID + 1); }
    int32_t GetUniqueNumber() override { return 1; }
};

class MyChart : public GLDevice, public ISceneDimensionsCallback {
public:
    MyChart() {
        m_Camera.CreateNonSerializedObjects();
        m_Camera.SetDevice(this);
        m_Camera.SetSceneDimensionsCallback(this);
        m_Camera.SetRotation(25.0f);
        m_Camera.SetElevation(15.0f);
        m_Lights.SetDevice(this);
        m_Material.SetAmbientDiffuse(0.2f, 0.45f, 0.85f, 1.0f);
    }

    // The scene's extent, for the camera: about 100 units across are in view.
    GLVector GetSceneDimensions() override { return GLVector(60, 40, 20); }
    GLVector GetSceneOffset() override { return GLVector(0, -20, 0); }

    // Runs with the context current, once per jittered pass.
    void OnRender() override {
        m_Background.Render();              // the white the picture starts from
        m_Camera.Activate();
        m_Lights.Activate();
        ActivatePolygonRendering();
        SetMaterial(m_Material);
        const float heights[3] = {20, 35, 28};
        for (int i = 0; i < 3; ++i) {
            SetEventSink(&m_Series, i);  // what the next shape belongs to, for hit tests
            Bar->Center = GLVector(-20.0f + 20.0f * i, heights[i] / 2, 0);
            Bar->Dimensions = GLVector(12, heights[i], 12);
            Bar->Render();
        }
        DeactivatePolygonRendering();
    }

private:
    GLCamera m_Camera;
    GLBackgroundColor m_Background{this, Platform::Color::FromArgb(255, 255, 255)};
    OneLight m_Lights;
    GLMaterial m_Material;
    BarSeries m_Series;
};

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "chart.png";
    try {
        MyChart chart;
        chart.SetEnableJittering(true);  // anti-aliased over 8 passes
        chart.SetJitteringSteps(8);
        chart.Init(true, nullptr, Platform::Size(640, 480), -1);  // off screen, 24 bits
        chart.Render();
        auto* surface = static_cast<GLBitmapRenderSurface*>(chart.GetRenderSurface());
        surface->GetOutputBitmap()->Save(path);
        // What is under the middle of the picture: the second bar.
        GLEventSinkDescription hit;
        if (chart.GetSelectedObject(320, 300, hit))
            std::cout << "320,300: " << hit.ObjectEventSink->GetTooltipText(hit.ID) << "\n";
        chart.Dispose();
    } catch (const std::exception& e) {
        std::cerr << "minimal-host: " << e.what() << "\n";
        return 1;
    }
    std::cout << path << "\n";
    return 0;
}
