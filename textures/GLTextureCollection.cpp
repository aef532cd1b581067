// The texture cache: lookup of every texture kind by its defining parameters.
#include <ZARazi/GLTextureCollection.h>

#include <ZARazi/GLAdvancedGradient.h>
#include <ZARazi/GLImageTexture.h>
#include <ZARazi/GLNamedTexture.h>

namespace Vevoror::Chart::ZARazi {

using namespace Platform;

template <class T, class Match, class Build>
T* GLTextureCollection::Request(Match match, Build build) {
    // A linear search in which the first match wins; elements of other kinds fail the cast and are
    // skipped. The returned pointer stays owned by the list, and DisposeUnreferencedObjects
    // destroys the texture if its reference count is still 0 at the sweep.
    for (const auto& pObject : m_arrObjects) {
        auto* pTexture = dynamic_cast<T*>(pObject.get());
        if (pTexture && match(*pTexture)) return pTexture;
    }
    // Built before it joins the list, so that a build that throws adds nothing.
    auto pTexture = std::make_unique<T>(m_pDevice);
    build(*pTexture);
    // Add hands back the very object it was given, so the downcast to T holds.
    return static_cast<T*>(Add(std::move(pTexture)));
}

GLImageTexture* GLTextureCollection::RequestImageTexture(const std::string& pFileName, bool bHasBorder,
                                                         Color crBorderColor) {
    // Without a file name there is nothing to load: the caller gets null and the list is left
    // unchanged.
    if (pFileName.empty()) return nullptr;
    return Request<GLImageTexture>(
        [&](const GLImageTexture& t) {
            // A hit does not open the file again, so a file changed on disk keeps its earlier
            // picture as long as the entry stays in the list.
            return t.GetFileName() == pFileName && t.GetBorderColor() == crBorderColor && t.GetHasBorder() == bHasBorder;
        },
        [&](GLImageTexture& t) { t.Create(pFileName, bHasBorder, crBorderColor); });
}

GLNamedTexture* GLTextureCollection::RequestNamedTexture(const std::string& pName, const Bitmap& bitmap,
                                                         bool bHasBorder, Color BorderColor,
                                                         InterpolationMode nInterpolationMode,
                                                         GLTextureImportMode nImportMode) {
    // The bitmap, interpolation mode and import mode matter only when the texture is built. A
    // second request with the same name and border settings returns the first texture, even if it
    // passes another bitmap.
    return Request<GLNamedTexture>(
        [&](const GLNamedTexture& t) {
            return t.GetName() == pName && t.GetBorderColor() == BorderColor && t.GetHasBorder() == bHasBorder;
        },
        [&](GLNamedTexture& t) { t.Create(pName, bitmap, bHasBorder, BorderColor, nInterpolationMode, nImportMode); });
}

GLGradientTexture* GLTextureCollection::RequestGradientTexture(const GLGradientDescription& rGradientDescription,
                                                               bool bHasBorder, Color BorderColor) {
    return Request<GLGradientTexture>(
        [&](const GLGradientTexture& t) {
            // The border is painted into the texels, so the same gradient with another border
            // needs a texture of its own.
            return t.GetGradientDescription() == rGradientDescription && t.GetBorderColor() == BorderColor &&
                   t.GetHasBorder() == bHasBorder;
        },
        [&](GLGradientTexture& t) { t.Create(rGradientDescription, bHasBorder, BorderColor); });
}

GLPatternTexture* GLTextureCollection::RequestPatternTexture(PatternType nType, Color Color1, Color Color2,
                                                             bool bHasBorder, Color BorderColor) {
    return Request<GLPatternTexture>(
        [&](const GLPatternTexture& t) {
            // The order of the colours counts: red on white and white on red are two entries.
            return t.GetType() == nType && t.GetColor1() == Color1 && t.GetColor2() == Color2 &&
                   t.GetBorderColor() == BorderColor && t.GetHasBorder() == bHasBorder;
        },
        [&](GLPatternTexture& t) { t.Create(nType, Color1, Color2, bHasBorder, BorderColor); });
}

GLAdvancedGradientTexture* GLTextureCollection::RequestAdvancedGradientTexture(
    const GLAdvancedGradientDescription& rAdvancedGradientDescription, bool bHasBorder, Color BorderColor) {
    return Request<GLAdvancedGradientTexture>(
        [&](const GLAdvancedGradientTexture& t) {
            return t.GetAdvancedGradientDescription() == rAdvancedGradientDescription &&
                   t.GetBorderColor() == BorderColor && t.GetHasBorder() == bHasBorder;
        },
        [&](GLAdvancedGradientTexture& t) { t.Create(rAdvancedGradientDescription, bHasBorder, BorderColor); });
}

// Each call takes a new name, so two calls with the same bitmap build two textures. A caller that
// wants to share one must keep the pointer or use RequestNamedTexture.
GLNamedTexture* GLTextureCollection::RequestAnonymousTexture(const Bitmap& bitmap, bool bHasBorder, Color BorderColor) {
    return RequestNamedTexture(GetUniqueName(), bitmap, bHasBorder, BorderColor, InterpolationMode::Default, timRGB);
}

// The number is used before it is raised: a counter of 3 gives "NamedTexture3" and leaves 4 for
// the next call.
std::string GLTextureCollection::GetUniqueName() { return "NamedTexture" + std::to_string(m_nUniqueNameCounter++); }

}  // namespace Vevoror::Chart::ZARazi
