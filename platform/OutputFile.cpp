// Whole-file saves: a temporary file beside the target renamed over it, or a write in place for
// what is not a regular file.
#include "platform/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vevoror::Chart::ZARazi::Platform::Internal {

namespace {

// More links than this in a row is a loop, as the kernel counts it.
constexpr int cMaxLinks = 40;

// The name a chain of symbolic links ends at (the path itself when it is no link); the end may
// not exist yet. 0, or the errno that stopped the walk.
int FollowLinks(const std::string& sPath, std::string& sEnd) {
    std::string sName = sPath;
    for (int nLinks = 0; nLinks <= cMaxLinks; ++nLinks) {
        struct stat st {};
        if (::lstat(sName.c_str(), &st) != 0) {
            if (errno != ENOENT) return errno;
            sEnd = sName;
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            sEnd = sName;
            return 0;
        }
        // The kernel's own links (/proc/self/fd/N) report no true length: grow until it fits.
        std::vector<char> arrText(size_t(st.st_size > 255 ? st.st_size : 255) + 1);
        ssize_t nLength = 0;
        for (;;) {
            nLength = ::readlink(sName.c_str(), arrText.data(), arrText.size());
            if (nLength < 0) return errno;
            if (size_t(nLength) < arrText.size()) break;
            if (arrText.size() > 65536) return ENAMETOOLONG;
            arrText.resize(arrText.size() * 2);
        }
        const std::string sText(arrText.data(), size_t(nLength));
        if (sText.empty()) return ENOENT;
        if (sText.front() == '/') {
            sName = sText;
        } else {
            const size_t nSlash = sName.rfind('/');
            sName = (nSlash == std::string::npos ? std::string() : sName.substr(0, nSlash + 1)) + sText;
        }
    }
    return ELOOP;
}

}  // namespace

OutputFile::OutputFile(const std::string& sPath, std::string sAction, bool bDurable)
    : m_sPath(sPath), m_sAction(std::move(sAction)), m_bDurable(bDurable) {
    // An empty name names no file: without this the write would go to a temporary file that
    // nothing renames, and the save would look done.
    if (sPath.empty()) throw Failure("no file name given");
    struct stat st {};
    if (::stat(sPath.c_str(), &st) != 0) {
        if (errno != ENOENT) throw Failure(std::strerror(errno));
        // A new name, or a link to one: the file is created where the links end.
        std::string sEnd;
        if (const int nError = FollowLinks(sPath, sEnd)) throw Failure(std::strerror(nError));
        CreateBeside(sEnd, false, 0);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        OpenInPlace();
        return;
    }
    std::string sEnd;
    if (const int nError = FollowLinks(sPath, sEnd)) throw Failure(std::strerror(nError));
    // A name that does not lead to the same file by its links (the kernel's own links such as
    // /proc/self/fd/1 to a deleted file) is written in place.
    struct stat stEnd {};
    if (::stat(sEnd.c_str(), &stEnd) != 0 || stEnd.st_dev != st.st_dev || stEnd.st_ino != st.st_ino) {
        OpenInPlace();
        return;
    }
    CreateBeside(sEnd, true, unsigned(st.st_mode));
}

OutputFile::~OutputFile() {
    if (m_nFd >= 0) ::close(m_nFd);
    if (!m_sTemp.empty() && !m_bCommitted) ::unlink(m_sTemp.c_str());
}

void OutputFile::OpenInPlace() {
    m_nFd = ::open(m_sPath.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    if (m_nFd < 0) throw Failure(std::strerror(errno));
}

void OutputFile::CreateBeside(const std::string& sTarget, bool bKeepMode, unsigned nMode) {
    // A name nobody else uses: a host's own "x.tmp" is never overwritten. Created with 0666, so
    // that the umask applies as to any new file.
    std::random_device random;
    for (int nTry = 0; nTry < 100 && m_nFd < 0; ++nTry) {
        m_sTemp = sTarget + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(random());
        m_nFd = ::open(m_sTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (m_nFd < 0 && errno != EEXIST) break;
    }
    if (m_nFd < 0) {
        const int nError = errno;
        m_sTemp.clear();
        throw Failure(std::strerror(nError));
    }
    m_sTarget = sTarget;
    // The permission bits of the file replaced, without set-user and set-group.
    if (bKeepMode && ::fchmod(m_nFd, mode_t(nMode & 01777)) != 0) throw Failure(std::strerror(errno));
}

bool OutputFile::Write(const void* pData, std::size_t nSize) {
    const char* p = static_cast<const char*>(pData);
    while (nSize > 0) {
        const ssize_t n = ::write(m_nFd, p, nSize);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        nSize -= size_t(n);
    }
    return true;
}

void OutputFile::Commit() {
    // Flushed to the disk before the rename, so that after a crash the name never points at a
    // partial file.
    if (m_bDurable && !m_sTarget.empty() && ::fsync(m_nFd) != 0) throw Failure(std::strerror(errno));
    const int nClosed = ::close(m_nFd);
    m_nFd = -1;
    if (nClosed != 0) throw Failure(std::strerror(errno));
    if (m_sTarget.empty()) return;
    if (::rename(m_sTemp.c_str(), m_sTarget.c_str()) != 0) throw Failure(std::strerror(errno));
    m_bCommitted = true;
}

IOException OutputFile::Failure(const std::string& sWhy) const {
    return IOException(m_sAction + " '" + m_sPath + "': " + sWhy);
}

}  // namespace Vevoror::Chart::ZARazi::Platform::Internal
