// Two-colour hatch patterns: the 48 designs of 8 × 8 pixels, the creator that tiles one over a
// bitmap, and the 64 × 64 texture made from such a painting.
#pragma once

#include <ZARazi/GLTexture.h>
#include <ZARazi/Platform/Bitmap.h>
#include <ZARazi/Platform/Graphics.h>
#include <ZARazi/Platform/Types.h>

#include <cstdint>
#include <memory>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

enum class PatternType : int32_t {
    Percent5 = 0,
    Percent10 = 1,
    Percent20 = 2,
    Percent25 = 3,
    Percent30 = 4,
    Percent40 = 5,
    Percent50 = 6,
    Percent60 = 7,
    Percent70 = 8,
    Percent75 = 9,
    Percent80 = 10,
    Percent90 = 11,
    LightDownwardDiagonal = 12,
    LightUpwardDiagonal = 13,
    DarkDownwardDiagonal = 14,
    DarkUpwardDiagonal = 15,
    WideDownwardDiagonal = 16,
    WideUpwardDiagonal = 17,
    LightVertical = 18,
    LightHorizontal = 19,
    NarrowVertical = 20,
    NarrowHorizontal = 21,
    DarkVertical = 22,
    DarkHorizontal = 23,
    DashedDownwardDiagonal = 24,
    DashedUpwardDiagonal = 25,
    DashedHorizontal = 26,
    DashedVertical = 27,
    SmallConfetti = 28,
    LargeConfetti = 29,
    ZigZag = 30,
    Wave = 31,
    DiagonalBrick = 32,
    HorizontalBrick = 33,
    Weave = 34,
    Plaid = 35,
    Divot = 36,
    DottedGrid = 37,
    DottedDiamond = 38,
    Shingle = 39,
    Trellis = 40,
    Sphere = 41,
    SmallGrid = 42,
    LargeGrid = 43,
    SmallCheckerBoard = 44,
    LargeCheckerBoard = 45,
    OutlinedDiamond = 46,
    SolidDiamond = 47,
};

class GLPatternCreator {
public:
    // Designs in the catalogue.
    static constexpr int32_t cPatternCount = 48;
    // Side of one cell of a design, in pixels.
    static constexpr int32_t cCellSize = 8;

    // A new 32-bit ARGB bitmap of the size (owned by the caller) covered with the design's cell
    // from the top left: set pixels in Color1, clear ones in Color2, both with their alpha.
    // Cells at the right and bottom edges are cut off. bDither has no effect. A type outside
    // the catalogue throws ArgumentException.
    std::unique_ptr<Platform::Bitmap> CreatePattern(PatternType nType, Platform::Color Color1, Platform::Color Color2,
                                                    Platform::Size szBitmap, bool bDither);

    // Whether pixel (x, y) of the design's cell is set; x and y are taken modulo 8.
    static bool IsSet(PatternType nType, int32_t x, int32_t y);

    // The designs as eight rows from the top, bit 7 the leftmost pixel.
    static const uint8_t c_arrPatterns[cPatternCount][cCellSize];

protected:
    // Builds the cell and copies it, unscaled, to every multiple of 8 inside the target.
    void DrawPatternBitmap(Platform::Graphics& graphics, Platform::Size szSize);

    PatternType m_nType = PatternType::Percent5;
    Platform::Color m_Color1 = Platform::Color(255, 255, 255, 255);
    Platform::Color m_Color2 = Platform::Color(255, 0, 0, 0);
};

class GLPatternTexture : public GLTexture {
public:
    // Side of the painted picture: eight cells each way.
    static constexpr int32_t cPaintSize = 64;

    explicit GLPatternTexture(GLDevice* pDevice) : GLTexture(pDevice) {}

    // Paints the design at 64 × 64 and builds an RGBA texture from it.
    void Create(PatternType nPatternType, Platform::Color Color1, Platform::Color Color2, bool bHasBorder,
                Platform::Color BorderColor);

    PatternType GetType() const { return m_nType; }
    Platform::Color GetColor1() const { return m_Color1; }
    Platform::Color GetColor2() const { return m_Color2; }
    // Another pattern texture of the same design, colours and border.
    bool Equals(const GLSharedObject& other) const override;

private:
    PatternType m_nType = PatternType::Percent5;
    Platform::Color m_Color1 = Platform::Color(255, 255, 255, 255);
    Platform::Color m_Color2 = Platform::Color(255, 0, 0, 0);
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
