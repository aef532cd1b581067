// The state of a new off-screen context, for a context that another device used before.
#pragma once

#include <cstdint>

namespace Vevoror::Chart::ZARazi::Platform::Internal {

// The object names that the last reset of a context deleted up to.
struct ContextNames {
    unsigned nTextures = 0;
    unsigned nBuffers = 0;
    unsigned nLists = 0;
    // The colour buffers a new context draws into and reads from, as it reported them when
    // first bound (0 before).
    unsigned nDrawBuffer = 0;
    unsigned nReadBuffer = 0;
};

// With the context current on a drawable of nWidth x nHeight: every setting back to that of a
// new context, whose viewport and scissor box are the drawable, and every object deleted.
void ResetToNewContextState(int32_t nWidth, int32_t nHeight, ContextNames& names);

}  // namespace Vevoror::Chart::ZARazi::Platform::Internal
