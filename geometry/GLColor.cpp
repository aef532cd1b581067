// GLInternalColor arithmetic, clamping and blending.
#include <ZARazi/GLColor.h>

#include <algorithm>

#include "device/GLCalls.h"

namespace Vevoror::Chart::ZARazi {

namespace {

// Adds, divides, clamps and blends RGBA colours with float channels. MergeColor works on a 0 to
// 255 scale: it asks BlendFactors for a weight per channel for each colour, adds the weighted
// channels and clamps the sums. The other operators do not clamp, so intermediate sums may exceed
// 255. Apply3f sends the channels unscaled, so they must already be in OpenGL's 0 to 1 range when
// it is called.
constexpr double c1By255 = 1.0 / 255;

float Scale255(float fChannel) { return static_cast<float>(fChannel * c1By255); }

// The four per-channel factors that nFactor selects.
GLInternalColor BlendFactors(GLColorScaleFactor nFactor, const GLInternalColor& rSource,
                             const GLInternalColor& rDest) {
    auto all = [](float f) { return GLInternalColor(f, f, f, f); };
    switch (nFactor) {
        case csfZero:
            return all(0.0f);
        case csfOne:
            return all(1.0f);
        case csfSourceColor:
            return {Scale255(rSource.r), Scale255(rSource.g), Scale255(rSource.b), Scale255(rSource.a)};
        case csfOneMinusSourceColor:
            return {1.0f - Scale255(rSource.r), 1.0f - Scale255(rSource.g), 1.0f - Scale255(rSource.b),
                    1.0f - Scale255(rSource.a)};
        case csfDestColor:
            return {Scale255(rDest.r), Scale255(rDest.g), Scale255(rDest.b), Scale255(rDest.a)};
        case csfOneMinusDestColor:
            return {1.0f - Scale255(rDest.r), 1.0f - Scale255(rDest.g), 1.0f - Scale255(rDest.b),
                    1.0f - Scale255(rDest.a)};
        case csfSourceAlpha:
            return all(Scale255(rSource.a));
        case csfOneMinusSourceAlpha:
            return all(1.0f - Scale255(rSource.a));
        case csfDestAlpha:
            return all(Scale255(rDest.a));
        case csfOneMinusDestAlpha:
            return all(1.0f - Scale255(rDest.a));
        case csfSourceAlphaSaturate:
            return all(Scale255(std::min(rSource.a, 255.0f - rDest.a)));
    }
    // Reached only for a value outside the listed factors, which then weighs as zero.
    return all(0.0f);
}

}  // namespace

void GLInternalColor::Init() { r = g = b = a = 0; }

void GLInternalColor::Apply3f() const { gl::Color3f(r, g, b); }

GLInternalColor GLInternalColor::operator+(const GLInternalColor& rWith) const {
    return {r + rWith.r, g + rWith.g, b + rWith.b, a + rWith.a};
}

// One reciprocal serves all four channels; a zero fDiv gives infinite or NaN channels, not an
// exception.
GLInternalColor GLInternalColor::operator/(float fDiv) const {
    float fInv = 1.0f / fDiv;
    return {r * fInv, g * fInv, b * fInv, a * fInv};
}

// NaN fails both comparisons and is returned unchanged.
float GLInternalColor::ClampValue(float fValue) {
    if (fValue < 0.0f) return 0.0f;
    if (fValue > 255.0f) return 255.0f;
    return fValue;
}

// With csfSourceAlpha and csfOneMinusSourceAlpha, source red 200 at alpha 128 over destination red
// 100 gives 200 × 0.502 + 100 × 0.498, about 150.2. Alpha is blended by the same rule as the
// colour channels.
GLInternalColor GLInternalColor::MergeColor(const GLInternalColor& rSource, const GLInternalColor& rDest,
                                            GLColorScaleFactor nSourceFactor, GLColorScaleFactor nDestFactor) {
    GLInternalColor fs = BlendFactors(nSourceFactor, rSource, rDest);
    GLInternalColor fd = BlendFactors(nDestFactor, rSource, rDest);
    return {ClampValue(rSource.r * fs.r + rDest.r * fd.r), ClampValue(rSource.g * fs.g + rDest.g * fd.g),
            ClampValue(rSource.b * fs.b + rDest.b * fd.b), ClampValue(rSource.a * fs.a + rDest.a * fd.a)};
}

}  // namespace Vevoror::Chart::ZARazi
