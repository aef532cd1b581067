// Textured 2D fonts: glyph sheets, textured glyph quads, and text drawn onto the bitmap.
#include <ZARazi/GL2DFont.h>

#include <ZARazi/GLDevice.h>
#include <ZARazi/GLTexture.h>
#include <ZARazi/GLVertexArray.h>
#include <ZARazi/Platform/Control.h>
#include <ZARazi/Platform/DeviceContext.h>
#include <ZARazi/Platform/Graphics.h>

#include "device/GLCalls.h"
#include "platform/FontFace.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace Vevoror::Chart::ZARazi {

using namespace Platform;

namespace {

// Empty space kept around the glyphs on a sheet. CalculateBlockParameters and OutputTextToBitmap
// both lay out with it, so the size calculated by the first matches the painting done by the
// second only while they use the same value.
constexpr float S = GL2DFontCharacterBlock::c_sCharacterSpacing;

std::string EncodeUtf8(char32_t c) {
    std::string s;
    Internal::AppendUtf8(s, c);
    return s;
}

// The range D800 to DFFF, both ends included, is reserved for UTF-16 pairs and has no valid UTF-8
// form.
bool IsSurrogate(int32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Halves go away from zero, so that a factor of 1 keeps every height, negative or positive.
int32_t RoundHalfAwayFromZero(float f) { return int32_t(f < 0.0f ? -std::trunc(-f + 0.5f) : std::trunc(f + 0.5f)); }

// Text drawn onto the bitmap during a frame: the frame lives in the renderer, not yet in the
// bitmap. The pixels under the text come from the renderer first and go back with the text.
class FramePixels {
public:
    // Copies the rectangle from the GL frame into the bitmap, so that text drawn next is blended
    // over what has been rendered so far. The rectangle is in bitmap pixels with x1 and y1
    // excluded. If the surface's context is not current, or nothing is left after clipping, the
    // object stays inactive and text drawn meanwhile changes the bitmap alone.
    FramePixels(GLDevice& device, Bitmap& bitmap, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
        : m_Bitmap(bitmap) {
        GLRenderSurface* pSurface = device.GetRenderSurface();
        if (!pSurface || !pSurface->GetGLContext() || GetCurrentContext() != pSurface->GetGLContext()) return;
        // Clipping to the bitmap keeps GetPixel and SetPixel in Transfer within its bounds and the
        // buffer no larger than needed.
        m_nX0 = std::max(x0, 0);
        m_nY0 = std::max(y0, 0);
        m_nX1 = std::min(x1, bitmap.GetWidth());
        m_nY1 = std::min(y1, bitmap.GetHeight());
        if (m_nX0 >= m_nX1 || m_nY0 >= m_nY1) return;
        m_arrPixels.resize(size_t(m_nX1 - m_nX0) * size_t(m_nY1 - m_nY0) * 4);
        // A row length or skip left over from other code would make ReadPixels write at other
        // offsets than the tightly packed buffer has room for. The caller's pixel store settings
        // come back with PopClientAttrib.
        gl::PushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
        gl::PixelStorei(GL_PACK_ROW_LENGTH, 0);
        gl::PixelStorei(GL_PACK_SKIP_PIXELS, 0);
        gl::PixelStorei(GL_PACK_SKIP_ROWS, 0);
        // GL counts rows from the bottom, so the lower edge of the rectangle becomes the start
        // row. In a bitmap 100 high, rows 10 to 13 (m_nY1 is 14) are read from GL row 86 upwards.
        gl::ReadPixels(m_nX0, bitmap.GetHeight() - m_nY1, m_nX1 - m_nX0, m_nY1 - m_nY0, GL_RGBA, GL_UNSIGNED_BYTE,
                       m_arrPixels.data());
        gl::PopClientAttrib();
        Transfer(true);
        m_bActive = true;
    }

    // Takes the pixels, now with the text, from the bitmap and draws them over the same rectangle
    // of the frame. This happens at the end of the object's scope, so the drawing has to be
    // finished by then and the context still current.
    ~FramePixels() {
        if (!m_bActive) return;
        Transfer(false);
        const int32_t w = m_Bitmap.GetWidth(), h = m_Bitmap.GetHeight();
        // The attribute stack covers the enables, viewport, colour mask, pixel zoom, raster
        // position and matrix mode. It does not cover the matrices themselves, which is why both
        // are pushed and popped separately.
        gl::PushAttrib(GL_ALL_ATTRIB_BITS);
        gl::PushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        gl::MatrixMode(GL_PROJECTION);
        gl::PushMatrix();
        gl::LoadIdentity();
        // One unit becomes one pixel with the origin at the bottom left, so the raster position
        // below can be given directly in window pixels.
        gl::Ortho(0, w, 0, h, -1, 1);
        gl::MatrixMode(GL_MODELVIEW);
        gl::PushMatrix();
        gl::LoadIdentity();
        gl::Viewport(0, 0, w, h);
        // DrawPixels sends its pixels through the same fragment stages as geometry. Blending,
        // texturing, fog or one of the tests left on would change or drop pixels that must arrive
        // exactly as they are in the bitmap.
        for (GLenum cap : {GLenum(GL_DEPTH_TEST), GLenum(GL_BLEND), GLenum(GL_TEXTURE_2D), GLenum(GL_LIGHTING),
                           GLenum(GL_ALPHA_TEST), GLenum(GL_FOG), GLenum(GL_STENCIL_TEST), GLenum(GL_SCISSOR_TEST),
                           GLenum(GL_COLOR_LOGIC_OP), GLenum(GL_DITHER)})
            gl::Disable(cap);
        // A raster position cut away by a clip plane becomes invalid, and DrawPixels then draws
        // nothing. Six planes is the number that GL guarantees.
        for (int i = 0; i < 6; ++i) gl::Disable(GLenum(GL_CLIP_PLANE0 + i));
        gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl::PixelZoom(1.0f, 1.0f);
        gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl::PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        gl::PixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        gl::PixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        gl::RasterPos2i(m_nX0, h - m_nY1);
        gl::DrawPixels(m_nX1 - m_nX0, m_nY1 - m_nY0, GL_RGBA, GL_UNSIGNED_BYTE, m_arrPixels.data());
        gl::MatrixMode(GL_PROJECTION);
        gl::PopMatrix();
        gl::MatrixMode(GL_MODELVIEW);
        gl::PopMatrix();
        gl::PopClientAttrib();
        gl::PopAttrib();
    }
    FramePixels(const FramePixels&) = delete;
    FramePixels& operator=(const FramePixels&) = delete;

private:
    // Between the renderer's rows (bottom-up RGBA) and the bitmap's pixels.
    void Transfer(bool bToBitmap) {
        const int32_t w = m_nX1 - m_nX0, h = m_Bitmap.GetHeight();
        for (int32_t y = m_nY0; y < m_nY1; ++y) {
            // The row index comes down to m_nY1 - 1 - y, which turns the picture upside down. With
            // rows 10 to 13, y = 10 uses buffer row 3 and y = 13 uses buffer row 0.
            uint8_t* p = m_arrPixels.data() + size_t(h - 1 - y - (h - m_nY1)) * size_t(w) * 4;
            for (int32_t x = m_nX0; x < m_nX1; ++x, p += 4) {
                if (bToBitmap) {
                    m_Bitmap.SetPixel(x, y, Color(255, p[0], p[1], p[2]));
                } else {
                    const Color c = m_Bitmap.GetPixel(x, y);
                    p[0] = c.R, p[1] = c.G, p[2] = c.B, p[3] = 255;
                }
            }
        }
    }

    Bitmap& m_Bitmap;
    // The clipped rectangle in bitmap pixels, counted from the top, with m_nX1 and m_nY1 excluded.
    // It must not change between reading and writing back, because the size of m_arrPixels follows
    // from it.
    int32_t m_nX0 = 0, m_nY0 = 0, m_nX1 = 0, m_nY1 = 0;
    std::vector<uint8_t> m_arrPixels;
    // Set once the pixels have been read, so the destructor never writes back a rectangle that was
    // not fetched.
    bool m_bActive = false;
};

// Releases a texture the device may still name as its current one.
void ReleaseTexture(GLDevice* pDevice, std::unique_ptr<GLTexture>& pTexture) {
    if (!pTexture) return;
    if (pDevice->GetCurrentTexture() == pTexture.get()) {
        GLDevice::ContextSelection selection(pDevice);
        pDevice->SetTextureNF(nullptr, nullptr);
    }
    pTexture->ClearGLResources();
    pTexture->Dispose();
    pTexture.reset();
}

void SetSheetFilter(bool bNearest) {
    const GLint nFilter = bNearest ? GL_NEAREST : GL_LINEAR;
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nFilter);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, nFilter);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
}

}  // namespace

