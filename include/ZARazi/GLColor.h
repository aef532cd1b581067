// GLInternalColor, the four-float colour record handed to OpenGL or blended in the 0..255
// scale by the gradient generators, and GLColorScaleFactor, its blend factors.
#pragma once

#include <cstdint>
#include <type_traits>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

// Blend factors of GLInternalColor::MergeColor. Unlike OpenGL's blend factors, the
// destination-colour factors come before the source-alpha ones.
enum GLColorScaleFactor : int32_t {
    csfZero = 0,
    csfOne = 1,
    csfSourceColor = 2,
    csfOneMinusSourceColor = 3,
    csfDestColor = 4,
    csfOneMinusDestColor = 5,
    csfSourceAlpha = 6,
    csfOneMinusSourceAlpha = 7,
    csfDestAlpha = 8,
    csfOneMinusDestAlpha = 9,
    csfSourceAlphaSaturate = 10,
};

// Four consecutive floats r, g, b, a. The scale is up to the user: 0..1 for Apply3f,
// 0..255 for ClampValue and MergeColor.
struct GLInternalColor {
    float r;
    float g;
    float b;
    float a;

    constexpr GLInternalColor() : r(0), g(0), b(0), a(0) {}
    constexpr GLInternalColor(float fRed, float fGreen, float fBlue, float fAlpha)
        : r(fRed), g(fGreen), b(fBlue), a(fAlpha) {}

    void Init();
    // Sends r, g, b as the current OpenGL colour; alpha is not sent.
    void Apply3f() const;

    GLInternalColor operator+(const GLInternalColor& rWith) const;
    // Multiplies every channel by the reciprocal of fDiv.
    GLInternalColor operator/(float fDiv) const;

    // Limits to 0..255; NaN passes through.
    static float ClampValue(float fValue);
    // Per channel: source × source factor + destination × destination factor, limited to
    // 0..255. A factor value outside GLColorScaleFactor counts as csfZero.
    static GLInternalColor MergeColor(const GLInternalColor& rSource, const GLInternalColor& rDest,
                                      GLColorScaleFactor nSourceFactor, GLColorScaleFactor nDestFactor);
};

static_assert(sizeof(GLInternalColor) == 4 * sizeof(float));
static_assert(std::is_standard_layout_v<GLInternalColor> && std::is_trivially_copyable_v<GLInternalColor>);

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
