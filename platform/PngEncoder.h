// The PNG encoder of the platform layer: whole rows packed from the bitmap formats, a filter
// chosen per row, and the filtered rows of a large picture compressed on several threads at
// once into one zlib stream.
#pragma once

#include <ZARazi/Platform/Bitmap.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace Vevoror::Chart::ZARazi::Platform::Internal {

// Packs one row of a bitmap as 8-bit R, G, B (and A when bAlpha) into pOut.
void PackPngRow(const uint8_t* pRow, int32_t nWidth, PixelFormat format, const std::vector<Color>& palette,
                bool bAlpha, uint8_t* pOut);

// Throws ArgumentException for a level outside 0-9 or a negative number of threads.
void CheckPngOptions(const PngSaveOptions& options, const char* pWhere);

// Writes a PNG file of nWidth x nHeight pixels through fnWrite, rows top first. The rows are
// gathered into batches; each batch is split into parts that are filtered and deflated on
// threads of their own, each part's deflate stream primed with the 32 KiB of filtered data
// before it and ended on a byte boundary with a sync flush, so that the parts laid end to end
// are one deflate stream. Their Adler-32 checksums are combined into the stream's own.
class PngEncoder {
public:
    // Writes all of the bytes or returns false with the system's error in errno.
    using WriteFn = std::function<bool(const void*, size_t)>;

    PngEncoder(WriteFn fnWrite, int32_t nWidth, int32_t nHeight, bool bAlpha, const PngSaveOptions& options);
    ~PngEncoder();
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;

    // Writes the signature and the header; false when the output fails.
    bool Begin();
    // Rows y0 .. y0 + nRows - 1 of the bitmap are the picture's next rows. False when the
    // output fails.
    bool AddRows(const Bitmap& source, int32_t y0, int32_t nRows);
    // After the last row: the rest of the data and the end of the file.
    bool Finish();

private:
    bool EncodeBatch(bool bLast);
    bool WriteChunk(const char* pType, const uint8_t* pData, size_t nSize);

    WriteFn m_fnWrite;
    int32_t m_nWidth;
    int32_t m_nHeight;
    size_t m_nPixelBytes;
    size_t m_nRowBytes;
    int m_nLevel;
    int m_nThreads;
    int32_t m_nBatchRows = 0;
    int32_t m_nRowsAdded = 0;
    // Packed rows of the batch under way, and the packed row above the batch's first.
    std::vector<uint8_t> m_arrBatch;
    int32_t m_nBatchFilled = 0;
    std::vector<uint8_t> m_arrPreviousRow;
    // The last filtered bytes before the batch (at most 32 KiB): the next part's dictionary.
    std::vector<uint8_t> m_arrDictionary;
    uint32_t m_nAdler = 1;
};

}  // namespace Vevoror::Chart::ZARazi::Platform::Internal
