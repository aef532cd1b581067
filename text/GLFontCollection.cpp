// The font cache: requesting, sweeping and rescaling the 2D fonts.
#include <ZARazi/GL2DFont.h>
#include <ZARazi/GLFontCollection.h>

namespace Vevoror::Chart::ZARazi {

GL2DFont* GLFontCollection::Request2DFont(const Platform::Font& font, bool bTextOverlapsImage) {
    DisposeUnreferencedObjects();
    for (const auto& pObject : m_arrObjects) {
        auto* pFont = dynamic_cast<GL2DFont*>(pObject.get());
        if (pFont && pFont->GetTextOverlapsImage() == bTextOverlapsImage && pFont->GetFont() &&
            pFont->GetFont()->Equals(font))
            return pFont;
    }
    auto pFont = std::make_unique<GL2DFont>(m_pDevice);
    pFont->Create(font, bTextOverlapsImage);
    return static_cast<GL2DFont*>(Add(std::move(pFont)));
}

void GLFontCollection::Recreate2DFonts(float fScale2DObjects) {
    // Fonts nobody holds any more are dropped rather than rebuilt at the new scale.
    DisposeUnreferencedObjects();
    for (const auto& pObject : m_arrObjects)
        if (auto* pFont = dynamic_cast<GL2DFont*>(pObject.get())) pFont->SetScale(fScale2DObjects);
}

}  // namespace Vevoror::Chart::ZARazi
