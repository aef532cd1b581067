// Bar-chart frames through the library (GLBar into the shared vertex array) side by side with a
// raw-OpenGL baseline that submits the same vertices and normals into a 1024-vertex client
// array and draws them with glDrawArrays. Both run inside the same device frame, so surface,
// lighting set-up and glFinish cost the same; the difference is the library's own overhead.
#include "BenchBars.h"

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

// The eight corners and six faces of a box, written straight into client arrays.
void BoxInto(const BarData& b, float* v, float* n) {
    static const int faces[24] = {0, 2, 3, 1, 2, 4, 5, 3, 4, 6, 7, 5, 6, 0, 1, 7, 1, 3, 5, 7, 2, 0, 6, 4};
    static const float normals[6][3] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    const float x0 = b.centre.x - b.size.x * 0.5f, x1 = b.centre.x + b.size.x * 0.5f;
    const float y0 = b.centre.y - b.size.y * 0.5f, y1 = b.centre.y + b.size.y * 0.5f;
    const float z0 = b.centre.z - b.size.z * 0.5f, z1 = b.centre.z + b.size.z * 0.5f;
    const float c[8][3] = {{x0, y0, z1}, {x0, y1, z1}, {x1, y0, z1}, {x1, y1, z1},
                           {x1, y0, z0}, {x1, y1, z0}, {x0, y0, z0}, {x0, y1, z0}};
    for (int i = 0; i < 24; ++i) {
        for (int k = 0; k < 3; ++k) {
            v[i * 3 + k] = c[faces[i]][k];
            n[i * 3 + k] = normals[i / 4][k];
        }
    }
}

void LoadMaterial(const GLMaterial& m) {
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m.m_ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m.m_diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m.m_specular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, m.m_emissive);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SHININESS, &m.m_shininess);
}

void BaselineFrame(BenchDevice& d, const std::vector<BarData>& bars, bool perBarMaterial) {
    d.SetUpFrame();
    glEnable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    glEnableClientState(GL_NORMAL_ARRAY);
    float v[1024 * 3], n[1024 * 3];  // the frame's own 1024-vertex array, on the stack
    int count = 0;
    auto flush = [&] {
        if (count == 0) return;
        glVertexPointer(3, GL_FLOAT, 0, v);
        glNormalPointer(GL_FLOAT, 0, n);
        glDrawArrays(GL_QUADS, 0, count);
        count = 0;
    };
    if (!perBarMaterial) LoadMaterial(bars[0].material);
    for (const BarData& b : bars) {
        if (perBarMaterial) {
            flush();
            LoadMaterial(b.material);
        }
        if (count + 24 > 1024) flush();
        BoxInto(b, v + count * 3, n + count * 3);
        count += 24;
    }
    flush();
}

void LibraryFrame(BenchDevice& d, const std::vector<BarData>& bars, bool perBarMaterial) {
    d.SetUpFrame();
    d.ActivatePolygonRendering();
    if (!perBarMaterial) d.SetMaterial(bars[0].material);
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
    d.scene = [&] { library ? LibraryFrame(d, bars, perBarMaterial) : BaselineFrame(d, bars, perBarMaterial); };
    const std::string file = (std::filesystem::temp_directory_path() / "zarazi-bench.png").string();
    for (auto _ : state) {
        d.Render();
        if (png) static_cast<GLBitmapRenderSurface*>(d.GetRenderSurface())->GetOutputBitmap()->Save(file);
    }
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

#define BAR_COUNTS ->Arg(100)->Arg(2500)->Arg(40000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_Baseline_OneMaterial) BAR_COUNTS;
BENCHMARK(BM_Library_OneMaterial) BAR_COUNTS;
BENCHMARK(BM_Baseline_MaterialPerBar) BAR_COUNTS;
BENCHMARK(BM_Library_MaterialPerBar) BAR_COUNTS;
BENCHMARK(BM_Baseline_OneMaterial_1024x768_Png) BAR_COUNTS;
BENCHMARK(BM_Library_OneMaterial_1024x768_Png) BAR_COUNTS;
BENCHMARK_MAIN();
