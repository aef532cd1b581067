// Bar-chart frames through the library (GLBar into the shared vertex array) side by side with a
// raw-OpenGL baseline that submits the same vertices and normals into a 1024-vertex client
// array and draws them with glDrawArrays. Both run inside the same device frame, so surface,
// lighting set-up and glFinish cost the same; the difference is the library's own overhead.
#include "BenchBars.h"
#include "bench/e2e/E2ERawGL.h"

#include <ZARazi/GLBar.h>
#include <ZARazi/GLBitmapRenderSurface.h>
#include <ZARazi/GLDevice.h>
#include <ZARazi/GLMaterial.h>

#include <GL/gl.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

using namespace Vevoror::Chart::ZARazi;
using namespace ZARaziBench;

namespace {

// Sets all five material properties on both faces, the baseline's counterpart to the device's
// SetMaterial. Shininess is a single float, so its address is passed where the others are arrays.
void LoadMaterial(const GLMaterial& m) {
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m.m_ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m.m_diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m.m_specular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, m.m_emissive);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SHININESS, &m.m_shininess);
}

// Needs at least one bar when perBarMaterial is false, since bars[0] then supplies the material
// for the whole frame.
void BaselineFrame(BenchDevice& d, const std::vector<BarData>& bars, bool perBarMaterial) {
    d.SetUpFrame();
    glEnable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    glEnableClientState(GL_NORMAL_ARRAY);
    E2E::BoxArray boxes;  // the frame's own 1024-vertex array, on the stack
    if (!perBarMaterial) LoadMaterial(bars[0].material);
    for (const BarData& b : bars) {
        if (perBarMaterial) {
            // Queued vertices take the material current when they are drawn, so the previous bar
            // must go out before the next material loads; otherwise it would get the wrong colour.
            // This makes one batch per bar.
            boxes.Flush();
            LoadMaterial(b.material);
        }
        boxes.Add(E2E::Bar{b.centre.x, b.centre.y, b.centre.z, b.size.x, b.size.y, b.size.z});
    }
    // Draws what is still queued after the loop; without it the last bars would be missing.
    boxes.Flush();
}

void LibraryFrame(BenchDevice& d, const std::vector<BarData>& bars, bool perBarMaterial) {
    d.SetUpFrame();
    d.ActivatePolygonRendering();
    if (!perBarMaterial) d.SetMaterial(bars[0].material);
    // One GLBar serves the whole frame, so centre and dimensions are both overwritten before each
    // Render.
    GLBar& bar = *d.Bar;
    for (const BarData& b : bars) {
        if (perBarMaterial) d.SetMaterial(b.material);
        bar.Center = b.centre;
        bar.Dimensions = b.size;
        bar.Render();
    }
    d.DeactivatePolygonRendering();
}

void Run(benchmark::State& state, bool library, bool perBarMaterial, int width, int height, bool png) {
    const auto bars = MakeBars(int(state.range(0)));
    BenchDevice d;
    d.Init(true, nullptr, Platform::Size(width, height), -1);
    // Must be set before the first Render, because OnRender calls it and an empty std::function
    // throws. It captures locals by reference, so it is valid only within this call.
    d.scene = [&] { library ? LibraryFrame(d, bars, perBarMaterial) : BaselineFrame(d, bars, perBarMaterial); };
    const std::string file = (std::filesystem::temp_directory_path() / "zarazi-bench.png").string();
    for (auto _ : state) {
        d.Render();
        // Encoding and writing the file count towards the measured time. Each iteration overwrites
        // the same file.
        if (png) static_cast<GLBitmapRenderSurface*>(d.GetRenderSurface())->GetOutputBitmap()->Save(file);
    }
    // The bar count is multiplied by the iterations and divided by the elapsed time: 2500 bars
    // over 10 iterations in 0.05 s give 500,000 per second.
    state.counters["bars_per_s"] =
        benchmark::Counter(double(bars.size()), benchmark::Counter::kIsRate | benchmark::Counter::kIsIterationInvariant);
    d.Dispose();
}

void BM_Baseline_OneMaterial(benchmark::State& s) { Run(s, false, false, 400, 300, false); }
void BM_Library_OneMaterial(benchmark::State& s) { Run(s, true, false, 400, 300, false); }
void BM_Baseline_MaterialPerBar(benchmark::State& s) { Run(s, false, true, 400, 300, false); }
void BM_Library_MaterialPerBar(benchmark::State& s) { Run(s, true, true, 400, 300, false); }
void BM_Baseline_OneMaterial_1024x768_Png(benchmark::State& s) { Run(s, false, false, 1024, 768, true); }
void BM_Library_OneMaterial_1024x768_Png(benchmark::State& s) { Run(s, true, false, 1024, 768, true); }

}  // namespace

// Each count is a perfect square, so MakeBars fills its grid completely: sides of 10, 50 and 200.
#define BAR_COUNTS ->Arg(100)->Arg(2500)->Arg(40000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_Baseline_OneMaterial) BAR_COUNTS;
BENCHMARK(BM_Library_OneMaterial) BAR_COUNTS;
BENCHMARK(BM_Baseline_MaterialPerBar) BAR_COUNTS;
BENCHMARK(BM_Library_MaterialPerBar) BAR_COUNTS;
BENCHMARK(BM_Baseline_OneMaterial_1024x768_Png) BAR_COUNTS;
BENCHMARK(BM_Library_OneMaterial_1024x768_Png) BAR_COUNTS;
BENCHMARK_MAIN();
