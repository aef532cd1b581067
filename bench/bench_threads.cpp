// Scenes per second with one device per thread: every thread owns a device for each sample
// scene and renders them in turn. The ratio to one thread shows how far parallel rendering
// scales; a shared lock or shared state in the library would flatten it.
#include "scenes/Scenes.h"

#include <ZARazi/GLBitmapRenderSurface.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

namespace Z = Vevoror::Chart::ZARazi;

void BM_ScenesOnThreads(benchmark::State& state) {
    std::vector<std::unique_ptr<Z::GLDevice>> devices;
    for (const auto& scene : ZARaziRender::Scenes()) {
        devices.push_back(scene.create(ZARaziRender::CameraOptions()));
        devices.back()->Init(true, nullptr, Z::Platform::Size(640, 480), -1);
    }
    size_t next = size_t(state.thread_index());
    for (auto _ : state) {
        devices[next % devices.size()]->Render();
        ++next;
    }
    state.SetItemsProcessed(state.iterations());
    for (auto& d : devices) d->Dispose();
}

}  // namespace

BENCHMARK(BM_ScenesOnThreads)->Threads(1)->Threads(2)->Threads(4)->Threads(8)
    ->Threads(int(std::thread::hardware_concurrency()))->UseRealTime()->MinTime(2.0);
