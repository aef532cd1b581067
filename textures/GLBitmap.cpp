// GLBitmap: resampling a host bitmap to a texture's size and format, the loops that turn its
// rows into packed texels, and the gray conversion of a rendered picture.
#include <ZARazi/GLBitmap.h>

#include <ZARazi/Platform/Exceptions.h>

#include <vector>

namespace Vevoror::Chart::ZARazi {

using namespace Platform;

namespace {
// Bytes of one pixel in the formats whose pixels are B, G, R (and a fourth byte) in memory;
// 0 for the indexed format.
int32_t DirectPixelBytes(PixelFormat format) {
    switch (format) {
    case PixelFormat::Format24bppRgb: return 3;
    case PixelFormat::Format32bppRgb:
    case PixelFormat::Format32bppArgb: return 4;
    default: return 0;
    }
}
}  // namespace

// Returns null when the bitmap already has the wanted format and size, so a caller must then go on
// with its own bitmap; otherwise the caller owns the resampled copy. The interpolation argument
// does not affect the result.
std::unique_ptr<Bitmap> GLBitmap::ConvertBitmap(PixelFormat nNewPixelFormat, const Size& szDimensions,
                                                InterpolationMode) const {
    if (m_pBitmap->GetPixelFormat() == nNewPixelFormat && m_pBitmap->GetSize() == szDimensions) return nullptr;
    return m_pBitmap->CloneStretched(szDimensions, nNewPixelFormat);
}

// Writes texels back to back with no row padding: four bytes each for Format32bppArgb, three
// otherwise. The buffer must hold width * height of them, which is why GLTexture first brings the
// picture to its own size and format.
void GLBitmap::FillTexture(uint8_t* pImage) const {
    const Bitmap& bitmap = *m_pBitmap;
    const PixelFormat format = bitmap.GetPixelFormat();
    const bool bAlpha = format == PixelFormat::Format32bppArgb;
    const int32_t nWidth = bitmap.GetWidth();
    const int32_t nStep = DirectPixelBytes(format);
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        const uint8_t* pRow = bitmap.GetRow(y);
        // Indexed rows hold palette indices, not colours, so each pixel is looked up through
        // GetPixel and its alpha is dropped.
        if (nStep == 0) {
            for (int32_t x = 0; x < nWidth; ++x) {
                const Color c = bitmap.GetPixel(x, y);
                *pImage++ = c.R;
                *pImage++ = c.G;
                *pImage++ = c.B;
            }
            continue;
        }
        // Swaps B, G, R in memory to R, G, B: bytes 10, 20, 30 go out as 30, 20, 10. For
        // Format32bppRgb the step of 4 passes over the fourth byte without copying it.
        for (int32_t x = 0; x < nWidth; ++x, pRow += nStep) {
            *pImage++ = pRow[2];
            *pImage++ = pRow[1];
            *pImage++ = pRow[0];
            if (bAlpha) *pImage++ = pRow[3];
        }
    }
}

// Writes four bytes per pixel whatever the source format: the same colour everywhere, with the
// picture itself carried by alpha alone.
void GLBitmap::FillGrayScaleTextureWithAlpha(uint8_t* pImage, Color rgbColor, bool bInvert) const {
    const Bitmap& bitmap = *m_pBitmap;
    const int32_t nWidth = bitmap.GetWidth();
    const int32_t nStep = DirectPixelBytes(bitmap.GetPixelFormat());
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        const uint8_t* pRow = bitmap.GetRow(y);
        for (int32_t x = 0; x < nWidth; ++x) {
            // Blue is the first byte of a direct pixel and stands for the whole intensity, so the
            // source should already be gray. Inverted, 200 becomes an alpha of 55.
            const uint8_t nIntensity = nStep ? pRow[size_t(x) * size_t(nStep)] : bitmap.GetPixel(x, y).B;
            *pImage++ = rgbColor.R;
            *pImage++ = rgbColor.G;
            *pImage++ = rgbColor.B;
            *pImage++ = bInvert ? uint8_t(255 - nIntensity) : nIntensity;
        }
    }
}

void GLBitmap::ConvertToGrayScale() {
    Bitmap& bitmap = *m_pBitmap;
    const int32_t nStep = DirectPixelBytes(bitmap.GetPixelFormat());
    if (nStep == 0) {
        // Changing the palette recolours the picture without touching its indices. The vector is a
        // local copy, hence SetPalette afterwards.
        std::vector<Color> arrPalette = bitmap.GetPalette();
        for (Color& c : arrPalette) {
            const uint8_t nMean = uint8_t((int32_t(c.R) + c.G + c.B) / 3);
            c = Color(c.A, nMean, nMean, nMean);
        }
        bitmap.SetPalette(arrPalette);
        return;
    }
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        uint8_t* p = bitmap.GetRow(y);
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x, p += nStep) {
            // The sum is taken in 32 bits because it can reach 765; 10, 20 and 40 give 70 / 3 =
            // 23. A fourth byte keeps its value.
            const uint8_t nMean = uint8_t((int32_t(p[0]) + p[1] + p[2]) / 3);
            p[0] = p[1] = p[2] = nMean;
        }
    }
}

}  // namespace Vevoror::Chart::ZARazi
