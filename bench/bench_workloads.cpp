// The workloads users wait for, each against a baseline of the same kind of work in the same
// run:
// - a frame of each shape family's sample scene (800 x 600, the scene's default level of
//   detail) against plain OpenGL drawing the same frame again: the draws of one frame of the
//   scene are recorded (vertices, normals, texture coordinates and colours, with the
//   matrices, switches, lights, masks and line width of each draw), and the baseline draws
//   them from client arrays built once, one glDrawArrays per draw, on the same kind of device
//   and surface. The ratio is what the library adds to the renderer's own work: working out
//   the shapes' vertices, batching them, its state calls;
// - a hit test (GLDevice::GetSelectedObject) with and without the cached selection rendering,
//   against a frame of the same scene;
// - an 8000 x 6000 picture rendered in 2048 x 2048 portions into a bitmap and streamed in
//   bands into a PNG file, against one 2048 x 2048 frame of the same scene;
// - the texture upload after a context change (RecreateRenderSurface, which makes a new
//   context and loads every texture into it again, then a frame) against the frame alone.
#include "scenes/Scenes.h"
#include "device/GLCalls.h"

#include <ZARazi/GLBitmapRenderSurface.h>
#include <ZARazi/Platform/PngRowWriter.h>

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

void BM_Library_Frame(benchmark::State& state) {
    auto d = SceneDevice(kFamilies[state.range(0)], P::Size(800, 600));
    state.SetLabel(kFamilies[state.range(0)]);
    for (auto _ : state) d->Render();
    d->Dispose();
}

// The draws of one frame of the scene, as its device made them (the frame after a first one,
// which has loaded the textures and fonts).
std::vector<Z::gl::RecordedBatch> RecordFrame(const std::string& name) {
    auto d = SceneDevice(name, P::Size(800, 600));
    d->Render();
    std::vector<Z::gl::RecordedBatch> batches;
    {
        Z::gl::ScopedRecording rec;
        d->Render();
        batches = std::move(rec->m_arrBatches);
    }
    d->Dispose();
    return batches;
}

// Plain OpenGL drawing a recorded frame again: all vertices, normals, texture coordinates and
// colours in four client arrays built once, then per draw its matrices, switches, masks and
// line width, each set only where it changes, and one glDrawArrays. The colours drive the
// ambient and diffuse material (the specular one is fixed), lit draws have as many directional
// lights as the scene had on, textured draws a small checker texture.
class FrameReplay : public Z::GLDevice {
public:
    explicit FrameReplay(const std::vector<Z::gl::RecordedBatch>& batches) {
        for (const auto& b : batches) {
            const std::size_t n = b.vertices.size() / 3;
            if (n == 0) continue;
            Draw d{b.nMode,      GLint(m_arrVertices.size() / 3), GLsizei(n), {},          {},
                   b.bLighting,  b.bTexture2D,                    b.bBlend,   b.bDepthTest, b.bCullFace,
                   b.bNormalize, b.bTwoSided,                     b.bDepthMask, b.bColorMask, b.nLights,
                   b.fLineWidth};
            std::copy_n(b.arrProjection, 16, d.projection);
            std::copy_n(b.arrModelView, 16, d.modelView);
            m_arrDraws.push_back(d);
            Append(m_arrVertices, b.vertices, 3 * n, 0.0f);
            Append(m_arrNormals, b.normals, 3 * n, 0.0f);
            Append(m_arrTexCoords, b.texCoords, 2 * n, 0.0f);
            Append(m_arrColors, b.colors, 4 * n, 1.0f);
        }
    }

    std::size_t Draws() const { return m_arrDraws.size(); }
    std::size_t Vertices() const { return m_arrVertices.size() / 3; }

