// Bitmaps of the platform layer: pixel formats, row order, locking, pixel access, stretched
// copies, PNG files and JPEG reading.
#pragma once

#include <ZARazi/Platform/Types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi::Platform {

// The off-screen binding's access to a bitmap's record of its working buffer.
struct BitmapWorkingCopy;

// Memory layouts, little-endian, as device-independent bitmaps store them:
//   Format24bppRgb   3 bytes per pixel: B, G, R
//   Format32bppRgb   4 bytes per pixel: B, G, R, unused (read back as alpha 255)
//   Format32bppArgb  4 bytes per pixel: B, G, R, A (straight, not premultiplied)
//   Format8bppIndexed 1 byte per pixel: index into the palette
// Every row is padded to a multiple of 4 bytes.
enum class PixelFormat { Format24bppRgb, Format32bppRgb, Format32bppArgb, Format8bppIndexed };

// Bits per pixel of a format: 24, 32, 32, 8.
int GetPixelFormatSize(PixelFormat format);

// TopDown stores the top row first (like an imaging-library bitmap); BottomUp stores the bottom
// row first, as OpenGL reads and writes a colour buffer and as a device-independent bitmap
// with a positive height does.
enum class RowOrder { TopDown, BottomUp };

enum class ImageLockMode { ReadOnly, WriteOnly, ReadWrite };

// How a picture is sampled when it is drawn at another size. Default leaves the choice to the
// platform, which here takes the nearest pixel as well.
enum class InterpolationMode { Default, NearestNeighbor };

// A locked view of the pixels. Scan0 always points at the top row; Stride is the byte step from
// one row to the row below it, so it is negative for a bottom-up bitmap.
struct BitmapData {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Stride = 0;
    PixelFormat Format = PixelFormat::Format32bppArgb;
    uint8_t* Scan0 = nullptr;
};

// How a PNG file is written. Level is zlib's compression level, 0 (stored, fastest) to 9
// (smallest); Threads is the number of threads that compress a large picture at once, 0 for
// the machine's cores (at most 8), 1 for the calling thread only. The file is the same valid
// PNG whatever the number of threads. Durable flushes the file to the disk before it is renamed
// into place, so that it survives a crash of the machine as well (it is always whole for
// readers while the machine runs); that costs a disk flush per save.
struct PngSaveOptions {
    static constexpr int cDefaultLevel = 4;
    int Level = cDefaultLevel;
    int Threads = 0;
    bool Durable = false;
};

class Bitmap {
public:
    // Largest number of pixel bytes one bitmap may hold (4 GiB); larger requests are refused
    // with OutOfMemoryException before any memory is spent.
    static constexpr uint64_t cMaxPixelBytes = uint64_t(1) << 32;

    // A new bitmap, every byte zero (black; transparent for ARGB). A width or height below 1
    // throws ArgumentException; a size beyond cMaxPixelBytes or a failed allocation throws
    // OutOfMemoryException. An 8-bit bitmap starts with a 256-entry gray palette.
    Bitmap(int32_t width, int32_t height, PixelFormat format, RowOrder order = RowOrder::TopDown);
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    ~Bitmap();

    // Reads a PNG file into a 32-bit ARGB bitmap, or a JPEG file into a 24-bit RGB one, both
    // top-down; the decoder is chosen by the file's first bytes, not by its name. A missing,
    // unreadable, truncated or corrupt file, or one of another kind, throws IOException whose
    // text names the file. So does an image whose pixels would take more than nMaxPixelBytes,
    // which is refused from its header, before its pixels are decoded.
    static std::unique_ptr<Bitmap> FromFile(const std::string& path);
    static std::unique_ptr<Bitmap> FromFile(const std::string& path, uint64_t nMaxPixelBytes);
    // Writes the bitmap as PNG (8-bit RGB, or RGBA for Format32bppArgb). A file appears whole
    // or not at all: it is written beside the target and renamed into place, keeping the
    // replaced file's permissions; a symbolic link is followed and stays a link. What is not a
    // regular file (a device, a pipe, /dev/stdout) is written in place. Failure throws
    // IOException naming the file, and leaves no new file behind.
    void Save(const std::string& path) const;
    // The same with a compression level, threads and durability; a level outside 0-9 or a
    // negative number of threads throws ArgumentException.
    void Save(const std::string& path, const PngSaveOptions& options) const;

