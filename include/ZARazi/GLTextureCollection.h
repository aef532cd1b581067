// The device's texture cache. It hands out the textures made from image files, host bitmaps,
// gradients, patterns and advanced gradients, one per set of defining parameters, and rebuilds their GL objects after a change of context.
#pragma once

#include <ZARazi/GLGradient.h>
#include <ZARazi/GLPattern.h>
#include <ZARazi/GLSharedObjectCollection.h>
#include <ZARazi/GLTexture.h>
#include <ZARazi/Platform/Bitmap.h>
#include <ZARazi/Platform/Types.h>

#include <cstdint>
#include <string>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class GLAdvancedGradientDescription;
class GLAdvancedGradientTexture;
class GLImageTexture;
class GLNamedTexture;

// Every request returns the first cached texture that matches, or builds, appends and returns a
// new one. A request takes no reference: a caller that keeps the texture calls AddRef, and
// Release when it lets it go. A build that throws leaves the collection as it was.
class GLTextureCollection : public GLSharedObjectCollection {
public:
    explicit GLTextureCollection(GLDevice* pDevice) : GLSharedObjectCollection(pDevice) {}

    // The image texture of that file (compared exactly) with that border; null for an empty
    // name. Bad files throw IOException naming the file.
    GLImageTexture* RequestImageTexture(const std::string& pFileName, bool bHasBorder, Platform::Color crBorderColor);
    // The named texture of that name with that border. A name already cached (with the same
    // border) returns that texture whatever the bitmap and modes: a new picture takes a new name.
    GLNamedTexture* RequestNamedTexture(const std::string& pName, const Platform::Bitmap& bitmap, bool bHasBorder,
                                        Platform::Color BorderColor, Platform::InterpolationMode nInterpolationMode,
                                        GLTextureImportMode nImportMode);
    // The 256 × 256 texture of an equal gradient description with that border.
    GLGradientTexture* RequestGradientTexture(const GLGradientDescription& rGradientDescription, bool bHasBorder,
                                              Platform::Color BorderColor);
    // The 64 × 64 texture of that design in those colours with that border. A type outside
    // the catalogue throws ArgumentException.
    GLPatternTexture* RequestPatternTexture(PatternType nType, Platform::Color Color1, Platform::Color Color2,
                                            bool bHasBorder, Platform::Color BorderColor);
    // The 256 × 256 texture of an equal advanced-gradient description with that border; the
    // texture keeps its own copy of the description.
    GLAdvancedGradientTexture* RequestAdvancedGradientTexture(
        const GLAdvancedGradientDescription& rAdvancedGradientDescription, bool bHasBorder,
        Platform::Color BorderColor);
    // A full-colour named texture under a fresh name from GetUniqueName.
    GLNamedTexture* RequestAnonymousTexture(const Platform::Bitmap& bitmap, bool bHasBorder, Platform::Color BorderColor);
    // "NamedTexture0", "NamedTexture1", ...: the counter goes up at every call and is never reset.
    std::string GetUniqueName();

private:
    // The first element of kind T that matches, else a new T built by build(T&), appended.
    template <class T, class Match, class Build>
    T* Request(Match match, Build build);

    int32_t m_nUniqueNameCounter = 0;
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