// Sheets of shaped glyphs: square sheets of nSize texels, glyphs packed in shelves, each glyph
// keyed by its face (file, size, synthetic bold) and glyph index. At most cMaxSheets; when
// all are full, the least recently used is emptied (after the batch drawn from it is flushed).
struct GL2DFontGlyphSheets {
    static constexpr int32_t cMaxSheets = 4;
    static constexpr int32_t cSpacing = 1;
    struct Slot {
        int32_t nSheet = 0;
        int32_t nX = 0, nY = 0, nWidth = 0, nHeight = 0, nLeft = 0, nTop = 0;
    };
    struct Sheet {
        std::unique_ptr<Bitmap> pBitmap;
        std::unique_ptr<GLTexture> pTexture;
        std::vector<std::string> arrKeys;
        int32_t nShelfX = cSpacing, nShelfY = cSpacing, nShelfHeight = 0;
        uint64_t nLastUse = 0;
        bool bDirty = true;
    };
    int32_t nSize = 512;
    std::vector<Sheet> arrSheets;
    std::unordered_map<std::string, Slot> mapSlots;
    uint64_t nClock = 0;

    // A place for a w × h glyph in a sheet not used since nPinned; -1 when there is none.
    int32_t Allocate(GLDevice* pDevice, GLVertexArray* pArray, int32_t w, int32_t h, uint64_t nPinned,
                     int32_t& x, int32_t& y) {
        if (w + 2 * cSpacing > nSize || h + 2 * cSpacing > nSize) return -1;
        for (int32_t i = 0; i < int32_t(arrSheets.size()); ++i)
            if (Fit(arrSheets[size_t(i)], w, h, x, y)) return i;
        if (int32_t(arrSheets.size()) < cMaxSheets) {
            arrSheets.emplace_back();
            Sheet& sheet = arrSheets.back();
            sheet.pBitmap = std::make_unique<Bitmap>(nSize, nSize, PixelFormat::Format24bppRgb);
            Fit(sheet, w, h, x, y);
            return int32_t(arrSheets.size()) - 1;
        }
        int32_t nOldest = -1;
        for (int32_t i = 0; i < int32_t(arrSheets.size()); ++i)
            if (arrSheets[size_t(i)].nLastUse < nPinned &&
                (nOldest < 0 || arrSheets[size_t(i)].nLastUse < arrSheets[size_t(nOldest)].nLastUse))
                nOldest = i;
        if (nOldest < 0) return -1;
        // Quads already batched may sample the sheet: they are drawn before it is emptied.
        pArray->FlushArrays();
        Sheet& sheet = arrSheets[size_t(nOldest)];
        for (const std::string& key : sheet.arrKeys) mapSlots.erase(key);
        sheet.arrKeys.clear();
        sheet.nShelfX = sheet.nShelfY = cSpacing;
        sheet.nShelfHeight = 0;
        for (int32_t row = 0; row < nSize; ++row) std::fill_n(sheet.pBitmap->GetRow(row), size_t(nSize) * 3, uint8_t(0));
        ReleaseTexture(pDevice, sheet.pTexture);
        sheet.bDirty = true;
        Fit(sheet, w, h, x, y);
        return nOldest;
    }

    bool Fit(Sheet& sheet, int32_t w, int32_t h, int32_t& x, int32_t& y) const {
        if (sheet.nShelfX + w + cSpacing > nSize) {
            sheet.nShelfY += sheet.nShelfHeight + cSpacing;
            sheet.nShelfX = cSpacing;
            sheet.nShelfHeight = 0;
        }
        if (sheet.nShelfY + h + cSpacing > nSize) return false;
        x = sheet.nShelfX;
        y = sheet.nShelfY;
        sheet.nShelfX += w + cSpacing;
        sheet.nShelfHeight = std::max(sheet.nShelfHeight, h);
        return true;
    }

