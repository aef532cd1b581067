// The link between a 24-bit or 8-bit bitmap and the 32-bit working buffer of the memory device
// context that renders into it. After a frame the buffer holds the bitmap's newest pixels and
// the bitmap is marked stale; its own pixels are brought up to date when it is read, when the
// buffer is taken for another bitmap, or when the device context goes away.
#pragma once

#include <ZARazi/Platform/Bitmap.h>
#include <ZARazi/Platform/DeviceContext.h>

#include <cstdint>
#include <mutex>

namespace Vevoror::Chart::ZARazi::Platform {

struct BitmapWorkingCopy {
    static bool Holds(const DeviceContext::Binding& b, const Bitmap& bmp);
    // Whether b's drawable (a back end's own colour buffer) holds bmp's pixels.
    static bool DrawableHolds(const DeviceContext::Binding& b, const Bitmap& bmp);
    // The frame the renderer has just written into b's buffer belongs to bmp.
    static void Rendered(DeviceContext::Binding& b, Bitmap& bmp);
    // The frame the renderer has just written into bmp's own pixels is also in b's drawable.
    static void HeldBy(DeviceContext::Binding& b, Bitmap& bmp);
    // bmp is being drawn again through b: its pixels are the renderer's until the release.
    static void Rebound(DeviceContext::Binding& b, Bitmap& bmp);
    // Called with the bitmap's mutex held and the bitmap stale.
    static void Convert(const Bitmap& bmp);
    // A bitmap that goes away while stale.
    static void Forget(const Bitmap& bmp);
    static bool IsZero(const Bitmap& bmp) { return bmp.m_bZero; }
    static void Update(const Bitmap& bmp) { bmp.Update(); }
    // Row y from the top, for writing the frame in without counting as a change by the host.
    static uint8_t* Row(const Bitmap& bmp, int32_t y) { return bmp.RowAddress(y); }
    static std::mutex& Mutex(const Bitmap& bmp) { return bmp.m_StaleMutex; }
    static bool IsStale(const Bitmap& bmp) { return bmp.m_bStale.load(std::memory_order_acquire); }
    // The first byte of the working buffer of a stale bitmap (bottom row first, 4 bytes a pixel).
    static const uint8_t* StaleBuffer(const Bitmap& bmp);
};

namespace Internal {

// The renderer's own B, G, R, A rows of a 24-bit bitmap whose newest frame is only in the
// working buffer, for reading it without making its 24-bit pixels first. Empty for any other
// bitmap. The bitmap stays as it is while the view lives.
class StaleFrameRows {
public:
    explicit StaleFrameRows(const Bitmap& bmp) : m_Lock(BitmapWorkingCopy::Mutex(bmp)), m_nHeight(bmp.GetHeight()) {
        if (bmp.GetPixelFormat() == PixelFormat::Format24bppRgb && BitmapWorkingCopy::IsStale(bmp)) {
            m_pBuffer = BitmapWorkingCopy::StaleBuffer(bmp);
            m_nStride = size_t(bmp.GetWidth()) * 4;
        }
        if (!m_pBuffer) m_Lock.unlock();
    }
    explicit operator bool() const { return m_pBuffer != nullptr; }
    // Row y counted from the top.
    const uint8_t* Row(int32_t y) const { return m_pBuffer + size_t(m_nHeight - 1 - y) * m_nStride; }

private:
    std::unique_lock<std::mutex> m_Lock;
    const uint8_t* m_pBuffer = nullptr;
    size_t m_nStride = 0;
    int32_t m_nHeight;
};

// One row of B, G, R, A pixels to B, G, R.
void PackRowBGR(const uint8_t* pSrc, uint8_t* pDst, int32_t nWidth);

}  // namespace Internal
}  // namespace Vevoror::Chart::ZARazi::Platform
