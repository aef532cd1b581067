// The shaping road. Text that needs more than one glyph per character side by side (right to
// left, joining, marks, clusters, characters from other fonts) goes through Pango: it splits
// the text into runs of one script, direction and font (fontconfig's fallback order for the
// font's description picks, for each character, the first font that has it), orders the runs
// by the Unicode bidirectional algorithm (FriBidi) and shapes each run with HarfBuzz. The glyphs
// are then drawn from faces of our own, opened from the files Pango chose, so that every glyph
// is rendered as the font's own glyphs are (see Font.cpp).
//
// Everything the road keeps is per thread (Pango's font map and FreeType faces are not shared
// between threads) and bounded: at most cMaxFaces open faces, least recently used first to go;
// at most cMaxCoverageBytes of rendered glyphs over all faces, emptied as a whole when full; and
// Pango's font map is replaced, with its caches, before a line once it has matched more than
// cMaxFontMapFonts fonts.
#include "platform/FontFace.h"

#include <ZARazi/Platform/Exceptions.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <pango/pango.h>
#include <pango/pangofc-font.h>
#include <pango/pangoft2.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <unordered_map>
#include <unordered_set>

namespace Vevoror::Chart::ZARazi::Platform::Internal {

namespace {

constexpr size_t cMaxFaces = cShapingFaceBudget;
constexpr size_t cMaxCoverageBytes = cShapingCoverageBudget;
constexpr size_t cMaxFontMapFonts = cShapingFontMapBudget;

// Characters a face draws side by side with nothing to shape: Latin, Greek, Cyrillic and
// Armenian letters without combining marks, punctuation and symbols, CJK ideographs, kana and
// Hangul syllables. Everything else (marks, right-to-left and joining scripts, the scripts of
// South and South-East Asia, joiners, bidirectional controls, variation selectors, emoji and
// their sequences) is shaped.
bool LaysOutAlone(char32_t c) {
    if (c < 0x0300) return true;
    if (c < 0x0370) return false;
    if (c < 0x0483) return true;
    if (c < 0x048A) return false;
    if (c < 0x0590) return true;
    if (c < 0x1E00) return false;
    if (c < 0x2000) return true;
    if ((c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F)) return false;
    if (c < 0x20D0) return true;
    if (c < 0x2100) return false;
    if (c < 0x2C00) return true;
    if (c < 0x2E00) return false;
    if ((c >= 0x302A && c <= 0x302F) || c == 0x3099 || c == 0x309A) return false;
    if (c < 0xA000) return true;
    return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           c == 0xFFFD || (c >= 0x20000 && c <= 0x3FFFF);
}

// Letters of the scripts whose words join (Arabic, Syriac, N'Ko, Mongolian and Arabic's
// presentation forms): a word of them is never cut.
bool Joins(char32_t c) {
    return (c >= 0x0600 && c <= 0x08FF) || (c >= 0x1800 && c <= 0x18AF) || (c >= 0xFB50 && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFF);
}

template <class T>
struct GObjectDeleter {
    void operator()(T* p) const {
        if (p) g_object_unref(p);
    }
};
using LayoutPtr = std::unique_ptr<PangoLayout, GObjectDeleter<PangoLayout>>;

struct DescriptionDeleter {
    void operator()(PangoFontDescription* p) const { pango_font_description_free(p); }
};
using DescriptionPtr = std::unique_ptr<PangoFontDescription, DescriptionDeleter>;

// The FreeType library of the thread's faces; it goes with the last face.
struct Library {
    FT_Library hLibrary = nullptr;
    Library() {
        if (FT_Init_FreeType(&hLibrary) != 0) throw OutOfMemoryException("Cannot allocate memory for text shaping");
    }
    ~Library() { FT_Done_FreeType(hLibrary); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
};

}  // namespace

class ShapingFace {
public:
    ShapingFace(std::shared_ptr<Library> pLibrary, FT_Face hFace, std::string sKey, bool bEmbolden)
        : m_pLibrary(std::move(pLibrary)), m_hFace(hFace), m_sKey(std::move(sKey)), m_bEmbolden(bEmbolden) {}
    ~ShapingFace() { FT_Done_Face(m_hFace); }
    ShapingFace(const ShapingFace&) = delete;
    ShapingFace& operator=(const ShapingFace&) = delete;

