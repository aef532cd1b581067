// Fonts: fontconfig picks the face file, FreeType reads its metrics, kerning and advances and
// renders its glyphs' coverage, which the drawing composites through Cairo. Each font opens its
// own FreeType library and face and keeps its own rendered glyphs, since FreeType faces must not
// be used from two threads at once; nothing of a font is shared with another. (Cairo's own font
// machinery keeps one cache of scaled fonts for the whole process, which Cairo 1.16 corrupts when
// threads make and release fonts at once, so the glyphs do not go through it.)
#include <ZARazi/Platform/Exceptions.h>
#include <ZARazi/Platform/Font.h>

#include "platform/FontFace.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_map>

namespace Vevoror::Chart::ZARazi::Platform {

namespace {

constexpr float cMinEmSize = 1.0f;
constexpr float cMaxEmSize = 16384.0f;
// The size of a description whose height is 0.
constexpr float cDefaultEmSize = 12.0f;
// Metrics and advances are read with light hinting, the hinting the Cairo face draws with:
// outlines snap to whole pixels vertically and keep their shapes horizontally.
constexpr FT_Int32 cLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT;

float ClampEmSize(float f) { return std::isfinite(f) ? std::clamp(f, cMinEmSize, cMaxEmSize) : cDefaultEmSize; }

int32_t RoundToPixels(double d) { return int32_t(d < 0 ? -std::floor(-d + 0.5) : std::floor(d + 0.5)); }

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

// The face file the configuration chooses for the request; its substitutions give a family the
// system lacks a replacement, so only a system without fonts finds nothing.
PatternPtr MatchFont(const std::string& family, float emSize, FontStyle style) {
    PatternPtr pRequest(FcPatternCreate());
    if (!pRequest) throw OutOfMemoryException("Cannot allocate memory in Font::Font");
    const std::string name = family.empty() ? "sans-serif" : family;
    FcPatternAddString(pRequest.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pRequest.get(), FC_WEIGHT, HasStyle(style, FontStyle::Bold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pRequest.get(), FC_SLANT, HasStyle(style, FontStyle::Italic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddDouble(pRequest.get(), FC_PIXEL_SIZE, emSize);
    FcPatternAddBool(pRequest.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pRequest.get(), FcMatchPattern);
    FcDefaultSubstitute(pRequest.get());
    FcResult result = FcResultNoMatch;
    PatternPtr pMatch(FcFontMatch(nullptr, pRequest.get(), &result));
    FcChar8* pFile = nullptr;
    if (!pMatch || FcPatternGetString(pMatch.get(), FC_FILE, 0, &pFile) != FcResultMatch)
        throw ArgumentException("Font: no font is installed for the family \"" + name + "\"");
    return pMatch;
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

uint16_t ReadU16(const std::vector<FT_Byte>& t, size_t at) { return uint16_t(t[at] << 8 | t[at + 1]); }

}  // namespace

std::u16string DecodeCharacterCodes(const std::string& text) {
    std::u16string codes;
    codes.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            codes.push_back(char16_t(b));
            ++i;
            continue;
        }
        // Lead byte: the length of the sequence and the smallest code it may carry (shorter
        // forms are overlong and invalid).
        size_t len = 0;
        char32_t c = 0, minimum = 0;
        if (b >= 0xC2 && b <= 0xDF) len = 2, c = b & 0x1F, minimum = 0x80;
        else if (b >= 0xE0 && b <= 0xEF) len = 3, c = b & 0x0F, minimum = 0x800;
        else if (b >= 0xF0 && b <= 0xF4) len = 4, c = b & 0x07, minimum = 0x10000;
        size_t k = 1;
        for (; len && k < len && i + k < n && (p[i + k] & 0xC0) == 0x80; ++k) c = c << 6 | (p[i + k] & 0x3F);
        if (len == 0 || k < len || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            // An invalid byte, or a sequence cut short: one replacement for what was read.
            codes.push_back(u'\uFFFD');
            i += std::max<size_t>(k, 1);
            continue;
        }
        codes.push_back(c > 0xFFFF ? u'\uFFFD' : char16_t(c));
        i += len;
    }
    return codes;
}

struct Font::Impl {
    FT_Library m_hLibrary = nullptr;
    FT_Face m_hFace = nullptr;
    // Bold made from a regular face by fontconfig's choice (no bold file of the family).
    bool m_bEmbolden = false;
    std::string m_sResolvedFamily;
    TextMetric m_Metrics;
    mutable std::unordered_map<char16_t, int32_t> m_mapAdvances;
    mutable std::unordered_map<uint32_t, Internal::GlyphCoverage> m_mapGlyphs;

    ~Impl() {
        if (m_hFace) FT_Done_Face(m_hFace);
        if (m_hLibrary) FT_Done_FreeType(m_hLibrary);
    }

    void Open(const std::string& family, float emSize, FontStyle style) {
        PatternPtr pMatch = MatchFont(family, emSize, style);
        FcChar8* pFile = nullptr;
        FcPatternGetString(pMatch.get(), FC_FILE, 0, &pFile);
        int nIndex = 0;
        FcPatternGetInteger(pMatch.get(), FC_INDEX, 0, &nIndex);
        FcChar8* pFamily = nullptr;
        if (FcPatternGetString(pMatch.get(), FC_FAMILY, 0, &pFamily) == FcResultMatch)
            m_sResolvedFamily = reinterpret_cast<const char*>(pFamily);

        if (FT_Init_FreeType(&m_hLibrary) != 0) throw OutOfMemoryException("Cannot allocate memory in Font::Font");
        if (FT_New_Face(m_hLibrary, reinterpret_cast<const char*>(pFile), nIndex, &m_hFace) != 0)
            throw ArgumentException(std::string("Font: cannot read the font file ") + reinterpret_cast<const char*>(pFile));
        FT_Set_Char_Size(m_hFace, 0, FT_F26Dot6(std::lround(emSize * 64.0f)), 72, 72);

        FcBool bEmbolden = FcFalse;
        m_bEmbolden = FcPatternGetBool(pMatch.get(), FC_EMBOLDEN, 0, &bEmbolden) == FcResultMatch && bEmbolden;
        ReadMetrics(emSize, style);
    }

    void ReadMetrics(float emSize, FontStyle style) {
        const FT_Face f = m_hFace;
        const double scale = double(emSize) / double(f->units_per_EM ? f->units_per_EM : 2048);
        const auto* pOS2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
        const auto* pHhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
        // The cell is the face's clipping ascent and descent, as the window system takes it.
        const double ascent = pOS2 && pOS2->usWinAscent ? pOS2->usWinAscent : f->ascender;
        const double descent = pOS2 && pOS2->usWinAscent ? pOS2->usWinDescent : -f->descender;
        TextMetric& tm = m_Metrics;
        tm.tmAscent = RoundToPixels(ascent * scale);
        tm.tmDescent = RoundToPixels(descent * scale);
        tm.tmHeight = tm.tmAscent + tm.tmDescent;
        tm.tmInternalLeading = std::max(0, tm.tmHeight - RoundToPixels(emSize));
        if (pHhea) {
            const double gap = double(pHhea->Ascender) - pHhea->Descender + pHhea->Line_Gap - (ascent + descent);
            tm.tmExternalLeading = std::max(0, RoundToPixels(gap * scale));
        }
        tm.tmAveCharWidth =
            pOS2 && pOS2->xAvgCharWidth > 0 ? RoundToPixels(pOS2->xAvgCharWidth * scale) : Advance(u'x');
        tm.tmMaxCharWidth = RoundToPixels(f->max_advance_width * scale);
        tm.tmWeight = pOS2 && pOS2->usWeightClass ? pOS2->usWeightClass : (HasStyle(style, FontStyle::Bold) ? 700 : 400);
        tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
        tm.tmFirstChar = pOS2 ? pOS2->usFirstCharIndex : 0x20;
        tm.tmLastChar = pOS2 ? pOS2->usLastCharIndex : 0xFFFF;
        tm.tmDefaultChar = 0;
        tm.tmBreakChar = 0x20;
        tm.tmItalic = HasStyle(style, FontStyle::Italic) ? 0xFF : 0;
        tm.tmUnderlined = HasStyle(style, FontStyle::Underline) ? 0xFF : 0;
        tm.tmStruckOut = HasStyle(style, FontStyle::Strikeout) ? 0xFF : 0;
        tm.tmPitchAndFamily = uint8_t((FT_IS_FIXED_WIDTH(f) ? 0 : TMPF_FIXED_PITCH) | (FT_IS_SCALABLE(f) ? TMPF_VECTOR : 0) |
                                      (FT_IS_SFNT(f) ? TMPF_TRUETYPE : 0));
        tm.tmCharSet = 0;
    }

    uint32_t Glyph(char16_t code) const { return m_hFace ? FT_Get_Char_Index(m_hFace, code) : 0; }

    int32_t Advance(char16_t code) const {
        if (!m_hFace) return 0;
        const auto it = m_mapAdvances.find(code);
        if (it != m_mapAdvances.end()) return it->second;
        int32_t n = 0;
        if (FT_Load_Glyph(m_hFace, Glyph(code), cLoadFlags) == 0) n = int32_t((m_hFace->glyph->advance.x + 32) >> 6);
        m_mapAdvances.emplace(code, n);
        return n;
    }

    int32_t Kerning(uint32_t nLeft, uint32_t nRight) const {
        FT_Vector v{0, 0};
        if (!m_hFace || !FT_HAS_KERNING(m_hFace) || FT_Get_Kerning(m_hFace, nLeft, nRight, FT_KERNING_DEFAULT, &v) != 0)
            return 0;
        return int32_t(v.x >= 0 ? (v.x + 32) >> 6 : -((-v.x + 32) >> 6));
    }

    // The glyph's coverage, hinted as its advances are measured (light hinting, gray levels):
    // the outline's box is widened to whole pixels and the outline drawn into it.
    const Internal::GlyphCoverage& Coverage(uint32_t nGlyph) const {
        const auto it = m_mapGlyphs.find(nGlyph);
        if (it != m_mapGlyphs.end()) return it->second;
        Internal::GlyphCoverage& g = m_mapGlyphs[nGlyph];
        if (!m_hFace || FT_Load_Glyph(m_hFace, nGlyph, cLoadFlags) != 0) return g;
        FT_GlyphSlot slot = m_hFace->glyph;
        if (m_bEmbolden) FT_GlyphSlot_Embolden(slot);
        const auto allocate = [&g](int32_t nWidth, int32_t nHeight, int32_t nLeft, int32_t nTop) {
            if (nWidth <= 0 || nHeight <= 0) return false;
            g.nWidth = nWidth;
            g.nHeight = nHeight;
            g.nStride = (nWidth + 3) & ~3;
            g.nLeft = nLeft;
            g.nTop = nTop;
            g.arrCoverage.assign(size_t(g.nStride) * size_t(nHeight), 0);
            return true;
        };
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_BBox box;
            FT_Outline_Get_CBox(&slot->outline, &box);
            box.xMin &= -64;
            box.yMin &= -64;
            box.xMax = (box.xMax + 63) & -64;
            box.yMax = (box.yMax + 63) & -64;
            if (!allocate(int32_t((box.xMax - box.xMin) >> 6), int32_t((box.yMax - box.yMin) >> 6), int32_t(box.xMin >> 6),
                          int32_t(box.yMax >> 6)))
                return g;
            FT_Bitmap bitmap{};
            bitmap.rows = unsigned(g.nHeight);
            bitmap.width = unsigned(g.nWidth);
            bitmap.pitch = g.nStride;
            bitmap.buffer = g.arrCoverage.data();
            bitmap.num_grays = 256;
            bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
            FT_Outline_Translate(&slot->outline, -box.xMin, -box.yMin);
            if (FT_Outline_Get_Bitmap(slot->library, &slot->outline, &bitmap) != 0) g = Internal::GlyphCoverage();
            return g;
        }
        // A glyph the face stores as a picture: its gray levels as they are.
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0 || slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY ||
            !allocate(int32_t(slot->bitmap.width), int32_t(slot->bitmap.rows), slot->bitmap_left, slot->bitmap_top))
            return g;
        for (int32_t y = 0; y < g.nHeight; ++y)
            std::copy_n(slot->bitmap.buffer + ptrdiff_t(y) * slot->bitmap.pitch, g.nWidth,
                        g.arrCoverage.data() + size_t(y) * size_t(g.nStride));
        return g;
    }
};

Font::Font(const std::string& familyName, float emSize, FontStyle style)
    : m_sName(familyName), m_fSize(ClampEmSize(emSize)), m_nStyle(style), m_pImpl(std::make_unique<Impl>()) {
    m_pImpl->Open(m_sName, m_fSize, m_nStyle);
}

Font::~Font() = default;

std::unique_ptr<Font> Font::FromLogFont(const LogFont& lf) {
    FontStyle style = FontStyle::Regular;
    if (lf.lfWeight >= 600) style = style | FontStyle::Bold;
    if (lf.lfItalic) style = style | FontStyle::Italic;
    if (lf.lfUnderline) style = style | FontStyle::Underline;
    if (lf.lfStrikeOut) style = style | FontStyle::Strikeout;
    if (lf.lfHeight <= 0) {
        const float em = lf.lfHeight == 0 ? cDefaultEmSize : -float(lf.lfHeight);
        return std::make_unique<Font>(lf.lfFaceName, em, style);
    }
    // A cell height: the em size whose ascent and descent together make that height.
    auto pFont = std::make_unique<Font>(lf.lfFaceName, float(lf.lfHeight), style);
    const FT_Face f = pFont->m_pImpl->m_hFace;
    const auto* pOS2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    const double cell = pOS2 && pOS2->usWinAscent ? double(pOS2->usWinAscent) + pOS2->usWinDescent
                                                   : double(f->ascender) - f->descender;
    if (cell <= 0) return pFont;
    const float em = float(std::floor(double(lf.lfHeight) * f->units_per_EM / cell + 0.5));
    return std::make_unique<Font>(lf.lfFaceName, em, style);
}

void Font::ToLogFont(LogFont& lf) const {
    lf = LogFont();
    lf.lfHeight = -RoundToPixels(m_fSize);
    lf.lfWeight = GetBold() ? 700 : 400;
    lf.lfItalic = GetItalic() ? 1 : 0;
    lf.lfUnderline = HasStyle(m_nStyle, FontStyle::Underline) ? 1 : 0;
    lf.lfStrikeOut = HasStyle(m_nStyle, FontStyle::Strikeout) ? 1 : 0;
    lf.lfCharSet = 1;
    lf.lfFaceName = m_sName;
}

std::unique_ptr<Font> Font::Clone() const { return std::make_unique<Font>(m_sName, m_fSize, m_nStyle); }

void Font::Dispose() { m_pImpl = std::make_unique<Impl>(); }

std::string Font::GetResolvedFamily() const { return m_pImpl->m_sResolvedFamily; }

bool Font::Equals(const Font& other) const {
    return EqualsIgnoringCase(m_sName, other.m_sName) && m_fSize == other.m_fSize && m_nStyle == other.m_nStyle;
}

const TextMetric& Font::GetTextMetrics() const { return m_pImpl->m_Metrics; }

std::vector<KerningPair> Font::GetKerningPairs() const {
    std::vector<KerningPair> pairs;
    const FT_Face f = m_pImpl->m_hFace;
    if (!f || !FT_HAS_KERNING(f)) return pairs;
    FT_ULong nLength = 0;
    if (FT_Load_Sfnt_Table(f, TTAG_kern, 0, nullptr, &nLength) != 0 || nLength < 4) return pairs;
    std::vector<FT_Byte> table(nLength);
    if (FT_Load_Sfnt_Table(f, TTAG_kern, 0, table.data(), &nLength) != 0) return pairs;
    // The characters of every glyph, codes up to U+FFFF only.
    std::unordered_map<uint32_t, std::vector<char16_t>> characters;
    FT_UInt nGlyph = 0;
    for (FT_ULong c = FT_Get_First_Char(f, &nGlyph); nGlyph != 0 && c <= 0xFFFF; c = FT_Get_Next_Char(f, c, &nGlyph))
        characters[nGlyph].push_back(char16_t(c));

    // The classic table: version 0, then subtables; format 0 lists glyph pairs.
    if (ReadU16(table, 0) != 0) return pairs;
    const size_t nTables = ReadU16(table, 2);
    size_t at = 4;
    for (size_t t = 0; t < nTables && at + 6 <= table.size(); ++t) {
        const size_t nSubLength = ReadU16(table, at + 2);
        const uint16_t nCoverage = ReadU16(table, at + 4);
        // Horizontal kerning values (not minimums, not across the line), format 0.
        if ((nCoverage & 0x0007) == 0x0001 && (nCoverage >> 8) == 0 && at + 14 <= table.size()) {
            const size_t nPairs = ReadU16(table, at + 6);
            for (size_t i = 0; i < nPairs; ++i) {
                const size_t p = at + 14 + i * 6;
                if (p + 6 > table.size()) break;
                const uint32_t nLeft = ReadU16(table, p), nRight = ReadU16(table, p + 2);
                const auto l = characters.find(nLeft), r = characters.find(nRight);
                if (l == characters.end() || r == characters.end()) continue;
                const int32_t nAmount = m_pImpl->Kerning(nLeft, nRight);
                if (nAmount == 0) continue;
                for (char16_t a : l->second)
                    for (char16_t b : r->second) pairs.push_back(KerningPair{a, b, nAmount});
            }
        }
        // A subtable's length field is only 16 bits wide; a format-0 subtable's real length
        // follows from its pair count.
        size_t nNext = nSubLength;
        if ((nCoverage >> 8) == 0 && at + 8 <= table.size()) nNext = std::max(nNext, 14 + size_t(ReadU16(table, at + 6)) * 6);
        if (nNext == 0) break;
        at += nNext;
    }
    return pairs;
}

int32_t Font::GetKerning(char16_t first, char16_t second) const {
    return m_pImpl->Kerning(m_pImpl->Glyph(first), m_pImpl->Glyph(second));
}

int32_t Font::GetCharacterAdvance(char16_t code) const { return m_pImpl->Advance(code); }

Size Font::GetTextExtent(char16_t code) const { return Size(m_pImpl->Advance(code), m_pImpl->m_Metrics.tmHeight); }

namespace Internal {
const GlyphCoverage& GetGlyphCoverage(const Font& font, uint32_t nGlyph) { return font.GetImpl()->Coverage(nGlyph); }
uint32_t GetGlyphIndex(const Font& font, char16_t code) { return font.GetImpl()->Glyph(code); }
}  // namespace Internal

}  // namespace Vevoror::Chart::ZARazi::Platform
