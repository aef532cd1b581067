// Fonts: fontconfig picks the face file, FreeType reads its metrics, kerning and advances and
// renders its glyphs' coverage, which the drawing composites through Cairo. Each font has its
// own FreeType library and face and its own rendered glyphs while it lives, since FreeType faces
// must not be used from two threads at once; no two fonts use one face at the same time. A font
// that goes gives its face, with the glyphs, advances and fallback faces read so far, to a pool
// of its thread, from which a later font of the same family, size and style on that thread
// takes it: a thread that renders one chart after another opens and renders each face
// once. (Cairo's own font machinery keeps one cache of scaled fonts for the whole process, which
// Cairo 1.16 corrupts when threads make and release fonts at once, so the glyphs do not go
// through it.)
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
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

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
// system lacks a replacement, so only a system without fonts finds nothing. pRequestOut receives
// the request as the configuration completed it.
PatternPtr MatchFont(const std::string& family, float emSize, FontStyle style, PatternPtr& pRequestOut) {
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
    pRequestOut = std::move(pRequest);
    return pMatch;
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

uint16_t ReadU16(const std::vector<FT_Byte>& t, size_t at) { return uint16_t(t[at] << 8 | t[at + 1]); }

}  // namespace

std::u32string DecodeCharacterCodes(const std::string& text) {
    std::u32string codes;
    codes.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            codes.push_back(char32_t(b));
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
        codes.push_back(c);
        i += len;
    }
    return codes;
}

namespace {

// Characters that shape or select others and draw nothing of their own (joiners, variation
// selectors, the byte-order mark, tags): without a font that has them they take no room
// instead of showing the missing-glyph shape.
bool IsDefaultIgnorable(char32_t c) {
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
           (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || (c >= 0xE0000 && c <= 0xE0FFF);
}

struct FontSetDeleter {
    void operator()(FcFontSet* p) const { FcFontSetDestroy(p); }
};

}  // namespace

struct Font::Impl {
    // A face of the font: [0] is the face fontconfig chose, later ones are fallbacks opened for
    // characters it lacks.
    struct Face {
        FT_Face hFace = nullptr;
        // Bold made from a regular face by fontconfig's choice (no bold file of the family).
        bool bEmbolden = false;
    };
    // A glyph is its face's glyph index with the face's slot in the top byte, so the primary
    // face's glyphs keep their own indices.
    static constexpr uint32_t cSlotShift = 24;
    static constexpr uint32_t cNoInk = 0xFFFFFFFFu;

    FT_Library m_hLibrary = nullptr;
    FT_Face m_hFace = nullptr;
    std::vector<Face> m_arrFaces;
    std::string m_sResolvedFamily;
    TextMetric m_Metrics;
    float m_fEmSize = cDefaultEmSize;
    // The request and the configuration's fallback order for it, read on the first character
    // the face lacks; m_arrSortedSlots[i] is the face slot opened for the i-th font (0: not
    // opened yet, -1: not usable).
    PatternPtr m_pRequest;
    std::string m_sPrimaryFile;
    int m_nPrimaryIndex = 0;
    std::unique_ptr<FcFontSet, FontSetDeleter> m_pFallbacks;
    bool m_bFallbacksRead = false;
    std::vector<int> m_arrSortedSlots;
    std::unordered_map<char32_t, uint32_t> m_mapFallbackGlyphs;
    std::unordered_map<char32_t, int32_t> m_mapAdvances;
    mutable std::unordered_map<uint32_t, Internal::GlyphCoverage> m_mapGlyphs;
    std::optional<std::vector<KerningPair>> m_optKerningPairs;

    ~Impl() {
        for (Face& face : m_arrFaces)
            if (face.hFace) FT_Done_Face(face.hFace);
        if (m_hLibrary) FT_Done_FreeType(m_hLibrary);
    }