    const std::string& Key() const { return m_sKey; }
    // The glyph's coverage, rendered on first use; nAdded receives the bytes it took.
    const GlyphCoverage& Coverage(uint32_t nGlyph, size_t& nAdded) {
        nAdded = 0;
        const auto it = m_mapGlyphs.find(nGlyph);
        if (it != m_mapGlyphs.end()) return it->second;
        GlyphCoverage& g = m_mapGlyphs[nGlyph];
        if (FT_Load_Glyph(m_hFace, nGlyph, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) == 0)
            RenderLoadedGlyph(m_hFace, m_bEmbolden, g);
        nAdded = g.arrCoverage.size() + 64;
        m_nBytes += nAdded;
        return g;
    }
    size_t GlyphCount() const { return m_mapGlyphs.size(); }
    size_t Bytes() const { return m_nBytes; }
    void ForgetGlyphs() {
        m_mapGlyphs.clear();
        m_nBytes = 0;
    }

private:
    std::shared_ptr<Library> m_pLibrary;
    FT_Face m_hFace;
    std::string m_sKey;
    bool m_bEmbolden;
    std::unordered_map<uint32_t, GlyphCoverage> m_mapGlyphs;
    size_t m_nBytes = 0;
};

const std::string& FaceKeyOf(const ShapingFace& face) { return face.Key(); }

namespace {

// The thread's faces, the most recently used first.
class FaceCache {
public:
    std::shared_ptr<ShapingFace> Get(const std::string& file, int nIndex, double dPixelSize, bool bEmbolden) {
        std::string key = file + ":" + std::to_string(nIndex) + "@" + std::to_string(dPixelSize) + (bEmbolden ? "+b" : "");
        const auto it = m_mapIndex.find(key);
        if (it != m_mapIndex.end()) {
            m_lstFaces.splice(m_lstFaces.begin(), m_lstFaces, it->second);
            return *it->second;
        }
        if (!m_pLibrary) m_pLibrary = std::make_shared<Library>();
        FT_Face hFace = nullptr;
        if (FT_New_Face(m_pLibrary->hLibrary, file.c_str(), nIndex, &hFace) != 0) return nullptr;
        if (FT_IS_SCALABLE(hFace)) {
            FT_Set_Char_Size(hFace, 0, FT_F26Dot6(std::lround(dPixelSize * 64.0)), 72, 72);
        } else if (hFace->num_fixed_sizes > 0) {
            FT_Select_Size(hFace, 0);
        }
        auto pFace = std::make_shared<ShapingFace>(m_pLibrary, hFace, key, bEmbolden);
        m_lstFaces.push_front(pFace);
        m_mapIndex.emplace(std::move(key), m_lstFaces.begin());
        while (m_lstFaces.size() > cMaxFaces) {
            m_nCoverageBytes -= std::min(m_nCoverageBytes, m_lstFaces.back()->Bytes());
            m_mapIndex.erase(m_lstFaces.back()->Key());
            m_lstFaces.pop_back();
        }
        return pFace;
    }

    const GlyphCoverage& Coverage(ShapingFace& face, uint32_t nGlyph) {
        if (m_nCoverageBytes > cMaxCoverageBytes) {
            for (const auto& p : m_lstFaces) p->ForgetGlyphs();
            m_nCoverageBytes = 0;
        }
        size_t nAdded = 0;
        const GlyphCoverage& g = face.Coverage(nGlyph, nAdded);
        m_nCoverageBytes += nAdded;
        return g;
    }