    void Release(GLDevice* pDevice) {
        for (Sheet& sheet : arrSheets) ReleaseTexture(pDevice, sheet.pTexture);
        arrSheets.clear();
        mapSlots.clear();
    }
};

// ---- GL2DFontCharacterBlock ----

GL2DFontCharacterBlock::GL2DFontCharacterBlock(GL2DFont* pFont, int32_t nStartCharacter, int32_t nEndCharacter)
    : GLFontCharacterBlock(nStartCharacter, nEndCharacter), m_pFont(pFont) {}

// Clear reaches the device through m_pFont, so the font must still exist when a block is
// destroyed.
GL2DFontCharacterBlock::~GL2DFontCharacterBlock() { Clear(); }

void GL2DFontCharacterBlock::Create() { Create(m_pFont->GetDevice()->GetMaxTextureSize()); }

// Builds the sheet in a fixed order: measure the characters, shrink the font until they fit, paint
// them, make the texture, then scale the sizes back up. nMaxTextureSize limits both sides of the
// sheet. Without a scaled font the block is left without a texture.
void GL2DFontCharacterBlock::Create(int32_t nMaxTextureSize) {
    const Font* pScaled = m_pFont->GetScaledFont();
    if (!pScaled) return;
    MeasureCharactersDistance(*pScaled);
    const float L = float(pScaled->GetHeight());
    float s = 1.0f, fWidestRow = 0.0f, fUsedHeight = 0.0f;
    // A smaller font for the sheet when the characters do not fit; released on every path.
    std::unique_ptr<Font> pShrunk;
    const Font* F = pScaled;
    while (!CalculateBlockParameters(nMaxTextureSize, fWidestRow, fUsedHeight)) {
        // The description is taken from F before pShrunk is replaced, because replacing it
        // destroys the font that F points to after the first round.
        ManagedLOGFONT lf = ManagedLOGFONT::FromFont(*F);
        // A large font drops to 100 at once, then each further round makes the factor 1.1 times
        // larger. For L = 150 the first round gives height 100 and s = 1.5, the next gives s =
        // 1.65 and height 90.
        if (std::abs(lf.lfHeight) > 100) {
            lf.lfHeight = 100;
            s = L / 100.0f;
        } else {
            s = s * 1.1f;
            lf.lfHeight = int32_t(L / s);
        }
        // A font cannot shrink below a pixel; what does not fit then is cut off by the sheet.
        if (lf.lfHeight < 1) break;
        pShrunk = lf.ToFont();
        F = pShrunk.get();
        // Widths of a smaller font do not follow exactly from those of the larger one, so the
        // characters are measured again before the next fit test.
        MeasureCharactersDistance(*F);
    }
    // Factor from sheet pixels to text pixels: a glyph 10 wide on the sheet is drawn 15 wide when
    // s is 1.5.
    m_fScale = s;
    // OutputTextToBitmap adds another half before cutting to an integer, so a widest row of 100
    // asks for 101 pixels.
    m_fTextureWidth = fWidestRow + 0.5f;
    m_fTextureHeight = fUsedHeight + 0.5f;
    const std::unique_ptr<Bitmap> pSheet = OutputTextToBitmap(*F, nMaxTextureSize);
    CreateTextureFromBitmap(*pSheet);
    ScaleFontParameters();
}

// Fills in the sizes in pixels of the given font and overwrites earlier ones, including those
// already scaled. The common row height is the tallest character, but at least the font's height
// plus its internal leading.
void GL2DFontCharacterBlock::MeasureCharactersDistance(const Font& font) {
    m_fMaxCharacterHeight = 0.0f;
    for (int32_t i = 0; i < int32_t(m_arrCharacterInfo.size()); ++i) {
        const Size ext = font.GetTextExtent(char32_t(m_nStartCharacter + i));
        GL2DCharacterInfo& info = m_arrCharacterInfo[size_t(i)];
        info.m_fWidth = info.m_fCharacterWidth = float(ext.Width);
        info.m_fHeight = float(ext.Height);
        m_fMaxCharacterHeight = std::max(m_fMaxCharacterHeight, info.m_fHeight);
    }
    const TextMetric& tm = font.GetTextMetrics();
    m_fMaxCharacterHeight = std::max(m_fMaxCharacterHeight, float(tm.tmHeight + tm.tmInternalLeading));
}

// Lays out the rows without drawing and returns false as soon as the height exceeds the limit.
// With spacing 2, limit 64 and characters 20 wide, x runs 24, 46, then 68, so the third character
// starts a new row and x becomes 24 again.
bool GL2DFontCharacterBlock::CalculateBlockParameters(int32_t nMaxTextureSize, float& fWidestRow,
                                                      float& fUsedHeight) const {
    const float M = float(nMaxTextureSize);
    float x = S;
    fUsedHeight = m_fMaxCharacterHeight + S;
    for (const GL2DCharacterInfo& info : m_arrCharacterInfo) {
        x += info.m_fWidth + S;
        if (x > M) {
            x = S;
            // A new row adds the spacing above and below it. With height 20 and spacing 2 the used
            // height goes from 22 to 46, matching a second row painted at y = 26.
            fUsedHeight += m_fMaxCharacterHeight + 2 * S;
            x += info.m_fWidth + S;
        }
        // A single character wider than the limit would push x past it even on a fresh row, so the
        // width is capped.
        fWidestRow = std::max(fWidestRow, std::min(x, M));
        if (fUsedHeight > M) return false;
    }
    return true;
}

