// The N x N lit bar chart through the library, as a host program writes it: a device on a
// 24-bit bitmap surface, the bars through GLBar with one material per row, four jittered
// passes when asked, RenderToBitmap and Bitmap::Save. The same picture as e2e_rawgl.
#include "E2EScene.h"

#include <ZARazi/ZARazi.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <exception>
#include <vector>

using namespace Vevoror::Chart::ZARazi;

namespace {

class BarChart : public GLDevice {
public:
    explicit BarChart(const E2E::Options& o) : m_Options(o) {
        for (int j = 0; j < o.n; ++j) {
            const E2E::Material m = E2E::RowMaterial(o.n, j);
            GLMaterial g;
            g.SetAmbientDiffuse(m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3]);
            g.SetSpecular(m.specular[0], m.specular[1], m.specular[2], m.specular[3]);
            g.SetShininess(m.shininess);
            m_arrMaterials.push_back(g);
        }
    }

    void OnRender() override {
        const E2E::Options& o = m_Options;
        E2E::SetUpView(o, GetJitterOffsetX(), GetJitterOffsetY());
        m_bLightsEnabled = true;
        ActivatePolygonRendering();
        for (int j = 0; j < o.n; ++j) {
            SetMaterial(m_arrMaterials[size_t(j)]);
            for (int i = 0; i < o.n; ++i) {
                const E2E::Bar b = E2E::BarAt(o.n, i, j);
                Bar->Center = GLVector(b.cx, b.cy, b.cz);
                Bar->Dimensions = GLVector(b.sx, b.sy, b.sz);
                Bar->Render();
            }
        }
        DeactivatePolygonRendering();
    }

private:
    E2E::Options m_Options;
    std::vector<GLMaterial> m_arrMaterials;
};

}  // namespace

int main(int argc, char** argv) {
    const E2E::Options o = E2E::Parse(argc, argv);
    try {
        BarChart chart(o);
        chart.SetEnableJittering(o.jitter > 1);
        chart.SetJitteringSteps(o.jitter);
        chart.Init(true, nullptr, Platform::Size(o.width, o.height), 24);
        Platform::Bitmap bitmap(o.width, o.height, Platform::PixelFormat::Format24bppRgb);
        chart.RenderToBitmap(&bitmap);
        E2E::WriteRaw(o.raw, bitmap.GetRow(0), o.width, o.height, bitmap.GetStride(), 3);
        Platform::PngSaveOptions png;
        png.Level = o.pngLevel;
        png.Threads = o.pngThreads;
        if (E2E::WantsFile(o)) bitmap.Save(o.out, png);
        chart.Dispose();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "e2e_host: %s\n", e.what());
        return 1;
    }
    return 0;
}
