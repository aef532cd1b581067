// Pieces shared by the image file readers of the platform layer.
#pragma once

#include <ZARazi/Platform/Bitmap.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace Vevoror::Chart::ZARazi::Platform::Internal {

// Row stride and total bytes of a bitmap; false when one bitmap may not be that large (beyond
// nMaxBytes, or a row too long for a 32-bit stride).
bool ComputeBitmapLayout(int64_t nWidth, int64_t nHeight, PixelFormat format, uint64_t nMaxBytes,
                         int32_t& nStride, uint64_t& nBytes);

// "W x H" for messages.
std::string SizeText(int64_t nWidth, int64_t nHeight);

// Decodes the JPEG file open at its start into a 24-bit RGB, top-down bitmap. Failures throw
// IOException naming sPath.
std::unique_ptr<Bitmap> ReadJpegFile(std::FILE* pFile, const std::string& sPath, uint64_t nMaxPixelBytes);

}  // namespace Vevoror::Chart::ZARazi::Platform::Internal
