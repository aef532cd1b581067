// Whole-file saves: an unnamed file in the target's folder linked into place when complete (or,
// where the file system has no unnamed files, a named one beside the target renamed over it),
// or a write in place for what is not a regular file.
#include "platform/OutputFile.h"

#include <ZARazi/Platform/PartialFiles.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <random>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vevoror::Chart::ZARazi::Platform {

namespace {

// The named partial files a signal removes: one slot for each file being written (a thread
// writes one at a time). The handler reads only slots whose path is complete, with unlink, which
// is safe in a signal handler.
struct PartialFile {
    enum : int { cFree, cFilling, cArmed };
    std::atomic<int> state{cFree};
    char path[PATH_MAX];
};
std::array<PartialFile, 1024> g_arrPartialFiles;

extern "C" void RemovePartialFilesAndEnd(int nSignal) {
    for (PartialFile& f : g_arrPartialFiles)
        if (f.state.load(std::memory_order_acquire) == PartialFile::cArmed) ::unlink(f.path);
    // SA_RESETHAND put the default action back: the process ends as the signal ends it.
    ::raise(nSignal);
}

// Installs the handler for SIGTERM and SIGINT where their action is the one given (any but
// "ignore" when null).
void InstallRemoval(void (*pOnlyOver)(int)) {
    for (int nSignal : {SIGTERM, SIGINT}) {
        struct sigaction old {};
        if (::sigaction(nSignal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        if (old.sa_handler == RemovePartialFilesAndEnd) continue;
        if (pOnlyOver && ((old.sa_flags & SA_SIGINFO) || old.sa_handler != pOnlyOver)) continue;
        struct sigaction action {};
        action.sa_handler = RemovePartialFilesAndEnd;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(nSignal, &action, nullptr);
    }
}

}  // namespace

void RemovePartialFilesOnSignals() { InstallRemoval(nullptr); }

namespace Internal {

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

std::string FolderOf(const std::string& sPath) {
    const size_t nSlash = sPath.rfind('/');
    if (nSlash == std::string::npos) return ".";
    return nSlash == 0 ? "/" : sPath.substr(0, nSlash);
}

std::string DescriptorPath(int nFd) { return "/proc/self/fd/" + std::to_string(nFd); }

std::atomic<bool> g_bUnnamedFiles{true};

int ArmPartialFile(const std::string& sPath) {
    if (sPath.empty() || sPath.size() >= PATH_MAX) return -1;
    // A named partial file goes on SIGTERM and SIGINT wherever they would end the process as
    // they do by default; a host's own handlers are left alone.
    static std::once_flag once;
    std::call_once(once, [] { InstallRemoval(SIG_DFL); });
    for (size_t i = 0; i < g_arrPartialFiles.size(); ++i) {
        PartialFile& f = g_arrPartialFiles[i];
        int expected = PartialFile::cFree;
        if (!f.state.compare_exchange_strong(expected, PartialFile::cFilling)) continue;
        std::memcpy(f.path, sPath.c_str(), sPath.size() + 1);
        f.state.store(PartialFile::cArmed, std::memory_order_release);
        return int(i);
    }
    return -1;
}

void DisarmPartialFile(int& nSlot) {
    if (nSlot >= 0) g_arrPartialFiles[size_t(nSlot)].state.store(PartialFile::cFree, std::memory_order_release);
    nSlot = -1;
}

// Every signal a host may catch is held back on this thread while a name is made and moved, so
// that no handler ends the process between the two.
class HeldSignals {
public:
    HeldSignals() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &m_Old);
    }
    ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &m_Old, nullptr); }

private:
    sigset_t m_Old;
};

}  // namespace

void OutputFile::SetUnnamedFiles(bool bUse) { g_bUnnamedFiles.store(bUse); }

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
    DisarmPartialFile(m_nSlot);
}