    // Opens the face fontconfig chose for the request.
    void Open(PatternPtr pMatch, PatternPtr pRequest, float emSize, FontStyle style) {
        m_pRequest = std::move(pRequest);
        FcChar8* pFile = nullptr;
        FcPatternGetString(pMatch.get(), FC_FILE, 0, &pFile);
        FcPatternGetInteger(pMatch.get(), FC_INDEX, 0, &m_nPrimaryIndex);
        m_sPrimaryFile = reinterpret_cast<const char*>(pFile);
        FcChar8* pFamily = nullptr;
        if (FcPatternGetString(pMatch.get(), FC_FAMILY, 0, &pFamily) == FcResultMatch)
            m_sResolvedFamily = reinterpret_cast<const char*>(pFamily);

        if (FT_Init_FreeType(&m_hLibrary) != 0) throw OutOfMemoryException("Cannot allocate memory in Font::Font");
        // Room for the face first, so that the face, once open, is always released with the font.
        m_arrFaces.reserve(4);
        if (FT_New_Face(m_hLibrary, m_sPrimaryFile.c_str(), m_nPrimaryIndex, &m_hFace) != 0)
            throw ArgumentException("Font: cannot read the font file " + m_sPrimaryFile);
        m_fEmSize = emSize;
        SetSize(m_hFace, emSize);
        m_arrFaces.push_back(Face{m_hFace, Emboldened(pMatch.get())});
        ReadMetrics(emSize, style);
    }