std::unique_ptr<Bitmap> GL2DFontCharacterBlock::OutputTextToBitmap(const Font& font, int32_t nMaxTextureSize) {
    const Size size = GLTexture::GetTextureCompliantSize(
        nMaxTextureSize, Size(int32_t(m_fTextureWidth + 0.5f), int32_t(m_fTextureHeight + 0.5f)));
    m_fTextureWidth = float(size.Width);
    m_fTextureHeight = float(size.Height);
    auto pBitmap = std::make_unique<Bitmap>(size.Width, size.Height, PixelFormat::Format24bppRgb);
    const std::unique_ptr<Graphics> pGraphics = Graphics::FromImage(*pBitmap);
    const SolidBrush white(Color::FromArgb(255, 255, 255));
    float x = S, y = S;
    for (int32_t i = 0; i < int32_t(m_arrCharacterInfo.size()); ++i) {
        GL2DCharacterInfo& info = m_arrCharacterInfo[size_t(i)];
        if (x + info.m_fWidth + S > m_fTextureWidth) {
            x = S;
            y += m_fMaxCharacterHeight + 2 * S;
        }
        const int32_t nCode = m_nStartCharacter + i;
        // Surrogate codes never reach the drawing: decoding turns them into U+FFFD. Text with a
        // character that needs shaping (the face lacks it, or it is a mark) is drawn from the
        // glyph sheets, never from a block.
        if (!IsSurrogate(nCode) && !Internal::NeedsShaping(font, std::u32string(1, char32_t(nCode))))
            pGraphics->DrawString(EncodeUtf8(char32_t(nCode)), font, white, std::trunc(x), std::trunc(y),
                                  StringFormat::GenericTypographic());
        info.m_fXBegin = x / m_fTextureWidth;
        info.m_fYBegin = y / m_fTextureHeight;
        info.m_fXEnd = (x + info.m_fWidth) / m_fTextureWidth;
        info.m_fYEnd = (y + info.m_fHeight) / m_fTextureHeight;
        x += info.m_fWidth + S;
    }
    pGraphics->Dispose();
    return pBitmap;
}

// The new texture is complete before the old one is disposed of and replaced, so m_pTexture does
// not point to a half-built sheet.
void GL2DFontCharacterBlock::CreateTextureFromBitmap(const Bitmap& bitmap) {
    auto pTexture = std::make_unique<GLTexture>(m_pFont->GetDevice());
    pTexture->CreateFromRGBBitmap(bitmap, false, Color(255, 0, 0, 0), true);
    if (m_pTexture) m_pTexture->Dispose();
    m_pTexture = std::move(pTexture);
}

// Changes only the sizes used for drawing and advancing; the texture coordinates are fractions and
// stay as they are. A second call without measuring again would apply the factor twice.
void GL2DFontCharacterBlock::ScaleFontParameters() {
    for (GL2DCharacterInfo& info : m_arrCharacterInfo) {
        info.m_fWidth *= m_fScale;
        info.m_fHeight *= m_fScale;
        info.m_fCharacterWidth *= m_fScale;
    }
}

const GL2DCharacterInfo& GL2DFontCharacterBlock::GetCharacterInfo(int32_t nChar) const {
    // Codes outside the block get its first or last entry instead of reading past the array. In
    // the block starting at 128, code 127 gives index -1, which becomes 0.
    const int32_t i = std::clamp(nChar - m_nStartCharacter, 0, int32_t(m_arrCharacterInfo.size()) - 1);
    return m_arrCharacterInfo[size_t(i)];
}

// Unlike Clear, this keeps the texture object and the character table, so CreateGLResources can
// work on the same texture later.
void GL2DFontCharacterBlock::ClearGLResources() {
    if (m_pTexture) m_pTexture->ClearGLResources();
}

void GL2DFontCharacterBlock::CreateGLResources() {
    if (m_pTexture) m_pTexture->CreateGLResources();
}

// Can be called repeatedly: once the texture is gone it returns at once, which is what happens
// when the destructor follows Dispose.
void GL2DFontCharacterBlock::Clear() {
    if (!m_pTexture) return;
    // The device must not keep naming a sheet that goes away.
    GLDevice* pDevice = m_pFont->GetDevice();
    if (pDevice->GetCurrentTexture() == m_pTexture.get()) {
        GLDevice::ContextSelection selection(pDevice);
        pDevice->SetTextureNF(nullptr, nullptr);
    }
    m_pTexture->ClearGLResources();
    m_pTexture->Dispose();
    m_pTexture.reset();
}

void GL2DFontCharacterBlock::Dispose() { Clear(); }

// ---- GL2DFont ----

GL2DFont::GL2DFont(GLDevice* pDevice)
    : GLFont(pDevice), m_pArray(pDevice->GetVertexArray()), m_fScale(pDevice->GetScale2DObjects()) {
    m_nCharacterBlockSize = 128;
    // 0x110000 codes in blocks of 128 make 8704 slots, enough for the whole Unicode range. The
    // slots start empty and a sheet is built only for blocks that are prepared.
    m_nCharacterBlocks = 0x110000 / m_nCharacterBlockSize;
    m_arrCharacterBlocks.resize(size_t(m_nCharacterBlocks));
}

// Blocks use the font's device when they are cleared, so they are deleted here, while the base
// class part of the font still exists.
GL2DFont::~GL2DFont() { DeleteCharacterBlocks(); }

void GL2DFont::ReleaseGlyphSheets() {
    if (!m_pGlyphSheets) return;
    m_pGlyphSheets->Release(m_pDevice);
    m_pGlyphSheets.reset();
}

void GL2DFont::Create(const Font& font, bool bTextOverlapsImage) {
    // Sheets painted with the previous font would keep its glyphs: every block is built again,
    // block 0 at once (when textured) and the others when next needed.
    DeleteCharacterBlocks();
    m_pFont = font.Clone();
    m_bTextOverlapsImage = bTextOverlapsImage;
    CreateInternal(bTextOverlapsImage);
}

// Derives the scaled font from m_pFont and chooses how text is drawn. On a bitmap surface with
// text over the image it goes through Graphics; otherwise it uses glyph sheets. Existing sheets
// are not rebuilt here, so callers whose font or scale changed delete the blocks first.
void GL2DFont::CreateInternal(bool bTextOverlapsImage) {
    if (m_pScaledFont) m_pScaledFont->Dispose();
    m_pScaledFont.reset();
    if (!m_pFont) return;
    // The scale is a plain factor on the height, whatever its value.
    ManagedLOGFONT lf = ManagedLOGFONT::FromFont(*m_pFont);
    // The sign of the height is kept: -11 at scale 1.5 is -16.5 and becomes -17.
    lf.lfHeight = RoundHalfAwayFromZero(float(lf.lfHeight) * m_fScale);
    // A LOGFONT height of 0 asks for a default size, so a very small scale would suddenly give
    // larger text. Height 3 at scale 0.1 rounds to 0 and is raised to 1.
    if (lf.lfHeight == 0) lf.lfHeight = 1;
    m_pScaledFont = lf.ToFont();
    InitFontParameters(*m_pScaledFont, true);
    if (m_pDevice->IsBitmapRenderSurface() && bTextOverlapsImage) {
        m_bTexturedFont = false;
    } else {
        // Block 0 is painted with m_pScaledFont, which therefore has to be set before this.
        if (!m_arrCharacterBlocks[0]) PrepareCharacterBlock(0);
        m_bTexturedFont = true;
    }
}

