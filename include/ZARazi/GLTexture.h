// GLTexture: a texture made from host pixels, sized to powers of two, with its texels kept on
// the CPU side for its whole life so that its GL object can be rebuilt after a context change;
// and the generation planes that place its picture on a face.
#pragma once

#include <ZARazi/GLPlane.h>
#include <ZARazi/GLSharedObject.h>
#include <ZARazi/GLVector.h>
#include <ZARazi/Platform/Bitmap.h>
#include <ZARazi/Platform/Types.h>

#include <cstdint>
#include <memory>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class GLDevice;

// How a host bitmap becomes texels.
enum GLTextureImportMode : int32_t {
    timRGB = 0,              // full colour; alpha only when the bitmap's format has alpha
    timGrayScale = 1,        // white texels whose alpha is the bitmap's intensity
    timGrayScaleInvert = 2,  // black texels whose alpha is 255 minus the intensity
};

class GLTexture : public GLSharedObject {
public:
    // Size before any picture is built in.
    static constexpr int32_t cDefaultSize = 128;

    explicit GLTexture(GLDevice* pDevice);
    ~GLTexture() override;
    GLTexture(const GLTexture&) = delete;
    GLTexture& operator=(const GLTexture&) = delete;

    // Per dimension, the smallest power of two not below the bitmap's, at least 2 and at most
    // the largest power of two within the device's maximum texture size (2 while the device
    // has not read its maximum yet).
    static Platform::Size GetTextureCompliantSize(const GLDevice* pDevice, Platform::Size szBitmapSize);
    // The same against a given maximum texture size.
    static Platform::Size GetTextureCompliantSize(int32_t nMaxTextureSize, Platform::Size szBitmapSize);

    // Builds the texture from a host bitmap, resampled to the compliant size: RGBA when the
    // bitmap's format has alpha, else RGB. The host keeps the bitmap. Throws
    // OutOfMemoryException when the texel buffer cannot be had. The interpolation mode is
    // accepted for callers that name one; resampling always takes the nearest pixel.
    void CreateFromBitmap(const Platform::Bitmap& bitmap, bool bHasBorder, Platform::Color BorderColor,
                          Platform::InterpolationMode nInterpolationMode);
    // Builds a coverage texture from a gray picture: white texels whose alpha is the picture's
    // intensity (bAddAlphaChannel), or the gray picture itself as RGB texels.
    void CreateFromRGBBitmap(const Platform::Bitmap& bitmap, bool bHasBorder, Platform::Color BorderColor,
                             bool bAddAlphaChannel);

    // Creates the GL texture on first use (or after ClearGLResources), binds it and enables
    // texturing. Needs the device's context current.
    void Activate() override;
    // Deletes the GL texture in the device's context; the texels stay.
    void ClearGLResources() override;
    // Uploads the kept texels into a new GL texture.
    void CreateGLResources() override;
    // Frees the texels.
    void Dispose() override;

    // Loads the s and t generation planes that put the picture on the face with corners v1
    // (below the origin), v2 (the origin, where the picture's top-left goes) and v3 (beside
    // v1), following the device's current mapper, and sets nearest filtering and the wrap
    // mode on the bound texture. Without a current mapper the default mapping is used.
    void SetTextureGenerationPlanes(const GLInternalVector& v1, const GLInternalVector& v2,
                                    const GLInternalVector& v3);
    void SetTextureGenerationPlanes(const GLVector& v1, const GLVector& v2, const GLVector& v3);

    bool GetIsAlphaTexture() const { return m_bAlphaTexture; }
    bool GetHasBorder() const { return m_bHasBorder; }
    Platform::Color GetBorderColor() const { return m_BorderColor; }
    int32_t GetWidth() const { return m_nWidth; }
    int32_t GetHeight() const { return m_nHeight; }
    int32_t GetOriginalWidth() const { return m_nOriginalWidth; }
    int32_t GetOriginalHeight() const { return m_nOriginalHeight; }
    // The GL texture name; 0 while no GL texture exists.
    uint32_t GetTextureIndex() const { return m_nTextureIndex; }
    // The kept texels, top row first, 4 (RGBA) or 3 (RGB) bytes each; null before a build and
    // after Dispose.
    const uint8_t* GetTexels() const { return m_pImage.get(); }
    GLDevice* GetDevice() const { return m_pDevice; }

protected:
    // The gray import paths; timRGB takes the colours of the picture with their alpha.
    void CreateFromRGBBitmap2(const Platform::Bitmap& bitmap, bool bHasBorder, Platform::Color BorderColor,
                              GLTextureImportMode importMode);
    // A 32-bit ARGB copy of the bitmap at the texture's size; null when the bitmap already is one.
    std::unique_ptr<Platform::Bitmap> ConvertBitmap(const Platform::Bitmap& bitmap) const;
    void RasterizeBitmapInTexture(const Platform::Bitmap& bitmap, Platform::InterpolationMode nInterpolationMode);
    void RasterizeGrayScaleBitmapInTexture(const Platform::Bitmap& bitmap, Platform::Color rgbColor, bool bInvert);
    // Paints the outermost ring of texels in the border colour, when the texture has a border.
    void AddBorder();
    // Frees the texels and resets size, original size and border; the GL name and the
    // alpha flag stay.
    void DeleteContents();
    // Uploads the texels into a new GL texture when the device has a context; otherwise the
    // upload waits for the first activation.
    void GenerateTexture();

    // Turns the width edge, the height edge and the origin of a face into the object-linear
    // plane normals and plane point; vecRotationPoint receives the face's centre.
    void GenerateSandTVectors(GLInternalVector& vecNormal1, GLInternalVector& vecNormal2,
                              GLInternalVector& vecCenterPoint, GLInternalVector& vecRotationPoint);
    void SetSandTGenerationPlanes(const GLPlane& plSPlane, const GLPlane& plTPlane);

    int32_t m_nWidth = cDefaultSize;
    int32_t m_nHeight = cDefaultSize;
    int32_t m_nOriginalWidth = 0;
    int32_t m_nOriginalHeight = 0;
    bool m_bHasBorder = false;
    bool m_bAlphaTexture = false;
    Platform::Color m_BorderColor = Platform::Color(255, 0, 0, 0);
    std::unique_ptr<uint8_t[]> m_pImage;
    uint32_t m_nTextureIndex = 0;
    GLDevice* m_pDevice;

private:
    // Allocates the texel buffer for the current size; on failure resets the contents and
    // throws OutOfMemoryException with a text naming pOperation.
    void AllocateImage(const char* pOperation);
    // What every build starts with: the old GL texture released, the picture's size, the
    // border and the texture size recorded.
    void BeginBuild(const Platform::Bitmap& bitmap, bool bHasBorder, Platform::Color BorderColor);
    // Bytes per texel of the current buffer.
    int32_t GetTexelSize() const { return m_bAlphaTexture ? 4 : 3; }
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
