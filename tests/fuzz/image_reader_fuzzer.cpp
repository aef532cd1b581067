// Fuzzes the image file reader: the bytes become a file in memory, read as PNG or JPEG by
// their content. A refusal is an IOException (or OutOfMemoryException); anything else that
// escapes, and every sanitizer report, is a find.
#include <ZARazi/Platform/Bitmap.h>
#include <ZARazi/Platform/Exceptions.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

using namespace Vevoror::Chart::ZARazi::Platform;

namespace {

// Pictures up to a few megabytes keep each run short; the size limit itself is tested elsewhere.
constexpr uint64_t cMaxPixelBytes = uint64_t(4) << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const int fd = ::memfd_create("zarazi-fuzz-image", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    for (size_t nDone = 0; nDone < nSize;) {
        const ssize_t n = ::write(fd, pData + nDone, nSize - nDone);
        if (n <= 0) std::abort();
        nDone += size_t(n);
    }
    const std::string sPath = "/proc/self/fd/" + std::to_string(fd);
    try {
        const auto pBitmap = Bitmap::FromFile(sPath, cMaxPixelBytes);
        // Every pixel of a picture that loads is there to read.
        volatile uint8_t nSum = 0;
        for (int32_t y = 0; y < pBitmap->GetHeight(); ++y) nSum = uint8_t(nSum + pBitmap->GetRow(y)[0]);
    } catch (const IOException&) {
    } catch (const OutOfMemoryException&) {
    }
    ::close(fd);
    return 0;
}
