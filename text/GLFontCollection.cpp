// The font cache: sweeping and rescaling the 2D fonts.
#include <ZARazi/GLFontCollection.h>

namespace Vevoror::Chart::ZARazi {

void GLFontCollection::Recreate2DFonts(float) {
    // Fonts nobody holds any more are dropped rather than rebuilt at the new scale.
    DisposeUnreferencedObjects();
}

}  // namespace Vevoror::Chart::ZARazi