    static bool Emboldened(FcPattern* pPattern) {
        FcBool bEmbolden = FcFalse;
        return FcPatternGetBool(pPattern, FC_EMBOLDEN, 0, &bEmbolden) == FcResultMatch && bEmbolden;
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

    // The glyph that draws a character: the face's own, else the first fallback's that has it,
    // else the face's missing-glyph shape (0).
    uint32_t Glyph(char32_t code) {
        if (!m_hFace) return 0;
        if (const uint32_t n = FT_Get_Char_Index(m_hFace, code)) return n;
        const auto it = m_mapFallbackGlyphs.find(code);
        if (it != m_mapFallbackGlyphs.end()) return it->second;
        uint32_t nGlyph = FallbackGlyph(code);
        if (nGlyph == 0 && IsDefaultIgnorable(code)) nGlyph = cNoInk;
        m_mapFallbackGlyphs.emplace(code, nGlyph);
        return nGlyph;
    }

    uint32_t FallbackGlyph(char32_t code) {
        if (!m_bFallbacksRead) {
            m_bFallbacksRead = true;
            FcResult result = FcResultNoMatch;
            m_pFallbacks.reset(FcFontSort(nullptr, m_pRequest.get(), FcTrue, nullptr, &result));
            if (m_pFallbacks) m_arrSortedSlots.assign(size_t(m_pFallbacks->nfont), 0);
        }
        if (!m_pFallbacks) return 0;
        for (int i = 0; i < m_pFallbacks->nfont; ++i) {
            FcCharSet* pCharacters = nullptr;
            if (FcPatternGetCharSet(m_pFallbacks->fonts[i], FC_CHARSET, 0, &pCharacters) != FcResultMatch ||
                !FcCharSetHasChar(pCharacters, FcChar32(code)))
                continue;
            int& nSlot = m_arrSortedSlots[size_t(i)];
            if (nSlot == 0) nSlot = OpenFallback(m_pFallbacks->fonts[i]);
            if (nSlot < 0) continue;
            if (const uint32_t n = FT_Get_Char_Index(m_arrFaces[size_t(nSlot)].hFace, code))
                return uint32_t(nSlot) << cSlotShift | n;
        }
        return 0;
    }

    // The slot of a fallback font, opened at the font's size; -1 for the face itself, a face
    // that cannot be read or drawn at any size (fixed-size pictures), or one slot too many. Text
    // that needs fallback fonts is drawn by the shaping road (TextShaping.cpp), within its own
    // budget; these slots only answer what a character measures alone, so a font opens few.
    static constexpr size_t cMaxFallbackFaces = 16;
    int OpenFallback(FcPattern* pFont) {
        FcChar8* pFile = nullptr;
        int nIndex = 0;
        if (FcPatternGetString(pFont, FC_FILE, 0, &pFile) != FcResultMatch) return -1;
        FcPatternGetInteger(pFont, FC_INDEX, 0, &nIndex);
        const std::string file = reinterpret_cast<const char*>(pFile);
        if ((file == m_sPrimaryFile && nIndex == m_nPrimaryIndex) || m_arrFaces.size() > cMaxFallbackFaces) return -1;
        PatternPtr pPrepared(FcFontRenderPrepare(nullptr, m_pRequest.get(), pFont));
        m_arrFaces.reserve(m_arrFaces.size() + 1);
        FT_Face hFace = nullptr;
        if (FT_New_Face(m_hLibrary, file.c_str(), nIndex, &hFace) != 0) return -1;
        if (!FT_IS_SCALABLE(hFace) || SetSize(hFace, m_fEmSize) != 0) {
            FT_Done_Face(hFace);
            return -1;
        }
        m_arrFaces.push_back(Face{hFace, pPrepared && Emboldened(pPrepared.get())});
        return int(m_arrFaces.size() - 1);
    }

    const Face* FaceOf(uint32_t nGlyph) const {
        const size_t nSlot = nGlyph >> cSlotShift;
        return nGlyph == cNoInk || nSlot >= m_arrFaces.size() ? nullptr : &m_arrFaces[nSlot];
    }

    // The face of a glyph with the glyph loaded into its slot; null when it has no face or does
    // not load.
    const Face* LoadGlyph(uint32_t nGlyph) const {
        const Face* pFace = FaceOf(nGlyph);
        if (!pFace || FT_Load_Glyph(pFace->hFace, nGlyph & ((1u << cSlotShift) - 1), cLoadFlags) != 0) return nullptr;
        return pFace;
    }

    static FT_Error SetSize(FT_Face hFace, float emSize) {
        return FT_Set_Char_Size(hFace, 0, FT_F26Dot6(std::lround(emSize * 64.0f)), 72, 72);
    }

    int32_t Advance(char32_t code) {
        if (!m_hFace) return 0;
        const auto it = m_mapAdvances.find(code);
        if (it != m_mapAdvances.end()) return it->second;
        const int32_t n = GlyphAdvance(Glyph(code));
        m_mapAdvances.emplace(code, n);
        return n;
    }

    int32_t GlyphAdvance(uint32_t nGlyph) const {
        const Face* pFace = LoadGlyph(nGlyph);
        return pFace ? int32_t((pFace->hFace->glyph->advance.x + 32) >> 6) : 0;
    }

    // Kerning of two glyphs of the face itself; a pair with a fallback's glyph has none.
    int32_t Kerning(uint32_t nLeft, uint32_t nRight) const {
        FT_Vector v{0, 0};
        if (!m_hFace || (nLeft >> cSlotShift) != 0 || (nRight >> cSlotShift) != 0 || !FT_HAS_KERNING(m_hFace) ||
            FT_Get_Kerning(m_hFace, nLeft, nRight, FT_KERNING_DEFAULT, &v) != 0)
            return 0;
        return int32_t(v.x >= 0 ? (v.x + 32) >> 6 : -((-v.x + 32) >> 6));
    }

    // The glyph's coverage, hinted as its advances are measured (light hinting, gray levels):
    // the outline's box is widened to whole pixels and the outline drawn into it.
    const Internal::GlyphCoverage& Coverage(uint32_t nGlyph) const {
        const auto it = m_mapGlyphs.find(nGlyph);
        if (it != m_mapGlyphs.end()) return it->second;
        Internal::GlyphCoverage& g = m_mapGlyphs[nGlyph];
        const Face* pFace = LoadGlyph(nGlyph);
        if (!pFace) return g;
        Internal::RenderLoadedGlyph(pFace->hFace, pFace->bEmbolden, g);
        return g;
    }
};

namespace {

// What a face in the pool was opened for: the family as asked for, which chose the face file
// and the fallback order, the size and the style. (The configuration is read once per process:
// one request gives one face file for the process's life.)
struct FaceKey {
    std::string sFamily;
    float fEmSize = 0.0f;
    FontStyle nStyle = FontStyle::Regular;
    bool operator==(const FaceKey&) const = default;
};

// The faces given up on this thread, the most recently given up first; the oldest go when there
// are more than cCapacity, and every one at the thread's end.
class FacePool {
public:
    static constexpr size_t cCapacity = 32;
    ~FacePool();
    std::unique_ptr<Font::Impl> Take(const FaceKey& key) {
        for (auto it = m_lstFaces.begin(); it != m_lstFaces.end(); ++it)
            if (it->first == key) {
                std::unique_ptr<Font::Impl> p = std::move(it->second);
                m_lstFaces.erase(it);
                return p;
            }
        return nullptr;
    }
    void Give(FaceKey key, std::unique_ptr<Font::Impl> pImpl) {
        m_lstFaces.emplace_front(std::move(key), std::move(pImpl));
        if (m_lstFaces.size() > cCapacity) m_lstFaces.pop_back();
    }

private:
    std::list<std::pair<FaceKey, std::unique_ptr<Font::Impl>>> m_lstFaces;
};

// Set when the thread's pool is gone, for fonts that outlive it (those of objects destroyed
// after the thread's own at its end): they release their faces themselves.
thread_local bool t_bFacePoolGone = false;

FacePool::~FacePool() { t_bFacePoolGone = true; }

FacePool* ThreadFacePool() {
    if (t_bFacePoolGone) return nullptr;
    thread_local FacePool t_Pool;
    return &t_Pool;
}

}  // namespace

Font::Font(const std::string& familyName, float emSize, FontStyle style)
    : m_sName(familyName), m_fSize(ClampEmSize(emSize)), m_nStyle(style) {
    if (FacePool* pPool = ThreadFacePool()) m_pImpl = pPool->Take(FaceKey{m_sName, m_fSize, m_nStyle});
    if (m_pImpl) return;
    PatternPtr pRequest;
    PatternPtr pMatch = MatchFont(m_sName, m_fSize, m_nStyle, pRequest);
    m_pImpl = std::make_unique<Impl>();
    m_pImpl->Open(std::move(pMatch), std::move(pRequest), m_fSize, m_nStyle);
}

Font::~Font() { ReleaseFace(); }

void Font::ReleaseFace() {
    if (!m_pImpl || !m_pImpl->m_hFace) return;
    if (FacePool* pPool = ThreadFacePool()) {
        FaceKey key{m_sName, m_fSize, m_nStyle};
        pPool->Give(std::move(key), std::move(m_pImpl));
    }
}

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

void Font::Dispose() {
    ReleaseFace();
    m_pImpl = std::make_unique<Impl>();
}

std::string Font::GetResolvedFamily() const { return m_pImpl->m_sResolvedFamily; }

bool Font::Equals(const Font& other) const {
    return EqualsIgnoringCase(m_sName, other.m_sName) && m_fSize == other.m_fSize && m_nStyle == other.m_nStyle;
}

const TextMetric& Font::GetTextMetrics() const { return m_pImpl->m_Metrics; }

std::vector<KerningPair> Font::GetKerningPairs() const {
    std::optional<std::vector<KerningPair>>& cached = m_pImpl->m_optKerningPairs;
    if (!cached) cached = ReadKerningPairs();
    return *cached;
}

std::vector<KerningPair> Font::ReadKerningPairs() const {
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

int32_t Font::GetKerning(char32_t first, char32_t second) const {
    return m_pImpl->Kerning(m_pImpl->Glyph(first), m_pImpl->Glyph(second));
}

int32_t Font::GetCharacterAdvance(char32_t code) const { return m_pImpl->Advance(code); }

Size Font::GetTextExtent(char32_t code) const { return Size(m_pImpl->Advance(code), m_pImpl->m_Metrics.tmHeight); }

namespace Internal {

// The glyph's coverage, hinted as its advances are measured (light hinting, gray levels): the
// outline's box is widened to whole pixels and the outline drawn into it.
void RenderLoadedGlyph(FT_Face hFace, bool bEmbolden, GlyphCoverage& g) {
    FT_GlyphSlot slot = hFace->glyph;
    if (bEmbolden) FT_GlyphSlot_Embolden(slot);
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
            return;
        FT_Bitmap bitmap{};
        bitmap.rows = unsigned(g.nHeight);
        bitmap.width = unsigned(g.nWidth);
        bitmap.pitch = g.nStride;
        bitmap.buffer = g.arrCoverage.data();
        bitmap.num_grays = 256;
        bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
        FT_Outline_Translate(&slot->outline, -box.xMin, -box.yMin);
        if (FT_Outline_Get_Bitmap(slot->library, &slot->outline, &bitmap) != 0) g = Internal::GlyphCoverage();
        return;
    }
    // A glyph the face stores as a picture: its gray levels as they are.
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0 || slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY ||
        !allocate(int32_t(slot->bitmap.width), int32_t(slot->bitmap.rows), slot->bitmap_left, slot->bitmap_top))
        return;
    for (int32_t y = 0; y < g.nHeight; ++y)
        std::copy_n(slot->bitmap.buffer + ptrdiff_t(y) * slot->bitmap.pitch, g.nWidth,
                    g.arrCoverage.data() + size_t(y) * size_t(g.nStride));
}
const GlyphCoverage& GetGlyphCoverage(const Font& font, uint32_t nGlyph) { return font.GetImpl()->Coverage(nGlyph); }
uint32_t GetGlyphIndex(const Font& font, char32_t code) { return font.GetImpl()->Glyph(code); }
FT_Face GetPrimaryFace(const Font& font) { return font.GetImpl()->m_hFace; }
int32_t GetGlyphAdvance(const Font& font, uint32_t nGlyph) { return font.GetImpl()->GlyphAdvance(nGlyph); }
}  // namespace Internal

}  // namespace Vevoror::Chart::ZARazi::Platform
