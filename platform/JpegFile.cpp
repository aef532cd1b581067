// Reading JPEG files with libjpeg. Decoding is strict: a file that ends early, or whose data the
// decoder has to patch up (libjpeg's warnings), is refused rather than shown half gray; so is a
// file whose scans leave a component or a coefficient short of its final value.
#include <ZARazi/Platform/Bitmap.h>
#include <ZARazi/Platform/Exceptions.h>

#include "platform/ImageFiles.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace Vevoror::Chart::ZARazi::Platform::Internal {

namespace {

// A progressive file may hold any number of scans, each a pass over the whole image; real
// encoders write a dozen. Beyond this many, decoding is refused instead of grinding on.
constexpr int cMaxScans = 500;

// libjpeg reports errors through this record and leaves by longjmp; the text is kept in a
// plain array because it is written on the way out.
struct JpegErrorManager {
    jpeg_error_mgr m_Base;
    std::jmp_buf m_JumpBuffer;
    char m_szText[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnJpegError(j_common_ptr pInfo) {
    auto* pManager = reinterpret_cast<JpegErrorManager*>(pInfo->err);
    (*pInfo->err->format_message)(pInfo, pManager->m_szText);
    std::longjmp(pManager->m_JumpBuffer, 1);
}

// Level -1 is a warning about damaged data that libjpeg would paper over; it ends decoding.
// Other levels are trace messages.
void OnJpegMessage(j_common_ptr pInfo, int nLevel) {
    if (nLevel < 0) OnJpegError(pInfo);
}

// Zero bytes an arithmetic-coded scan may take from beyond its end (see JpegFileSource), for a
// run of them that began in MCU row nFirstRow. The encoder leaves out the zero bytes that end a
// scan, as many as its coded data ends with. Such a run covers what costs the coder almost
// nothing, the blocks of a flat area or of a pattern, and it grows with them, most while the
// coder's statistics settle. A scan cut short and decoded on from zeros takes more: about a byte
// for each byte cut from busy data, in the last row or two, and a tenth of a byte to bytes per
// block when the cut lies further back. So the allowance is a few bytes and a share of the
// blocks from the run's first row on.
//
// Measured with libjpeg's arithmetic coder on pictures flat, busy, smooth, barred, striped,
// dithered and busy above a flat area, 16 x 16 to 4096 x 3072, qualities 50 to 100, 4:4:4, 4:2:0
// and gray, sequential and progressive, and on photographs and diagrams recoded by jpegtran
// -arithmetic (also progressive, also with restarts): a sequential or DC scan takes 1 to 3
// zeros after busy data, 3 with 12 blocks in the run, 5 with 120, 7 with 192, 16 with 6,144,
// 18 with 36,096 and 20 with 419,625 (a busy band above a flat area), 13 for a flat 3000 x 3000
// picture, at most 6 in the photographs and diagrams (12 in a DC refinement scan of 126 blocks).
// A DC refinement scan codes a raw bit per block: 1/8 of a byte per block when flat. An
// AC scan of a progressive file gives each coefficient statistics of its own, all settling in
// the run: 32 zeros with 64 blocks (a dithered 64 x 64 picture), 54 with 1,024, 96 with 49,152.
// The allowances below leave a byte or more over each of these. Cut 16 bytes or more from busy
// sequential data, a scan asks for more (in a picture of a few blocks only, some cuts of 16 to
// 32 bytes leave too few blocks to decode for that); a progressive AC scan, 64 bytes or more. A
// pattern repeated exactly in every block can make a progressive AC scan almost all zeros (3/4
// of a byte per block for 4-pixel stripes at full quality): such a file cannot be told from one
// cut short and is refused.
uint64_t AllowedArithmeticPadding(j_decompress_ptr pInfo, JDIMENSION nFirstRow) {
    const uint64_t nBlocks = uint64_t(pInfo->MCUs_per_row) * pInfo->MCU_rows_in_scan * uint64_t(pInfo->blocks_in_MCU);
    const uint64_t nRows = std::max<JDIMENSION>(pInfo->total_iMCU_rows, 1);
    const uint64_t nRunBlocks = nBlocks * (nRows - std::min<uint64_t>(nFirstRow, nRows)) / nRows;
    constexpr uint64_t cFew = 4;
    if (pInfo->Ss == 0 && pInfo->Ah != 0) return cFew + nRunBlocks / 8;
    if (pInfo->Ss > 0) return cFew + uint64_t(pInfo->Se - pInfo->Ss + 1) / 2 + nRunBlocks / 16;
    return cFew + nRunBlocks / 32;
}

// Reads from the open file; running out of bytes is an error, where libjpeg's own file source
// would invent an end-of-image marker and return a partly gray picture.
//
// The bytes are handed over in pieces that end before every marker, so that a marker met in
// the middle of an arithmetic-coded scan is seen here. The Huffman decoder warns of such a
// marker itself, but the arithmetic decoder takes it for the end of the coded data and decodes
// the rest of the scan from zero bits: a file cut short would read as a picture. Some zeros
// are due, as the encoder leaves out the zero bytes that end a scan; they are handed over here
// in the marker's place, and a scan that wants more of them than AllowedArithmeticPadding is
// refused as cut short.
struct JpegFileSource {
    jpeg_source_mgr m_Base;
    std::FILE* m_pFile;
    int m_nReadError;
    size_t m_nStart;  // read from the file, not yet handed to libjpeg: [m_nStart, m_nEnd)
    size_t m_nEnd;
    uint64_t m_nPadding;  // zeros handed over in place of the marker now due
    JDIMENSION m_nPaddingRow;  // the MCU row being decoded when the first of them was handed over
    JOCTET m_nZero;
    JOCTET m_arrBuffer[16384];
};

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

[[noreturn]] void FailDecoding(j_decompress_ptr pInfo, int nCode) {
    pInfo->err->msg_code = nCode;
    (*pInfo->err->error_exit)(reinterpret_cast<j_common_ptr>(pInfo));
    std::abort();  // error_exit does not return
}

// Reads more of the file behind the bytes not yet handed over; false at the end of the file.
bool ReadMore(j_decompress_ptr pInfo, JpegFileSource* pSource) {
    if (pSource->m_nStart > 0) {
        std::memmove(pSource->m_arrBuffer, pSource->m_arrBuffer + pSource->m_nStart, pSource->m_nEnd - pSource->m_nStart);
        pSource->m_nEnd -= pSource->m_nStart;
        pSource->m_nStart = 0;
    }
    if (pSource->m_nEnd == sizeof pSource->m_arrBuffer) return true;
    const size_t nRead = std::fread(pSource->m_arrBuffer + pSource->m_nEnd, 1, sizeof pSource->m_arrBuffer - pSource->m_nEnd,
                                    pSource->m_pFile);
    if (nRead == 0 && std::ferror(pSource->m_pFile)) {
        pSource->m_nReadError = errno ? errno : EIO;
        FailDecoding(pInfo, JERR_INPUT_EOF);
    }
    pSource->m_nEnd += nRead;
    return nRead > 0;
}

// The code of the marker at byte i (after any fill bytes 0xFF), 0 for coded data (a byte
// other than 0xFF, or a stuffed 0xFF 0x00), or -1 when the file ends within the 0xFF run.
int MarkerAt(j_decompress_ptr pInfo, JpegFileSource* pSource, size_t i) {
    for (;;) {
        if (pSource->m_arrBuffer[i] != 0xFF) return 0;
        if (i + 1 == pSource->m_nEnd) {
            const size_t nOffset = i - pSource->m_nStart;
            if (!ReadMore(pInfo, pSource) || pSource->m_nStart + nOffset + 1 == pSource->m_nEnd) return -1;
            i = pSource->m_nStart + nOffset;
        }
        const JOCTET nNext = pSource->m_arrBuffer[i + 1];
        if (nNext != 0xFF) return nNext;
        ++i;
    }
}

boolean FillInputBuffer(j_decompress_ptr pInfo) {
    auto* pSource = reinterpret_cast<JpegFileSource*>(pInfo->src);
    if (pSource->m_nStart == pSource->m_nEnd && !ReadMore(pInfo, pSource)) FailDecoding(pInfo, JERR_INPUT_EOF);
    const int nMarker = MarkerAt(pInfo, pSource, pSource->m_nStart);
    const bool bRestart = nMarker >= JPEG_RST0 && nMarker <= JPEG_RST0 + 7;
    // Scan data comes after the first start-of-scan and until every row of the scan is decoded.
    const bool bInArithmeticScan = pInfo->arith_code && pInfo->input_iMCU_row < pInfo->total_iMCU_rows;
    if (nMarker > 0 && !bRestart && bInArithmeticScan) {
        if (pSource->m_nPadding++ == 0) pSource->m_nPaddingRow = pInfo->input_iMCU_row;
        if (pSource->m_nPadding > AllowedArithmeticPadding(pInfo, pSource->m_nPaddingRow)) FailDecoding(pInfo, JWRN_HIT_MARKER);
        pSource->m_Base.next_input_byte = &pSource->m_nZero;
        pSource->m_Base.bytes_in_buffer = 1;
        return TRUE;
    }
    if (nMarker != 0) pSource->m_nPadding = 0;
    // Up to the next byte 0xFF not followed by a stuffed zero.
    size_t nStop = pSource->m_nStart + 1;
    while (nStop < pSource->m_nEnd &&
           !(pSource->m_arrBuffer[nStop] == 0xFF && (nStop + 1 == pSource->m_nEnd || pSource->m_arrBuffer[nStop + 1] != 0))) {
        ++nStop;
    }
    pSource->m_Base.next_input_byte = pSource->m_arrBuffer + pSource->m_nStart;
    pSource->m_Base.bytes_in_buffer = nStop - pSource->m_nStart;
    pSource->m_nStart = nStop;
    return TRUE;
}

void SkipInputData(j_decompress_ptr pInfo, long nCount) {
    if (nCount <= 0) return;
    jpeg_source_mgr* pSource = pInfo->src;
    while (nCount > long(pSource->bytes_in_buffer)) {
        nCount -= long(pSource->bytes_in_buffer);
        pSource->bytes_in_buffer = 0;
        FillInputBuffer(pInfo);
    }
    pSource->next_input_byte += nCount;
    pSource->bytes_in_buffer -= size_t(nCount);
}

struct JpegProgress {
    jpeg_progress_mgr m_Base;
    unsigned m_nScannedComponents;  // a bit for each component some scan has held
};

void OnProgress(j_common_ptr pInfo) {
    if (!pInfo->is_decompressor) return;
    auto* pDecompress = reinterpret_cast<j_decompress_ptr>(pInfo);
    auto* pProgress = reinterpret_cast<JpegProgress*>(pInfo->progress);
    if (pDecompress->input_scan_number > 0)
        for (int i = 0; i < pDecompress->comps_in_scan; ++i)
            pProgress->m_nScannedComponents |= 1u << (pDecompress->cur_comp_info[i]->component_index & 31);
    if (pDecompress->input_scan_number > cMaxScans) {
        std::snprintf(reinterpret_cast<JpegErrorManager*>(pInfo->err)->m_szText, JMSG_LENGTH_MAX,
                      "more than %d scans", cMaxScans);
        std::longjmp(reinterpret_cast<JpegErrorManager*>(pInfo->err)->m_JumpBuffer, 1);
    }
}

struct JpegDecoder {
    jpeg_decompress_struct m_Info;
    JpegErrorManager m_Error;
    JpegFileSource m_Source;
    JpegProgress m_Progress;
    bool m_bCreated = false;
    ~JpegDecoder() {
        if (m_bCreated) jpeg_destroy_decompress(&m_Info);
    }
};

// The functions holding a setjmp keep no objects with destructors, so a longjmp out of libjpeg
// skips nothing that needs unwinding; the caller owns every resource and throws on false.

bool CreateDecoder(JpegDecoder* pDecoder, std::FILE* pFile) {
    pDecoder->m_Info.err = jpeg_std_error(&pDecoder->m_Error.m_Base);
    pDecoder->m_Error.m_Base.error_exit = OnJpegError;
    pDecoder->m_Error.m_Base.emit_message = OnJpegMessage;
    if (setjmp(pDecoder->m_Error.m_JumpBuffer)) return false;
    jpeg_create_decompress(&pDecoder->m_Info);
    pDecoder->m_bCreated = true;
    JpegFileSource& source = pDecoder->m_Source;
    source.m_Base.init_source = InitSource;
    source.m_Base.fill_input_buffer = FillInputBuffer;
    source.m_Base.skip_input_data = SkipInputData;
    source.m_Base.resync_to_restart = jpeg_resync_to_restart;
    source.m_Base.term_source = TermSource;
    source.m_Base.next_input_byte = nullptr;
    source.m_Base.bytes_in_buffer = 0;
    source.m_pFile = pFile;
    source.m_nReadError = 0;
    source.m_nStart = source.m_nEnd = 0;
    source.m_nPadding = 0;
    source.m_nPaddingRow = 0;
    source.m_nZero = 0;
    pDecoder->m_Info.src = &source.m_Base;
    pDecoder->m_Progress.m_Base.progress_monitor = OnProgress;
    pDecoder->m_Progress.m_nScannedComponents = 0;
    pDecoder->m_Info.progress = &pDecoder->m_Progress.m_Base;
    return true;
}

bool ReadJpegHeader(JpegDecoder* pDecoder) {
    if (setjmp(pDecoder->m_Error.m_JumpBuffer)) return false;
    jpeg_read_header(&pDecoder->m_Info, TRUE);
    return true;
}

// Decodes into B, G, R rows at pTop with the given stride. Four-channel (Adobe CMYK) files are
// stored inverted, so each channel value is already 255 minus the ink.
bool ReadJpegPixels(JpegDecoder* pDecoder, uint8_t* pTop, ptrdiff_t nStride, uint8_t* pCmykRow) {
    if (setjmp(pDecoder->m_Error.m_JumpBuffer)) return false;
    jpeg_decompress_struct& info = pDecoder->m_Info;
    const bool bCmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = bCmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    // With several scans the whole file has been read by now. Each component must have had a
    // scan, and in a progressive file each coefficient that any scan began must have been
    // refined to its last bit, or the picture would show blocks still coarse or gray: a file cut
    // before its last scans, an end marker after the cut, reads that way.
    if (jpeg_has_multiple_scans(&info)) {
        const unsigned nAll = info.num_components >= 32 ? ~0u : (1u << info.num_components) - 1;
        if ((pDecoder->m_Progress.m_nScannedComponents & nAll) != nAll) FailDecoding(&info, JWRN_HIT_MARKER);
        for (int c = 0; info.progressive_mode && c < info.num_components; ++c) {
            if (info.coef_bits[c][0] < 0) FailDecoding(&info, JWRN_HIT_MARKER);
            for (int k = 0; k < DCTSIZE2; ++k)
                if (info.coef_bits[c][k] > 0) FailDecoding(&info, JWRN_HIT_MARKER);
        }
    }
    while (info.output_scanline < info.output_height) {
        uint8_t* pRow = pTop + ptrdiff_t(info.output_scanline) * nStride;
        JSAMPROW arrRows[1] = {bCmyk ? pCmykRow : pRow};
        jpeg_read_scanlines(&info, arrRows, 1);
        if (!bCmyk) continue;
        for (JDIMENSION x = 0; x < info.output_width; ++x) {
            const uint8_t* p = pCmykRow + x * 4;
            const unsigned nK = p[3];
            pRow[x * 3 + 0] = uint8_t((p[2] * nK + 127) / 255);
            pRow[x * 3 + 1] = uint8_t((p[1] * nK + 127) / 255);
            pRow[x * 3 + 2] = uint8_t((p[0] * nK + 127) / 255);
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

std::unique_ptr<Bitmap> ReadJpegFile(std::FILE* pFile, const std::string& sPath, uint64_t nMaxPixelBytes) {
    auto pDecoder = std::make_unique<JpegDecoder>();
    const auto fail = [&](const std::string& sWhy) {
        const int nReadError = pDecoder->m_Source.m_nReadError;
        return IOException("Cannot read JPEG file '" + sPath + "': " + (nReadError ? std::strerror(nReadError) : sWhy));
    };
    if (!CreateDecoder(pDecoder.get(), pFile)) throw fail(pDecoder->m_Error.m_szText);
    if (!ReadJpegHeader(pDecoder.get())) throw fail(pDecoder->m_Error.m_szText);

    jpeg_decompress_struct& info = pDecoder->m_Info;
    const int64_t nWidth = info.image_width, nHeight = info.image_height;
    int32_t nStride = 0;
    uint64_t nBytes = 0;
    if (nWidth < 1 || nHeight < 1 ||
        !ComputeBitmapLayout(nWidth, nHeight, PixelFormat::Format24bppRgb, nMaxPixelBytes, nStride, nBytes)) {
        throw fail("the image is " + SizeText(nWidth, nHeight) + " pixels, beyond the size limit of " +
                   std::to_string(nMaxPixelBytes) + " bytes");
    }
    // A progressive file keeps every coefficient of the image while it decodes, twice the
    // bitmap's size or so; libjpeg refuses to go beyond this.
    info.mem->max_memory_to_use = long(std::min<uint64_t>(nBytes * 4 + (uint64_t(64) << 20), uint64_t(LONG_MAX)));

    auto pBitmap = std::make_unique<Bitmap>(int32_t(nWidth), int32_t(nHeight), PixelFormat::Format24bppRgb);
    std::vector<uint8_t> arrCmykRow;
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) arrCmykRow.resize(size_t(nWidth) * 4);
    if (!ReadJpegPixels(pDecoder.get(), pBitmap->GetRow(0), nStride, arrCmykRow.data())) {
        throw fail(pDecoder->m_Error.m_szText);
    }
    return pBitmap;
}

}  // namespace Vevoror::Chart::ZARazi::Platform::Internal
