// GLJitterOffsetManager: the sub-pixel sample positions of the anti-aliasing passes.
#pragma once

#include <cstdint>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class GLJitterOffsetManager {
public:
    static constexpr int32_t cMinJitterSteps = 2;
    static constexpr int32_t cMaxJitterSteps = 16;

    // Sample position of pass nCurrentJitterStep (from 0) of nTotalJitterSteps, in pixel units
    // within [0, 1). A step count outside 2..16, or a pass outside its table, gives (0, 0).
    static void GetJitterXY(int32_t nTotalJitterSteps, int32_t nCurrentJitterStep, float& fJitterX,
                            float& fJitterY);
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
