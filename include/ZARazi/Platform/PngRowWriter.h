// Pictures written as their rows arrive: a row sink receives a picture band by band, top to
// bottom, and PngRowWriter encodes each band into a PNG file at once, so that a picture larger
// than memory can be written without ever being held whole.
#pragma once

#include <ZARazi/Platform/Bitmap.h>
#include <ZARazi/Platform/Types.h>

#include <memory>
#include <string>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi::Platform {

class IBitmapRowSink {
public:
    virtual ~IBitmapRowSink() = default;
    // Once, before the first rows, with the size of the whole picture.
    virtual void Begin(Size szImage) = 0;
    // The next nRows rows of the picture: rows 0 .. nRows - 1 of the band, top first. The band
    // is as wide as the picture.
    virtual void WriteRows(const Bitmap& band, int32_t nRows) = 0;
    // After the last row; the picture is complete.
    virtual void End() = 0;
};

// Writes an 8-bit RGB PNG file. The file appears under its name only when End has written the
// last row; until then it is written beside it, and a writer destroyed earlier (a failed
// rendering) removes that partial file. A device or pipe (/dev/stdout) is written in place.
// The options are Bitmap::Save's: each band is compressed on several threads at once. Failures throw IOException naming the file; rows
// beyond the picture's height or a band of another width throw ArgumentException.
class PngRowWriter : public IBitmapRowSink {
public:
    explicit PngRowWriter(std::string path);
    // A level outside 0-9 or negative threads throw ArgumentException.
    PngRowWriter(std::string path, const PngSaveOptions& options);
    ~PngRowWriter() override;
    PngRowWriter(const PngRowWriter&) = delete;
    PngRowWriter& operator=(const PngRowWriter&) = delete;

    void Begin(Size szImage) override;
    void WriteRows(const Bitmap& band, int32_t nRows) override;
    void End() override;
    // The partial file written beside the target from Begin until End renames it, for a host
    // that removes it when the process is ended by a signal; empty before Begin, after End and
    // when a device or pipe is written in place.
    std::string GetTemporaryPath() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

}  // namespace Vevoror::Chart::ZARazi::Platform
#pragma GCC visibility pop
