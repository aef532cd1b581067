// The PNG encoder: rows packed whole, one filter per row, deflate on several threads (zlib), or
// for a picture encoded in one batch on one (libdeflate).
#include "platform/PngEncoder.h"
#include "platform/WorkingCopy.h"

#include "platform/Parallel.h"

#include <ZARazi/Platform/Exceptions.h>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace Vevoror::Chart::ZARazi::Platform::Internal {

// Turns bitmap rows into a PNG byte stream. Begin comes first and emits the signature, the header
// and the zlib header; AddRows then packs rows into a batch, and a full batch or the picture's
// last row sends it to EncodeBatch. There filtering and raw deflate run in parallel, while the
// chunks are written in order on the calling thread. The last packed row, the last filtered bytes
// and the running Adler-32 carry over between batches, and Finish closes the stream with that
// checksum.
void PackPngRow(const uint8_t* pRow, int32_t nWidth, PixelFormat format, const std::vector<Color>& palette,
                bool bAlpha, uint8_t* pOut) {
    switch (format) {
    case PixelFormat::Format24bppRgb:
        // The bitmap stores blue first and PNG red first, so the outer bytes change places: 10,
        // 20, 30 becomes 30, 20, 10.
        for (int32_t x = 0; x < nWidth; ++x, pRow += 3, pOut += 3) {
            pOut[0] = pRow[2];
            pOut[1] = pRow[1];
            pOut[2] = pRow[0];
        }
        return;
    case PixelFormat::Format32bppRgb:
    case PixelFormat::Format32bppArgb:
        if (bAlpha) {
            for (int32_t x = 0; x < nWidth; ++x, pRow += 4, pOut += 4) {
                pOut[0] = pRow[2];
                pOut[1] = pRow[1];
                pOut[2] = pRow[0];
                pOut[3] = format == PixelFormat::Format32bppArgb ? pRow[3] : 255;
            }
            return;
        }
        for (int32_t x = 0; x < nWidth; ++x, pRow += 4, pOut += 3) {
            pOut[0] = pRow[2];
            pOut[1] = pRow[1];
            pOut[2] = pRow[0];
        }
        return;
    case PixelFormat::Format8bppIndexed: {
        // An index past the end of a short palette reads as opaque black.
        std::array<Color, 256> table;
        // Every entry is set, so any pixel byte can index the table without a check per pixel.
        table.fill(Color(255, 0, 0, 0));
        std::copy_n(palette.begin(), std::min<size_t>(palette.size(), 256), table.begin());
        for (int32_t x = 0; x < nWidth; ++x) {
            const Color c = table[pRow[x]];
            *pOut++ = c.R;
            *pOut++ = c.G;
            *pOut++ = c.B;
            if (bAlpha) *pOut++ = c.A;
        }
        return;
    }
    }
}

void CheckPngOptions(const PngSaveOptions& options, const char* pWhere) {
    if (options.Level < 0 || options.Level > 9)
        throw ArgumentException(std::string(pWhere) + ": PNG level " + std::to_string(options.Level) +
                                " is outside 0-9");
    // 0 threads passes: the PngEncoder constructor takes it as a choice by core count.
    if (options.Threads < 0)
        throw ArgumentException(std::string(pWhere) + ": " + std::to_string(options.Threads) + " threads");
}