void GL2DFont::SetScale(float fScale) {
    if (fScale == m_fScale) return;
    m_fScale = fScale;
    // The sheets hold glyphs of the old size. They must go before CreateInternal, which builds
    // block 0 only if its slot is empty.
    DeleteCharacterBlocks();
    CreateInternal(m_bTextOverlapsImage);
}

void GL2DFont::CreateGLResources() {
    if (m_pDevice->IsBitmapRenderSurface() && m_bTextOverlapsImage) {
        m_bTexturedFont = false;
        return;
    }
    m_bTexturedFont = true;
    m_nCurrentBlock = -1;
    if (m_pScaledFont) InitFontParameters(*m_pScaledFont, true);
    GLFont::CreateGLResources();
    if (m_pGlyphSheets) {
        GLDevice::ContextSelection selection(m_pDevice);
        for (auto& sheet : m_pGlyphSheets->arrSheets)
            if (sheet.pTexture) sheet.pTexture->CreateGLResources();
    }
}

void GL2DFont::ClearGLResources() {
    GLFont::ClearGLResources();
    if (m_pGlyphSheets)
        for (auto& sheet : m_pGlyphSheets->arrSheets)
            if (sheet.pTexture) sheet.pTexture->ClearGLResources();
}

void GL2DFont::Dispose() {
    Clear();
    DeleteCharacterBlocks();
    m_arrCharacterBlocks.clear();
    if (m_pScaledFont) m_pScaledFont->Dispose();
    m_pScaledFont.reset();
}

void GL2DFont::PrepareCharacterBlock(int32_t nKey) {
    // Keys outside the table are ignored, which also covers the empty table after Dispose.
    if (nKey < 0 || size_t(nKey) >= m_arrCharacterBlocks.size()) return;
    // Building the sheet binds its new texture: glyphs already batched are drawn first with the
    // sheet they were made for, and the device's current texture is bound again afterwards.
    m_pArray->FlushArrays();
    // Key 2 is built with the limits 256 and 384. The block enters its slot only after Create has
    // finished.
    auto pBlock = std::make_unique<GL2DFontCharacterBlock>(this, nKey * m_nCharacterBlockSize,
                                                           (nKey + 1) * m_nCharacterBlockSize);
    pBlock->Create();
    m_arrCharacterBlocks[size_t(nKey)] = std::move(pBlock);
    GLTexture* pCurrent = m_pDevice->GetCurrentTexture();
    GLRenderSurface* pSurface = m_pDevice->GetRenderSurface();
    // Binding needs the surface's own context to be current, and index 0 would mean that there is
    // no GL texture to return to.
    if (pCurrent && pCurrent->GetTextureIndex() != 0 && pSurface && pSurface->GetGLContext() &&
        GetCurrentContext() == pSurface->GetGLContext())
        gl::BindTexture(GL_TEXTURE_2D, pCurrent->GetTextureIndex());
}

void GL2DFont::DeleteCharacterBlocks() {
    ReleaseGlyphSheets();
    for (auto& pBlock : m_arrCharacterBlocks) {
        if (!pBlock) continue;
        pBlock->Dispose();
        pBlock.reset();
    }
    m_nCurrentBlock = -1;
}

GL2DFontCharacterBlock* GL2DFont::SetCurrentCharacterBlock(int32_t nCharacterBlock, bool bTextureFilterNearest) {
    auto* pBlock = static_cast<GL2DFontCharacterBlock*>(GetCharacterBlock(nCharacterBlock));
    if (!pBlock) return nullptr;
    m_pDevice->SetTexture(pBlock->GetTexture(), nullptr);
    m_nCurrentBlock = nCharacterBlock;
    m_bCurrentFilterNearest = bTextureFilterNearest;
    // In selection and mask rendering the sheet is not bound, and nothing of it is set.
    if (m_pDevice->GetCurrentTexture() == pBlock->GetTexture()) SetSheetFilter(bTextureFilterNearest);
    return pBlock;
}

bool GL2DFont::NeedsShaping(const std::u32string& codes) const {
    return m_pScaledFont && Internal::NeedsShaping(*m_pScaledFont, codes);
}

SizeF GL2DFont::MeasureString(const std::string& text) {
    if (m_bTexturedFont) {
        const std::u32string codes = DecodeCharacterCodes(text);
        if (!NeedsShaping(codes)) return MeasureCodes(codes);
        const Internal::LaidOutText layout = Internal::LayOutText(*m_pScaledFont, text);
        return SizeF(layout.fWidth, float(layout.arrLines.size()) * float(GetHeight()));
    }
    Graphics* pGraphics = m_pDevice->GetCachedGraphicsObject();
    if (!pGraphics || text.empty() || !m_pScaledFont) return SizeF(0, 0);
    return pGraphics->MeasureString(text, *m_pScaledFont, SizeF(100000.0f, 100000.0f),
                                    StringFormat::GenericTypographic());
}

void GL2DFont::DrawString(float fStartX, float fStartY, float fZ, const std::string& text, int32_t nOrientation) {
    const std::u32string codes = DecodeCharacterCodes(text);
    if (m_bTexturedFont && !NeedsShaping(codes)) PrepareToDrawString(codes);
    DrawStringInternal(fStartX, fStartY, fZ, codes, text, nOrientation);
}

