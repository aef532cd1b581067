// Jittered passes averaged without an accumulation buffer: each pass's colour buffer is read
// back and added in integers per channel, and the rounded mean of the passes is drawn back into
// the colour buffer in the end, where glAccum(GL_RETURN) would have put it. The sums are exact,
// so the mean is what an exact accumulation buffer returns: glAccum's own result lies within a
// step of it per channel (it adds fixed-point weights of 1 / passes).
#pragma once

#include <ZARazi/Platform/Types.h>

#include <cstdint>
#include <vector>

namespace Vevoror::Chart::ZARazi {

class GLPassSum {
public:
    // For nPasses (at least 1) passes over a colour buffer of szDrawable.
    GLPassSum(int32_t nPasses, Platform::Size szDrawable);
    // Adds the colour buffer the scene draws into.
    void Add();
    // The mean of the passes added so far over nPasses into that colour buffer, all zero when
    // none was added.
    void Return();

private:
    // Rows read or drawn per call, so that no copy of a whole frame is held beside the sums.
    int32_t BandRows() const;

    int32_t m_nPasses;
    int32_t m_nWidth, m_nHeight;
    // The sums of 4 channels a pixel, bottom row first, in 16 bits while 255 x passes fits.
    std::vector<uint16_t> m_arrSums16;
    std::vector<uint32_t> m_arrSums32;
    std::vector<uint8_t> m_arrBand;
};

}  // namespace Vevoror::Chart::ZARazi
