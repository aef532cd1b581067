// GL2DFont: text in the scene's 2D overlay, in pixels with y growing downwards. Textured, every
// block of 128 codes is painted once into a glyph sheet (white texels whose alpha is the glyph
// coverage) and each character is drawn as a textured quad through the device's vertex batch,
// in the current colour, inside Activate2DTexts. Platform-drawn (a bitmap surface and a font
// requested to draw over the image), the text goes straight onto the rendered bitmap through
// the surface's drawing object, in the device's text brush.
//
// Text that needs shaping (right-to-left and joining scripts, marks, clusters, characters
// from fallback fonts) is laid out by Pango and HarfBuzz, and its glyphs are drawn through the
// same quads from sheets that hold glyphs by face, glyph and size, filled on first use; a font
// keeps at most a few such sheets, the least recently used emptied for new glyphs.
//
// Fonts come from the device's font collection (GLFontCollection::Request2DFont), which also
// rescales them when the device's Scale2DObjects changes.
#pragma once

#include <ZARazi/GLFont.h>
#include <ZARazi/GLVector.h>
#include <ZARazi/Platform/Bitmap.h>

#include <array>
#include <memory>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class GL2DFont;
struct GL2DFontGlyphSheets;
class GLTexture;
class GLVertexArray;

// A character of a glyph sheet: its box (GLCharacterInfo), the pen advance, and where its box
// lies in the sheet as texture coordinates, y from the sheet's top.
struct GL2DCharacterInfo : GLCharacterInfo {
    float m_fCharacterWidth = 0.0f;
    float m_fXBegin = 0.0f;
    float m_fYBegin = 0.0f;
    float m_fXEnd = 0.0f;
    float m_fYEnd = 0.0f;
};

class GL2DFontCharacterBlock : public GLFontCharacterBlock {
public:
    // Gap in pixels around every glyph in the sheet.
    static constexpr float c_sCharacterSpacing = 4.0f;

    GL2DFontCharacterBlock(GL2DFont* pFont, int32_t nStartCharacter, int32_t nEndCharacter);
    ~GL2DFontCharacterBlock() override;

    // Measures, fits, paints and uploads the sheet within the device's maximum texture size.
    void Create();
    const GL2DCharacterInfo& GetCharacterInfo(int32_t nChar) const override;
    void ClearGLResources() override;
    void CreateGLResources() override;
    void Dispose() override;
    void Clear();

    float GetTextureWidth() const { return m_fTextureWidth; }
    float GetTextureHeight() const { return m_fTextureHeight; }
    // How much larger the glyphs are drawn than they were painted: 1 unless the font had to
    // shrink for the sheet to fit.
    float GetScale() const { return m_fScale; }
    GLTexture* GetTexture() const { return m_pTexture.get(); }

protected:
    // Create against a given maximum texture size.
    void Create(int32_t nMaxTextureSize);
    void MeasureCharactersDistance(const Platform::Font& font);
    // One attempt to place the measured characters in rows within the size; false when they
    // do not fit.
    bool CalculateBlockParameters(int32_t nMaxTextureSize, float& fWidestRow, float& fUsedHeight) const;
    std::unique_ptr<Platform::Bitmap> OutputTextToBitmap(const Platform::Font& font, int32_t nMaxTextureSize);
    void CreateTextureFromBitmap(const Platform::Bitmap& bitmap);
    void ScaleFontParameters();

    std::unique_ptr<GLTexture> m_pTexture;
    GL2DFont* m_pFont;
    float m_fScale = 1.0f;
    std::array<GL2DCharacterInfo, 128> m_arrCharacterInfo{};
    float m_fTextureWidth = 0.0f;
    float m_fTextureHeight = 0.0f;
    float m_fMaxCharacterHeight = 0.0f;
};

class GL2DFont : public GLFont {
public:
    explicit GL2DFont(GLDevice* pDevice);
    ~GL2DFont() override;

    // After a new context: platform-drawn on a bitmap surface when requested so; otherwise
    // textured, with metrics, kerning and the prepared blocks' textures rebuilt.
    void CreateGLResources() override;
    void ClearGLResources() override;
    // Releases the host font, the kerning pairs, every block and the scaled font.
    void Dispose() override;

