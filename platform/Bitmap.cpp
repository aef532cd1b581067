// Bitmap: pixel memory in either row order, pixel access, conversion and stretching, PNG reading
// and writing, and the choice of the reader for an image file.
#include <ZARazi/Platform/Bitmap.h>
#include <ZARazi/Platform/Exceptions.h>

#include "platform/ImageFiles.h"
#include "platform/OutputFile.h"
#include "platform/PixelCodec.h"
#include "platform/PngEncoder.h"
#include "platform/WorkingCopy.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace Vevoror::Chart::ZARazi::Platform {

using Internal::DecodePixel;
using Internal::EncodePixel;

namespace Internal {

// Manages a block of pixels and converts, stretches, loads and saves it. Callers count rows from
// the top; RowAddress turns that number into a place in memory for either row order. Pixel access
// goes through Touch when it may write and through Update when it only reads, before the memory is
// used. Loading looks at the first bytes of the file and hands it to the JPEG or the PNG reader,
// while saving streams the rows through an encoder into an output file that is committed only
// after everything has succeeded.
std::string SizeText(int64_t nWidth, int64_t nHeight) {
    return std::to_string(nWidth) + "x" + std::to_string(nHeight);
}

// Rounds each row up to a multiple of four bytes. Five pixels at 24 bits are 120 bits, so (120 +
// 31) / 32 * 4 = 16 bytes per row, and three rows take 48. The outputs are written only when the
// result is true.
bool ComputeBitmapLayout(int64_t nWidth, int64_t nHeight, PixelFormat format, uint64_t nMaxBytes,
                         int32_t& nStride, uint64_t& nBytes) {
    const uint64_t nRowBits = uint64_t(nWidth) * uint64_t(GetPixelFormatSize(format));
    const uint64_t nRowBytes = (nRowBits + 31) / 32 * 4;
    // Tested before the multiplication: the stride has to fit an int32_t, and a row of that size
    // times a 31-bit height cannot overflow 64 bits.
    if (nRowBytes > uint64_t(INT32_MAX)) return false;
    const uint64_t nTotal = nRowBytes * uint64_t(nHeight);
    if (nTotal > nMaxBytes) return false;
    nStride = int32_t(nRowBytes);
    nBytes = nTotal;
    return true;
}

}  // namespace Internal

