// Pages, outputs removed after a failure, and streamed pictures.
#include "charts/picture/OutputFiles.h"

#include <ZARazi/GLBitmap.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZARaziRender {

namespace Z = Vevoror::Chart::ZARazi;
namespace P = Vevoror::Chart::ZARazi::Platform;

void WriteTextFile(const std::string& path, const std::string& text) {
    const auto fail = [&](int nError) { return std::runtime_error("cannot write '" + path + "': " + std::strerror(nError)); };
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) throw fail(errno);
    struct stat st {};
    const bool bRegular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    int nError = 0;
    for (size_t nDone = 0; nDone < text.size() && !nError;) {
        const ssize_t n = ::write(fd, text.data() + nDone, text.size() - nDone);
        if (n < 0 && errno != EINTR) nError = errno;
        if (n > 0) nDone += size_t(n);
    }
    if (::close(fd) != 0 && !nError) nError = errno;
    if (!nError) return;
    // No part of a page is left behind.
    if (bRegular) ::unlink(path.c_str());
    throw fail(nError);
}

namespace {

// The path with its links followed, also to a file not made yet (a link to a new name is written
// through), and the rest resolved as far as it exists.
std::filesystem::path Resolved(const std::string& path, std::error_code& ec) {
    namespace fs = std::filesystem;
    fs::path p = fs::absolute(path, ec);
    // More links than this in a row is a loop, as the kernel counts it.
    std::error_code ecStatus;
    for (int nLinks = 0; !ec && nLinks < 40 && fs::is_symlink(fs::symlink_status(p, ecStatus)); ++nLinks) {
        const fs::path target = fs::read_symlink(p, ec);
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return ec ? p : fs::weakly_canonical(p, ec);
}

}  // namespace

bool SameOutput(const std::string& a, const std::string& b) {
    std::error_code ecA, ecB, ec;
    const std::filesystem::path pa = Resolved(a, ecA), pb = Resolved(b, ecB);
    if (!ecA && !ecB && pa == pb) return true;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

WrittenFiles::~WrittenFiles() {
    for (const std::string& path : m_arrPaths) {
        std::error_code ec;
        if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::regular)
            std::filesystem::remove(path, ec);
    }
}

StreamedPng::StreamedPng(const std::string& path, const P::PngSaveOptions& options, bool gray)
    : m_Writer(path, options), m_bGray(gray) {}

StreamedPng::~StreamedPng() = default;

void StreamedPng::Begin(P::Size szImage) { m_Writer.Begin(szImage); }

void StreamedPng::WriteRows(const P::Bitmap& band, int32_t nRows) {
    if (!m_bGray) {
        m_Writer.WriteRows(band, nRows);
        return;
    }
    if (!m_pGrayBand || m_pGrayBand->GetSize() != band.GetSize())
        m_pGrayBand = std::make_unique<P::Bitmap>(band.GetWidth(), band.GetHeight(), band.GetPixelFormat());
    for (int32_t y = 0; y < nRows; ++y)
        std::memcpy(m_pGrayBand->GetRow(y), band.GetRow(y), size_t(band.GetWidth()) * 3);
    Z::GLBitmap(m_pGrayBand.get()).ConvertToGrayScale();
    m_Writer.WriteRows(*m_pGrayBand, nRows);
}

void StreamedPng::End() { m_Writer.End(); }

}  // namespace ZARaziRender
