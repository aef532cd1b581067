// Two-colour linear gradients: their description (style, variant, two colours), the creator that
// paints one into a square bitmap line by line, and the texture made from such a painting.
#pragma once

#include <ZARazi/GLTexture.h>
#include <ZARazi/Platform/Bitmap.h>
#include <ZARazi/Platform/Graphics.h>
#include <ZARazi/Platform/Types.h>

#include <cstdint>
#include <memory>
#include <vector>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

// The fill enumerations are scoped, so that their plain names stay clear of the platform's
// records (Rectangle) and the device's shapes (Line, Sphere).
//
// The direction or shape of the colour change.
enum class GradientStyle : int32_t {
    Horizontal = 0,    // from top to bottom (horizontal bands)
    Vertical = 1,      // from left to right (vertical bands)
    DiagonalUp = 2,    // from the top-left corner to the bottom-right one
    DiagonalDown = 3,  // from the top-right corner to the bottom-left one
    FromCorner = 4,    // outward from one corner, bands shaped like the square's corner
    FromCenter = 5,    // outward from the centre, bands shaped like concentric squares
};

// Which colour goes where; Variant3 and Variant4 run out and back (colour 1 at both ends and
// colour 2 in the middle, or the reverse), except with FromCorner, where the four variants
// are the four corners.
enum class GradientVariant : int32_t {
    Variant1 = 0,
    Variant2 = 1,
    Variant3 = 2,
    Variant4 = 3,
};

struct GLGradientDescription {
    GradientStyle m_nStyle = GradientStyle::Horizontal;
    GradientVariant m_nVariant = GradientVariant::Variant1;
    Platform::Color m_rgbColor1;
    Platform::Color m_rgbColor2;

    constexpr GLGradientDescription() = default;
    constexpr GLGradientDescription(GradientStyle nStyle, GradientVariant nVariant, Platform::Color rgbColor1,
                                    Platform::Color rgbColor2)
        : m_nStyle(nStyle), m_nVariant(nVariant), m_rgbColor1(rgbColor1), m_rgbColor2(rgbColor2) {}

    GradientStyle GetStyle() const { return m_nStyle; }
    GradientVariant GetVariant() const { return m_nVariant; }
    Platform::Color GetColor1() const { return m_rgbColor1; }
    Platform::Color GetColor2() const { return m_rgbColor2; }

    // All four fields equal, colours by A, R, G and B.
    constexpr bool operator==(const GLGradientDescription& o) const {
        return m_nStyle == o.m_nStyle && m_nVariant == o.m_nVariant && m_rgbColor1 == o.m_rgbColor1 &&
               m_rgbColor2 == o.m_rgbColor2;
    }
    constexpr bool operator!=(const GLGradientDescription& o) const { return !(*this == o); }
};

class GLGradientCreator {
public:
    // Paints the gradient into a new 32-bit ARGB bitmap of the size, which the caller owns. A
    // square size without dither is painted at its side; otherwise a square of the larger side
    // is painted and stretched to the size. Pixels no line reaches stay transparent black (a
    // style outside the six paints nothing); every painted pixel is opaque.
    std::unique_ptr<Platform::Bitmap> CreateGradient(const GLGradientDescription& rGradientDescription,
                                                     Platform::Size szBitmap, bool bDither);

    // Step nCurrent of nTotal from colour 1 to colour 2, per channel c1 + trunc((c2 - c1) *
    // nCurrent / nTotal + 0.5), opaque. Truncation toward zero leaves a falling channel one
    // above colour 2 at the last step. A total of 0 or less gives colour 1.
    static Platform::Color GetColor(int32_t nCurrent, int32_t nTotal, Platform::Color rgbColor1,
                                    Platform::Color rgbColor2);
    // One line of width 1 in the colour, without anti-aliasing.
    static void DrawLine(Platform::Graphics& graphics, Platform::Point pt1, Platform::Point pt2,
                         Platform::Color rgbColor);

protected:
    // Paints the description's style onto the n × n square.
    void Paint(Platform::Graphics& graphics, int32_t n);
    // The lines of each style, collected in drawing order and drawn in one pass.
    void PaintHorizontal(int32_t n, bool bVertical);
    void PaintDiagonalUp(int32_t n);
    void PaintDiagonalDown(int32_t n);
    void PaintFromCorner(int32_t n);
    void PaintFromCenter(Platform::Graphics& graphics, int32_t n);
    // The colours at the start, the middle and the end of the diagonal styles.
    void GetDiagonalColors(Platform::Color& A, Platform::Color& B, Platform::Color& E) const;
    void AddLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Platform::Color rgbColor) {
        m_arrLines.push_back({Platform::Point(x1, y1), Platform::Point(x2, y2), rgbColor});
    }

    GLGradientDescription m_GradientDescription;
    std::vector<Platform::ColoredLine> m_arrLines;
};

class GLGradientTexture : public GLTexture {
public:
    explicit GLGradientTexture(GLDevice* pDevice) : GLTexture(pDevice) {}

    // Paints the description at 256 × 256 and builds an RGBA texture from it.
    void Create(const GLGradientDescription& rGradientDescription, bool bHasBorder, Platform::Color BorderColor);

    GLGradientDescription GetGradientDescription() const { return m_GradientDescription; }
    // Another gradient texture of an equal description with the same border.
    bool Equals(const GLSharedObject& other) const override;

    // Side of the painted square.
    static constexpr int32_t cPaintSize = 256;

private:
    GLGradientDescription m_GradientDescription;
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
