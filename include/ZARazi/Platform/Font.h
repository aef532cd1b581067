// Fonts of the platform layer: a family, an em size in pixels and a style, resolved through the
// system's font configuration to a face file. A font answers for its text metrics, its kerning
// pairs and the extent of single characters, all in whole pixels, and converts to and from a
// logical-font description.
//
// A character the face lacks comes from the first font of the configuration's fallback order
// for the request that has it (at the same size and style); a character no installed font has
// is the face's missing-glyph shape. Metrics and kerning are the face's own: kerning applies
// only between two characters of the face.
//
// Threads: a font object belongs to one thread at a time; every font has a face of its own, so
// fonts used on different threads never share one.
#pragma once

#include <ZARazi/Platform/Types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi::Platform {

enum class FontStyle : int32_t { Regular = 0, Bold = 1, Italic = 2, Underline = 4, Strikeout = 8 };
constexpr FontStyle operator|(FontStyle a, FontStyle b) { return FontStyle(int32_t(a) | int32_t(b)); }
constexpr bool HasStyle(FontStyle style, FontStyle flag) { return (int32_t(style) & int32_t(flag)) != 0; }

// The logical-font description. lfHeight < 0 is the em height in pixels, lfHeight > 0 the cell
// height (ascent + descent), 0 the default size.
struct LogFont {
    int32_t lfHeight = 0;
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    std::string lfFaceName;
};

// Pitch-and-family bits of TextMetric. As the window system has it, TMPF_FIXED_PITCH set
// means a proportional font.
constexpr uint8_t TMPF_FIXED_PITCH = 0x01;
constexpr uint8_t TMPF_VECTOR = 0x02;
constexpr uint8_t TMPF_TRUETYPE = 0x04;

// Text metrics in pixels: tmHeight = tmAscent + tmDescent is the line height, tmInternalLeading
// the part of it above the em square.
struct TextMetric {
    int32_t tmHeight = 0;
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;
    int32_t tmInternalLeading = 0;
    int32_t tmExternalLeading = 0;
    int32_t tmAveCharWidth = 0;
    int32_t tmMaxCharWidth = 0;
    int32_t tmWeight = 0;
    int32_t tmOverhang = 0;
    int32_t tmDigitizedAspectX = 0;
    int32_t tmDigitizedAspectY = 0;
    uint16_t tmFirstChar = 0;
    uint16_t tmLastChar = 0;
    uint16_t tmDefaultChar = 0;
    uint16_t tmBreakChar = 0;
    uint8_t tmItalic = 0;
    uint8_t tmUnderlined = 0;
    uint8_t tmStruckOut = 0;
    uint8_t tmPitchAndFamily = 0;
    uint8_t tmCharSet = 0;
};

// The pen moves by iKernAmount pixels between wFirst and wSecond.
struct KerningPair {
    uint16_t wFirst = 0;
    uint16_t wSecond = 0;
    int32_t iKernAmount = 0;
};

// The character codes of a UTF-8 text: every valid code as itself; every invalid or truncated
// sequence becomes one U+FFFD.
std::u32string DecodeCharacterCodes(const std::string& text);

// Text in scripts that need shaping keeps, per thread, the fallback fonts it was drawn from and
// their glyphs (at most 64 faces, 32 MiB of glyphs, 256 fonts matched; least recently used
// first to go). After unusual text has filled them beyond what ordinary text needs, this
// empties them and gives the freed memory back to the system, so that a process that renders
// one chart after another returns to its usual size; ordinary caches are kept.
void TrimTextCaches();

class Font {
public:
    // Em size in pixels (at least a small positive size). A family the system lacks falls back
    // to the configuration's choice for it; only a system without any font throws
    // ArgumentException.
    Font(const std::string& familyName, float emSize, FontStyle style = FontStyle::Regular);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // A font from a description; an empty face name means the default sans-serif family.
    static std::unique_ptr<Font> FromLogFont(const LogFont& logFont);
    // The description: lfHeight is minus the em size rounded to whole pixels.
    void ToLogFont(LogFont& logFont) const;
    std::unique_ptr<Font> Clone() const;
    // Releases the face; the font keeps its name, size and style, and its metrics read zero.
    void Dispose();

    // The family as asked for, and the family of the face the system chose.
    const std::string& GetName() const { return m_sName; }
    std::string GetResolvedFamily() const;
    float GetSize() const { return m_fSize; }
    FontStyle GetStyle() const { return m_nStyle; }
    bool GetBold() const { return HasStyle(m_nStyle, FontStyle::Bold); }
    bool GetItalic() const { return HasStyle(m_nStyle, FontStyle::Italic); }
    // Line spacing in pixels.
    int32_t GetHeight() const { return GetTextMetrics().tmHeight; }

    // Same family (ignoring case), size and style.
    bool Equals(const Font& other) const;
    bool operator==(const Font& other) const { return Equals(other); }

    const TextMetric& GetTextMetrics() const;
    // Every pair of the face's kerning data whose characters are codes up to U+FFFF and whose
    // amount at this size is not zero, in the order of the face's table.
    std::vector<KerningPair> GetKerningPairs() const;
    // The kerning amount of one pair, 0 when the face has none or either character comes from
    // a fallback font.
    int32_t GetKerning(char32_t first, char32_t second) const;
    // The pen advance of one character in whole pixels, from the font that draws it; a
    // character no installed font has measures as the face's missing-glyph shape.
    int32_t GetCharacterAdvance(char32_t code) const;
    // The extent of a single character: its advance and the line height.
    Size GetTextExtent(char32_t code) const;

    struct Impl;
    Impl* GetImpl() const { return m_pImpl.get(); }

private:
    // Gives the face to the thread's pool of faces for a later font of the same request.
    void ReleaseFace();
    std::vector<KerningPair> ReadKerningPairs() const;

    std::string m_sName;
    float m_fSize;
    FontStyle m_nStyle;
    std::unique_ptr<Impl> m_pImpl;
};

}  // namespace Vevoror::Chart::ZARazi::Platform
#pragma GCC visibility pop
