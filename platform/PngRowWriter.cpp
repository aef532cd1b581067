// PNG files encoded row by row with libpng.
#include <ZARazi/Platform/Exceptions.h>
#include <ZARazi/Platform/PngRowWriter.h>

#include "platform/PixelCodec.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace Vevoror::Chart::ZARazi::Platform {

namespace {

// libpng reports an error by a longjmp back into the call that holds the setjmp; the message
// is kept in a plain array on the way.
struct EncoderError {
    char m_szText[256];
};

void OnEncoderError(png_structp pPng, png_const_charp pMessage) {
    auto* pError = static_cast<EncoderError*>(png_get_error_ptr(pPng));
    std::snprintf(pError->m_szText, sizeof pError->m_szText, "%s", pMessage ? pMessage : "unknown libpng error");
    png_longjmp(pPng, 1);
}

void OnEncoderWarning(png_structp, png_const_charp) {}

// The calls that hold a setjmp keep no objects with destructors.
bool StartEncoding(png_structp pPng, png_infop pInfo, std::FILE* pFile, Size sz) {
    if (setjmp(png_jmpbuf(pPng))) return false;
    png_init_io(pPng, pFile);
    png_set_user_limits(pPng, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_IHDR(pPng, pInfo, png_uint_32(sz.Width), png_uint_32(sz.Height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(pPng, pInfo);
    return true;
}

bool EncodeRow(png_structp pPng, png_bytep pRow) {
    if (setjmp(png_jmpbuf(pPng))) return false;
    png_write_row(pPng, pRow);
    return true;
}

bool FinishEncoding(png_structp pPng, png_infop pInfo) {
    if (setjmp(png_jmpbuf(pPng))) return false;
    png_write_end(pPng, pInfo);
    return true;
}

}  // namespace

struct PngRowWriter::Impl {
    std::string m_sPath;
    std::string m_sPartPath;
    std::FILE* m_pFile = nullptr;
    png_structp m_pPng = nullptr;
    png_infop m_pInfo = nullptr;
    EncoderError m_Error{};
    Size m_szImage;
    int32_t m_nRowsWritten = 0;
    bool m_bDone = false;
    std::vector<png_byte> m_arrRow;

    IOException Failure(const std::string& sWhy) const {
        return IOException("Cannot write PNG file '" + m_sPath + "': " + sWhy);
    }

    void Close() {
        if (m_pPng) png_destroy_write_struct(&m_pPng, &m_pInfo);
        m_pPng = nullptr;
        m_pInfo = nullptr;
        if (m_pFile) std::fclose(m_pFile);
        m_pFile = nullptr;
    }

    ~Impl() {
        Close();
        if (!m_bDone && !m_sPartPath.empty()) std::remove(m_sPartPath.c_str());
    }
};

PngRowWriter::PngRowWriter(std::string path) : m_pImpl(std::make_unique<Impl>()) {
    m_pImpl->m_sPath = std::move(path);
}

PngRowWriter::~PngRowWriter() = default;

void PngRowWriter::Begin(Size szImage) {
    Impl& d = *m_pImpl;
    if (d.m_pFile) throw std::logic_error("PngRowWriter::Begin called twice");
    if (szImage.Width < 1 || szImage.Height < 1) throw ArgumentException("PngRowWriter::Begin: empty picture");
    d.m_szImage = szImage;
    d.m_sPartPath = d.m_sPath + ".part" + std::to_string(::getpid());
    d.m_pFile = std::fopen(d.m_sPartPath.c_str(), "wb");
    if (!d.m_pFile) {
        d.m_sPartPath.clear();
        throw d.Failure(std::strerror(errno));
    }
    d.m_pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, &d.m_Error, OnEncoderError, OnEncoderWarning);
    if (d.m_pPng) d.m_pInfo = png_create_info_struct(d.m_pPng);
    if (!d.m_pInfo) throw OutOfMemoryException("Cannot allocate the PNG encoder in PngRowWriter::Begin");
    if (!StartEncoding(d.m_pPng, d.m_pInfo, d.m_pFile, szImage)) throw d.Failure(d.m_Error.m_szText);
    d.m_arrRow.resize(size_t(szImage.Width) * 3);
}

void PngRowWriter::WriteRows(const Bitmap& band, int32_t nRows) {
    Impl& d = *m_pImpl;
    if (!d.m_pPng) throw std::logic_error("PngRowWriter::WriteRows before Begin");
    if (band.GetWidth() != d.m_szImage.Width || nRows < 0 || nRows > band.GetHeight() ||
        nRows > d.m_szImage.Height - d.m_nRowsWritten)
        throw ArgumentException("PngRowWriter::WriteRows: the rows do not fit the picture");
    const PixelFormat format = band.GetPixelFormat();
    for (int32_t y = 0; y < nRows; ++y) {
        const uint8_t* pIn = band.GetRow(y);
        png_bytep pOut = d.m_arrRow.data();
        for (int32_t x = 0; x < band.GetWidth(); ++x) {
            const Color c = Internal::DecodePixel(pIn, x, format, band.GetPalette());
            *pOut++ = c.R;
            *pOut++ = c.G;
            *pOut++ = c.B;
        }
        if (!EncodeRow(d.m_pPng, d.m_arrRow.data())) throw d.Failure(d.m_Error.m_szText);
    }
    d.m_nRowsWritten += nRows;
}

void PngRowWriter::End() {
    Impl& d = *m_pImpl;
    if (!d.m_pPng) throw std::logic_error("PngRowWriter::End before Begin");
    if (d.m_nRowsWritten != d.m_szImage.Height)
        throw d.Failure(std::to_string(d.m_nRowsWritten) + " of " + std::to_string(d.m_szImage.Height) + " rows written");
    if (!FinishEncoding(d.m_pPng, d.m_pInfo)) throw d.Failure(d.m_Error.m_szText);
    png_destroy_write_struct(&d.m_pPng, &d.m_pInfo);
    d.m_pPng = nullptr;
    d.m_pInfo = nullptr;
    // On the disk before the rename, so that the name never points at a partial file.
    std::FILE* pFile = d.m_pFile;
    d.m_pFile = nullptr;
    const bool bFlushed = std::fflush(pFile) == 0 && ::fsync(::fileno(pFile)) == 0;
    const int nFlushError = errno;
    if (std::fclose(pFile) != 0 || !bFlushed) throw d.Failure(std::strerror(bFlushed ? errno : nFlushError));
    if (std::rename(d.m_sPartPath.c_str(), d.m_sPath.c_str()) != 0) throw d.Failure(std::strerror(errno));
    d.m_bDone = true;
}

}  // namespace Vevoror::Chart::ZARazi::Platform
