// The fill galleries: a wall of bars, one fill texture each, seen slightly from the side so
// that the front and one side face show the fill.
#include "scenes/FillScenes.h"

#include "charts/frame/ChartScene.h"

#include <ZARazi/GLAdvancedGradient.h>
#include <ZARazi/GLBar.h>
#include <ZARazi/GLGradient.h>
#include <ZARazi/GLPattern.h>
#include <ZARazi/GLTextureCollection.h>

#include <functional>
#include <string>
#include <vector>

namespace ZARaziRender {

namespace {

// Makes the texture of cell i from the device's cache.
using TextureMaker = std::function<Z::GLTexture*(Z::GLTextureCollection&, int)>;

// The names of the hatch patterns, in the order of their numbers.
constexpr const char* c_PatternNames[Z::GLPatternCreator::cPatternCount] = {
    "Percent5", "Percent10", "Percent20", "Percent25", "Percent30", "Percent40", "Percent50", "Percent60",
    "Percent70", "Percent75", "Percent80", "Percent90", "LightDownwardDiagonal", "LightUpwardDiagonal",
    "DarkDownwardDiagonal", "DarkUpwardDiagonal", "WideDownwardDiagonal", "WideUpwardDiagonal", "LightVertical",
    "LightHorizontal", "NarrowVertical", "NarrowHorizontal", "DarkVertical", "DarkHorizontal",
    "DashedDownwardDiagonal", "DashedUpwardDiagonal", "DashedHorizontal", "DashedVertical", "SmallConfetti",
    "LargeConfetti", "ZigZag", "Wave", "DiagonalBrick", "HorizontalBrick", "Weave", "Plaid", "Divot", "DottedGrid",
    "DottedDiamond", "Shingle", "Trellis", "Sphere", "SmallGrid", "LargeGrid", "SmallCheckerBoard",
    "LargeCheckerBoard", "OutlinedDiamond", "SolidDiamond"};

class FillGallery : public ChartScene {
public:
    // Cell i shows the fill makeTexture makes for it; its tooltip, describe(i), names the fill.
    FillGallery(const CameraOptions& options, int nColumns, int nRows, TextureMaker makeTexture,
                ChartObject::Describe describe)
        : ChartScene(Z::GLProjectionType::Perspective, 14.0f, 8.0f, options),
          m_nColumns(nColumns),
          m_nRows(nRows),
          m_MakeTexture(std::move(makeTexture)),
          m_Cells(1, std::move(describe)) {
        m_vecDimensions = Z::GLVector(cPitch * nColumns, cPitch * nRows, 0.9f);
        m_vecOffset = Z::GLVector(0.0f, 0.0f, 0.0f);
        FitWithMargin(3.0f);
        m_Material = SolidMaterial(1.0f, 1.0f, 1.0f);
    }
    void RenderScene() override {
        // Requested in the first frame, when the device knows its largest texture size.
        if (m_arrTextures.empty()) {
            for (int i = 0; i < m_nColumns * m_nRows; ++i)
                m_arrTextures.push_back(HoldTexture(m_MakeTexture(*GetTextureCollection(), i)));
        }
        BeginFrame();
        ActivatePolygonRendering();
        SetMaterial(m_Material);
        for (int i = 0; i < m_nColumns * m_nRows; ++i) {
            SetTexture(m_arrTextures[size_t(i)], &m_Mapper);
            SetEventSink(&m_Cells, i);
            PlaceBar(i)->Render();
        }
        SetTexture(nullptr, nullptr);
        DeactivatePolygonRendering();
        if (!IsImageRendering()) return;

        ActivateLineRendering();
        SetColor(0.2f, 0.2f, 0.25f, 1.0f);
        for (int i = 0; i < m_nColumns * m_nRows; ++i) PlaceBar(i)->RenderBorder();
        DeactivateLineRendering();
    }

private:
    static constexpr float cPitch = 1.2f;

    // Cell i fills the rows from the top, left to right.
    Z::GLBar* PlaceBar(int i) {
        const int column = i % m_nColumns, row = i / m_nColumns;
        Bar->Center = Z::GLVector(cPitch * (column - 0.5f * (m_nColumns - 1)), cPitch * (0.5f * (m_nRows - 1) - row), 0.0f);
        Bar->Dimensions = Z::GLVector(1.0f, 1.0f, 0.6f);
        return Bar.get();
    }

    int m_nColumns;
    int m_nRows;
    TextureMaker m_MakeTexture;
    ChartObject m_Cells;
    std::vector<Z::GLTexture*> m_arrTextures;
    Z::GLTextureMapper m_Mapper;
    Z::GLMaterial m_Material;
};

P::Color Hue(int i, int n, uint8_t light) {
    // Round the colour circle in six ramps, the channels between light and 255.
    const float t = 6.0f * float(i % n) / float(n);
    const int ramp = int(t);
    const float f = t - float(ramp);
    const auto level = [light](float v) { return uint8_t(float(light) + (255.0f - float(light)) * v); };
    const float arr[6][3] = {{1, f, 0}, {1 - f, 1, 0}, {0, 1, f}, {0, 1 - f, 1}, {f, 0, 1}, {1, 0, 1 - f}};
    return P::Color::FromArgb(level(arr[ramp][0]), level(arr[ramp][1]), level(arr[ramp][2]));
}

}  // namespace

std::unique_ptr<Z::GLDevice> MakePatternGallery(const CameraOptions& o) {
    // 48 designs on eight columns and six rows: dark set pixels on light clear ones, the hue
    // turning along the wall.
    return std::make_unique<FillGallery>(o, 8, 6, [](Z::GLTextureCollection& textures, int i) {
        const P::Color dark = Hue(i, 48, 0), pale = Hue(i + 24, 48, 215);
        return textures.RequestPatternTexture(Z::PatternType(i), P::Color::FromArgb(dark.R / 2, dark.G / 2, dark.B / 2),
                                              pale, false, P::Color());
    }, [](int32_t i) { return "Pattern " + std::to_string(i) + ": " + c_PatternNames[i]; });
}

std::unique_ptr<Z::GLDevice> MakeSchemeGallery(const CameraOptions& o) {
    // The 24 schemes on six columns and four rows, each in another variant.
    return std::make_unique<FillGallery>(o, 6, 4, [](Z::GLTextureCollection& textures, int i) {
        Z::GLAdvancedGradientDescription desc;
        desc.SetPredefindedAdvancedGradient(Z::AdvancedGradientScheme(i), i % Z::GLAdvancedGradientDescription::cVariantCount);
        return textures.RequestAdvancedGradientTexture(desc, false, P::Color());
    }, [](int32_t i) {
        return std::string(SchemeName(Z::AdvancedGradientScheme(i))) + ", variant " +
               std::to_string(i % Z::GLAdvancedGradientDescription::cVariantCount);
    });
}

std::unique_ptr<Z::GLDevice> MakeGradientGallery(const CameraOptions& o) {
    // A column per style, a row per variant, from red to blue.
    return std::make_unique<FillGallery>(o, 6, 4, [](Z::GLTextureCollection& textures, int i) {
        const Z::GLGradientDescription desc(Z::GradientStyle(i % 6), Z::GradientVariant(i / 6),
                                            P::Color::FromArgb(220, 30, 30), P::Color::FromArgb(30, 60, 220));
        return textures.RequestGradientTexture(desc, false, P::Color());
    }, [](int32_t i) {
        return std::string(GradientStyleName(Z::GradientStyle(i % 6))) + ", " + GradientVariantName(Z::GradientVariant(i / 6));
    });
}

}  // namespace ZARaziRender
