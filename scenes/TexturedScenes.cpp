// The textured sample chart: one bar per map layout, each showing the same picture on its
// faces, so that the layouts can be compared side by side.
#include "scenes/TexturedScenes.h"

#include "charts/frame/ChartScene.h"
#include "scenes/SamplePicture.h"

#include <ZARazi/GLBar.h>
#include <ZARazi/GLImageTexture.h>
#include <ZARazi/GLTextureCollection.h>
#include <ZARazi/GLTextureMapper.h>

#include <array>
#include <string>

namespace ZARaziRender {

namespace {

class TexturedBars : public ChartScene {
public:
    TexturedBars(const CameraOptions& options, const std::string& picture)
        : ChartScene(Z::GLProjectionType::Perspective, 18.0f, 10.0f, options), m_sPicture(picture) {
        m_vecDimensions = Z::GLVector(8.4f, 2.6f, 1.2f);
        m_vecOffset = Z::GLVector(0.0f, -1.1f, 0.0f);
        FitWithMargin(3.0f);
        // Centered and Tiled show the picture at its pixel size: 1/300 of a unit per pixel makes
        // the 256-pixel-wide picture a little smaller than a bar's face.
        SetCoordinatesRatio(1.0f / 300.0f);
        for (size_t i = 0; i < m_arrMappers.size(); ++i) m_arrMappers[i].TextureMapLayout = Z::MapLayout(int(i));
        // Tiled repeats the picture at half its size.
        m_arrMappers[size_t(Z::MapLayout::Tiled)].XTextureScale = 0.5f;
        m_arrMappers[size_t(Z::MapLayout::Tiled)].YTextureScale = 0.5f;
        m_Material = SolidMaterial(1.0f, 1.0f, 1.0f);
    }
    void RenderScene() override {
        // Textures are sized to what the driver allows, which the device knows once it is
        // initialised: the picture is requested in the first frame. A bad file stops the frame
        // with an error that names it.
        if (!m_pTexture)
            m_pTexture = HoldTexture(GetTextureCollection()->RequestImageTexture(m_sPicture, false, P::Color()));
        BeginFrame();
        ActivatePolygonRendering();
        SetMaterial(m_Material);
        const int n = int(m_arrMappers.size());
        for (int i = 0; i < n; ++i) {
            SetTexture(m_pTexture, &m_arrMappers[size_t(i)]);
            Bar->Center = Z::GLVector(1.2f * (i - 0.5f * (n - 1)), 1.1f, 0.0f);
            Bar->Dimensions = Z::GLVector(1.0f, 2.2f, 1.0f);
            SetEventSink(&m_Bars, i);
            Bar->Render();
        }
        SetTexture(nullptr, nullptr);
        DeactivatePolygonRendering();
        if (!IsImageRendering()) return;

        ActivateLineRendering();
        SetColor(0.2f, 0.2f, 0.25f, 1.0f);
        for (int i = 0; i < n; ++i) {
            Bar->Center = Z::GLVector(1.2f * (i - 0.5f * (n - 1)), 1.1f, 0.0f);
            Bar->RenderBorder();
        }
        DeactivateLineRendering();
    }

private:
    std::string m_sPicture;
    Z::GLTexture* m_pTexture = nullptr;
    // One mapper per layout: Stretched, Fitted, Centered, Tiled, StretchedToWidth,
    // StretchedToHeight, CropFitted.
    std::array<Z::GLTextureMapper, 7> m_arrMappers;
    ChartObject m_Bars{1, [](int32_t i) {
        static constexpr const char* c_Layouts[7] = {"Stretched", "Fitted", "Centered", "Tiled",
                                                     "StretchedToWidth", "StretchedToHeight", "CropFitted"};
        return std::string("Picture, ") + c_Layouts[i];
    }};
    Z::GLMaterial m_Material;
};

}  // namespace

std::unique_ptr<Z::GLDevice> MakeTexturedBars(const CameraOptions& o) {
    return std::make_unique<TexturedBars>(o, o.texture.empty() ? SamplePicturePath() : o.texture);
}

}  // namespace ZARaziRender
