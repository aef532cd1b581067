// GLTexture: sizing, the texel buffer, borders, the gray import paths and the upload into a GL
// texture, which is dropped and rebuilt around changes of context.
#include <ZARazi/GLTexture.h>

#include <ZARazi/GLBitmap.h>
#include <ZARazi/GLDevice.h>
#include <ZARazi/GLRenderSurface.h>
#include <ZARazi/Platform/Exceptions.h>

#include "device/GLCalls.h"

#include <new>
#include <string>

namespace Vevoror::Chart::ZARazi {

using namespace Platform;

namespace {

constexpr Color cWhite(255, 255, 255, 255);
constexpr Color cBlack(255, 0, 0, 0);

int32_t CompliantDimension(int32_t nWanted, int32_t nMaximum) {
    int32_t nValue = 2;
    while (nValue < nWanted && int64_t(nValue) * 2 <= nMaximum) nValue *= 2;
    return nValue;
}

}  // namespace

GLTexture::GLTexture(GLDevice* pDevice) : m_pDevice(pDevice) {}

GLTexture::~GLTexture() = default;

Size GLTexture::GetTextureCompliantSize(const GLDevice* pDevice, Size szBitmapSize) {
    return GetTextureCompliantSize(pDevice ? pDevice->GetMaxTextureSize() : 0, szBitmapSize);
}

Size GLTexture::GetTextureCompliantSize(int32_t nMaxTextureSize, Size szBitmapSize) {
    return Size(CompliantDimension(szBitmapSize.Width, nMaxTextureSize),
                CompliantDimension(szBitmapSize.Height, nMaxTextureSize));
}

void GLTexture::AllocateImage(const char* pOperation) {
    const size_t nBytes = size_t(m_nWidth) * size_t(m_nHeight) * size_t(GetTexelSize());
    // Zeroed, so that no texel is ever uploaded unwritten.
    m_pImage.reset(new (std::nothrow) uint8_t[nBytes]());
    if (!m_pImage) {
        DeleteContents();
        throw OutOfMemoryException(std::string("Cannot allocate memory in GLTexture::") + pOperation);
    }
}

void GLTexture::BeginBuild(const Bitmap& bitmap, bool bHasBorder, Color BorderColor) {
    // A texture rebuilt from another picture lets its old GL texture go first.
    ClearGLResources();
    m_nOriginalWidth = bitmap.GetWidth();
    m_nOriginalHeight = bitmap.GetHeight();
    m_bHasBorder = bHasBorder;
    m_BorderColor = BorderColor;
    const Size szTexture = GetTextureCompliantSize(m_pDevice, bitmap.GetSize());
    m_nWidth = szTexture.Width;
    m_nHeight = szTexture.Height;
}

void GLTexture::CreateFromBitmap(const Bitmap& bitmap, bool bHasBorder, Color BorderColor,
                                 InterpolationMode nInterpolationMode) {
    BeginBuild(bitmap, bHasBorder, BorderColor);
    m_bAlphaTexture = bitmap.GetPixelFormat() == PixelFormat::Format32bppArgb;
    AllocateImage("CreateFromBitmap");
    RasterizeBitmapInTexture(bitmap, nInterpolationMode);
    AddBorder();
    GenerateTexture();
}

void GLTexture::CreateFromRGBBitmap(const Bitmap& bitmap, bool bHasBorder, Color BorderColor, bool bAddAlphaChannel) {
    BeginBuild(bitmap, bHasBorder, BorderColor);
    m_bAlphaTexture = bAddAlphaChannel;
    AllocateImage("CreateFromRGBBitmap");
    if (bAddAlphaChannel) {
        RasterizeGrayScaleBitmapInTexture(bitmap, cWhite, false);
    } else {
        RasterizeBitmapInTexture(bitmap, InterpolationMode::Default);
    }
    AddBorder();
    GenerateTexture();
}

void GLTexture::CreateFromRGBBitmap2(const Bitmap& bitmap, bool bHasBorder, Color BorderColor,
                                     GLTextureImportMode importMode) {
    BeginBuild(bitmap, bHasBorder, BorderColor);
    m_bAlphaTexture = true;
    AllocateImage("CreateFromRGBBitmap");
    switch (importMode) {
    case timGrayScale: RasterizeGrayScaleBitmapInTexture(bitmap, cWhite, false); break;
    case timGrayScaleInvert: RasterizeGrayScaleBitmapInTexture(bitmap, cBlack, true); break;
    default: RasterizeBitmapInTexture(bitmap, InterpolationMode::Default); break;
    }
    AddBorder();
    GenerateTexture();
}

std::unique_ptr<Bitmap> GLTexture::ConvertBitmap(const Bitmap& bitmap) const {
    // GLBitmap only reads the bitmap here.
    return GLBitmap(const_cast<Bitmap*>(&bitmap))
        .ConvertBitmap(PixelFormat::Format32bppArgb, Size(m_nWidth, m_nHeight), InterpolationMode::Default);
}

void GLTexture::RasterizeBitmapInTexture(const Bitmap& bitmap, InterpolationMode nInterpolationMode) {
    const PixelFormat format = m_bAlphaTexture ? PixelFormat::Format32bppArgb : PixelFormat::Format24bppRgb;
    std::unique_ptr<Bitmap> pConverted =
        GLBitmap(const_cast<Bitmap*>(&bitmap)).ConvertBitmap(format, Size(m_nWidth, m_nHeight), nInterpolationMode);
    const Bitmap& source = pConverted ? *pConverted : bitmap;
    GLBitmap(const_cast<Bitmap*>(&source)).FillTexture(m_pImage.get());
}

void GLTexture::RasterizeGrayScaleBitmapInTexture(const Bitmap& bitmap, Color rgbColor, bool bInvert) {
    // The fill writes one texel per source pixel, so a picture of another size is brought to
    // the texture's size first; its format stays, only the blue component is read.
    std::unique_ptr<Bitmap> pStretched;
    if (bitmap.GetSize() != Size(m_nWidth, m_nHeight)) {
        pStretched = bitmap.CloneStretched(Size(m_nWidth, m_nHeight), PixelFormat::Format32bppRgb);
    }
    const Bitmap& source = pStretched ? *pStretched : bitmap;
    GLBitmap(const_cast<Bitmap*>(&source)).FillGrayScaleTextureWithAlpha(m_pImage.get(), rgbColor, bInvert);
}

void GLTexture::AddBorder() {
    if (!m_bHasBorder || !m_pImage) return;
    const int32_t nTexel = GetTexelSize();
    const uint8_t arrColor[4] = {m_BorderColor.R, m_BorderColor.G, m_BorderColor.B, m_BorderColor.A};
    const auto paint = [&](int32_t x, int32_t y) {
        uint8_t* p = m_pImage.get() + (size_t(y) * size_t(m_nWidth) + size_t(x)) * size_t(nTexel);
        for (int32_t i = 0; i < nTexel; ++i) p[i] = arrColor[i];
    };
    for (int32_t x = 0; x < m_nWidth; ++x) {
        paint(x, 0);
        paint(x, m_nHeight - 1);
    }
    for (int32_t y = 0; y < m_nHeight; ++y) {
        paint(0, y);
        paint(m_nWidth - 1, y);
    }
}

void GLTexture::DeleteContents() {
    m_pImage.reset();
    m_nWidth = cDefaultSize;
    m_nHeight = cDefaultSize;
    m_nOriginalWidth = 0;
    m_nOriginalHeight = 0;
    m_bHasBorder = false;
    m_BorderColor = cBlack;
}

void GLTexture::GenerateTexture() {
    // Nothing to upload after Dispose; without a context the upload waits for Activate.
    if (!m_pImage) return;
    GLDevice::ContextSelection context(m_pDevice);
    if (!context.IsSelected()) return;
    // A name still held belongs to this context (the device clears all names before a context
    // goes away), so it is deleted rather than leaked.
    if (m_nTextureIndex != 0) {
        const GLuint nOld = m_nTextureIndex;
        gl::DeleteTextures(1, &nOld);
        m_nTextureIndex = 0;
    }
    GLuint nName = 0;
    gl::GenTextures(1, &nName);
    m_nTextureIndex = nName;
    gl::BindTexture(GL_TEXTURE_2D, nName);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (m_bAlphaTexture) {
        gl::TexImage2D(GL_TEXTURE_2D, 0, 4, m_nWidth, m_nHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, m_pImage.get());
    } else {
        gl::TexImage2D(GL_TEXTURE_2D, 0, 3, m_nWidth, m_nHeight, 0, GL_RGB, GL_UNSIGNED_BYTE, m_pImage.get());
    }
    // An upload the driver refused leaves an empty texture; its error is not the caller's.
    gl::GetError();
}

void GLTexture::Activate() {
    if (m_nTextureIndex == 0) GenerateTexture();
    gl::BindTexture(GL_TEXTURE_2D, m_nTextureIndex);
    gl::Enable(GL_TEXTURE_2D);
}

void GLTexture::ClearGLResources() {
    if (m_nTextureIndex == 0) return;
    // Deleted in the device's own context: with another one current the name would be some
    // other texture's, and with none the call would do nothing.
    GLDevice::ContextSelection context(m_pDevice);
    if (context.IsSelected()) {
        const GLuint nName = m_nTextureIndex;
        gl::DeleteTextures(1, &nName);
    }
    m_nTextureIndex = 0;
}

void GLTexture::CreateGLResources() { GenerateTexture(); }

void GLTexture::Dispose() { DeleteContents(); }

}  // namespace Vevoror::Chart::ZARazi
