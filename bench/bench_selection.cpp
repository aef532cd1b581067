// Hit tests on the sample bar chart (640 × 480), each against a baseline in the same run:
// - cached: the selection rendering exists; a hit test reads one pixel and looks the object up.
//   Baseline: the same pixel read from a bitmap of that size, the colour index looked up in a
//   list and the unique number in a sorted map of the registry's size.
// - uncached: with CacheSelectionRendering off every hit test renders the selection again.
//   Baseline: one frame of the same chart into a bitmap of that size (RenderToBitmap).
// - uncached at N elements: the lit bar grid of bench_bars.cpp, every bar an element of its own
//   (SetEventSink before each), for N = 100, 2,500 and 40,000; an uncached hit test against
//   one frame of the grid into a bitmap of that size.
#include "scenes/Scenes.h"

#include "BenchBars.h"

#include <ZARazi/GLBar.h>
#include <ZARazi/GLDevice.h>
#include <ZARazi/GLImageMapState.h>
#include <ZARazi/Platform/Bitmap.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

using namespace Vevoror::Chart::ZARazi;

namespace {

constexpr int32_t cWidth = 640, cHeight = 480;

std::unique_ptr<GLDevice> MakeChart() {
    auto chart = ZARaziRender::FindScene("bar-chart")->create(ZARaziRender::CameraOptions{});
    chart->Init(true, nullptr, Platform::Size(cWidth, cHeight), -1);
    return chart;
}

// The points tested in turn: a grid over the picture, most of them on bars or the floor.
std::vector<std::pair<int32_t, int32_t>> Points() {
    std::vector<std::pair<int32_t, int32_t>> points;
    for (int32_t y = 40; y < cHeight; y += 40)
        for (int32_t x = 40; x < cWidth; x += 40) points.emplace_back(x, y);
    return points;
}

void BM_Library_HitCached(benchmark::State& state) {
    auto chart = MakeChart();
    chart->GetImageMapState();
    const auto points = Points();
    size_t i = 0, found = 0;
    for (auto _ : state) {
        const auto [x, y] = points[i++ % points.size()];
        GLEventSinkDescription d;
        found += chart->GetSelectedObject(x, y, d) ? 1 : 0;
        benchmark::DoNotOptimize(d);
    }
    state.counters["found"] = double(found) / double(state.iterations());
    chart->Dispose();
}

void BM_Baseline_HitCached(benchmark::State& state) {
    // The registry's sizes, taken from the chart's own selection rendering.
    auto chart = MakeChart();
    const int32_t nCount = chart->GetImageMapState()->GetCount();
    const Platform::Bitmap& bitmap = *chart->GetCachedImageMapState()->GetBitmap();
    std::vector<int64_t> keys;
    std::map<int32_t, const void*> objects;
    for (int32_t n = 0; n < nCount; ++n) {
        keys.push_back(int64_t(n / 6) << 32 | (n % 6));
        objects[n / 6] = &keys;
    }
    const auto points = Points();
    size_t i = 0, found = 0;
    for (auto _ : state) {
        const auto [x, y] = points[i++ % points.size()];
        const Platform::Color c = bitmap.GetPixel(x, y);
        const uint32_t index = uint32_t(c.R) | uint32_t(c.G) << 8 | uint32_t(c.B) << 16;
        if (index < keys.size()) {
            const auto it = objects.find(int32_t(keys[index] >> 32));
            found += it != objects.end() ? 1 : 0;
            benchmark::DoNotOptimize(it);
        }
    }
    state.counters["found"] = double(found) / double(state.iterations());
    chart->Dispose();
}

void BM_Library_HitUncached(benchmark::State& state) {
    auto chart = MakeChart();
    chart->SetCacheSelectionRendering(false);
    const auto points = Points();
    size_t i = 0;
    for (auto _ : state) {
        const auto [x, y] = points[i++ % points.size()];
        GLEventSinkDescription d;
        benchmark::DoNotOptimize(chart->GetSelectedObject(x, y, d));
    }
    chart->Dispose();
}

void BM_Baseline_HitUncached(benchmark::State& state) {
    auto chart = MakeChart();
    Platform::Bitmap bitmap(cWidth, cHeight, Platform::PixelFormat::Format24bppRgb);
    for (auto _ : state) chart->RenderToBitmap(&bitmap);
    chart->Dispose();
}

// Every bar of the grid is element i of one object.
class GridSink : public IObjectEventSink {
public:
    int32_t GetUniqueNumber() override { return 1; }
};

void GridRun(benchmark::State& state, bool hit) {
    const std::vector<ZARaziBench::BarData> bars = ZARaziBench::MakeBars(int(state.range(0)));
    GridSink sink;
    ZARaziBench::BenchDevice grid;
    grid.scene = [&] {
        grid.SetUpFrame();
        grid.ActivatePolygonRendering();
        GLBar& bar = *grid.Bar;
        for (size_t i = 0; i < bars.size(); ++i) {
            grid.SetMaterial(bars[i].material);
            grid.SetEventSink(&sink, int32_t(i));
            bar.Center = bars[i].centre;
            bar.Dimensions = bars[i].size;
            bar.Render();
        }
        grid.DeactivatePolygonRendering();
    };
    grid.Init(true, nullptr, Platform::Size(cWidth, cHeight), -1);
    grid.SetCacheSelectionRendering(false);
    Platform::Bitmap bitmap(cWidth, cHeight, Platform::PixelFormat::Format24bppRgb);
    const auto points = Points();
    size_t i = 0;
    for (auto _ : state) {
        if (hit) {
            const auto [x, y] = points[i++ % points.size()];
            GLEventSinkDescription d;
            benchmark::DoNotOptimize(grid.GetSelectedObject(x, y, d));
        } else {
            grid.RenderToBitmap(&bitmap);
        }
    }
    grid.Dispose();
}

void BM_Baseline_GridFrame(benchmark::State& state) { GridRun(state, false); }
void BM_Library_GridHitUncached(benchmark::State& state) { GridRun(state, true); }

}  // namespace

#define GRID_COUNTS ->Arg(100)->Arg(2500)->Arg(40000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_Baseline_GridFrame) GRID_COUNTS;
BENCHMARK(BM_Library_GridHitUncached) GRID_COUNTS;
BENCHMARK(BM_Baseline_HitCached);
BENCHMARK(BM_Library_HitCached);
BENCHMARK(BM_Baseline_HitUncached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Library_HitUncached)->Unit(benchmark::kMillisecond);