void GL2DFont::DrawStringAlign(float fStartX, float fStartY, float fZ, const std::string& text,
                               HorizontalAlign nHorizontalAlign, VerticalAlign nVerticalAlign, int32_t nOrientation) {
    const std::u32string codes = DecodeCharacterCodes(text);
    const bool bShaped = m_bTexturedFont && NeedsShaping(codes);
    if (m_bTexturedFont && !bShaped) PrepareToDrawString(codes);
    const SizeF size = m_bTexturedFont && !bShaped ? MeasureCodes(codes) : MeasureString(text);
    const PointF offset = GetOffset(nHorizontalAlign, nVerticalAlign, size);
    DrawStringInternal(fStartX + offset.X, fStartY + offset.Y, fZ, codes, text, nOrientation);
}

void GL2DFont::DrawMeasuredStringAlign(float fStartX, float fStartY, float fZ, SizeF szDimensions,
                                       const std::string& text, HorizontalAlign nHorizontalAlign,
                                       VerticalAlign nVerticalAlign, int32_t nOrientation) {
    const std::u32string codes = DecodeCharacterCodes(text);
    if (m_bTexturedFont && !NeedsShaping(codes)) PrepareToDrawString(codes);
    const PointF offset = GetOffset(nHorizontalAlign, nVerticalAlign, szDimensions);
    DrawStringInternal(fStartX + offset.X, fStartY + offset.Y, fZ, codes, text, nOrientation);
}

void GL2DFont::DrawStringInternal(float fStartX, float fStartY, float fZ, const std::u32string& codes,
                                  const std::string& text, int32_t nOrientation) {
    if (m_bTexturedFont && NeedsShaping(codes))
        DrawShapedTextured(fStartX, fStartY, fZ, text, nOrientation);
    else if (m_bTexturedFont)
        DrawStringInternalTextured(fStartX, fStartY, fZ, codes, nOrientation);
    else
        DrawStringInternalNonTextured(fStartX, fStartY, text, nOrientation);
}

void GL2DFont::InitFont2DVertex(GLInternalVector& v, GLInternal2DVector& t, float x, float y, float z, float s,
                                float tt) {
    v.x = x;
    v.y = y;
    v.z = z;
    t.x = s;
    t.y = tt;
}

// Appends two triangles per visible character to the device's vertex array; they are drawn when
// that array is flushed. nOrientation only decides the filter and the snapping to whole pixels
// here, and no rotation is applied to the vertices.
void GL2DFont::DrawStringInternalTextured(float fStartX, float fStartY, float fZ, const std::u32string& codes,
                                          int32_t nOrientation) {
    if (codes.empty()) return;
    // Multiples of 90 such as 0 or 270 use the nearest texel; an angle such as 45 uses linear
    // filtering and keeps its fractional start.
    const bool bNearest = nOrientation % 90 == 0;
    // Straight text starts on a whole pixel, so that every texel of the sheet lands on exactly
    // one pixel.
    float x = bNearest ? std::floor(fStartX + 0.5f) : fStartX;
    float y = bNearest ? std::floor(fStartY + 0.5f) : fStartY;
    const float fLineStart = x;
    int32_t nBlockInUse = -1;
    GL2DFontCharacterBlock* pBlock = nullptr;
    char32_t nPrevious = 0;
    bool bFirst = true;
    for (char32_t c : codes) {
        const char32_t nBefore = nPrevious;
        const bool bHasBefore = !bFirst;
        nPrevious = c;
        bFirst = false;
        if (c == u'\r') continue;
        if (c == u'\n') {
            x = fLineStart;
            y += float(GetHeight());
            continue;
        }
        if (bHasBefore) x += float(GetKernAmount(nBefore, c));
        // U+20AC is 8364, so it belongs to block 65, which starts at 8320, and has index 44 there.
        const int32_t nKey = int32_t(c) / m_nCharacterBlockSize;
        if (nKey != nBlockInUse) {
            pBlock = static_cast<GL2DFontCharacterBlock*>(GetCharacterBlock(nKey));
            if (!pBlock) continue;
            // Text after text from the same sheet with the same filter joins the same batch.
            const bool bCurrent = m_nCurrentBlock == nKey && m_bCurrentFilterNearest == bNearest &&
                                  m_pDevice->GetCurrentTexture() == pBlock->GetTexture();
            if (!bCurrent) {
                // GL applies the texture and filter when the batch is drawn, not when its vertices
                // are added, so waiting glyphs must go out before either changes.
                m_pArray->FlushArrays();
                SetCurrentCharacterBlock(nKey, bNearest);
            }
            nBlockInUse = nKey;
        }
        const GL2DCharacterInfo& info = pBlock->GetCharacterInfo(c);
        // A space gets no vertices but still moves x forward below.
        if (c != u' ') {
            GLInternalVector* pV = nullptr;
            GLInternal2DVector* pT = nullptr;
            m_pArray->GetVertexSpace(GL_TRIANGLES, 6, pV, pT);
            const float w = info.m_fWidth, h = info.m_fHeight;
            // The two triangles share the diagonal from top left to bottom right. y grows
            // downwards, so y + h goes with the lower edge of the glyph on the sheet.
            InitFont2DVertex(pV[0], pT[0], x, y + h, fZ, info.m_fXBegin, info.m_fYEnd);
            InitFont2DVertex(pV[1], pT[1], x, y, fZ, info.m_fXBegin, info.m_fYBegin);
            InitFont2DVertex(pV[2], pT[2], x + w, y + h, fZ, info.m_fXEnd, info.m_fYEnd);
            InitFont2DVertex(pV[3], pT[3], x, y, fZ, info.m_fXBegin, info.m_fYBegin);
            InitFont2DVertex(pV[4], pT[4], x + w, y, fZ, info.m_fXEnd, info.m_fYBegin);
            InitFont2DVertex(pV[5], pT[5], x + w, y + h, fZ, info.m_fXEnd, info.m_fYEnd);
        }
        // The advance is rounded to whole pixels, 7.5 becoming 8, so it adds no fraction to x. The
        // quad itself keeps the unrounded width.
        x += std::trunc(info.m_fCharacterWidth + 0.5f);
    }
}

