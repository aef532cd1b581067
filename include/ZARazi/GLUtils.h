// GLUtils, static conversion and clamping helpers, and the angle constants fRad0..fRad360.
#pragma once

#include <numbers>

#include <ZARazi/GLVector.h>
#include <ZARazi/Platform/Types.h>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

inline constexpr float fRad0 = 0.0f;
inline constexpr float fRad90 = static_cast<float>(std::numbers::pi / 2);
inline constexpr float fRad180 = static_cast<float>(std::numbers::pi);
inline constexpr float fRad270 = static_cast<float>(3 * std::numbers::pi / 2);
inline constexpr float fRad360 = static_cast<float>(2 * std::numbers::pi);

struct GLUtils {
    static float Degree2Rad(float fDegree);
    static float Rad2Degree(float fRadians);

    // nValue below nMinValue becomes nMinValue, else above nMaxValue becomes nMaxValue.
    static void ClampValueInt(int nMinValue, int nMaxValue, int& nValue);
    // The same for floats; NaN is left unchanged.
    static void ClampValueFloat(float fMinValue, float fMaxValue, float& fValue);

    // Writes R, G, B, A scaled to 0..1 into arrColors[0..3].
    static void Color2FloatArray(const Platform::Color& rgbColor, float* arrColors);
    // Reads R, G, B, A from arrColors[0..3], each scaled by 255 and truncated. A channel that
    // does not land in 0..255 (NaN included) throws std::invalid_argument.
    static Platform::Color FloatArray2Color(const float* arrColors);
    // Writes x, y, z into arrCoordinates[0..2]; arrCoordinates[3] (a w, say) is left alone.
    static void Vector2FloatArray4(const GLVector& vecVector, float* arrCoordinates);
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