    int32_t GetWidth() const { return m_nWidth; }
    int32_t GetHeight() const { return m_nHeight; }
    Size GetSize() const { return Size(m_nWidth, m_nHeight); }
    PixelFormat GetPixelFormat() const { return m_nFormat; }
    RowOrder GetRowOrder() const { return m_nRowOrder; }
    // Bytes per stored row, padding included (always positive).
    int32_t GetStride() const { return m_nStride; }
    // The pixel memory as stored: the first stored row first.
    uint8_t* GetBits() {
        Touch();
        return m_pBits;
    }
    const uint8_t* GetBits() const {
        Update();
        return m_pBits;
    }
    // Start of row y, counted from the top of the image whatever the row order.
    uint8_t* GetRow(int32_t y);
    const uint8_t* GetRow(int32_t y) const;

    // The whole image in its own format; the view stays valid while the bitmap lives.
    // Locking twice without unlocking throws std::logic_error.
    //
    // The writable accessors (GetBits, GetRow and LockBits of a non-const bitmap, SetPixel)
    // tell the bitmap that its pixels may change, so that the renderer takes them in again at
    // its next activation on the bitmap; pixels are written through a pointer taken after the
    // last frame, not through one kept from before it.
    //
    // A frame rendered into a 24-bit or 8-bit bitmap stays in the renderer's 32-bit pixels until
    // the bitmap is read: every accessor, const or not, brings the bitmap's own pixels up to date
    // first (Save and copies of a 24-bit bitmap read the renderer's pixels directly). While a
    // context is current on the bitmap its pixels belong to the renderer; they are read after the
    // context is released.
    BitmapData LockBits(ImageLockMode mode);
    void UnlockBits(BitmapData& data);

    // (x, y) counted from the top left; outside the image throws ArgumentException. For an
    // 8-bit bitmap GetPixel returns the palette colour and SetPixel stores the nearest entry.
    Color GetPixel(int32_t x, int32_t y) const;
    void SetPixel(int32_t x, int32_t y, Color color);

    // Palette of an 8-bit bitmap (256 entries); empty for other formats. Setting a palette of
    // more than 256 entries throws ArgumentException.
    const std::vector<Color>& GetPalette() const { return m_arrPalette; }
    void SetPalette(const std::vector<Color>& palette);

    // A copy in another format and row order; conversion to 8 bits picks the nearest palette
    // entry of the gray palette.
    std::unique_ptr<Bitmap> Clone(PixelFormat format, RowOrder order = RowOrder::TopDown) const;
    // A copy stretched to another size, sampled by nearest neighbour: the new pixel (x, y) takes
    // the source pixel under its centre, source x = floor((x + 0.5) * source width / width), and
    // the same for y. Pixel values are copied exactly (alpha is not premultiplied on the way);
    // the format conversion is Clone's.
    std::unique_ptr<Bitmap> CloneStretched(Size size, PixelFormat format, RowOrder order = RowOrder::TopDown) const;

private:
    friend struct BitmapWorkingCopy;
    uint8_t* RowAddress(int32_t y) const;
    void Touch() {
        Update();
        m_pHeldBy = nullptr;
        m_bZero = false;
    }
    // Takes the newest frame from the renderer's working buffer when only that holds it.
    void Update() const {
        if (m_bStale.load(std::memory_order_acquire)) BringUpToDate();
    }
    void BringUpToDate() const;

    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nStride = 0;
    PixelFormat m_nFormat;
    RowOrder m_nRowOrder;
    uint8_t* m_pBits = nullptr;
    bool m_bLocked = false;
    std::vector<Color> m_arrPalette;
    // The off-screen renderer's working buffer that holds these very pixels (its binding), and
    // whether every byte is still zero as allocated; either lets an activation skip taking the
    // pixels in. A writable access forgets both.
    const void* m_pHeldBy = nullptr;
    bool m_bZero = true;
    // Set while the working buffer named by m_pHeldBy holds a newer frame than these pixels;
    // the mutex guards the conversion, which a const reader may start.
    mutable std::atomic<bool> m_bStale{false};
    mutable std::mutex m_StaleMutex;
};

}  // namespace Vevoror::Chart::ZARazi::Platform
#pragma GCC visibility pop
