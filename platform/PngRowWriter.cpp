// PNG files encoded band by band as the rows arrive.
#include <ZARazi/Platform/Exceptions.h>
#include <ZARazi/Platform/PngRowWriter.h>

#include "platform/OutputFile.h"
#include "platform/PngEncoder.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace Vevoror::Chart::ZARazi::Platform {

// Writes a PNG file from bands of rows, so the caller never needs the whole picture in one bitmap.
// Begin opens the output and starts the encoder, WriteRows feeds it until the height is reached,
// and End finishes and commits. The encoder writes through the OutputFile, so a writer destroyed
// before End leaves an existing regular file as it was.
struct PngRowWriter::Impl {
    std::string m_sPath;
    PngSaveOptions m_Options;
    std::unique_ptr<Internal::OutputFile> m_pOutput;
    std::unique_ptr<Internal::PngEncoder> m_pEncoder;
    Size m_szImage;
    int32_t m_nRowsWritten = 0;
};

PngRowWriter::PngRowWriter(std::string path) : PngRowWriter(std::move(path), PngSaveOptions()) {}

PngRowWriter::PngRowWriter(std::string path, const PngSaveOptions& options) : m_pImpl(std::make_unique<Impl>()) {
    Internal::CheckPngOptions(options, "PngRowWriter");
    m_pImpl->m_sPath = std::move(path);
    m_pImpl->m_Options = options;
}

PngRowWriter::~PngRowWriter() = default;

void PngRowWriter::Begin(Size szImage) {
    Impl& d = *m_pImpl;
    // The output stays set after End, so one writer makes one file.
    if (d.m_pOutput) throw std::logic_error("PngRowWriter::Begin called twice");
    if (szImage.Width < 1 || szImage.Height < 1) throw ArgumentException("PngRowWriter::Begin: empty picture");
    d.m_szImage = szImage;
    d.m_pOutput = std::make_unique<Internal::OutputFile>(d.m_sPath, "Cannot write PNG file", d.m_Options.Durable);
    // The raw pointer stays valid for the encoder: the output is held by the same Impl and is
    // declared first, so it is destroyed last.
    Internal::OutputFile* pOutput = d.m_pOutput.get();
    d.m_pEncoder = std::make_unique<Internal::PngEncoder>(
        [pOutput](const void* p, size_t n) { return pOutput->Write(p, n); }, szImage.Width, szImage.Height, false,
        d.m_Options);
    if (!d.m_pEncoder->Begin()) throw d.m_pOutput->Failure(std::strerror(errno));
}

void PngRowWriter::WriteRows(const Bitmap& band, int32_t nRows) {
    Impl& d = *m_pImpl;
    if (!d.m_pEncoder) throw std::logic_error("PngRowWriter::WriteRows before Begin");
    // With 90 of 100 rows written, 10 more pass and 11 throw.
    if (band.GetWidth() != d.m_szImage.Width || nRows < 0 || nRows > band.GetHeight() ||
        nRows > d.m_szImage.Height - d.m_nRowsWritten)
        throw ArgumentException("PngRowWriter::WriteRows: the rows do not fit the picture");
    if (!d.m_pEncoder->AddRows(band, 0, nRows)) throw d.m_pOutput->Failure(std::strerror(errno));
    d.m_nRowsWritten += nRows;
}

void PngRowWriter::End() {
    Impl& d = *m_pImpl;
    if (!d.m_pEncoder) throw std::logic_error("PngRowWriter::End before Begin");
    if (d.m_nRowsWritten != d.m_szImage.Height)
        throw d.m_pOutput->Failure(std::to_string(d.m_nRowsWritten) + " of " + std::to_string(d.m_szImage.Height) +
                                   " rows written");
    if (!d.m_pEncoder->Finish()) throw d.m_pOutput->Failure(std::strerror(errno));
    // Without an encoder, a later WriteRows or End throws instead of writing to the closed file.
    d.m_pEncoder.reset();
    d.m_pOutput->Commit();
}

std::string PngRowWriter::GetTemporaryPath() const {
    return m_pImpl->m_pOutput ? m_pImpl->m_pOutput->TemporaryPath() : std::string();
}

}  // namespace Vevoror::Chart::ZARazi::Platform
