// Many charts in one process, one after the other on one thread, as a batch, a service's worker
// or the Python module renders them: every chart a device of its own (Init, RenderToBitmap,
// Dispose), 800 x 600, four jittered passes. The context a disposed device gives back is taken
// by the next one, so the renderer's compiled shaders serve every chart.
//
// - BM_Library_Batch/0: the end-to-end bar chart (10 x 10 bars), a device per chart; its
//   baseline BM_Baseline_RawGLBatch/0 draws the same frame in raw OpenGL on one context kept for
//   the whole batch (what a raw-OpenGL server would do).
// - BM_Library_Batch/1: the example chart files in turn, a device per chart.
// - BM_Library_BatchNewThreads/0 and /1: the same with every chart on a thread of its own, so
//   every device makes a new context (what every chart cost before contexts were handed on);
//   BM_Baseline_RawGLBatch/1 is the raw frame with a new context per chart.
// The figures are processor time of the whole process per chart.
//
// BM_Library_Frame24/BM_Baseline_FrameRawGL (arguments N, jitter passes): one device kept, every
// iteration a frame of the N x N bar chart rendered into a caller's 24-bit bitmap of 800 x 600
// (RenderToBitmap: its activations, the frame and the copy into the bitmap), against the same
// frame in raw OpenGL on one context.
#include "bench/e2e/E2EHost.h"
#include "bench/e2e/E2ERawGL.h"

#include "charts/picture/ChartCommand.h"

#include <ZARazi/ZARazi.h>

#include <GL/osmesa.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace Z = Vevoror::Chart::ZARazi;
namespace P = Vevoror::Chart::ZARazi::Platform;

namespace {

E2E::Options BarOptions() {
    E2E::Options o;
    o.n = 10;
    o.jitter = 4;
    return o;
}

std::vector<std::string> ExampleFiles() {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(ZARAZI_EXAMPLES_DIR))
        if (e.path().extension() == ".json") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

void RenderChart(Z::GLDevice& d) {
    d.SetEnableJittering(true);
    d.SetJitteringSteps(4);
    d.Init(true, nullptr, P::Size(800, 600), 24);
    P::Bitmap bitmap(800, 600, P::PixelFormat::Format24bppRgb);
    d.RenderToBitmap(&bitmap);
    benchmark::DoNotOptimize(bitmap.GetPixel(400, 300));
    d.Dispose();
}

// One pass over the work: a bar chart, or every example chart. Returns the number of charts.
int RenderCharts(int64_t nWork, bool bNewThreads) {
    const auto run = [bNewThreads](auto&& f) {
        if (bNewThreads)
            std::thread(f).join();
        else
            f();
    };
    if (nWork == 0) {
        run([] {
            E2E::BarChart chart(BarOptions());
            RenderChart(chart);
        });
        return 1;
    }
    static const std::vector<std::string> files = ExampleFiles();
    for (const std::string& path : files)
        run([&path] {
            const ZARaziCharts::ChartJob job = ZARaziCharts::LoadChartJob(path);
            auto d = job.scene.create(ZARaziRender::CameraOptions{});
            RenderChart(*d);
        });
    return int(files.size());
}

void Batch(benchmark::State& state, bool bNewThreads) {
    // The first chart of the process makes the context and compiles the shaders.
    RenderCharts(state.range(0), bNewThreads);
    int64_t nCharts = 0;
    for (auto _ : state) nCharts += RenderCharts(state.range(0), bNewThreads);
    state.counters["charts"] = double(nCharts);
    state.counters["per_chart"] = benchmark::Counter(double(nCharts), benchmark::Counter::kIsRate |
                                                                         benchmark::Counter::kInvert);
}

void BM_Library_Batch(benchmark::State& state) { Batch(state, false); }
void BM_Library_BatchNewThreads(benchmark::State& state) { Batch(state, true); }

void BM_Baseline_RawGLBatch(benchmark::State& state) {
    const E2E::Options o = BarOptions();
    std::vector<unsigned char> buffer(size_t(o.width) * size_t(o.height) * 4);
    const auto make = [] { return OSMesaCreateContextExt(OSMESA_BGRA, 24, 0, 16, nullptr); };
    OSMesaContext kept = state.range(0) == 0 ? make() : nullptr;
    int64_t nCharts = 0;
    for (auto _ : state) {
        OSMesaContext ctx = kept ? kept : make();
        OSMesaMakeCurrent(ctx, buffer.data(), GL_UNSIGNED_BYTE, o.width, o.height);
        E2E::DrawFrame(o);
        OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
        if (!kept) OSMesaDestroyContext(ctx);
        ++nCharts;
    }
    if (kept) OSMesaDestroyContext(kept);
    state.counters["per_chart"] =
        benchmark::Counter(double(nCharts), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

E2E::Options FrameOptions(const benchmark::State& state) {
    E2E::Options o;
    o.n = int(state.range(0));
    o.jitter = int(state.range(1));
    return o;
}

void BM_Library_Frame24(benchmark::State& state) {
    const E2E::Options o = FrameOptions(state);
    E2E::BarChart chart(o);
    chart.SetEnableJittering(o.jitter > 1);
    chart.SetJitteringSteps(o.jitter);
    chart.Init(true, nullptr, P::Size(o.width, o.height), 24);
    P::Bitmap bitmap(o.width, o.height, P::PixelFormat::Format24bppRgb);
    for (auto _ : state) chart.RenderToBitmap(&bitmap);
    chart.Dispose();
}

void BM_Baseline_FrameRawGL(benchmark::State& state) {
    const E2E::Options o = FrameOptions(state);
    std::vector<unsigned char> buffer(size_t(o.width) * size_t(o.height) * 4);
    OSMesaContext ctx = OSMesaCreateContextExt(OSMESA_BGRA, 24, 0, 16, nullptr);
    for (auto _ : state) {
        OSMesaMakeCurrent(ctx, buffer.data(), GL_UNSIGNED_BYTE, o.width, o.height);
        E2E::DrawFrame(o);
        OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    }
    OSMesaDestroyContext(ctx);
}

void FrameArgs(benchmark::internal::Benchmark* b) {
    for (int n : {3, 10, 50, 200})
        for (int j : {1, 4}) b->Args({n, j});
}

}  // namespace

BENCHMARK(BM_Baseline_FrameRawGL)->Apply(FrameArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Library_Frame24)->Apply(FrameArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_RawGLBatch)->DenseRange(0, 1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Library_Batch)->DenseRange(0, 1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Library_BatchNewThreads)->DenseRange(0, 1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
