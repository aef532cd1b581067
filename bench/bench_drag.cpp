// Frames of a trackball drag: a chart of 200 x 200 bars (40,000) turned by mouse moves that go
// through the device's interactivity operations, the camera, Refresh and the surface's repaint
// (a paint message of the OpenGL window on an X server, or the control's paint of the bitmap
// surface). The baseline renders the same frames with the camera turned by hand and Render
// called directly, so the ratio is what the drag path adds to a frame.
#include <ZARazi/GLBar.h>
#include <ZARazi/GLCamera.h>
#include <ZARazi/GLDevice.h>
#include <ZARazi/GLDragOperation.h>
#include <ZARazi/GLMaterial.h>
#include <ZARazi/GLWindowRenderSurface.h>
#include <ZARazi/Platform/Window.h>

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace Vevoror::Chart::ZARazi;
namespace P = Vevoror::Chart::ZARazi::Platform;

namespace {

constexpr int cSide = 200;

class DragChart : public GLDevice, public ISceneDimensionsCallback, public IFormControlCallback {
public:
    DragChart() {
        m_Camera.CreateNonSerializedObjects();
        m_Camera.SetDevice(this);
        m_Camera.SetSceneDimensionsCallback(this);
        m_Camera.SetElevation(30.0f);
        m_Material.SetAmbientDiffuse(0.3f, 0.5f, 0.8f, 1.0f);
        SetFormControlCallback(this);
    }
    GLCamera m_Camera;

    void OnRender() override {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        m_Camera.Activate();
        const float pos[4] = {0.3f, 1.0f, 0.6f, 0.0f}, white[4] = {1, 1, 1, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, pos);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        glEnable(GL_LIGHT0);
        m_bLightsEnabled = true;
        ActivatePolygonRendering();
        SetMaterial(m_Material);
        const float pitch = 100.0f / cSide;
        for (int i = 0; i < cSide * cSide; ++i) {
            const int gx = i % cSide, gz = i / cSide;
            const float h = 5.0f + 40.0f * float((i * 37) % 100) / 100.0f;
            Bar->Center = GLVector(-50.0f + pitch * (gx + 0.5f), h * 0.5f, -50.0f + pitch * (gz + 0.5f));
            Bar->Dimensions = GLVector(pitch * 0.7f, h, pitch * 0.7f);
            Bar->Render();
        }
        DeactivatePolygonRendering();
        ++frames;
    }
    int frames = 0;

    GLVector GetSceneDimensions() override { return GLVector(100.0f, 45.0f, 100.0f); }
    GLVector GetSceneOffset() override { return GLVector(0.0f, -22.0f, 0.0f); }

    GLCamera* GetCamera() override { return &m_Camera; }

private:
    GLMaterial m_Material;
};

// One frame per iteration, either turned by a mouse move through the trackball and shown by
// the surface's own repaint, or turned by hand and rendered directly.
void Run(benchmark::State& state, bool library, bool window) {
    const P::Size size(400, 300);
    std::unique_ptr<P::X11Display> display;
    std::unique_ptr<P::X11Control> x11;
    std::unique_ptr<P::InProcessControl> plain;
    P::Control* control = nullptr;
    if (window) {
        const char* env = std::getenv("DISPLAY");
        display = std::make_unique<P::X11Display>();
        if (!env || !*env || !display->Open()) {
            state.SkipWithError("no X display");
            return;
        }
        x11 = std::make_unique<P::X11Control>(*display, size);
        x11->Show();
        control = x11.get();
    } else {
        plain = std::make_unique<P::InProcessControl>(size);
        control = plain.get();
    }
    DragChart chart;
    chart.Init(!window, control, size, -1);
    GLInteractivityOperationsCollection ops;
    ops.Add(std::make_unique<GLTrackballDragOperation>());
    chart.AttachInteractivity(&ops);
    // Shows the frame the last change asked for: the paint message, or the control's paint.
    auto show = [&] {
        const int before = chart.frames;
        if (window)
            while (chart.frames == before) display->ProcessEvent(100);
        else
            plain->Update();
    };
    bool relay = false;
    chart.OnMouseDown(P::MouseEventArgs(P::MouseButtons::Left, 1, 100, 150, 0), relay);
    int step = 0;
    for (auto _ : state) {
        // Back and forth across the middle of the trackball.
        const int x = 100 + (step % 40 < 20 ? step % 20 : 20 - step % 20) * 10;
        ++step;
        if (library) {
            chart.OnMouseMove(P::MouseEventArgs(P::MouseButtons::None, 0, x, 150, 0), relay);
            show();
        } else {
            chart.m_Camera.SetRotation(float(x) * 0.6f);
            chart.Render();
        }
    }
    chart.OnMouseUp(P::MouseEventArgs(P::MouseButtons::Left, 1, 100, 150, 0), relay);
    state.counters["bars/s"] = benchmark::Counter(double(cSide * cSide) * double(state.iterations()), benchmark::Counter::kIsRate);
    ops.Clear();
    chart.Dispose();
}

void BM_Library_TrackballDrag_Window(benchmark::State& s) { Run(s, true, true); }
void BM_Baseline_TrackballDrag_Window(benchmark::State& s) { Run(s, false, true); }
void BM_Library_TrackballDrag_Bitmap(benchmark::State& s) { Run(s, true, false); }
void BM_Baseline_TrackballDrag_Bitmap(benchmark::State& s) { Run(s, false, false); }

}  // namespace

BENCHMARK(BM_Library_TrackballDrag_Window)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Baseline_TrackballDrag_Window)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Library_TrackballDrag_Bitmap)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Baseline_TrackballDrag_Bitmap)->Unit(benchmark::kMillisecond)->UseRealTime();
