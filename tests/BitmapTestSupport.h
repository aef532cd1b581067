// Helpers shared by the bitmap and drawing tests: names of formats and row orders, colour text,
// and what a colour reads back as once stored in a bitmap of a given format.
#pragma once

#include <ZARazi/Platform/Bitmap.h>

#include <string>

namespace ZARaziTest {

namespace P = Vevoror::Chart::ZARazi::Platform;

inline const char* Name(P::PixelFormat format) {
    switch (format) {
    case P::PixelFormat::Format24bppRgb: return "24bppRgb";
    case P::PixelFormat::Format32bppRgb: return "32bppRgb";
    case P::PixelFormat::Format32bppArgb: return "32bppArgb";
    case P::PixelFormat::Format8bppIndexed: return "8bppIndexed";
    }
    return "?";
}
inline const char* Name(P::RowOrder order) { return order == P::RowOrder::TopDown ? "TopDown" : "BottomUp"; }

inline std::string Text(P::Color c) {
    return "(A " + std::to_string(c.A) + ", R " + std::to_string(c.R) + ", G " + std::to_string(c.G) + ", B " +
           std::to_string(c.B) + ")";
}

// The gray palette entry nearest to c, found by trying them all.
inline P::Color NearestGray(P::Color c) {
    int nBest = 0, nBestDistance = 1 << 30;
    for (int i = 0; i < 256; ++i) {
        const int dA = 255 - c.A, dR = i - c.R, dG = i - c.G, dB = i - c.B;
        const int nDistance = dA * dA + dR * dR + dG * dG + dB * dB;
        if (nDistance < nBestDistance) nBest = i, nBestDistance = nDistance;
    }
    return P::Color(255, uint8_t(nBest), uint8_t(nBest), uint8_t(nBest));
}

// What colour c reads back as once stored in a bitmap of the format (8-bit: gray palette).
inline P::Color Stored(P::PixelFormat format, P::Color c) {
    switch (format) {
    case P::PixelFormat::Format32bppArgb: return c;
    case P::PixelFormat::Format8bppIndexed: return NearestGray(c);
    default: return P::Color(255, c.R, c.G, c.B);
    }
}

}  // namespace ZARaziTest
