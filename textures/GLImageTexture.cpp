// The two textures made from host images: GLImageTexture from an image file, GLNamedTexture
// from a host bitmap under a name.
#include <ZARazi/GLImageTexture.h>
#include <ZARazi/GLNamedTexture.h>

namespace Vevoror::Chart::ZARazi {

using namespace Platform;

// The name is stored last, so a load or build that throws leaves the previous name in place.
void GLImageTexture::Create(const std::string& pFileName, bool bHasBorder, Color BorderColor) {
    const std::unique_ptr<Bitmap> pImage = Bitmap::FromFile(pFileName, cMaxImagePixelBytes);
    CreateFromBitmap(*pImage, bHasBorder, BorderColor, InterpolationMode::Default);
    m_pFileName = pFileName;
}

// The cast gives null for another kind of texture, which then compares unequal. Files are compared
// by name, not by content.
bool GLImageTexture::Equals(const GLSharedObject& other) const {
    const auto* pOther = dynamic_cast<const GLImageTexture*>(&other);
    return pOther && pOther->m_pFileName == m_pFileName && pOther->GetBorderColor() == GetBorderColor() &&
           pOther->GetHasBorder() == GetHasBorder();
}

void GLNamedTexture::Create(const std::string& pName, const Bitmap& bitmap, bool bHasBorder, Color BorderColor,
                            InterpolationMode nInterpolationMode, GLTextureImportMode nImportMode) {
    // Both gray modes carry the intensity in alpha and take no interpolation mode; any other mode
    // keeps the bitmap's own colours.
    if (nImportMode == timGrayScale || nImportMode == timGrayScaleInvert) {
        CreateFromRGBBitmap2(bitmap, bHasBorder, BorderColor, nImportMode);
    } else {
        CreateFromBitmap(bitmap, bHasBorder, BorderColor, nInterpolationMode);
    }
    m_pName = pName;
}

// The name stands for the picture: neither the pixels nor the import mode are compared.
bool GLNamedTexture::Equals(const GLSharedObject& other) const {
    const auto* pOther = dynamic_cast<const GLNamedTexture*>(&other);
    return pOther && pOther->m_pName == m_pName && pOther->GetBorderColor() == GetBorderColor() &&
           pOther->GetHasBorder() == GetHasBorder();
}

}  // namespace Vevoror::Chart::ZARazi
