// Pages, outputs removed after a failure, and streamed pictures removed on SIGTERM and SIGINT.
#include "charts/picture/OutputFiles.h"

#include <ZARazi/GLBitmap.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZARaziRender {

namespace Z = Vevoror::Chart::ZARazi;
namespace P = Vevoror::Chart::ZARazi::Platform;

namespace {

// The partial files a signal removes: one slot for each streamed file being written (a thread
// writes one at a time, and the command runs at most 1024). The handler reads only slots whose
// path is complete, with unlink, which is safe in a signal handler.
struct PartialFile {
    enum : int { cFree, cFilling, cArmed };
    std::atomic<int> state{cFree};
    char path[PATH_MAX];
};
std::array<PartialFile, 1024> g_arrPartialFiles;

int ArmPartialFile(const std::string& path) {
    if (path.empty() || path.size() >= PATH_MAX) return -1;
    for (size_t i = 0; i < g_arrPartialFiles.size(); ++i) {
        PartialFile& f = g_arrPartialFiles[i];
        int expected = PartialFile::cFree;
        if (!f.state.compare_exchange_strong(expected, PartialFile::cFilling)) continue;
        std::memcpy(f.path, path.c_str(), path.size() + 1);
        f.state.store(PartialFile::cArmed, std::memory_order_release);
        return int(i);
    }
    return -1;
}

extern "C" void RemovePartialFilesAndEnd(int nSignal) {
    for (PartialFile& f : g_arrPartialFiles)
        if (f.state.load(std::memory_order_acquire) == PartialFile::cArmed) ::unlink(f.path);
    // SA_RESETHAND put the default action back: the process ends as the signal ends it.
    ::raise(nSignal);
}

}  // namespace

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

void RemovePartialFilesOnSignals() {
    for (int nSignal : {SIGTERM, SIGINT}) {
        struct sigaction old {};
        if (::sigaction(nSignal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = RemovePartialFilesAndEnd;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(nSignal, &action, nullptr);
    }
}

StreamedPng::StreamedPng(const std::string& path, const P::PngSaveOptions& options, bool gray)
    : m_Writer(path, options), m_bGray(gray) {}

StreamedPng::~StreamedPng() { Forget(); }

void StreamedPng::Forget() {
    if (m_nSlot >= 0) g_arrPartialFiles[size_t(m_nSlot)].state.store(PartialFile::cFree, std::memory_order_release);
    m_nSlot = -1;
}

void StreamedPng::Begin(P::Size szImage) {
    m_Writer.Begin(szImage);
    m_nSlot = ArmPartialFile(m_Writer.GetTemporaryPath());
}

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

void StreamedPng::End() {
    m_Writer.End();
    Forget();
}

}  // namespace ZARaziRender
