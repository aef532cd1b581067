// GLBitmap: a thin wrapper around a host bitmap with the pixel loops that move pixels between
// bitmaps and texel buffers, and the gray conversion of a finished picture.
#pragma once

#include <ZARazi/Platform/Bitmap.h>
#include <ZARazi/Platform/Types.h>

#include <cstdint>
#include <memory>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class GLBitmap {
public:
    explicit GLBitmap(Platform::Bitmap* pBitmap = nullptr) : m_pBitmap(pBitmap) {}

    Platform::Bitmap* GetBitmap() const { return m_pBitmap; }
    void SetBitmap(Platform::Bitmap* pBitmap) { m_pBitmap = pBitmap; }

    // A new bitmap of that format and size with the wrapped one stretched over it (nearest
    // neighbour), or null when the wrapped bitmap already has that format and size.
    std::unique_ptr<Platform::Bitmap> ConvertBitmap(Platform::PixelFormat nNewPixelFormat,
                                                    const Platform::Size& szDimensions,
                                                    Platform::InterpolationMode nInterpolationMode) const;
    // Writes every pixel, top row first, as R, G, B, A when the bitmap's format has alpha and
    // as R, G, B otherwise; pImage holds width × height × 4 (or 3) bytes.
    void FillTexture(uint8_t* pImage) const;
    // Writes every pixel as rgbColor's R, G, B with the pixel's intensity (its blue component)
    // as alpha, or 255 minus it when bInvert; 4 bytes a pixel.
    void FillGrayScaleTextureWithAlpha(uint8_t* pImage, Platform::Color rgbColor, bool bInvert) const;
    // Replaces R, G and B of every pixel by their mean, rounded down; alpha stays. An 8-bit
    // bitmap has its palette turned gray.
    void ConvertToGrayScale();

private:
    Platform::Bitmap* m_pBitmap;
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
