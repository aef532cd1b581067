// The device's font cache: the 2D fonts with their glyph sheets, swept of unreferenced fonts at
// every request and rebuilt after a change of context or of the 2D scale.
#pragma once

#include <ZARazi/GLSharedObjectCollection.h>
#include <ZARazi/Platform/Font.h>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class GL2DFont;

class GLFontCollection : public GLSharedObjectCollection {
public:
    explicit GLFontCollection(GLDevice* pDevice) : GLSharedObjectCollection(pDevice) {}

    // Sweeps the fonts no holder references, then returns the first 2D font made from an equal
    // font with the same flag, or builds, appends and returns a new one. The caller takes and
    // drops references; building errors propagate and add nothing.
    GL2DFont* Request2DFont(const Platform::Font& font, bool bTextOverlapsImage);
    // Sweeps the fonts no holder references, then builds the others again at the new scale.
    // The device selects its context around the call.
    void Recreate2DFonts(float fScale2DObjects);
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
