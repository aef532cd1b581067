// What the drawing code needs from a font beyond its public face: the glyph index of a
// character and the coverage of a glyph.
#pragma once

#include <ZARazi/Platform/Font.h>

#include <cstdint>
#include <vector>

namespace Vevoror::Chart::ZARazi::Platform::Internal {

// A glyph's gray coverage, nWidth × nHeight bytes in rows of nStride (a multiple of 4, as an
// 8-bit alpha image needs), placed with its left column nLeft pixels right of the pen and its top
// row nTop pixels above the baseline. Empty for a glyph that covers nothing.
struct GlyphCoverage {
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    int32_t nStride = 0;
    int32_t nLeft = 0;
    int32_t nTop = 0;
    std::vector<uint8_t> arrCoverage;
};
// The coverage of a glyph of the font, rendered with the hinting its advances are measured with
// and kept by the font; empty once the font is disposed.
const GlyphCoverage& GetGlyphCoverage(const Font& font, uint32_t nGlyph);
// The glyph that draws a character, from the face or a fallback font (see Font); 0, the
// face's missing-glyph shape, when no installed font has it.
uint32_t GetGlyphIndex(const Font& font, char32_t code);

}  // namespace Vevoror::Chart::ZARazi::Platform::Internal
