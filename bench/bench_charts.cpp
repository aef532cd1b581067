// Large chart files, from the text to the picture (reading, drawing, glFinish): a line of a
// million points at 1600 x 900, and the largest charts of each kind the drawing budget lets in
// at 1920 x 1080: a million sphere markers of a scatter series, a million bubbles, a surface of
// 1000 x 1000 heights and 25 series of 10,000 bars. Each frame's peak memory is what the
// render command shows with /usr/bin/time (bench/README.md).
#include "charts/frame/ChartDevice.h"
#include "charts/description/ChartFile.h"

#include <ZARazi/GLBitmapRenderSurface.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

namespace Z = Vevoror::Chart::ZARazi;
namespace P = Vevoror::Chart::ZARazi::Platform;
namespace C = ZARaziCharts;

// Numbers that change from one to the next, written compactly.
std::string Number(size_t i, double scale) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", scale * (0.5 + 0.5 * std::sin(double(i) * 0.37) * std::cos(double(i) * 0.0013)));
    return text;
}

std::string LineText(size_t n) {
    std::string s = "{\"kind\": \"line\", \"series\": [{\"values\": [";
    for (size_t i = 0; i < n; ++i) s += (i ? "," : "") + Number(i, 100.0);
    return s + "]}]}";
}

std::string PointsText(const char* kind, size_t n, bool bSize) {
    std::string s = std::string("{\"kind\": \"") + kind + "\", \"series\": [{\"points\": [";
    for (size_t i = 0; i < n; ++i)
        s += std::string(i ? ",[" : "[") + Number(i, 1.0) + "," + Number(i * 7 + 3, 1.0) + (bSize ? "," + Number(i * 3, 1.0) + "1" : "") + "]";
    return s + "]}]}";
}

std::string SurfaceText(size_t side) {
    std::string s = "{\"kind\": \"surface\", \"series\": [{\"grid\": [";
    for (size_t r = 0; r < side; ++r) {
        s += r ? ",[" : "[";
        for (size_t c = 0; c < side; ++c) s += (c ? "," : "") + Number(r * 31 + c, 10.0);
        s += "]";
    }
    return s + "]}]}";
}

std::string BarsText(size_t series, size_t categories) {
    std::string s = "{\"kind\": \"bar\", \"series\": [";
    for (size_t k = 0; k < series; ++k) {
        s += k ? ",{\"values\": [" : "{\"values\": [";
        for (size_t c = 0; c < categories; ++c) s += (c ? "," : "") + Number(k * categories + c, 100.0);
        s += "]}";
    }
    return s + "]}";
}

void RenderChart(benchmark::State& state, const std::string& text, int width, int height) {
    for (auto _ : state) {
        const auto spec = std::make_shared<const C::ChartDescription>(C::ParseChart(text, "bench.json", "."));
        auto device = C::MakeChartDevice(spec, ZARaziRender::CameraOptions());
        device->Init(true, nullptr, P::Size(width, height), -1);
        device->Render();
        device->Dispose();
    }
    state.counters["bytes"] = double(text.size());
}

void BM_ChartMillionPointLine(benchmark::State& state) { RenderChart(state, LineText(1000000), 1600, 900); }
void BM_ChartMillionSphereScatter(benchmark::State& state) { RenderChart(state, PointsText("scatter", 1000000, false), 1920, 1080); }
void BM_ChartMillionBubbles(benchmark::State& state) { RenderChart(state, PointsText("bubble", 1000000, true), 1920, 1080); }
void BM_ChartMillionHeightSurface(benchmark::State& state) { RenderChart(state, SurfaceText(1000), 1920, 1080); }
void BM_ChartQuarterMillionBars(benchmark::State& state) { RenderChart(state, BarsText(25, 10000), 1920, 1080); }

BENCHMARK(BM_ChartMillionPointLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ChartMillionSphereScatter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ChartMillionBubbles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ChartMillionHeightSurface)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ChartQuarterMillionBars)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
