// The layer arithmetic of an advanced-gradient point, shared by the point's own MergeColor and
// the creator's row loops so that both give the same pixels: the distance measures of the
// three shapes and the alpha that falls off with distance.
#pragma once

#include <ZARazi/GLAdvancedGradient.h>

#include <cmath>
#include <cstdint>

namespace Vevoror::Chart::ZARazi::Internal {

// A point ready for painting: position and reach in pixels, the angle's sine and cosine, and
// the colour in the 0..255 scale.
struct AdvancedGradientLayer {
    int32_t m_nX = 0;
    int32_t m_nY = 0;
    float m_fReach = 0.0f;
    float m_fSin = 0.0f;
    float m_fCos = 1.0f;
    float m_fRed = 0.0f;
    float m_fGreen = 0.0f;
    float m_fBlue = 0.0f;
    PointShape m_nShape = PointShape::Circle;

    AdvancedGradientLayer(const GLAdvancedGradientPoint& point, int32_t nX, int32_t nY, float fReach)
        : m_nX(nX),
          m_nY(nY),
          m_fReach(fReach),
          m_fSin(float(std::sin(double(point.GetAngleRadians())))),
          m_fCos(float(std::cos(double(point.GetAngleRadians())))),
          m_fRed(point.GetColor().R),
          m_fGreen(point.GetColor().G),
          m_fBlue(point.GetColor().B),
          m_nShape(point.GetShape()) {}

    // Distance of pixel (x, y) by the shape's measure; 0 for a shape outside the three.
    template <PointShape kShape>
    float Distance(int32_t x, int32_t y) const {
        const int32_t dx = x - m_nX, dy = y - m_nY;
        if constexpr (kShape == PointShape::Circle) {
            return float(std::sqrt(double(int64_t(dx) * dx + int64_t(dy) * dy)));
        } else if constexpr (kShape == PointShape::Line) {
            return std::fabs(float(dx) * m_fSin - float(dy) * m_fCos);
        } else if constexpr (kShape == PointShape::Rectangle) {
            return std::fmax(std::fabs(float(dx) * m_fSin - float(dy) * m_fCos),
                             std::fabs(float(dx) * m_fCos + float(dy) * m_fSin));
        } else {
            return 0.0f;
        }
    }

    float Distance(int32_t x, int32_t y) const {
        switch (m_nShape) {
        case PointShape::Circle: return Distance<PointShape::Circle>(x, y);
        case PointShape::Line: return Distance<PointShape::Line>(x, y);
        case PointShape::Rectangle: return Distance<PointShape::Rectangle>(x, y);
        }
        return 0.0f;
    }

    // The layer's alpha at distance d, 0..255; negative when the layer does not reach that far
    // (also for a reach or distance that is not a number). A reach of 0 covers only the point
    // itself, at full strength.
    float Alpha(float d) const {
        if (!(d <= m_fReach)) return -1.0f;
        const float fRatio = m_fReach > 0.0f ? d / m_fReach : 0.0f;
        const float fAlpha = (1.0f - fRatio) * 255.0f;
        // An infinite reach at an infinite distance gives no number: no strength either.
        return fAlpha > 0.0f ? (fAlpha < 255.0f ? fAlpha : 255.0f) : 0.0f;
    }
};

// One channel of a source-over blend in the 0..255 scale, as GLInternalColor::MergeColor does
// with csfSourceAlpha and csfOneMinusSourceAlpha.
inline float BlendChannel(float fSource, float fDest, float fSourceFactor, float fDestFactor) {
    const float f = fSource * fSourceFactor + fDest * fDestFactor;
    return f < 0.0f ? 0.0f : (f > 255.0f ? 255.0f : f);
}

// The blend factor of an alpha in the 0..255 scale.
inline float AlphaFactor(float fAlpha) { return float(fAlpha * (1.0 / 255)); }

}  // namespace Vevoror::Chart::ZARazi::Internal
