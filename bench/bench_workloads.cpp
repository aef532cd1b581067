// The workloads users wait for, each against a baseline of the same kind of work in the same
// run:
// - a frame of each shape family's sample scene (800 x 600, the scene's default level of
//   detail) against an empty frame of the same device (clear only): the ratio is the scene's
//   cost in empty frames;
// - a hit test (GLDevice::GetSelectedObject) with and without the cached selection rendering,
//   against a frame of the same scene;
// - an 8000 x 6000 picture rendered in 2048 x 2048 portions into a bitmap and streamed in
//   bands into a PNG file, against one 2048 x 2048 frame of the same scene;
// - the texture upload after a context change (RecreateRenderSurface, which makes a new
//   context and loads every texture into it again, then a frame) against the frame alone.
#include "Scenes.h"

#include <ZARazi/GLBitmapRenderSurface.h>
#include <ZARazi/Platform/PngRowWriter.h>

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

namespace Z = Vevoror::Chart::ZARazi;
namespace P = Vevoror::Chart::ZARazi::Platform;

std::unique_ptr<Z::GLDevice> SceneDevice(const std::string& name, P::Size size) {
    auto device = ZARaziRender::FindScene(name)->create(ZARaziRender::CameraOptions());
    device->Init(true, nullptr, size, -1);
    return device;
}

const char* const kFamilies[] = {"bar-chart", "cylinders", "cones", "smooth-bars", "cut-edge-bars", "pyramids",
                                 "spheres", "pie", "smooth-pie", "doughnut", "surface", "funnel",
                                 "pyramid-chart", "markers"};

class EmptyFrame : public Z::GLDevice {
public:
    void OnRender() override {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
};

void BM_Baseline_EmptyFrame(benchmark::State& state) {
    EmptyFrame d;
    d.Init(true, nullptr, P::Size(800, 600), -1);
    for (auto _ : state) d.Render();
    d.Dispose();
}

void BM_Library_Frame(benchmark::State& state) {
    auto d = SceneDevice(kFamilies[state.range(0)], P::Size(800, 600));
    state.SetLabel(kFamilies[state.range(0)]);
    for (auto _ : state) d->Render();
    d->Dispose();
}

// Frames and hit tests of the bar chart; the point is on a bar.
void BM_Baseline_HitTestFrame(benchmark::State& state) {
    auto d = SceneDevice("bar-chart", P::Size(800, 600));
    for (auto _ : state) d->Render();
    d->Dispose();
}

void HitTest(benchmark::State& state, bool bCached) {
    auto d = SceneDevice("bar-chart", P::Size(800, 600));
    d->Render();
    d->SetCacheSelectionRendering(bCached);
    Z::GLEventSinkDescription desc;
    d->GetSelectedObject(400, 300, desc);
    for (auto _ : state) {
        benchmark::DoNotOptimize(d->GetSelectedObject(400, 300, desc));
        // Alternate points, so that nothing but the selection rendering may be reused.
        benchmark::DoNotOptimize(d->GetSelectedObject(380, 320, desc));
    }
    state.SetItemsProcessed(state.iterations() * 2);
    d->Dispose();
}
void BM_Library_HitTestCached(benchmark::State& state) { HitTest(state, true); }
void BM_Library_HitTestUncached(benchmark::State& state) { HitTest(state, false); }

void BM_Baseline_Frame2048(benchmark::State& state) {
    auto d = SceneDevice("bar-chart", P::Size(2048, 2048));
    for (auto _ : state) d->Render();
    d->Dispose();
}

void Large(benchmark::State& state, bool bStreamed) {
    auto d = SceneDevice("bar-chart", P::Size(800, 600));
    d->SetRenderLargeBitmapsOnPortions(true);
    d->SetMaxBitmapWidth(2048);
    d->SetMaxBitmapHeight(2048);
    const std::string path = (std::filesystem::temp_directory_path() / "zarazi-bench-large.png").string();
    for (auto _ : state) {
        if (bStreamed) {
            P::PngRowWriter writer(path);
            d->RenderToRowSink(P::Size(8000, 6000), writer);
        } else {
            P::Bitmap bmp(8000, 6000, P::PixelFormat::Format24bppRgb);
            d->RenderToBitmap(&bmp);
        }
    }
    d->Dispose();
}
void BM_Library_Large8000x6000Portions(benchmark::State& state) { Large(state, false); }
void BM_Library_Large8000x6000Streamed(benchmark::State& state) { Large(state, true); }

void BM_Baseline_TexturedFrame(benchmark::State& state) {
    auto d = SceneDevice("textured-bars", P::Size(800, 600));
    for (auto _ : state) d->Render();
    d->Dispose();
}

void BM_Library_TextureUploadAfterContextChange(benchmark::State& state) {
    auto d = SceneDevice("textured-bars", P::Size(800, 600));
    d->Render();
    for (auto _ : state) {
        d->RecreateRenderSurface();
        d->Render();
    }
    d->Dispose();
}

}  // namespace

BENCHMARK(BM_Baseline_EmptyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Library_Frame)->DenseRange(0, int(std::size(kFamilies)) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_HitTestFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Library_HitTestCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Library_HitTestUncached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_Frame2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Library_Large8000x6000Portions)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Library_Large8000x6000Streamed)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Baseline_TexturedFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Library_TextureUploadAfterContextChange)->Unit(benchmark::kMillisecond);
