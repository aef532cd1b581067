// Checked construction of the platform colour type.
#include <ZARazi/Platform/Exceptions.h>
#include <ZARazi/Platform/Types.h>

#include <string>

namespace Vevoror::Chart::ZARazi::Platform {

namespace {

// Builds a colour from four ints by passing each through CheckedChannel, which throws with the
// channel's name for a value such as 256 that the cast to uint8_t would otherwise turn into 0.
uint8_t CheckedChannel(int nValue, const char* pName) {
    if (nValue < 0 || nValue > 255) {
        throw ArgumentException(std::string("Color::FromArgbChecked: channel ") + pName + " = " +
                                std::to_string(nValue) + " is outside 0..255");
    }
    return uint8_t(nValue);
}

}  // namespace

Color Color::FromArgbChecked(int a, int r, int g, int b) {
    // Separate statements fix the order of the checks, so with several bad channels the first is
    // reported.
    const uint8_t nA = CheckedChannel(a, "alpha");
    const uint8_t nR = CheckedChannel(r, "red");
    const uint8_t nG = CheckedChannel(g, "green");
    const uint8_t nB = CheckedChannel(b, "blue");
    return Color(nA, nR, nG, nB);
}

}  // namespace Vevoror::Chart::ZARazi::Platform