    void OnRender() override {
        if (m_nTexture == 0) CreateTexture();
        glViewport(0, 0, 800, 600);
        glClearColor(1, 1, 1, 1);
        // The last frame may have ended with writes off.
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, m_arrVertices.data());
        glNormalPointer(GL_FLOAT, 0, m_arrNormals.data());
        glTexCoordPointer(2, GL_FLOAT, 0, m_arrTexCoords.data());
        glColorPointer(4, GL_FLOAT, 0, m_arrColors.data());
        static const GLfloat black[] = {0.0f, 0.0f, 0.0f, 1.0f}, gray[] = {0.5f, 0.5f, 0.5f, 1.0f};
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, gray);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 30.0f);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
        glBindTexture(GL_TEXTURE_2D, m_nTexture);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthFunc(GL_LEQUAL);
        // Directional lights from the viewer's side, in eye space, with highlights.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        for (GLenum i = 0; i < 8; ++i) {
            const GLfloat position[] = {0.3f * float(i) - 1.0f, 1.0f, 1.0f, 0.0f};
            glLightfv(GL_LIGHT0 + i, GL_POSITION, position);
            glLightfv(GL_LIGHT0 + i, GL_SPECULAR, gray);
            glDisable(GL_LIGHT0 + i);
        }

        const Draw* last = nullptr;
        int nLights = 0;
        for (const Draw& d : m_arrDraws) {
            if (!last || std::memcmp(last->projection, d.projection, sizeof d.projection) != 0) {
                glMatrixMode(GL_PROJECTION);
                glLoadMatrixf(d.projection);
            }
            if (!last || std::memcmp(last->modelView, d.modelView, sizeof d.modelView) != 0) {
                glMatrixMode(GL_MODELVIEW);
                glLoadMatrixf(d.modelView);
            }
            Switch(GL_LIGHTING, d.bLighting, last ? last->bLighting : !d.bLighting);
            Switch(GL_TEXTURE_2D, d.bTexture2D, last ? last->bTexture2D : !d.bTexture2D);
            Switch(GL_BLEND, d.bBlend, last ? last->bBlend : !d.bBlend);
            Switch(GL_DEPTH_TEST, d.bDepthTest, last ? last->bDepthTest : !d.bDepthTest);
            Switch(GL_CULL_FACE, d.bCullFace, last ? last->bCullFace : !d.bCullFace);
            Switch(GL_NORMALIZE, d.bNormalize, last ? last->bNormalize : !d.bNormalize);
            if (!last || last->bTwoSided != d.bTwoSided) glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, d.bTwoSided);
            if (!last || last->bDepthMask != d.bDepthMask) glDepthMask(d.bDepthMask);
            if (!last || last->bColorMask != d.bColorMask)
                glColorMask(d.bColorMask, d.bColorMask, d.bColorMask, d.bColorMask);
            if (!last || last->fLineWidth != d.fLineWidth) glLineWidth(d.fLineWidth);
            for (; nLights < d.nLights; ++nLights) glEnable(GL_LIGHT0 + GLenum(nLights));
            for (; nLights > d.nLights; --nLights) glDisable(GL_LIGHT0 + GLenum(nLights - 1));
            glDrawArrays(d.nMode, d.first, d.count);
            last = &d;
        }
    }

private:
    struct Draw {
        GLenum nMode;
        GLint first;
        GLsizei count;
        GLfloat projection[16];
        GLfloat modelView[16];
        bool bLighting, bTexture2D, bBlend, bDepthTest, bCullFace, bNormalize, bTwoSided, bDepthMask, bColorMask;
        int nLights;
        GLfloat fLineWidth;
    };

    // n values of from (or of fill where from has fewer) at the end of to.
    static void Append(std::vector<float>& to, const std::vector<float>& from, std::size_t n, float fill) {
        if (from.size() >= n)
            to.insert(to.end(), from.begin(), from.begin() + std::ptrdiff_t(n));
        else
            to.resize(to.size() + n, fill);
    }

    static void Switch(GLenum cap, bool bOn, bool bWasOn) {
        if (bOn == bWasOn) return;
        if (bOn)
            glEnable(cap);
        else
            glDisable(cap);
    }

    void CreateTexture() {
        constexpr int n = 64;
        std::vector<GLubyte> pixels(n * n * 3);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                std::fill_n(pixels.begin() + 3 * (y * n + x), 3, GLubyte((x / 8 + y / 8) % 2 ? 230 : 90));
        glGenTextures(1, &m_nTexture);
        glBindTexture(GL_TEXTURE_2D, m_nTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, n, n, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    }

    std::vector<Draw> m_arrDraws;
    std::vector<float> m_arrVertices, m_arrNormals, m_arrTexCoords, m_arrColors;
    GLuint m_nTexture = 0;
};

void BM_Baseline_FrameReplay(benchmark::State& state) {
    FrameReplay d(RecordFrame(kFamilies[state.range(0)]));
    d.Init(true, nullptr, P::Size(800, 600), -1);
    state.SetLabel(kFamilies[state.range(0)]);
    d.Render();
    for (auto _ : state) d.Render();
    state.counters["draws"] = double(d.Draws());
    state.counters["vertices"] = double(d.Vertices());
    d.Dispose();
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

BENCHMARK(BM_Baseline_FrameReplay)->DenseRange(0, int(std::size(kFamilies)) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Library_Frame)->DenseRange(0, int(std::size(kFamilies)) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_HitTestFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Library_HitTestCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Library_HitTestUncached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_Frame2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Library_Large8000x6000Portions)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Library_Large8000x6000Streamed)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Baseline_TexturedFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Library_TextureUploadAfterContextChange)->Unit(benchmark::kMillisecond);