// Draws with Graphics onto the bitmap; depth and orientation have no effect on this path.
void GL2DFont::DrawStringInternalNonTextured(float fStartX, float fStartY, const std::string& text, int32_t) {
    // Shapes still waiting in the batch belong under the text.
    m_pArray->FlushArrays();
    gl::Flush();
    Graphics* pGraphics = m_pDevice->GetCachedGraphicsObject();
    if (!pGraphics || text.empty() || !m_pScaledFont) return;
    static const SolidBrush c_DefaultBrush(Color::FromArgb(0, 0, 0));
    const Brush* pBrush = m_pDevice->GetTextBrush() ? m_pDevice->GetTextBrush() : &c_DefaultBrush;
    const StringFormat& format = StringFormat::GenericTypographic();
    const SizeF size = pGraphics->MeasureString(text, *m_pScaledFont, SizeF(100000.0f, 100000.0f), format);
    // The drawing may reach a line height beyond the layout box (bearings, accents).
    const float fMargin = float(m_pScaledFont->GetHeight() + 2);
    // The frame rectangle is in bitmap pixels, so the Graphics translation is added by hand. With
    // start 10, translation 5, margin 16 and width 40 it runs from -1 to 71, and FramePixels clips
    // the left side to 0.
    const PointF origin = pGraphics->GetTranslation();
    const float fLeft = fStartX + origin.X - fMargin, fTop = fStartY + origin.Y - fMargin;
    // This object must live across the DrawString call: its constructor brings the frame into the
    // bitmap and its destructor, at the end of the method, puts the result back.
    FramePixels frame(*m_pDevice, pGraphics->GetTarget(), int32_t(std::floor(fLeft)), int32_t(std::floor(fTop)),
                      int32_t(std::ceil(fLeft + size.Width + 2 * fMargin)),
                      int32_t(std::ceil(fTop + size.Height + 2 * fMargin)));
    pGraphics->DrawString(text, *m_pScaledFont, *pBrush, fStartX, fStartY, format);
}

void GL2DFont::DrawShapedTextured(float fStartX, float fStartY, float fZ, const std::string& text,
                                  int32_t nOrientation) {
    if (!m_pScaledFont) return;
    const Font& font = *m_pScaledFont;
    const Internal::LaidOutText layout = Internal::LayOutText(font, text);
    const bool bNearest = nOrientation % 90 == 0;
    const float x0 = bNearest ? std::floor(fStartX + 0.5f) : fStartX;
    const float y0 = bNearest ? std::floor(fStartY + 0.5f) : fStartY;
    if (!m_pGlyphSheets) {
        m_pGlyphSheets = std::make_unique<GL2DFontGlyphSheets>();
        // Room for a dozen lines of glyphs a sheet, within what the device takes.
        int32_t nSize = 256;
        while (nSize < 2048 && nSize < 4 * GetHeight()) nSize *= 2;
        m_pGlyphSheets->nSize = std::min(nSize, std::max(64, m_pDevice->GetMaxTextureSize()));
    }
    GL2DFontGlyphSheets& sheets = *m_pGlyphSheets;
    struct Glyph {
        const Internal::PlacedGlyph* pGlyph;
        float fBaseline;
    };
    std::vector<Glyph> arrGlyphs;
    for (size_t nLine = 0; nLine < layout.arrLines.size(); ++nLine)
        for (const Internal::PlacedGlyph& g : layout.arrLines[nLine].arrGlyphs)
            arrGlyphs.push_back(Glyph{&g, y0 + float(nLine) * float(GetHeight()) + float(GetAscent())});
    const auto keyOf = [](const Internal::PlacedGlyph& g) {
        return (g.pFace ? Internal::FaceKeyOf(*g.pFace) : std::string()) + "#" + std::to_string(g.nGlyph);
    };
    // Glyphs go in chunks: every glyph of a chunk finds a place in the sheets before any is
    // drawn, and a sheet that a chunk draws from is not emptied for a later glyph of it.
    for (size_t i = 0; i < arrGlyphs.size();) {
        const uint64_t nChunk = ++sheets.nClock;
        std::vector<const GL2DFontGlyphSheets::Slot*> arrSlots;
        size_t j = i;
        for (; j < arrGlyphs.size(); ++j) {
            const std::string key = keyOf(*arrGlyphs[j].pGlyph);
            auto it = sheets.mapSlots.find(key);
            if (it == sheets.mapSlots.end()) {
                const Internal::GlyphCoverage& cov = Internal::CoverageOf(font, *arrGlyphs[j].pGlyph);
                GL2DFontGlyphSheets::Slot slot;
                slot.nWidth = cov.nWidth;
                slot.nHeight = cov.nHeight;
                slot.nLeft = cov.nLeft;
                slot.nTop = cov.nTop;
                if (!cov.arrCoverage.empty()) {
                    slot.nSheet = sheets.Allocate(m_pDevice, m_pArray, cov.nWidth, cov.nHeight, nChunk, slot.nX, slot.nY);
                    if (slot.nSheet < 0) {
                        // Every sheet is in use by this chunk (or the glyph is larger than a sheet).
                        if (j == i) ++j;
                        break;
                    }
                    GL2DFontGlyphSheets::Sheet& sheet = sheets.arrSheets[size_t(slot.nSheet)];
                    for (int32_t row = 0; row < cov.nHeight; ++row) {
                        uint8_t* pOut = sheet.pBitmap->GetRow(slot.nY + row) + size_t(slot.nX) * 3;
                        const uint8_t* pIn = cov.arrCoverage.data() + size_t(row) * size_t(cov.nStride);
                        for (int32_t col = 0; col < cov.nWidth; ++col) pOut[3 * col] = pOut[3 * col + 1] = pOut[3 * col + 2] = pIn[col];
                    }
                    sheet.arrKeys.push_back(key);
                    sheet.bDirty = true;
                }
                it = sheets.mapSlots.emplace(key, slot).first;
            }
            if (it->second.nWidth > 0 && it->second.nHeight > 0) sheets.arrSheets[size_t(it->second.nSheet)].nLastUse = nChunk;
            arrSlots.push_back(&it->second);
        }
        // New glyphs reach the sheets' textures before anything is drawn from them.
        for (auto& sheet : sheets.arrSheets) {
            if (!sheet.bDirty || sheet.nLastUse != nChunk) continue;
            m_pArray->FlushArrays();
            auto pTexture = std::make_unique<GLTexture>(m_pDevice);
            pTexture->CreateFromRGBBitmap(*sheet.pBitmap, false, Color(255, 0, 0, 0), true);
            ReleaseTexture(m_pDevice, sheet.pTexture);
            sheet.pTexture = std::move(pTexture);
            sheet.bDirty = false;
            m_nCurrentBlock = -1;
        }
        const float fSize = float(sheets.nSize);
        for (size_t k = 0; k < arrSlots.size(); ++k) {
            const GL2DFontGlyphSheets::Slot& slot = *arrSlots[k];
            if (slot.nWidth <= 0 || slot.nHeight <= 0) continue;
            GLTexture* pTexture = sheets.arrSheets[size_t(slot.nSheet)].pTexture.get();
            // Sheets are told from blocks by negative numbers.
            const int32_t nCurrent = -2 - slot.nSheet;
            if (m_pDevice->GetCurrentTexture() != pTexture || m_nCurrentBlock != nCurrent || m_bCurrentFilterNearest != bNearest) {
                m_pArray->FlushArrays();
                m_pDevice->SetTexture(pTexture, nullptr);
                m_nCurrentBlock = nCurrent;
                m_bCurrentFilterNearest = bNearest;
                if (m_pDevice->GetCurrentTexture() == pTexture) SetSheetFilter(bNearest);
            }
            const Internal::PlacedGlyph& g = *arrGlyphs[i + k].pGlyph;
            const float x = x0 + g.fX + float(slot.nLeft), y = arrGlyphs[i + k].fBaseline + g.fY - float(slot.nTop);
            const float w = float(slot.nWidth), h = float(slot.nHeight);
            const float u0 = float(slot.nX) / fSize, v0 = float(slot.nY) / fSize;
            const float u1 = float(slot.nX + slot.nWidth) / fSize, v1 = float(slot.nY + slot.nHeight) / fSize;
            GLInternalVector* pV = nullptr;
            GLInternal2DVector* pT = nullptr;
            m_pArray->GetVertexSpace(GL_TRIANGLES, 6, pV, pT);
            InitFont2DVertex(pV[0], pT[0], x, y + h, fZ, u0, v1);
            InitFont2DVertex(pV[1], pT[1], x, y, fZ, u0, v0);
            InitFont2DVertex(pV[2], pT[2], x + w, y + h, fZ, u1, v1);
            InitFont2DVertex(pV[3], pT[3], x, y, fZ, u0, v0);
            InitFont2DVertex(pV[4], pT[4], x + w, y, fZ, u1, v0);
            InitFont2DVertex(pV[5], pT[5], x + w, y + h, fZ, u1, v1);
        }
        i = j;
    }
}

