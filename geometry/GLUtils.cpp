// GLUtils: angle conversion, clamping, and colour and vector to float-array conversion.
#include <ZARazi/GLUtils.h>

namespace Vevoror::Chart::ZARazi {

namespace {

constexpr double cPi = 3.1415926535;
constexpr float c1By255 = 1.0f / 255.0f;

// Truncates fChannel × 255 toward zero. NaN, infinities and values far outside the byte range
// become -1, which the checked colour constructor rejects like any other out-of-range channel;
// converting them to int directly would be undefined.
int TruncateChannel(float fChannel) {
    float fScaled = fChannel * 255.0f;
    if (!(fScaled > -1.0f && fScaled < 256.0f)) return -1;
    return static_cast<int>(fScaled);
}

}  // namespace

float GLUtils::Degree2Rad(float fDegree) {
    return static_cast<float>(fDegree * cPi * (1.0 / 180));
}

float GLUtils::Rad2Degree(float fRadians) {
    float fTimes180 = fRadians * 180.0f;
    return static_cast<float>(fTimes180 * (1.0 / cPi));
}

void GLUtils::ClampValueInt(int nMinValue, int nMaxValue, int& nValue) {
    if (nValue < nMinValue)
        nValue = nMinValue;
    else if (nValue > nMaxValue)
        nValue = nMaxValue;
}

void GLUtils::ClampValueFloat(float fMinValue, float fMaxValue, float& fValue) {
    if (fValue < fMinValue)
        fValue = fMinValue;
    else if (fValue > fMaxValue)
        fValue = fMaxValue;
}

void GLUtils::Color2FloatArray(const Platform::Color& rgbColor, float* arrColors) {
    arrColors[0] = rgbColor.R * c1By255;
    arrColors[1] = rgbColor.G * c1By255;
    arrColors[2] = rgbColor.B * c1By255;
    arrColors[3] = rgbColor.A * c1By255;
}

Platform::Color GLUtils::FloatArray2Color(const float* arrColors) {
    return Platform::Color::FromArgbChecked(TruncateChannel(arrColors[3]), TruncateChannel(arrColors[0]),
                                            TruncateChannel(arrColors[1]), TruncateChannel(arrColors[2]));
}

void GLUtils::Vector2FloatArray4(const GLVector& vecVector, float* arrCoordinates) {
    arrCoordinates[0] = vecVector.x;
    arrCoordinates[1] = vecVector.y;
    arrCoordinates[2] = vecVector.z;
}

}  // namespace Vevoror::Chart::ZARazi
