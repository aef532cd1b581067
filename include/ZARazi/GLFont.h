// GLFont: the base of the device's fonts. It holds a host font with its text metrics and
// kerning pairs, and a table of character blocks (128 consecutive codes each) prepared the
// first time one of their characters is measured or drawn; it measures multi-line strings and
// aligns a string's box to a point. GL2DFont builds the blocks and draws.
//
// Strings are UTF-8, of any code up to U+10FFFF; invalid UTF-8 is measured and drawn as U+FFFD.
#pragma once

#include <ZARazi/GLSharedObject.h>
#include <ZARazi/Platform/Font.h>
#include <ZARazi/Platform/Types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class GLDevice;

enum class HorizontalAlign : int32_t { Center = 0, Left = 1, Right = 2 };
enum class VerticalAlign : int32_t { Center = 0, Top = 1, Bottom = 2 };

// The logical-font description of a host font, to read a font and to make one from an edited
// description. lfHeight < 0 is the em height in pixels, lfHeight > 0 the cell height, 0 the
// default size.
struct ManagedLOGFONT : Platform::LogFont {
    static ManagedLOGFONT FromFont(const Platform::Font& font);
    std::unique_ptr<Platform::Font> ToFont() const;
};

// A character's box at the font's drawing size: advance width and height, in pixels.
struct GLCharacterInfo {
    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
};

// The characters m_nStartCharacter .. m_nEndCharacter - 1 of a font, ready to measure and draw.
class GLFontCharacterBlock {
public:
    GLFontCharacterBlock(int32_t nStartCharacter, int32_t nEndCharacter)
        : m_nStartCharacter(nStartCharacter), m_nEndCharacter(nEndCharacter) {}
    virtual ~GLFontCharacterBlock() = default;
    GLFontCharacterBlock(const GLFontCharacterBlock&) = delete;
    GLFontCharacterBlock& operator=(const GLFontCharacterBlock&) = delete;

    virtual void ClearGLResources() {}
    virtual void CreateGLResources() {}
    virtual const GLCharacterInfo& GetCharacterInfo(int32_t nChar) const = 0;
    virtual void Dispose() = 0;

    int32_t m_nStartCharacter;
    int32_t m_nEndCharacter;
};

class GLFont : public GLSharedObject {
public:
    explicit GLFont(GLDevice* pDevice);
    ~GLFont() override;
    GLFont(const GLFont&) = delete;
    GLFont& operator=(const GLFont&) = delete;

    // The prepared blocks' GL objects; the caller has the context selected.
    void ClearGLResources() override;
    // Rebuilds the prepared blocks' GL objects, selecting the device's context meanwhile.
    void CreateGLResources() override;
    // Releases the host font and the kerning pairs.
    void Dispose() override;

    // The base takes no font and draws nothing; GL2DFont does.
    virtual void Create(const Platform::Font& font);
    virtual void DrawStringAlign(float fStartX, float fStartY, float fZ, const std::string& text,
                                 HorizontalAlign nHorizontalAlign, VerticalAlign nVerticalAlign, int32_t nOrientation);
    virtual void DrawMeasuredStringAlign(float fStartX, float fStartY, float fZ, Platform::SizeF szDimensions,
                                         const std::string& text, HorizontalAlign nHorizontalAlign,
                                         VerticalAlign nVerticalAlign, int32_t nOrientation);
    virtual void DrawString(float fStartX, float fStartY, float fZ, const std::string& text, int32_t nOrientation);
    // The box of a possibly multi-line text: the widest line (the characters' advances, without
    // kerning; a carriage return counts like any character) and GetHeight() per line.
    virtual Platform::SizeF MeasureString(const std::string& text);
    virtual bool IsGLFont() const { return true; }

    // The offset to add to a reference point so that a box of the given size is aligned to it,
    // y growing downwards. Centring rounds towards the top left.
    static Platform::PointF GetOffset(HorizontalAlign nHorizontalAlign, VerticalAlign nVerticalTextAlign,
                                      const Platform::SizeF& szDimensions);

    // Metrics in pixels.
    int32_t GetHeight() const { return m_TextMetrics.tmHeight; }
    int32_t GetHeightAndInternalLeading() const { return m_TextMetrics.tmHeight + m_TextMetrics.tmInternalLeading; }
    int32_t GetInternalLeading() const { return m_TextMetrics.tmInternalLeading; }
    int32_t GetDescent() const { return m_TextMetrics.tmDescent; }
    int32_t GetAscentPlusDescent() const { return m_TextMetrics.tmAscent + m_TextMetrics.tmDescent; }
    int32_t GetAscent() const { return m_TextMetrics.tmHeight - m_TextMetrics.tmDescent; }
    const Platform::TextMetric& GetTextMetrics() const { return m_TextMetrics; }
    GLDevice* GetDevice() const { return m_pDevice; }
    const Platform::Font* GetFont() const { return m_pFont.get(); }
    // The kerning amount between two characters; 0 for a pair the font does not kern (the
    // pairs are codes up to U+FFFF).
    int32_t GetKernAmount(char32_t nFirst, char32_t nSecond) const;
    // The block covering codes 128·nKey .. 128·nKey + 127, null while it is not prepared.
    GLFontCharacterBlock* GetCharacterBlock(int32_t nKey) const;
    int32_t GetCharacterBlockSize() const { return m_nCharacterBlockSize; }
    int32_t GetCharacterBlockCount() const { return m_nCharacterBlocks; }

protected:
    // Builds and stores the block nKey; the base prepares nothing.
    virtual void PrepareCharacterBlock(int32_t nKey);
    virtual const Platform::Font* GetMeasureFont() const { return m_pFont.get(); }

    // Reads the font's metrics and, when asked, replaces the kerning pairs with its own.
    void InitFontParameters(const Platform::Font& font, bool bUpdateKerningPairs);
    // Keeps the first amount given for a pair.
    void AddPair(uint16_t nFirst, uint16_t nSecond, int32_t nKernAmount);
    // Prepares the blocks of every character of the text that are not prepared yet.
    void PrepareToDrawString(const std::u32string& codes);
    // The info of a character, preparing its block when needed. nBlockInUse and pBlockInUse
    // remember the block last looked up.
    const GLCharacterInfo* LookUpCharacter(char32_t code, int32_t& nBlockInUse, GLFontCharacterBlock*& pBlockInUse);
    Platform::SizeF MeasureCodes(const std::u32string& codes);
    // Disposes the host font and empties the kerning map.
    void Clear();

    GLDevice* m_pDevice;
    std::unique_ptr<Platform::Font> m_pFont;
    Platform::TextMetric m_TextMetrics;
    std::map<int32_t, int32_t> m_pKerningPairs;
    int32_t m_nCharacterBlockSize = 128;
    int32_t m_nCharacterBlocks = 0x110000 / 128;
    std::vector<std::unique_ptr<GLFontCharacterBlock>> m_arrCharacterBlocks;
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
