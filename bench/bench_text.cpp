// 10,000 glyphs per frame through GL2DFont (textured quads from a glyph sheet, batched in the
// shared vertex array) side by side with a raw-OpenGL baseline drawing the same number of
// untextured quads of the same sizes at the same places, 1024 vertices per glDrawArrays. Both
// draw in the device's 2D text phase of the same frame, so blending and glFinish cost alike.
#include "SceneDevice.h"

#include <ZARazi/GL2DFont.h>
#include <ZARazi/GLDevice.h>
#include <ZARazi/GLFontCollection.h>
#include <ZARazi/GLRenderSurface.h>
#include <ZARazi/Platform/Font.h>

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Vevoror::Chart::ZARazi;

namespace {

constexpr int cStrings = 500;
const std::string c_sText = "ZARaziGlyphBench0123";  // 20 glyphs, no spaces

class TextBenchDevice : public ZARaziBench::SceneDevice {
public:
    void SetUpFrame() {
        const auto s = ClearFrame();
        glOrtho(0, s.Width, s.Height, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        Activate2DRendering();
        Activate2DTexts();
        SetColor(0.1f, 0.1f, 0.15f, 1.0f);
    }
    void EndFrame() {
        Deactivate2DTexts();
        Deactivate2DRendering();
    }
};

float StringX(int i) { return float((i % 5) * 200 + 4); }
float StringY(int i) { return float((i / 5) * 7 % 740 + 4); }

// The glyph boxes the font lays out, for the baseline's quads.
std::vector<float> GlyphQuads(GL2DFont& font) {
    std::vector<float> v;
    const auto* pBlock = static_cast<GL2DFontCharacterBlock*>(font.GetCharacterBlock(0));
    for (int i = 0; i < cStrings; ++i) {
        float x = StringX(i);
        const float y = StringY(i);
        char previous = 0;
        for (char c : c_sText) {
            if (previous) x += float(font.GetKernAmount(uint16_t(previous), uint16_t(c)));
            const GL2DCharacterInfo& info = pBlock->GetCharacterInfo(c);
            const float w = info.m_fWidth, h = info.m_fHeight;
            const float quad[12] = {x, y + h, x, y, x + w, y + h, x, y, x + w, y, x + w, y + h};
            v.insert(v.end(), quad, quad + 12);
            x += std::trunc(info.m_fCharacterWidth + 0.5f);
            previous = c;
        }
    }
    return v;
}

void Run(benchmark::State& state, bool library) {
    TextBenchDevice d;
    d.Init(true, nullptr, Platform::Size(1024, 768), -1);
    GL2DFont* pFont = d.GetFontCollection()->Request2DFont(Platform::Font("DejaVu Sans", 13.0f), false);
    pFont->AddRef();
    const std::vector<float> quads = GlyphQuads(*pFont);
    d.scene = [&] {
        d.SetUpFrame();
        if (library) {
            for (int i = 0; i < cStrings; ++i) pFont->DrawString(StringX(i), StringY(i), 0.0f, c_sText, 0);
        } else {
            glDisable(GL_TEXTURE_2D);
            float v[1024 * 3];  // the frame's own vertex array, on the stack
            const size_t nVertices = quads.size() / 2;
            for (size_t first = 0; first < nVertices; first += 1020) {
                const size_t n = std::min<size_t>(1020, nVertices - first);
                for (size_t k = 0; k < n; ++k) {
                    v[k * 3] = quads[(first + k) * 2];
                    v[k * 3 + 1] = quads[(first + k) * 2 + 1];
                    v[k * 3 + 2] = 0.0f;
                }
                glVertexPointer(3, GL_FLOAT, 0, v);
                glDrawArrays(GL_TRIANGLES, 0, GLsizei(n));
            }
        }
        d.EndFrame();
    };
    for (auto _ : state) d.Render();
    state.counters["glyphs_per_s"] = benchmark::Counter(double(quads.size() / 12),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kIsIterationInvariant);
    d.Dispose();
}

// Labels in six scripts and emoji: most of their characters come from fallback fonts. The first
// frame of a new font finds the fonts and paints a glyph sheet for every block the labels touch;
// later frames draw from the sheets.
const std::vector<std::string> c_arrMixedLabels = {
    "Z\xC3\xBCrich", "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0",
    "\xE6\x9D\xB1\xE4\xBA\xAC", "\xE5\x8C\x97\xE4\xBA\xAC", "\xEC\x84\x9C\xEC\x9A\xB8",
    "\xF0\x9F\x8C\x8D \xF0\x9F\x98\x80"};

void RunMixed(benchmark::State& state, bool bNewFont) {
    TextBenchDevice d;
    d.Init(true, nullptr, Platform::Size(640, 480), -1);
    GL2DFont* pFont = nullptr;
    d.scene = [&] {
        d.SetUpFrame();
        for (size_t i = 0; i < c_arrMixedLabels.size(); ++i)
            pFont->DrawString(10.0f, 10.0f + 20.0f * float(i), 0.0f, c_arrMixedLabels[i], 0);
        d.EndFrame();
    };
    const auto request = [&](float em) {
        if (pFont) pFont->Release();
        pFont = d.GetFontCollection()->Request2DFont(Platform::Font("DejaVu Sans", em), false);
        pFont->AddRef();
    };
    request(13.0f);
    d.Render();
    float em = 13.0f;
    for (auto _ : state) {
        // A size not asked for before: a font of its own, with no sheets yet.
        if (bNewFont) request(em += 0.25f);
        d.Render();
    }
    pFont->Release();
    d.Dispose();
}

// Labels that are shaped on every frame (Arabic, Hebrew, Devanagari, Thai, mixed right-to-left
// and left-to-right) against Latin labels of the same lengths in characters, which are laid out
// character by character from the blocks: 100 labels a frame, drawn from warm glyph sheets.
const std::vector<std::string> c_arrShapedLabels = {
    "\xD8\xA7\xD9\x84\xD9\x82\xD8\xA7\xD9\x87\xD8\xB1\xD8\xA9 2025",    // القاهرة 2025
    "\xD7\x99\xD7\xA8\xD7\x95\xD7\xA9\xD7\x9C\xD7\x99\xD7\x9D 2025",    // ירושלים 2025
    "\xE0\xA4\xAE\xE0\xA5\x81\xE0\xA4\x82\xE0\xA4\xAC\xE0\xA4\x88 2025",  // मुंबई 2025
    "\xE0\xB8\x81\xE0\xB8\xA3\xE0\xB8\xB8\xE0\xB8\x87\xE0\xB9\x80\xE0\xB8\x97\xE0\xB8\x9E 2025",  // กรุงเทพ 2025
    "\xD8\xB3\xD9\x88\xD9\x82 Tokyo 2025"};                                    // سوق Tokyo 2025
const std::vector<std::string> c_arrLatinLabels = {"Al Qahirah 25", "Yerushalayim", "Mumbai 2025", "Bangkok 2025",
                                                    "Souq Tokyo 2025"};

void RunLabels(benchmark::State& state, const std::vector<std::string>& labels) {
    TextBenchDevice d;
    d.Init(true, nullptr, Platform::Size(640, 480), -1);
    GL2DFont* pFont = d.GetFontCollection()->Request2DFont(Platform::Font("DejaVu Sans", 13.0f), false);
    pFont->AddRef();
    d.scene = [&] {
        d.SetUpFrame();
        for (int i = 0; i < 100; ++i)
            pFont->DrawString(10.0f + 120.0f * float(i % 5), 10.0f + 22.0f * float(i / 5), 0.0f, labels[size_t(i) % labels.size()], 0);
        d.EndFrame();
    };
    d.Render();
    for (auto _ : state) d.Render();
    pFont->Release();
    d.Dispose();
}

void BM_Baseline_Labels(benchmark::State& s) { RunLabels(s, c_arrLatinLabels); }
void BM_Library_Labels(benchmark::State& s) { RunLabels(s, c_arrShapedLabels); }

void BM_MixedScripts_FirstFrameOfANewFont(benchmark::State& s) { RunMixed(s, true); }
void BM_MixedScripts_Frame(benchmark::State& s) { RunMixed(s, false); }

// A chart's text on a thread that renders one chart after another, a device each: the title, the
// axis labels and the legend in three fonts, drawn in one frame, then the device disposed. The
// baseline makes, renders and disposes the same device without the text, so the difference is
// what the fonts cost a chart: opening the faces, measuring and rendering the glyphs, and
// painting and uploading the glyph sheets.
void RunChart(benchmark::State& state, bool bText) {
    const std::vector<std::string> labels = {"Sales by quarter", "Q1 2024", "Q2 2024", "Q3 2024", "Q4 2024",
                                             "0", "250", "500", "750", "1,000", "North", "South", "East", "West"};
    for (auto _ : state) {
        TextBenchDevice d;
        d.Init(true, nullptr, Platform::Size(320, 240), -1);
        std::vector<GL2DFont*> fonts;
        if (bText)
            for (const auto& [em, style] : {std::pair{16.0f, Platform::FontStyle::Bold}, std::pair{11.0f, Platform::FontStyle::Regular},
                                            std::pair{10.0f, Platform::FontStyle::Italic}}) {
                fonts.push_back(d.GetFontCollection()->Request2DFont(Platform::Font("DejaVu Sans", em, style), false));
                fonts.back()->AddRef();
            }
        d.scene = [&] {
            d.SetUpFrame();
            for (size_t i = 0; i < labels.size() && !fonts.empty(); ++i)
                fonts[i == 0 ? 0 : i < 10 ? 1 : 2]->DrawString(10.0f, 10.0f + 15.0f * float(i), 0.0f, labels[i], 0);
            d.EndFrame();
        };
        d.Render();
        for (GL2DFont* f : fonts) f->Release();
        d.Dispose();
    }
}

void BM_Baseline_ChartWithoutText(benchmark::State& s) { RunChart(s, false); }
void BM_Library_ChartText(benchmark::State& s) { RunChart(s, true); }

void BM_Baseline_Glyphs10000(benchmark::State& s) { Run(s, false); }
void BM_Library_Glyphs10000(benchmark::State& s) { Run(s, true); }

}  // namespace

BENCHMARK(BM_Baseline_Glyphs10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Library_Glyphs10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixedScripts_FirstFrameOfANewFont)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixedScripts_Frame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_Labels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Library_Labels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_ChartWithoutText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Library_ChartText)->Unit(benchmark::kMillisecond);
