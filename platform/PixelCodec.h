// Reading and writing single pixels in the bitmap formats; shared by Bitmap and Graphics.
#pragma once

#include <ZARazi/Platform/Bitmap.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vevoror::Chart::ZARazi::Platform::Internal {

// The palette entry closest to the colour (squared distance over A, R, G, B); the first of
// equally close entries wins, and an empty palette gives 0.
inline uint8_t NearestPaletteIndex(const std::vector<Color>& palette, Color color) {
    uint8_t nBest = 0;
    int32_t nBestDistance = INT32_MAX;
    for (size_t i = 0; i < palette.size() && i < 256; ++i) {
        const Color& e = palette[i];
        const int32_t dA = int32_t(e.A) - color.A, dR = int32_t(e.R) - color.R;
        const int32_t dG = int32_t(e.G) - color.G, dB = int32_t(e.B) - color.B;
        const int32_t nDistance = dA * dA + dR * dR + dG * dG + dB * dB;
        if (nDistance < nBestDistance) {
            nBestDistance = nDistance;
            nBest = uint8_t(i);
            if (nDistance == 0) break;
        }
    }
    return nBest;
}

// The entry of the 256-level gray palette nearest to the colour: the rounded mean of R, G and B
// (the alpha term is the same for every entry, and the mean never falls halfway between two).
inline uint8_t NearestGrayIndex(Color color) {
    return uint8_t((int32_t(color.R) + color.G + color.B + 1) / 3);
}

// An index past the end of a short palette reads as opaque black.
inline Color DecodePixel(const uint8_t* pRow, int32_t x, PixelFormat format, const std::vector<Color>& palette) {
    switch (format) {
    case PixelFormat::Format24bppRgb: {
        const uint8_t* p = pRow + ptrdiff_t(x) * 3;
        return Color(255, p[2], p[1], p[0]);
    }
    case PixelFormat::Format32bppRgb: {
        const uint8_t* p = pRow + ptrdiff_t(x) * 4;
        return Color(255, p[2], p[1], p[0]);
    }
    case PixelFormat::Format32bppArgb: {
        const uint8_t* p = pRow + ptrdiff_t(x) * 4;
        return Color(p[3], p[2], p[1], p[0]);
    }
    case PixelFormat::Format8bppIndexed: {
        const uint8_t nIndex = pRow[x];
        return nIndex < palette.size() ? palette[nIndex] : Color(255, 0, 0, 0);
    }
    }
    return Color();
}

// Formats without alpha drop it; the 8-bit format stores the nearest palette entry.
inline void EncodePixel(uint8_t* pRow, int32_t x, PixelFormat format, Color color, const std::vector<Color>& palette) {
    switch (format) {
    case PixelFormat::Format24bppRgb: {
        uint8_t* p = pRow + ptrdiff_t(x) * 3;
        p[0] = color.B;
        p[1] = color.G;
        p[2] = color.R;
        break;
    }
    case PixelFormat::Format32bppRgb:
    case PixelFormat::Format32bppArgb: {
        uint8_t* p = pRow + ptrdiff_t(x) * 4;
        p[0] = color.B;
        p[1] = color.G;
        p[2] = color.R;
        p[3] = format == PixelFormat::Format32bppArgb ? color.A : 255;
        break;
    }
    case PixelFormat::Format8bppIndexed:
        pRow[x] = NearestPaletteIndex(palette, color);
        break;
    }
}

}  // namespace Vevoror::Chart::ZARazi::Platform::Internal
