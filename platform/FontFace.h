// What the drawing code needs from a font beyond its public face: the glyph index of a
// character, the coverage of a glyph, and text laid out into positioned glyphs.
#pragma once

#include <ZARazi/Platform/Font.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct FT_FaceRec_* FT_Face;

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
// The font's own face (null once disposed) and the pen advance of one of its glyphs.
FT_Face GetPrimaryFace(const Font& font);
int32_t GetGlyphAdvance(const Font& font, uint32_t nGlyph);
// Renders the glyph loaded in the face's slot into g (empty when it covers nothing).
void RenderLoadedGlyph(FT_Face hFace, bool bEmbolden, GlyphCoverage& g);

// A face that shaped text draws from: a font file at a pixel size, opened on the thread that
// shapes (see TextShaping.cpp), with the coverage of the glyphs drawn from it so far.
class ShapingFace;
// Its identity (file, index, size, synthetic bold), the same on every thread.
const std::string& FaceKeyOf(const ShapingFace& face);

// A glyph placed on a line: fX from the line's start, fY below the baseline, whole pixels.
// pFace is null for a glyph of the font's own face (an index of GetGlyphIndex's kind).
struct PlacedGlyph {
    std::shared_ptr<ShapingFace> pFace;
    uint32_t nGlyph = 0;
    float fX = 0.0f;
    float fY = 0.0f;
};
struct LaidOutLine {
    std::vector<PlacedGlyph> arrGlyphs;
    float fWidth = 0.0f;
};
// A text laid out line by line ("\n" ends a line, "\r" is dropped): each line's glyphs in the
// order they stand on the line, left to right.
struct LaidOutText {
    std::vector<LaidOutLine> arrLines;
    float fWidth = 0.0f;
    bool bShaped = false;
};

// Appends the UTF-8 form of a code (a surrogate or a code past U+10FFFF is the caller's
// business: decoded text holds none).
void AppendUtf8(std::string& out, char32_t c);

// Whether a text needs the shaping road: a character that is not one the font's own face
// draws alone (right-to-left, joining, combining or cluster-forming scripts, marks, joiners,
// selectors, or a character the face lacks). Other text lays out character by character with
// the face's advances and kerning, as it always has.
bool NeedsShaping(const Font& font, const std::u32string& codes);
// The text laid out: character by character when it does not need shaping, otherwise
// itemised, put in visual order, matched to fonts and shaped by Pango and HarfBuzz.
LaidOutText LayOutText(const Font& font, const std::string& text);
// The coverage of a placed glyph; valid until the next layout on this thread.
const GlyphCoverage& CoverageOf(const Font& font, const PlacedGlyph& glyph);

// Where a text may be cut: after code i of the text (0-based, in logical order) when
// arrCut[i + 1] is true, with arrWidth[i + 1] the width of codes [0, i] shaped as part of
// the whole text; arrCut[0] (nothing kept) is true. A cut never falls inside a grapheme
// cluster or a word of a joining script. One line ("\n" and "\r" count as characters).
struct CutPoints {
    std::vector<bool> arrCut;
    std::vector<float> arrWidth;
};
CutPoints FindCutPoints(const Font& font, const std::u32string& codes);

// What the shaping road holds on this thread, for tests and budgets: open faces, glyph
// coverages kept, and the fonts Pango has matched since its caches were last emptied.
struct ShapingCacheSize {
    size_t nFaces = 0;
    size_t nGlyphs = 0;
    size_t nCoverageBytes = 0;
    size_t nFontMapFonts = 0;
};
// The budgets of the thread's caches, and what ordinary text stays within (TrimTextCaches).
constexpr size_t cShapingFaceBudget = 64;
constexpr size_t cShapingCoverageBudget = size_t(32) << 20;
constexpr size_t cShapingFontMapBudget = 256;
constexpr ShapingCacheSize cUsualShapingCaches{16, 0, size_t(8) << 20, 48};
ShapingCacheSize GetShapingCacheSize();
// Empties the thread's caches when they hold more than cUsualShapingCaches (TrimTextCaches).
void TrimShapingCaches();

}  // namespace Vevoror::Chart::ZARazi::Platform::Internal