namespace {

constexpr size_t cWindow = 32768;
// Rows are compressed in parts of about this many bytes, one part per thread; a picture of
// one part is compressed on the calling thread alone.
constexpr size_t cPartBytes = size_t(512) << 10;
// Caps only the automatic choice; an explicit thread count may exceed it.
constexpr int cMaxThreads = 8;

// Picks whichever of left (a), above (b) and upper left (c) is closest to a + b - c. Ties go to a,
// then b, and a decoder relies on that order. With a = 50, b = 60, c = 40 the estimate is 70 and b
// wins at distance 10.
inline uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The magnitude of the byte read as signed: 255 stands for -1 and costs 1.
inline unsigned Cost(uint8_t v) { return v < 128 ? v : 256u - v; }

// Filters one packed row (n bytes, bpp bytes a pixel) into pOut: the filter byte, then the
// filtered bytes. The filter is the one whose output has the least sum of magnitudes, as read
// as signed bytes: flat areas and edges of a chart go to Sub or Up, shaded faces and smooth
// gradients to Paeth.
void FilterRow(const uint8_t* pRaw, const uint8_t* pPrevious, size_t n, size_t bpp, uint8_t* pOut, uint8_t* pScratch) {
    uint8_t* pSub = pScratch;
    uint8_t* pUp = pScratch + n;
    uint8_t* pPaeth = pScratch + 2 * n;
    unsigned nSub = 0, nUp = 0, nPaeth = 0;
    // The first pixel has nothing to its left: Sub keeps it, Paeth predicts from above.
    for (size_t i = 0; i < bpp; ++i) {
        pSub[i] = pRaw[i];
        // With nothing to the left, Paeth(0, b, 0) is b, so Up and Paeth give the same byte.
        pUp[i] = pPaeth[i] = uint8_t(pRaw[i] - pPrevious[i]);
        nSub += Cost(pSub[i]);
        nUp += Cost(pUp[i]);
        nPaeth += Cost(pUp[i]);
    }
    // One pass computes the three and their costs.
    for (size_t i = bpp; i < n; ++i) {
        const uint8_t a = pRaw[i - bpp], b = pPrevious[i], c = pPrevious[i - bpp];
        const uint8_t sub = uint8_t(pRaw[i] - a), up = uint8_t(pRaw[i] - b), paeth = uint8_t(pRaw[i] - Paeth(a, b, c));
        pSub[i] = sub;
        pUp[i] = up;
        pPaeth[i] = paeth;
        nSub += Cost(sub);
        nUp += Cost(up);
        nPaeth += Cost(paeth);
    }
    const uint8_t* pBest = pUp;
    uint8_t nType = 2;
    // Up wins ties with either, and Sub wins a tie with Paeth: costs of 40 for Sub, 50 for Up and
    // 40 for Paeth choose Sub. The types are PNG's own numbers; None (0) and Average (3) are not
    // tried.
    if (nSub < nUp && nSub <= nPaeth) pBest = pSub, nType = 1;
    else if (nPaeth < nUp && nPaeth < nSub) pBest = pPaeth, nType = 4;
    pOut[0] = nType;
    std::memcpy(pOut + 1, pBest, n);
}

// Filters rows [nFirst, nEnd) of the batch into out.
void FilterRows(const uint8_t* pBatch, const uint8_t* pAbove, size_t nRowBytes, size_t bpp, int32_t nFirst,
                int32_t nEnd, std::vector<uint8_t>& out) {
    out.resize(size_t(nEnd - nFirst) * (nRowBytes + 1));
    std::vector<uint8_t> scratch(3 * nRowBytes);
    for (int32_t y = nFirst; y < nEnd; ++y) {
        const uint8_t* pRaw = pBatch + size_t(y) * nRowBytes;
        // Prediction reads packed rows, not filtered ones, so a part can start without waiting for
        // the part above it.
        const uint8_t* pPrevious = y == 0 ? pAbove : pRaw - nRowBytes;
        FilterRow(pRaw, pPrevious, nRowBytes, bpp, out.data() + size_t(y - nFirst) * (nRowBytes + 1), scratch.data());
    }
}

// One task's row range and results. Each task writes only to its own Part, so no lock is needed.
struct Part {
    int32_t nFirst = 0, nEnd = 0;
    std::vector<uint8_t> arrFiltered;
    std::vector<uint8_t> arrDictionary;
    std::vector<uint8_t> arrCompressed;
    uint32_t nAdler = 0;
    bool bFailed = false;
};

bool Deflate(Part& part, int nLevel, bool bFinal) {
    z_stream z{};
    // Negative window bits give raw deflate: the zlib header and checksum are written once for the
    // whole stream, by Begin and Finish.
    if (deflateInit2(&z, nLevel, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK) return false;
    bool bOk = true;
    if (nLevel > 0 && !part.arrDictionary.empty())
        bOk = deflateSetDictionary(&z, part.arrDictionary.data(), uInt(part.arrDictionary.size())) == Z_OK;
    part.arrCompressed.resize(deflateBound(&z, uLong(part.arrFiltered.size())) + 64);
    z.next_in = part.arrFiltered.data();
    z.avail_in = uInt(part.arrFiltered.size());
    size_t nProduced = 0;
    const int nFlush = bFinal ? Z_FINISH : Z_SYNC_FLUSH;
    while (bOk) {
        z.next_out = part.arrCompressed.data() + nProduced;
        z.avail_out = uInt(part.arrCompressed.size() - nProduced);
        const int r = deflate(&z, nFlush);
        nProduced = part.arrCompressed.size() - z.avail_out;
        if (r == Z_STREAM_END) break;
        // Z_BUF_ERROR only means that no progress was possible, so it is no failure. A full buffer
        // is doubled and the call repeated from nProduced; a sync flush is complete once output
        // space is left over, while the final part goes on to Z_STREAM_END.
        if (r != Z_OK && r != Z_BUF_ERROR) bOk = false;
        else if (z.avail_out == 0) part.arrCompressed.resize(part.arrCompressed.size() * 2);
        else if (!bFinal) break;
    }
    deflateEnd(&z);
    part.arrCompressed.resize(nProduced);
    return bOk;
}

// libdeflate's level for a zlib level: the one whose files of the sample charts came within 2 %
// of zlib's size (4 → 3, 6 → 5; the others as they are, up to libdeflate's 12).
int LibdeflateLevel(int nZlibLevel) { return nZlibLevel == 4 ? 3 : nZlibLevel == 6 ? 5 : nZlibLevel; }

// The parts' filtered rows as one raw deflate stream by libdeflate, into the first part's
// compressed buffer: two to three times faster than zlib on one thread at the same size, but
// whole buffers only (no dictionary to go on from, and its last block always ends the stream),
// so it takes a picture that is encoded in one batch.
bool DeflateWhole(std::vector<Part>& parts, int nLevel) {
    std::vector<uint8_t> all;
    if (parts.size() == 1) {
        all.swap(parts[0].arrFiltered);
    } else {
        size_t n = 0;
        for (const Part& p : parts) n += p.arrFiltered.size();
        all.reserve(n);
        for (const Part& p : parts) all.insert(all.end(), p.arrFiltered.begin(), p.arrFiltered.end());
    }
    libdeflate_compressor* c = libdeflate_alloc_compressor(LibdeflateLevel(nLevel));
    if (!c) return false;
    std::vector<uint8_t>& out = parts[0].arrCompressed;
    out.resize(libdeflate_deflate_compress_bound(c, all.size()));
    const size_t n = libdeflate_deflate_compress(c, all.data(), all.size(), out.data(), out.size());
    libdeflate_free_compressor(c);
    out.resize(n);
    for (size_t i = 1; i < parts.size(); ++i) parts[i].arrCompressed.clear();
    if (parts.size() == 1) all.swap(parts[0].arrFiltered);
    return n > 0;
}

void PutBigEndian(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

}  // namespace

PngEncoder::PngEncoder(WriteFn fnWrite, int32_t nWidth, int32_t nHeight, bool bAlpha, const PngSaveOptions& options)
    : m_fnWrite(std::move(fnWrite)),
      m_nWidth(nWidth),
      m_nHeight(nHeight),
      m_nPixelBytes(bAlpha ? 4 : 3),
      m_nRowBytes(size_t(nWidth) * m_nPixelBytes),
      m_nLevel(options.Level) {
    m_nThreads = options.Threads > 0 ? options.Threads : std::min(CoreCount(), cMaxThreads);
    // At least one row, even if it is longer than a part. 1000 RGB pixels make 3001 filtered
    // bytes, so 174 rows a part and, on 4 threads, 696 a batch.
    const int32_t nPartRows = int32_t(std::max<size_t>(1, cPartBytes / (m_nRowBytes + 1)));
    m_nBatchRows = int32_t(std::min<int64_t>(int64_t(nPartRows) * m_nThreads, nHeight));
    // PNG filters take the row above the first as zeros.
    m_arrPreviousRow.assign(m_nRowBytes, 0);
}

PngEncoder::~PngEncoder() = default;

bool PngEncoder::WriteChunk(const char* pType, const uint8_t* pData, size_t nSize) {
    uint8_t head[8];
    PutBigEndian(head, uint32_t(nSize));
    std::memcpy(head + 4, pType, 4);
    uLong crc = crc32(0, head + 4, 4);
    // IEND passes a null pointer, for which crc32_z returns its start value and the CRC of the
    // type would be lost.
    if (nSize) crc = crc32_z(crc, pData, nSize);
    uint8_t tail[4];
    PutBigEndian(tail, uint32_t(crc));
    return m_fnWrite(head, 8) && (nSize == 0 || m_fnWrite(pData, nSize)) && m_fnWrite(tail, 4);
}

bool PngEncoder::Begin() {
    static constexpr uint8_t c_arrSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!m_fnWrite(c_arrSignature, 8)) return false;
    uint8_t ihdr[13];
    PutBigEndian(ihdr, uint32_t(m_nWidth));
    PutBigEndian(ihdr + 4, uint32_t(m_nHeight));
    ihdr[8] = 8;                              // bits per channel
    ihdr[9] = m_nPixelBytes == 4 ? 6 : 2;     // RGBA or RGB
    ihdr[10] = ihdr[11] = ihdr[12] = 0;       // deflate, adaptive filters, not interlaced
    if (!WriteChunk("IHDR", ihdr, sizeof ihdr)) return false;
    // The zlib header: a 32 KiB window and the level class, checked modulo 31.
    const int nLevelClass = m_nLevel < 2 ? 0 : m_nLevel < 6 ? 1 : m_nLevel == 6 ? 2 : 3;
    uint8_t zhead[2] = {0x78, uint8_t(nLevelClass << 6)};
    // Makes the two bytes a multiple of 31. Level 6 gives 0x7880, remainder 3, so 28 is added:
    // 0x789C. The sum adds at most 31 and cannot reach the class bits.
    zhead[1] = uint8_t(zhead[1] + 31 - (zhead[0] * 256 + zhead[1]) % 31);
    return WriteChunk("IDAT", zhead, 2);
}

// The bitmap must be as wide as the picture, and the calls together may not exceed its height;
// PngRowWriter::WriteRows checks both.
bool PngEncoder::AddRows(const Bitmap& source, int32_t y0, int32_t nRows) {
    const bool bAlpha = m_nPixelBytes == 4;
    m_arrBatch.resize(size_t(m_nBatchRows) * m_nRowBytes);
    // A frame still in the renderer's pixels is packed from them.
    const StaleFrameRows frame(source);
    const PixelFormat format = frame ? PixelFormat::Format32bppRgb : source.GetPixelFormat();
    for (int32_t y = y0; y < y0 + nRows; ++y) {
        PackPngRow(frame ? frame.Row(y) : source.GetRow(y), m_nWidth, format, source.GetPalette(), bAlpha,
                   m_arrBatch.data() + size_t(m_nBatchFilled) * m_nRowBytes);
        ++m_nBatchFilled;
        ++m_nRowsAdded;
        // The last row forces out a short batch, because only that batch ends the deflate stream.
        if (m_nBatchFilled == m_nBatchRows || m_nRowsAdded == m_nHeight) {
            if (!EncodeBatch(m_nRowsAdded == m_nHeight)) return false;
        }
    }
    return true;
}

bool PngEncoder::EncodeBatch(bool bLast) {
    const int32_t nRows = m_nBatchFilled;
    const int32_t nPartRows = int32_t(std::max<size_t>(1, cPartBytes / (m_nRowBytes + 1)));
    const int nParts = int(std::min<int64_t>(m_nThreads, (nRows + nPartRows - 1) / nPartRows));
    std::vector<Part> parts(static_cast<size_t>(nParts));
    for (int i = 0; i < nParts; ++i) {
        parts[size_t(i)].nFirst = int32_t(int64_t(nRows) * i / nParts);
        parts[size_t(i)].nEnd = int32_t(int64_t(nRows) * (i + 1) / nParts);
    }
    const uint8_t* pBatch = m_arrBatch.data();
    const uint8_t* pAbove = m_arrPreviousRow.data();
    const size_t nRowBytes = m_nRowBytes, bpp = m_nPixelBytes;
    const int nLevel = m_nLevel;
    const int32_t nDictionaryRows = int32_t((cWindow + nRowBytes) / (nRowBytes + 1));
    // A picture encoded in one batch is deflated whole by libdeflate once its parts are filtered.
    const bool bWhole = bLast && m_nRowsAdded == nRows && nLevel > 0;
    auto work = [&](Part& part, bool bFirst, bool bFinal) {
        try {
            FilterRows(pBatch, pAbove, nRowBytes, bpp, part.nFirst, part.nEnd, part.arrFiltered);
            part.nAdler = uint32_t(adler32_z(1, part.arrFiltered.data(), part.arrFiltered.size()));
            if (bWhole) return;
            if (bFirst) {
                part.arrDictionary = m_arrDictionary;
            } else {
                // The filtered rows just before the part, filtered again here: the same bytes
                // as the previous part ends with.
                FilterRows(pBatch, pAbove, nRowBytes, bpp, std::max(0, part.nFirst - nDictionaryRows), part.nFirst,
                           part.arrDictionary);
            }
            if (part.arrDictionary.size() > cWindow)
                part.arrDictionary.erase(part.arrDictionary.begin(), part.arrDictionary.end() - cWindow);
            part.bFailed = !Deflate(part, nLevel, bFinal);
        } catch (const std::exception&) {
            part.bFailed = true;
        }
    };
    RunParallel(nParts, [&](int i) { work(parts[size_t(i)], i == 0, bLast && i == nParts - 1); });
    if (bWhole) {
        try {
            parts[0].bFailed = !DeflateWhole(parts, nLevel);
        } catch (const std::exception&) {
            parts[0].bFailed = true;
        }
    }

    for (Part& part : parts) {
        if (part.bFailed) throw OutOfMemoryException("Cannot compress the PNG data");
        m_nAdler = uint32_t(adler32_combine(m_nAdler, part.nAdler, z_off_t(part.arrFiltered.size())));
    }
    for (Part& part : parts) {
        if (!part.arrCompressed.empty() && !WriteChunk("IDAT", part.arrCompressed.data(), part.arrCompressed.size()))
            return false;
    }
    // The next batch's dictionary: the tail of what was filtered so far.
    std::vector<uint8_t> tail = std::move(m_arrDictionary);
    for (Part& part : parts) {
        const size_t nKeep = std::min(part.arrFiltered.size(), cWindow);
        tail.insert(tail.end(), part.arrFiltered.end() - ptrdiff_t(nKeep), part.arrFiltered.end());
        if (tail.size() > cWindow) tail.erase(tail.begin(), tail.end() - cWindow);
    }
    m_arrDictionary = std::move(tail);
    std::memcpy(m_arrPreviousRow.data(), pBatch + size_t(nRows - 1) * nRowBytes, nRowBytes);
    m_nBatchFilled = 0;
    return true;
}

// Valid only after all m_nHeight rows were added, since the last row is what closes the deflate
// data.
bool PngEncoder::Finish() {
    uint8_t trailer[4];
    PutBigEndian(trailer, m_nAdler);
    return WriteChunk("IDAT", trailer, 4) && WriteChunk("IEND", nullptr, 0);
}

}  // namespace Vevoror::Chart::ZARazi::Platform::Internal