namespace {

using Internal::SizeText;

// Applies the limit that holds for every bitmap. ReadPng calls the function underneath directly
// because its caller may set a lower limit.
bool ComputeLayout(int64_t nWidth, int64_t nHeight, PixelFormat format, int32_t& nStride, uint64_t& nBytes) {
    return Internal::ComputeBitmapLayout(nWidth, nHeight, format, Bitmap::cMaxPixelBytes, nStride, nBytes);
}

struct FileCloser {
    // unique_ptr does not call its deleter for null, so a failed fopen never reaches fclose.
    void operator()(std::FILE* pFile) const { std::fclose(pFile); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// libpng reports errors through this record; the text is kept in a plain array because it is
// written on the way to a longjmp.
struct PngErrorSink {
    char m_szText[256];
};

// Copies the message, cut to the size of the array if necessary, and jumps back to the setjmp of
// the running read function. libpng requires that an error handler does not return.
void OnPngError(png_structp pPng, png_const_charp pMessage) {
    auto* pSink = static_cast<PngErrorSink*>(png_get_error_ptr(pPng));
    std::snprintf(pSink->m_szText, sizeof pSink->m_szText, "%s", pMessage ? pMessage : "unknown libpng error");
    png_longjmp(pPng, 1);
}

// libpng reads on past damage that it only warns of (a bad checksum, more image data than the
// header promises, data after the compressed stream): when reading, every warning is an error.
void OnPngReadWarning(png_structp pPng, png_const_charp pMessage) { OnPngError(pPng, pMessage); }

// The ancillary chunks that a reader of pixels has no use for: they are skipped unread (their
// checksums still checked), so that a damaged colour profile or text, which libpng would only
// warn of, is neither read nor an error. tRNS is read: it holds transparency.
constexpr png_byte c_arrUnusedChunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0"
                                          "sCAL\0sPLT\0sRGB\0sTER\0tEXt\0tIME\0zTXt";

// png_error does not return, so a short read ends the decoding here instead of leaving libpng with
// a partly filled buffer.
void ReadPngData(png_structp pPng, png_bytep pData, size_t nLength) {
    auto* pFile = static_cast<std::FILE*>(png_get_io_ptr(pPng));
    if (std::fread(pData, 1, nLength, pFile) == nLength) return;
    png_error(pPng, std::ferror(pFile) ? std::strerror(errno) : "the file ends early");
}

// Releases the decoder on every way out of ReadPng, including the throws. libpng accepts null
// here, so it also works when creation failed halfway.
struct PngReadStructs {
    png_structp m_pPng = nullptr;
    png_infop m_pInfo = nullptr;
    ~PngReadStructs() { png_destroy_read_struct(&m_pPng, &m_pInfo, nullptr); }
};

// The functions holding a setjmp keep no objects with destructors, so a longjmp out of libpng
// skips nothing that needs unwinding; the caller owns every resource and throws on false.

bool ReadPngHeader(png_structp pPng, png_infop pInfo, std::FILE* pFile, png_uint_32* pWidth, png_uint_32* pHeight) {
    // An error in any libpng call below resumes here with a nonzero value; the message is then
    // already in the sink.
    if (setjmp(png_jmpbuf(pPng))) return false;
    png_set_read_fn(pPng, pFile, ReadPngData);
    // FromFile has already consumed the eight signature bytes, so libpng must not look for them
    // again.
    png_set_sig_bytes(pPng, 8);
    // Damaged checksums stop the reading in critical and ancillary chunks alike.
    png_set_crc_action(pPng, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    // With this off, libpng treats the errors it could tolerate as real ones.
    png_set_benign_errors(pPng, 0);
    // Each name takes five bytes including its terminator, and the literal's own terminator
    // completes the last: 90 bytes / 5 = 18 chunk names.
    png_set_keep_unknown_chunks(pPng, PNG_HANDLE_CHUNK_NEVER, c_arrUnusedChunks, int(sizeof c_arrUnusedChunks / 5));
    // libpng's own limit is a million pixels per side; cMaxPixelBytes bounds the size instead.
    png_set_user_limits(pPng, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_read_info(pPng, pInfo);
    *pWidth = png_get_image_width(pPng, pInfo);
    *pHeight = png_get_image_height(pPng, pInfo);
    return true;
}

// Decodes any PNG into 8-bit B, G, R, A rows, top row first, at pTop with the given stride.
bool ReadPngPixels(png_structp pPng, png_infop pInfo, uint8_t* pTop, size_t nStride) {
    if (setjmp(png_jmpbuf(pPng))) return false;
    const int nColorType = png_get_color_type(pPng, pInfo);
    const int nBitDepth = png_get_bit_depth(pPng, pInfo);
    // The transformations bring every colour type to four 8-bit channels: palettes and small gray
    // depths are expanded, tRNS becomes alpha, 16-bit samples are scaled down and gray is spread
    // over three channels. They must all be requested before png_read_update_info, which fixes the
    // output format.
    if (nColorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(pPng);
    if (nColorType == PNG_COLOR_TYPE_GRAY && nBitDepth < 8) png_set_expand_gray_1_2_4_to_8(pPng);
    if (png_get_valid(pPng, pInfo, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(pPng);
    if (nBitDepth == 16) png_set_scale_16(pPng);
    if (nColorType == PNG_COLOR_TYPE_GRAY || nColorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(pPng);
    png_set_bgr(pPng);
    // Adds an opaque alpha byte only to images that have no alpha by now.
    png_set_add_alpha(pPng, 0xff, PNG_FILLER_AFTER);
    const int nPasses = png_set_interlace_handling(pPng);
    png_read_update_info(pPng, pInfo);
    const png_uint_32 nWidth = png_get_image_width(pPng, pInfo);
    const png_uint_32 nHeight = png_get_image_height(pPng, pInfo);
    // The rows are written straight into the bitmap, so a decoded row must be exactly the width
    // times four bytes.
    if (png_get_rowbytes(pPng, pInfo) != size_t(nWidth) * 4) png_error(pPng, "unexpected decoded row size");
    // An interlaced image needs several passes over all its rows, each filling in more pixels, so
    // the rows must keep their contents between passes.
    for (int nPass = 0; nPass < nPasses; ++nPass) {
        for (png_uint_32 y = 0; y < nHeight; ++y) png_read_row(pPng, pTop + y * nStride, nullptr);
    }
    // Reads on to the end of the PNG data, so that damage behind the pixels is reported as well.
    png_read_end(pPng, nullptr);
    return true;
}

// Reads the PNG file whose signature has just been read.
std::unique_ptr<Bitmap> ReadPng(std::FILE* pFile, const std::string& path, uint64_t nMaxPixelBytes) {
    const auto fail = [&path](const std::string& sWhy) {
        return IOException("Cannot read PNG file '" + path + "': " + sWhy);
    };
    // Declared before the decoder, so it is destroyed after it and the error pointer stays valid
    // for the decoder's whole life.
    PngErrorSink sink{};
    PngReadStructs png;
    png.m_pPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, &sink, OnPngError, OnPngReadWarning);
    if (png.m_pPng) png.m_pInfo = png_create_info_struct(png.m_pPng);
    if (!png.m_pInfo) throw OutOfMemoryException("Cannot allocate the PNG decoder in Bitmap::FromFile");

    png_uint_32 nWidth = 0, nHeight = 0;
    if (!ReadPngHeader(png.m_pPng, png.m_pInfo, pFile, &nWidth, &nHeight)) throw fail(sink.m_szText);
    int32_t nStride = 0;
    uint64_t nBytes = 0;
    // The size comes from the file's header, so it is checked before any pixel memory is
    // allocated.
    if (!Internal::ComputeBitmapLayout(nWidth, nHeight, PixelFormat::Format32bppArgb, nMaxPixelBytes, nStride,
                                       nBytes)) {
        throw fail("the image is " + SizeText(nWidth, nHeight) + " pixels, beyond the size limit of " +
                   std::to_string(nMaxPixelBytes) + " bytes");
    }
    auto pBitmap = std::make_unique<Bitmap>(int32_t(nWidth), int32_t(nHeight), PixelFormat::Format32bppArgb);
    if (!ReadPngPixels(png.m_pPng, png.m_pInfo, pBitmap->GetBits(), size_t(nStride))) throw fail(sink.m_szText);
    return pBitmap;
}

}  // namespace

// Returns bits per pixel, not bytes. The throw catches values that were cast from outside the
// enum.
int GetPixelFormatSize(PixelFormat format) {
    switch (format) {
    case PixelFormat::Format24bppRgb: return 24;
    case PixelFormat::Format32bppRgb: return 32;
    case PixelFormat::Format32bppArgb: return 32;
    case PixelFormat::Format8bppIndexed: return 8;
    }
    throw ArgumentException("GetPixelFormatSize: unknown pixel format " + std::to_string(int(format)));
}

Bitmap::Bitmap(int32_t width, int32_t height, PixelFormat format, RowOrder order)
    : m_nWidth(width), m_nHeight(height), m_nFormat(format), m_nRowOrder(order) {
    // Comes before the layout calculation, which converts the sizes to unsigned numbers and relies
    // on them being positive.
    if (width < 1 || height < 1) {
        throw ArgumentException("Bitmap: width and height must be positive, not " + SizeText(width, height));
    }
    if (order != RowOrder::TopDown && order != RowOrder::BottomUp) {
        throw ArgumentException("Bitmap: unknown row order " + std::to_string(int(order)));
    }
    uint64_t nBytes = 0;
    if (!ComputeLayout(width, height, format, m_nStride, nBytes)) {
        throw OutOfMemoryException("Cannot allocate a " + SizeText(width, height) +
                                   " bitmap in Bitmap::Bitmap: beyond the size limit of one bitmap");
    }
    // The palette comes first: once the pixels are allocated nothing else may throw, since the
    // destructor does not run for a constructor that fails.
    if (format == PixelFormat::Format8bppIndexed) {
        m_arrPalette.resize(256);
        // The default palette is a gray ramp in which entry i is gray level i. Clone and
        // CloneStretched store gray indices that rely on it.
        for (int i = 0; i < 256; ++i) m_arrPalette[size_t(i)] = Color(255, uint8_t(i), uint8_t(i), uint8_t(i));
    }
    // The memory is zeroed, so a new 32-bit ARGB bitmap starts fully transparent.
    m_pBits = static_cast<uint8_t*>(std::calloc(size_t(nBytes), 1));
    if (!m_pBits) {
        throw OutOfMemoryException("Cannot allocate pixel memory for a " + SizeText(width, height) +
                                   " bitmap in Bitmap::Bitmap");
    }
}

Bitmap::~Bitmap() {
    // The working copy bookkeeping must let go of this bitmap before its pixel memory is freed.
    if (m_bStale.load(std::memory_order_acquire)) BitmapWorkingCopy::Forget(*this);
    std::free(m_pBits);
}

// Chosen for any non-const bitmap, even if the caller only reads; take the row through a const
// reference to get the reading version below.
uint8_t* Bitmap::GetRow(int32_t y) {
    Touch();
    return RowAddress(y);
}

const uint8_t* Bitmap::GetRow(int32_t y) const {
    Update();
    return RowAddress(y);
}

uint8_t* Bitmap::RowAddress(int32_t y) const {
    if (y < 0 || y >= m_nHeight) {
        throw ArgumentException("Bitmap::GetRow: row " + std::to_string(y) + " is outside the " +
                                SizeText(m_nWidth, m_nHeight) + " image");
    }
    // In a bottom-up image the top row is stored last: with three rows, row 0 is at stored
    // position 2 and row 2 at position 0.
    const int32_t nStored = m_nRowOrder == RowOrder::TopDown ? y : m_nHeight - 1 - y;
    // The offset is computed in pointer width because row times stride can exceed 32 bits.
    return m_pBits + ptrdiff_t(nStored) * m_nStride;
}

// Only one lock can be held at a time. Every mode except ReadOnly counts as writing.
BitmapData Bitmap::LockBits(ImageLockMode mode) {
    if (m_bLocked) throw std::logic_error("Bitmap::LockBits: the bitmap is already locked");
    if (mode != ImageLockMode::ReadOnly)
        Touch();
    else
        Update();
    BitmapData data;
    data.Width = m_nWidth;
    data.Height = m_nHeight;
    // Scan0 is the top row in both orders. The negative stride makes Scan0 + y * Stride reach row
    // y of a bottom-up image too, by stepping back through memory.
    data.Stride = m_nRowOrder == RowOrder::TopDown ? m_nStride : -m_nStride;
    data.Format = m_nFormat;
    data.Scan0 = RowAddress(0);
    m_bLocked = true;
    return data;
}

void Bitmap::UnlockBits(BitmapData& data) {
    if (!m_bLocked) throw std::logic_error("Bitmap::UnlockBits: the bitmap is not locked");
    // Ties the data to this bitmap by its top row address. Scan0 is cleared afterwards, so the
    // same record cannot end a later lock.
    if (data.Scan0 != RowAddress(0)) throw ArgumentException("Bitmap::UnlockBits: the data does not belong to this bitmap");
    m_bLocked = false;
    data.Scan0 = nullptr;
}

Color Bitmap::GetPixel(int32_t x, int32_t y) const {
    // x has to be checked here, since GetRow only checks the row.
    if (x < 0 || x >= m_nWidth || y < 0 || y >= m_nHeight) {
        throw ArgumentException("Bitmap::GetPixel: (" + std::to_string(x) + ", " + std::to_string(y) +
                                ") is outside the " + SizeText(m_nWidth, m_nHeight) + " image");
    }
    return DecodePixel(GetRow(y), x, m_nFormat, m_arrPalette);
}

void Bitmap::SetPixel(int32_t x, int32_t y, Color color) {
    if (x < 0 || x >= m_nWidth || y < 0 || y >= m_nHeight) {
        throw ArgumentException("Bitmap::SetPixel: (" + std::to_string(x) + ", " + std::to_string(y) +
                                ") is outside the " + SizeText(m_nWidth, m_nHeight) + " image");
    }
    EncodePixel(GetRow(y), x, m_nFormat, color, m_arrPalette);
}

// Replaces the palette and leaves the stored indices alone, so existing pixels change colour with
// it.
void Bitmap::SetPalette(const std::vector<Color>& palette) {
    if (m_nFormat != PixelFormat::Format8bppIndexed) {
        throw ArgumentException("Bitmap::SetPalette: only an 8-bit indexed bitmap has a palette");
    }
    if (palette.size() > 256) {
        throw ArgumentException("Bitmap::SetPalette: " + std::to_string(palette.size()) +
                                " entries, at most 256 allowed");
    }
    m_arrPalette = palette;
}

std::unique_ptr<Bitmap> Bitmap::Clone(PixelFormat format, RowOrder order) const {
    auto pCopy = std::make_unique<Bitmap>(m_nWidth, m_nHeight, format, order);
    if (format == m_nFormat) {
        pCopy->m_arrPalette = m_arrPalette;
        // Format and width are equal, so the strides are equal too. Copying row by row rather than
        // as one block lets the copy have a different row order.
        for (int32_t y = 0; y < m_nHeight; ++y) std::memcpy(pCopy->GetRow(y), GetRow(y), size_t(m_nStride));
        return pCopy;
    }
    for (int32_t y = 0; y < m_nHeight; ++y) {
        const uint8_t* pSrc = GetRow(y);
        uint8_t* pDst = pCopy->GetRow(y);
        for (int32_t x = 0; x < m_nWidth; ++x) {
            const Color c = DecodePixel(pSrc, x, m_nFormat, m_arrPalette);
            if (format == PixelFormat::Format8bppIndexed) {
                // The new bitmap still has its gray ramp, so the nearest gray level serves
                // directly as the index.
                pDst[x] = Internal::NearestGrayIndex(c);
            } else {
                EncodePixel(pDst, x, format, c, pCopy->m_arrPalette);
            }
        }
    }
    return pCopy;
}

// Picks for each target pixel the source pixel under its centre, without blending.
std::unique_ptr<Bitmap> Bitmap::CloneStretched(Size size, PixelFormat format, RowOrder order) const {
    auto pCopy = std::make_unique<Bitmap>(size.Width, size.Height, format, order);
    // Source column of every target column, once; rows are mapped the same way below.
    std::vector<int32_t> arrColumns(size_t(size.Width));
    for (int32_t x = 0; x < size.Width; ++x) {
        // Maps the centre of column x: from 4 columns to 2 it picks columns 1 and 3, from 2 to 4
        // it picks 0, 0, 1, 1. The result stays below the source width, and 64-bit arithmetic
        // keeps the product from overflowing.
        arrColumns[size_t(x)] = int32_t((int64_t(2 * int64_t(x) + 1) * m_nWidth) / (2 * int64_t(size.Width)));
    }
    // Pixels of equal format are copied as bytes. Indexed images are excluded and take the gray
    // path, because the copy keeps its gray ramp instead of the source's palette.
    const bool bSameLayout = format == m_nFormat && format != PixelFormat::Format8bppIndexed;
    const size_t nPixelBytes = size_t(GetPixelFormatSize(format) / 8);
    // No source row has this number, so the first target row is always computed and row y - 1
    // exists whenever a row is repeated.
    int32_t nPreviousSource = -1;
    for (int32_t y = 0; y < size.Height; ++y) {
        const int32_t nSourceRow = int32_t((int64_t(2 * int64_t(y) + 1) * m_nHeight) / (2 * int64_t(size.Height)));
        uint8_t* pDst = pCopy->GetRow(y);
        // Enlarging repeats source rows; a repeated row is the target row above it.
        if (nSourceRow == nPreviousSource) {
            std::memcpy(pDst, pCopy->GetRow(y - 1), size_t(pCopy->m_nStride));
            continue;
        }
        nPreviousSource = nSourceRow;
        const uint8_t* pSrc = GetRow(nSourceRow);
        for (int32_t x = 0; x < size.Width; ++x) {
            const int32_t nSourceX = arrColumns[size_t(x)];
            if (bSameLayout) {
                std::memcpy(pDst + size_t(x) * nPixelBytes, pSrc + size_t(nSourceX) * nPixelBytes, nPixelBytes);
                continue;
            }
            const Color c = DecodePixel(pSrc, nSourceX, m_nFormat, m_arrPalette);
            if (format == PixelFormat::Format8bppIndexed) {
                pDst[x] = Internal::NearestGrayIndex(c);
            } else {
                EncodePixel(pDst, x, format, c, pCopy->m_arrPalette);
            }
        }
    }
    return pCopy;
}

std::unique_ptr<Bitmap> Bitmap::FromFile(const std::string& path) { return FromFile(path, cMaxPixelBytes); }

std::unique_ptr<Bitmap> Bitmap::FromFile(const std::string& path, uint64_t nMaxPixelBytes) {
    // A caller can lower the limit but not raise it above the general one.
    nMaxPixelBytes = std::min(nMaxPixelBytes, cMaxPixelBytes);
    FilePtr pFile(std::fopen(path.c_str(), "rb"));
    if (!pFile) throw IOException("Cannot read image file '" + path + "': " + std::strerror(errno));
    // Enough of the start of the file to tell the two kinds apart; a shorter file is neither.
    png_byte arrSignature[8] = {};
    const size_t nRead = std::fread(arrSignature, 1, sizeof arrSignature, pFile.get());
    // A short read is an error only if the stream reports one; a file that is merely too short
    // goes on to the format checks.
    if (nRead < sizeof arrSignature && std::ferror(pFile.get())) {
        throw IOException("Cannot read image file '" + path + "': " + std::strerror(errno));
    }
    if (nRead >= 3 && arrSignature[0] == 0xff && arrSignature[1] == 0xd8 && arrSignature[2] == 0xff) {
        // The JPEG reader gets the file from its beginning, whereas the PNG reader continues after
        // the signature.
        std::rewind(pFile.get());
        return Internal::ReadJpegFile(pFile.get(), path, nMaxPixelBytes);
    }
    if (nRead < sizeof arrSignature || png_sig_cmp(arrSignature, 0, sizeof arrSignature) != 0) {
        throw IOException("Cannot read image file '" + path + "': neither a PNG nor a JPEG file");
    }
    return ReadPng(pFile.get(), path, nMaxPixelBytes);
}

void Bitmap::Save(const std::string& path) const { Save(path, PngSaveOptions()); }

// The options are checked before the output file is set up, so invalid ones leave the path alone.
void Bitmap::Save(const std::string& path, const PngSaveOptions& options) const {
    Internal::CheckPngOptions(options, "Bitmap::Save");
    Internal::OutputFile output(path, "Cannot write PNG file", options.Durable);
    Internal::PngEncoder encoder([&output](const void* p, size_t n) { return output.Write(p, n); }, m_nWidth,
                                 m_nHeight, m_nFormat == PixelFormat::Format32bppArgb, options);
    // The first step that fails skips the rest, and Commit is reached only when all three have
    // succeeded.
    if (!encoder.Begin() || !encoder.AddRows(*this, 0, m_nHeight) || !encoder.Finish())
        throw output.Failure(std::strerror(errno));
    output.Commit();
}

}  // namespace Vevoror::Chart::ZARazi::Platform