    ShapingCacheSize Size() const {
        ShapingCacheSize s;
        s.nFaces = m_lstFaces.size();
        for (const auto& p : m_lstFaces) s.nGlyphs += p->GlyphCount();
        s.nCoverageBytes = m_nCoverageBytes;
        return s;
    }
    void Clear() {
        m_mapIndex.clear();
        m_lstFaces.clear();
        m_nCoverageBytes = 0;
    }

private:
    std::shared_ptr<Library> m_pLibrary;
    std::list<std::shared_ptr<ShapingFace>> m_lstFaces;
    std::unordered_map<std::string, std::list<std::shared_ptr<ShapingFace>>::iterator> m_mapIndex;
    size_t m_nCoverageBytes = 0;
};

// The thread's Pango font map and context, at 72 dots per inch so that sizes are pixels.
class PangoState {
public:
    ~PangoState() { Reset(); }
    PangoContext* Context() {
        if (m_setFonts.size() > cMaxFontMapFonts) Reset();
        if (!m_pContext) {
            m_pMap = pango_ft2_font_map_new();
            pango_ft2_font_map_set_resolution(PANGO_FT2_FONT_MAP(m_pMap), 72.0, 72.0);
            m_pContext = pango_font_map_create_context(m_pMap);
            if (!m_pContext) throw OutOfMemoryException("Cannot allocate memory for text shaping");
        }
        return m_pContext;
    }
    void Saw(PangoFont* pFont) { m_setFonts.insert(pFont); }
    size_t FontCount() const { return m_setFonts.size(); }
    void Reset() {
        if (m_pContext) g_object_unref(m_pContext);
        if (m_pMap) g_object_unref(m_pMap);
        m_pContext = nullptr;
        m_pMap = nullptr;
        m_setFonts.clear();
    }

private:
    PangoFontMap* m_pMap = nullptr;
    PangoContext* m_pContext = nullptr;
    std::unordered_set<const void*> m_setFonts;
};

struct ThreadShaping {
    // Faces go before the font map: they do not depend on it, but the order keeps the
    // thread's end tidy.
    PangoState pango;
    FaceCache faces;
};

ThreadShaping& Shaping() {
    thread_local ThreadShaping shaping;
    return shaping;
}

DescriptionPtr DescriptionOf(const Font& font) {
    DescriptionPtr pDesc(pango_font_description_new());
    pango_font_description_set_family(pDesc.get(), font.GetName().empty() ? "sans-serif" : font.GetName().c_str());
    pango_font_description_set_absolute_size(pDesc.get(), double(font.GetSize()) * PANGO_SCALE);
    pango_font_description_set_weight(pDesc.get(), font.GetBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(pDesc.get(), font.GetItalic() ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return pDesc;
}

// The face a Pango font draws with: its file at its pixel size, synthetic bold included.
std::shared_ptr<ShapingFace> FaceOfFont(PangoFont* pFont) {
    if (!pFont || !PANGO_IS_FC_FONT(pFont)) return nullptr;
    Shaping().pango.Saw(pFont);
    FcPattern* pPattern = pango_fc_font_get_pattern(PANGO_FC_FONT(pFont));
    FcChar8* pFile = nullptr;
    int nIndex = 0;
    double dSize = 0;
    FcBool bEmbolden = FcFalse;
    if (!pPattern || FcPatternGetString(pPattern, FC_FILE, 0, &pFile) != FcResultMatch) return nullptr;
    FcPatternGetInteger(pPattern, FC_INDEX, 0, &nIndex);
    if (FcPatternGetDouble(pPattern, FC_PIXEL_SIZE, 0, &dSize) != FcResultMatch) dSize = 12.0;
    FcPatternGetBool(pPattern, FC_EMBOLDEN, 0, &bEmbolden);
    return Shaping().faces.Get(reinterpret_cast<const char*>(pFile), nIndex, dSize, bEmbolden == FcTrue);
}

// One line (no "\n") laid out by Pango. Pango's positions are rounded to whole pixels.
LayoutPtr ShapeLine(const Font& font, const std::string& line) {
    LayoutPtr pLayout(pango_layout_new(Shaping().pango.Context()));
    if (!pLayout) throw OutOfMemoryException("Cannot allocate memory for text shaping");
    const DescriptionPtr pDesc = DescriptionOf(font);
    pango_layout_set_font_description(pLayout.get(), pDesc.get());
    pango_layout_set_single_paragraph_mode(pLayout.get(), TRUE);
    pango_layout_set_text(pLayout.get(), line.data(), int(line.size()));
    return pLayout;
}

float Pixels(int64_t nUnits) { return float(std::floor(double(nUnits) / PANGO_SCALE + 0.5)); }

// Calls visit(face, glyph info, pen, byte of the glyph's cluster) for every glyph of the
// line, left to right; a glyph no installed font has is passed with a null face. visit returns
// the glyph's advance; the line's width in Pango units is returned (wider than an int holds for
// a line of a million characters).
template <class Visit>
int64_t ForEachGlyph(PangoLayout* pLayout, Visit&& visit) {
    PangoLayoutLine* pLine = pango_layout_get_line_readonly(pLayout, 0);
    if (!pLine) return 0;
    int64_t nPen = 0;
    for (GSList* pRun = pLine->runs; pRun; pRun = pRun->next) {
        const auto* run = static_cast<const PangoLayoutRun*>(pRun->data);
        const std::shared_ptr<ShapingFace> pFace = FaceOfFont(run->item->analysis.font);
        for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
            const PangoGlyphInfo& gi = run->glyphs->glyphs[i];
            const int nByte = run->item->offset + run->glyphs->log_clusters[i];
            const bool bUnknown = (gi.glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0 || !pFace;
            nPen += visit(bUnknown ? nullptr : pFace, gi, nPen, nByte);
        }
    }
    return nPen;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

bool NeedsShaping(const Font& font, const std::u32string& codes) {
    const FT_Face hFace = GetPrimaryFace(font);
    if (!hFace) return false;
    for (char32_t c : codes) {
        if (c == u'\n' || c == u'\r') continue;
        if (!LaysOutAlone(c) || FT_Get_Char_Index(hFace, c) == 0) return true;
    }
    return false;
}

namespace {

// Character by character: the face's advances, its kerning within a line, spaces as pen moves.
LaidOutText LayOutAlone(const Font& font, const std::u32string& codes) {
    LaidOutText text;
    LaidOutLine line;
    float fPen = 0;
    char32_t nPrevious = 0;
    bool bLineStart = true;
    for (char32_t c : codes) {
        if (c == u'\r') continue;
        if (c == u'\n') {
            line.fWidth = fPen;
            text.fWidth = std::max(text.fWidth, fPen);
            text.arrLines.push_back(std::move(line));
            line = LaidOutLine();
            fPen = 0;
            bLineStart = true;
            continue;
        }
        if (!bLineStart) fPen += float(font.GetKerning(nPrevious, c));
        if (c != u' ') line.arrGlyphs.push_back(PlacedGlyph{nullptr, GetGlyphIndex(font, c), fPen, 0.0f});
        fPen += float(font.GetCharacterAdvance(c));
        nPrevious = c;
        bLineStart = false;
    }
    line.fWidth = fPen;
    text.fWidth = std::max(text.fWidth, fPen);
    text.arrLines.push_back(std::move(line));
    return text;
}

LaidOutLine LayOutShapedLine(const Font& font, const std::string& utf8) {
    LaidOutLine line;
    if (utf8.empty()) return line;
    const LayoutPtr pLayout = ShapeLine(font, utf8);
    const int32_t nMissingAdvance = GetGlyphAdvance(font, 0);
    const int64_t nWidth = ForEachGlyph(pLayout.get(), [&](std::shared_ptr<ShapingFace> pFace, const PangoGlyphInfo& gi, int64_t nPen, int) {
        if (gi.glyph == PANGO_GLYPH_EMPTY) return gi.geometry.width;
        const float fX = Pixels(nPen + gi.geometry.x_offset);
        if (!pFace) {
            // What no installed font has is the font's own missing-glyph shape.
            line.arrGlyphs.push_back(PlacedGlyph{nullptr, 0, fX, 0.0f});
            return nMissingAdvance * PANGO_SCALE;
        }
        line.arrGlyphs.push_back(PlacedGlyph{std::move(pFace), gi.glyph, fX, Pixels(gi.geometry.y_offset)});
        return gi.geometry.width;
    });
    line.fWidth = Pixels(nWidth);
    return line;
}

}  // namespace

LaidOutText LayOutText(const Font& font, const std::string& text) {
    if (text.empty()) return LaidOutText();
    const std::u32string codes = DecodeCharacterCodes(text);
    if (!NeedsShaping(font, codes)) return LayOutAlone(font, codes);
    LaidOutText out;
    out.bShaped = true;
    // Lines go to Pango as valid UTF-8: what was broken is U+FFFD by now.
    std::string line;
    for (size_t i = 0; i <= codes.size(); ++i) {
        if (i < codes.size() && codes[i] != u'\n') {
            if (codes[i] != u'\r') AppendUtf8(line, codes[i]);
            continue;
        }
        out.arrLines.push_back(LayOutShapedLine(font, line));
        out.fWidth = std::max(out.fWidth, out.arrLines.back().fWidth);
        line.clear();
    }
    return out;
}

const GlyphCoverage& CoverageOf(const Font& font, const PlacedGlyph& glyph) {
    if (!glyph.pFace) return GetGlyphCoverage(font, glyph.nGlyph);
    return Shaping().faces.Coverage(*glyph.pFace, glyph.nGlyph);
}

CutPoints FindCutPoints(const Font& font, const std::u32string& codes) {
    CutPoints cuts;
    const size_t n = codes.size();
    cuts.arrCut.assign(n + 1, false);
    cuts.arrWidth.assign(n + 1, 0.0f);
    cuts.arrCut[0] = true;
    if (!NeedsShaping(font, codes)) {
        // Every character stands alone: each ends a cluster, and the pen moves as it is laid out.
        float fPen = 0;
        for (size_t i = 0; i < n; ++i) {
            if (i > 0) fPen += float(font.GetKerning(codes[i - 1], codes[i]));
            fPen += float(font.GetCharacterAdvance(codes[i]));
            cuts.arrCut[i + 1] = true;
            cuts.arrWidth[i + 1] = fPen;
        }
        return cuts;
    }
    // The UTF-8 of the text and, for each byte that starts a code, that code's index.
    std::string utf8;
    std::vector<size_t> arrCodeOfByte;
    for (size_t i = 0; i < n; ++i) {
        AppendUtf8(utf8, codes[i]);
        arrCodeOfByte.resize(utf8.size(), i);
    }
    const LayoutPtr pLayout = ShapeLine(font, utf8);
    // Each cluster's advance is counted at its first code; a code inside a cluster (not its
    // first) is no place to cut.
    std::vector<float> arrAdvance(n, 0.0f);
    std::vector<bool> arrClusterStart(n + 1, false);
    arrClusterStart[n] = true;
    const int32_t nMissingAdvance = GetGlyphAdvance(font, 0);
    ForEachGlyph(pLayout.get(), [&](const std::shared_ptr<ShapingFace>& pFace, const PangoGlyphInfo& gi, int64_t, int nByte) {
        const int nWidth = gi.glyph != PANGO_GLYPH_EMPTY && !pFace ? nMissingAdvance * PANGO_SCALE : gi.geometry.width;
        if (nByte >= 0 && size_t(nByte) < arrCodeOfByte.size()) {
            const size_t code = arrCodeOfByte[size_t(nByte)];
            arrAdvance[code] += float(nWidth) / PANGO_SCALE;
            arrClusterStart[code] = true;
        }
        return nWidth;
    });
    int nAttrs = 0;
    const PangoLogAttr* pAttrs = pango_layout_get_log_attrs_readonly(pLayout.get(), &nAttrs);
    float fPen = 0;
    for (size_t i = 0; i < n; ++i) {
        fPen += arrAdvance[i];
        cuts.arrWidth[i + 1] = std::floor(fPen + 0.5f);
        const size_t k = i + 1;
        const bool bCursor = pAttrs && int(k) < nAttrs ? pAttrs[k].is_cursor_position : k == n;
        const bool bWordEdge = pAttrs && int(k) < nAttrs ? pAttrs[k].is_word_boundary || pAttrs[k].is_white : true;
        const bool bInsideJoined = k < n && (Joins(codes[i]) || Joins(codes[k])) && !bWordEdge;
        cuts.arrCut[k] = arrClusterStart[k] && bCursor && !bInsideJoined;
    }
    return cuts;
}

void TrimShapingCaches() {
    const ShapingCacheSize s = GetShapingCacheSize();
    const ShapingCacheSize& usual = cUsualShapingCaches;
    if (s.nFaces > usual.nFaces || s.nCoverageBytes > usual.nCoverageBytes || s.nFontMapFonts > usual.nFontMapFonts) {
        Shaping().faces.Clear();
        Shaping().pango.Reset();
    }
    malloc_trim(0);
}

ShapingCacheSize GetShapingCacheSize() {
    ShapingCacheSize s = Shaping().faces.Size();
    s.nFontMapFonts = Shaping().pango.FontCount();
    return s;
}

}  // namespace Vevoror::Chart::ZARazi::Platform::Internal

namespace Vevoror::Chart::ZARazi::Platform {
void TrimTextCaches() { Internal::TrimShapingCaches(); }
}  // namespace Vevoror::Chart::ZARazi::Platform
