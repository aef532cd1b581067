// The texture cache: lookup of image and named textures by their defining parameters.
#include <ZARazi/GLTextureCollection.h>

#include <ZARazi/GLImageTexture.h>
#include <ZARazi/GLNamedTexture.h>

namespace Vevoror::Chart::ZARazi {

using namespace Platform;

GLImageTexture* GLTextureCollection::RequestImageTexture(const std::string& pFileName, bool bHasBorder,
                                                         Color crBorderColor) {
    if (pFileName.empty()) return nullptr;
    for (const auto& pObject : m_arrObjects) {
        auto* pTexture = dynamic_cast<GLImageTexture*>(pObject.get());
        if (pTexture && pTexture->GetFileName() == pFileName && pTexture->GetBorderColor() == crBorderColor &&
            pTexture->GetHasBorder() == bHasBorder) {
            return pTexture;
        }
    }
    // Built before it joins the list, so that a file that cannot be read adds nothing.
    auto pTexture = std::make_unique<GLImageTexture>(m_pDevice);
    pTexture->Create(pFileName, bHasBorder, crBorderColor);
    return static_cast<GLImageTexture*>(Add(std::move(pTexture)));
}

GLNamedTexture* GLTextureCollection::RequestNamedTexture(const std::string& pName, const Bitmap& bitmap,
                                                         bool bHasBorder, Color BorderColor,
                                                         InterpolationMode nInterpolationMode,
                                                         GLTextureImportMode nImportMode) {
    for (const auto& pObject : m_arrObjects) {
        auto* pTexture = dynamic_cast<GLNamedTexture*>(pObject.get());
        if (pTexture && pTexture->GetName() == pName && pTexture->GetBorderColor() == BorderColor &&
            pTexture->GetHasBorder() == bHasBorder) {
            return pTexture;
        }
    }
    auto pTexture = std::make_unique<GLNamedTexture>(m_pDevice);
    pTexture->Create(pName, bitmap, bHasBorder, BorderColor, nInterpolationMode, nImportMode);
    return static_cast<GLNamedTexture*>(Add(std::move(pTexture)));
}

GLNamedTexture* GLTextureCollection::RequestAnonymousTexture(const Bitmap& bitmap, bool bHasBorder, Color BorderColor) {
    return RequestNamedTexture(GetUniqueName(), bitmap, bHasBorder, BorderColor, InterpolationMode::Default, timRGB);
}

std::string GLTextureCollection::GetUniqueName() { return "NamedTexture" + std::to_string(m_nUniqueNameCounter++); }

}  // namespace Vevoror::Chart::ZARazi
