// Whole-file saves for the platform layer: a picture or a record file appears whole or not at
// all, and a save never turns a device or a link into a plain file.
#pragma once

#include <ZARazi/Platform/Exceptions.h>

#include <cstddef>
#include <string>

namespace Vevoror::Chart::ZARazi::Platform::Internal {

// The output of one save. A regular file, or a name not taken yet, is written to a new file
// that Commit puts in place, so the name shows the old content or the new, never part of one; a
// replaced file keeps its permission bits, a new one gets 0666 less the umask. The new file has
// no name until it is complete (an unnamed file in the target's folder, linked into place), so
// that no signal, SIGKILL included, leaves one behind; where the file system has no unnamed
// files it is a named one beside the target, renamed into place, which SIGTERM and SIGINT
// remove where they end the process by default (RemovePartialFilesOnSignals covers the rest). A
// symbolic link is followed and stays a link: the file it names is replaced. Anything else that
// exists (a device, a pipe, a terminal, /dev/stdout) is written in place. A save that fails or
// is abandoned removes its new file.
class OutputFile {
public:
    // sAction begins every message, e.g. "Cannot write PNG file"; the file's name follows it.
    // bDurable flushes a file that is renamed into place to the disk first, so that the name
    // points at the whole file after a crash of the machine too; without it the rename alone
    // keeps the file whole for every reader while the machine runs. Failing to open throws
    // IOException.
    OutputFile(const std::string& sPath, std::string sAction, bool bDurable = true);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Writes all of the bytes; false on failure, with the system's error in errno.
    bool Write(const void* pData, std::size_t nSize);
    // Puts the written content in place (flushed to the disk first when durable);
    // failure throws IOException.
    void Commit();
    // The named new file beside the target until Commit renames it; empty for an unnamed file,
    // when writing in place and after the rename.
    std::string TemporaryPath() const { return m_bCommitted ? std::string() : m_sTemp; }
    // Whether saves use unnamed files where the file system has them (the default); off, every
    // save takes the named road, as on a file system without them.
    static void SetUnnamedFiles(bool bUse);
    // "<action> '<path>': <why>".
    IOException Failure(const std::string& sWhy) const;

private:
    void OpenInPlace();
    bool OpenUnnamed(const std::string& sTarget);
    template <class F>
    bool NameBeside(const F& make);
    void CreateBeside(const std::string& sTarget, bool bKeepMode, unsigned nMode);
    void LinkIntoPlace();

    std::string m_sPath;
    std::string m_sAction;
    std::string m_sTarget;  // the file the temporary one replaces; empty when writing in place
    std::string m_sTemp;    // the named new file, or the name an unnamed one is moved in by
    int m_nFd = -1;
    int m_nSlot = -1;       // the named new file's place among those the signals remove
    bool m_bReplaces = false;
    bool m_bDurable = true;
    bool m_bCommitted = false;
};

}  // namespace Vevoror::Chart::ZARazi::Platform::Internal