    using GLFont::Create;
    // Keeps a copy of the font and builds the scaled font, its metrics and kerning, and block 0
    // when textured. Throws what the font system or the texture raises.
    virtual void Create(const Platform::Font& font, bool bTextOverlapsImage);

    void DrawStringAlign(float fStartX, float fStartY, float fZ, const std::string& text,
                         HorizontalAlign nHorizontalAlign, VerticalAlign nVerticalAlign, int32_t nOrientation) override;
    void DrawMeasuredStringAlign(float fStartX, float fStartY, float fZ, Platform::SizeF szDimensions,
                                 const std::string& text, HorizontalAlign nHorizontalAlign, VerticalAlign nVerticalAlign,
                                 int32_t nOrientation) override;
    // Draws the text with its top left at the start point. nOrientation is the rotation in
    // degrees that the caller's transform applies: straight text (a multiple of 90) is drawn
    // with nearest filtering at whole pixels, other angles with linear filtering.
    void DrawString(float fStartX, float fStartY, float fZ, const std::string& text, int32_t nOrientation) override;
    // Textured: GLFont::MeasureString. Platform-drawn: the platform's layout box of the text
    // (kerning included), (0, 0) without a drawing object or for an empty text.
    Platform::SizeF MeasureString(const std::string& text) override;
    // The text as it is when it measures at most fWidth wide; otherwise its longest start that,
    // followed by ending, does, cut only between grapheme clusters and never inside a word of a
    // joining script (just ending when no start fits). The text is measured once, whatever its
    // length; only its first 16 codes per pixel of the width and 256 more are looked at.
    std::string FitString(const std::string& text, float fWidth, const std::string& ending);
    bool IsGLFont() const override { return m_bTexturedFont; }

    float GetScale() const { return m_fScale; }
    // A new value rebuilds the scaled font and block 0 at once, the other blocks when needed.
    void SetScale(float fScale);
    bool GetTextOverlapsImage() const { return m_bTextOverlapsImage; }
    const Platform::Font* GetScaledFont() const { return m_pScaledFont.get(); }

    // Makes the block's sheet current (no texture mapper), with nearest or linear filtering and
    // clamped wrapping, and returns it.
    GL2DFontCharacterBlock* SetCurrentCharacterBlock(int32_t nCharacterBlock, bool bTextureFilterNearest);

protected:
    void PrepareCharacterBlock(int32_t nKey) override;
    const Platform::Font* GetMeasureFont() const override { return m_pScaledFont.get(); }
    void CreateInternal(bool bTextOverlapsImage);
    void DeleteCharacterBlocks();
    void DrawStringInternal(float fStartX, float fStartY, float fZ, const std::u32string& codes,
                            const std::string& text, int32_t nOrientation);
    void DrawStringInternalTextured(float fStartX, float fStartY, float fZ, const std::u32string& codes,
                                    int32_t nOrientation);
    void DrawStringInternalNonTextured(float fStartX, float fStartY, const std::string& text, int32_t nOrientation);
    // Text of the shaping road, its glyphs drawn from glyph sheets filled on first use.
    void DrawShapedTextured(float fStartX, float fStartY, float fZ, const std::string& text, int32_t nOrientation);
    bool NeedsShaping(const std::u32string& codes) const;
    void ReleaseGlyphSheets();
    static void InitFont2DVertex(GLInternalVector& v, GLInternal2DVector& t, float x, float y, float z, float s,
                                 float tt);

    GLVertexArray* m_pArray;
    float m_fScale;
    bool m_bTexturedFont = false;
    bool m_bTextOverlapsImage = true;
    std::unique_ptr<Platform::Font> m_pScaledFont;

private:
    // The block and filter last made current, so that text after text from the same sheet
    // joins the same batch.
    int32_t m_nCurrentBlock = -1;
    bool m_bCurrentFilterNearest = true;
    // Sheets of shaped glyphs, keyed by face, glyph and size (see GL2DFont.cpp).
    std::unique_ptr<GL2DFontGlyphSheets> m_pGlyphSheets;
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