std::string GL2DFont::FitString(const std::string& text, float fWidth, const std::string& ending) {
    const Font* pFont = m_pScaledFont.get();
    if (!pFont) return MeasureString(text).Width <= fWidth ? text : ending;
    std::u32string codes = DecodeCharacterCodes(text);
    // No more codes fit than a few per pixel: those past that bound are never looked at, and a
    // text longer than that is measured whole only when its first codes fit.
    const double dRoom = std::isfinite(fWidth) ? std::max(0.0, double(fWidth)) : 0.0;
    const size_t nAll = codes.size();
    const size_t nLooked = size_t(std::min(double(nAll), 16.0 * dRoom + 256.0));
    if (nLooked == nAll && MeasureString(text).Width <= fWidth) return text;
    codes.resize(nLooked);
    const float fEnding = MeasureString(ending).Width;
    // Widths of each start: the textured font measures characters by their boxes; the shaping
    // road and the platform drawing by the laid-out line.
    std::vector<float> arrWidth(codes.size() + 1, 0.0f);
    std::vector<bool> arrCut(codes.size() + 1, true);
    if (m_bTexturedFont && !NeedsShaping(codes)) {
        float fLine = 0.0f, fWidest = 0.0f;
        int32_t nBlockInUse = -1;
        GLFontCharacterBlock* pBlockInUse = nullptr;
        for (size_t i = 0; i < codes.size(); ++i) {
            if (codes[i] == u'\n') {
                fWidest = std::max(fWidest, fLine);
                fLine = 0.0f;
            } else if (const GLCharacterInfo* pInfo = LookUpCharacter(codes[i], nBlockInUse, pBlockInUse)) {
                fLine += pInfo->m_fWidth;
            }
            arrWidth[i + 1] = std::max(fWidest, fLine + fEnding);
        }
        arrWidth[0] = fEnding;
    } else {
        Internal::CutPoints cuts = Internal::FindCutPoints(*pFont, codes);
        arrCut = std::move(cuts.arrCut);
        for (size_t i = 0; i <= codes.size(); ++i) arrWidth[i] = cuts.arrWidth[i] + fEnding;
    }
    if (nLooked < nAll && arrWidth[nLooked] <= fWidth + fEnding && MeasureString(text).Width <= fWidth) return text;
    const auto utf8Of = [&](size_t nCodes) {
        std::string s;
        for (size_t i = 0; i < nCodes; ++i) Internal::AppendUtf8(s, codes[i]);
        return s;
    };
    // The longest start that fits by the widths; shaping the start alone may join its last
    // letters otherwise, so the choice is checked and, rarely, a shorter one taken.
    size_t k = codes.size();
    while (k > 0 && (!arrCut[k] || arrWidth[k] > fWidth)) --k;
    for (int nTries = 0; k > 0 && nTries < 8; ++nTries) {
        const std::string candidate = utf8Of(k) + ending;
        if (MeasureString(candidate).Width <= fWidth) return candidate;
        do --k;
        while (k > 0 && !arrCut[k]);
    }
    // Widths that have misled eight times: the cut points are searched, each measured whole.
    std::vector<size_t> arrCuts;
    for (size_t i = 1; i <= k; ++i)
        if (arrCut[i]) arrCuts.push_back(i);
    size_t nLow = 0, nHigh = arrCuts.size();
    while (nLow < nHigh) {
        const size_t nMiddle = (nLow + nHigh) / 2;
        if (MeasureString(utf8Of(arrCuts[nMiddle]) + ending).Width <= fWidth) nLow = nMiddle + 1;
        else nHigh = nMiddle;
    }
    return nLow == 0 ? ending : utf8Of(arrCuts[nLow - 1]) + ending;
}

}  // namespace Vevoror::Chart::ZARazi