void OutputFile::OpenInPlace() {
    m_nFd = ::open(m_sPath.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    if (m_nFd < 0) throw Failure(std::strerror(errno));
}

bool OutputFile::OpenUnnamed(const std::string& sTarget) {
    if (!g_bUnnamedFiles.load()) return false;
    // Created with 0666, so that the umask applies as to any new file. A file system without
    // unnamed files refuses (EOPNOTSUPP, or EISDIR from an older kernel); so does a folder
    // that cannot be written, which the named file then reports.
    const int nFd = ::open(FolderOf(sTarget).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (nFd < 0) return false;
    // The file is given its name through its descriptor's entry in /proc.
    if (::access(DescriptorPath(nFd).c_str(), F_OK) != 0) {
        ::close(nFd);
        return false;
    }
    m_nFd = nFd;
    return true;
}

// A name nobody else uses beside the target: a host's own "x.tmp" is never overwritten. Make
// opens (or links) it and returns false with errno set when it cannot.
template <class F>
bool OutputFile::NameBeside(const F& make) {
    std::random_device random;
    for (int nTry = 0; nTry < 100; ++nTry) {
        m_sTemp = m_sTarget + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(random());
        if (make(m_sTemp)) return true;
        if (errno != EEXIST) break;
    }
    const int nError = errno;
    m_sTemp.clear();
    errno = nError;
    return false;
}

void OutputFile::CreateBeside(const std::string& sTarget, bool bKeepMode, unsigned nMode) {
    m_sTarget = sTarget;
    m_bReplaces = bKeepMode;
    if (!OpenUnnamed(sTarget)) {
        // Where no kill may leave a name behind, SIGTERM and SIGINT remove it at least.
        const bool bOpened = NameBeside([this](const std::string& sName) {
            m_nFd = ::open(sName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
            return m_nFd >= 0;
        });
        if (!bOpened) {
            m_sTarget.clear();
            throw Failure(std::strerror(errno));
        }
        m_nSlot = ArmPartialFile(m_sTemp);
    }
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

void OutputFile::LinkIntoPlace() {
    const std::string sSource = DescriptorPath(m_nFd);
    const auto link = [&sSource](const std::string& sName) {
        return ::linkat(AT_FDCWD, sSource.c_str(), AT_FDCWD, sName.c_str(), AT_SYMLINK_FOLLOW) == 0;
    };
    // A new name is made in one step. A file to replace (or one made meanwhile) is replaced by a
    // rename from a name beside it; no signal a host catches comes between the two.
    if (!m_bReplaces && link(m_sTarget)) return;
    if (!m_bReplaces && errno != EEXIST) throw Failure(std::strerror(errno));
    HeldSignals held;
    if (!NameBeside(link)) throw Failure(std::strerror(errno));
    if (::rename(m_sTemp.c_str(), m_sTarget.c_str()) != 0) throw Failure(std::strerror(errno));
    m_sTemp.clear();
}

void OutputFile::Commit() {
    // Flushed to the disk before it is named, so that after a crash the name never points at a
    // partial file.
    if (m_bDurable && !m_sTarget.empty() && ::fsync(m_nFd) != 0) throw Failure(std::strerror(errno));
    if (!m_sTarget.empty() && m_sTemp.empty()) {
        LinkIntoPlace();
        m_bCommitted = true;
    }
    const int nClosed = ::close(m_nFd);
    m_nFd = -1;
    if (nClosed != 0 && !m_bCommitted) throw Failure(std::strerror(errno));
    if (m_sTarget.empty() || m_bCommitted) return;
    if (::rename(m_sTemp.c_str(), m_sTarget.c_str()) != 0) throw Failure(std::strerror(errno));
    m_bCommitted = true;
    DisarmPartialFile(m_nSlot);
}

IOException OutputFile::Failure(const std::string& sWhy) const {
    return IOException(m_sAction + " '" + m_sPath + "': " + sWhy);
}

}  // namespace Internal
}  // namespace Vevoror::Chart::ZARazi::Platform
