// GLNamedTexture: a texture made from a host bitmap and known by the host's name for it.
#pragma once

#include <ZARazi/GLTexture.h>

#include <string>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class GLNamedTexture : public GLTexture {
public:
    explicit GLNamedTexture(GLDevice* pDevice) : GLTexture(pDevice) {}

    // Builds the texture from the bitmap, which the host keeps: in full colour for timRGB, as
    // a white (timGrayScale) or black (timGrayScaleInvert) coverage texture otherwise.
    void Create(const std::string& pName, const Platform::Bitmap& bitmap, bool bHasBorder,
                Platform::Color BorderColor, Platform::InterpolationMode nInterpolationMode,
                GLTextureImportMode nImportMode);

    const std::string& GetName() const { return m_pName; }
    // Another named texture of the same name with the same border.
    bool Equals(const GLSharedObject& other) const override;

private:
    std::string m_pName;
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
