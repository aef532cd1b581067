// The device's font cache: the 2D fonts with their glyph sheets, swept of unreferenced fonts at
// every request and rebuilt after a change of context or of the 2D scale.
#pragma once

#include <ZARazi/GLSharedObjectCollection.h>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class GLFontCollection : public GLSharedObjectCollection {
public:
    explicit GLFontCollection(GLDevice* pDevice) : GLSharedObjectCollection(pDevice) {}

    // Sweeps the fonts no holder references, then builds the others again at the new scale.
    // The device selects its context around the call.
    void Recreate2DFonts(float fScale2DObjectsPercent);
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
