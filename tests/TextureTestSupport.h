// Helpers for the texture tests: bitmaps drawn from a function, the texels Mesa holds for the
// bound texture, and a scratch directory for image files.
#pragma once

#include <ZARazi/Platform/Bitmap.h>

#include "device/GLCalls.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace ZARaziTest::Textures {

namespace P = Vevoror::Chart::ZARazi::Platform;

// A bitmap whose pixel (x, y), from the top left, is colorAt(x, y).
inline std::unique_ptr<P::Bitmap> MakeBitmap(int nWidth, int nHeight, P::PixelFormat format,
                                             const std::function<P::Color(int, int)>& colorAt,
                                             P::RowOrder order = P::RowOrder::TopDown) {
    auto pBitmap = std::make_unique<P::Bitmap>(nWidth, nHeight, format, order);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) pBitmap->SetPixel(x, y, colorAt(x, y));
    return pBitmap;
}

// Level 0 of the texture bound in the current context, read back as GL_RGBA or GL_RGB bytes.
inline std::vector<uint8_t> BoundTexels(GLenum nFormat, GLint& nWidth, GLint& nHeight) {
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &nWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &nHeight);
    std::vector<uint8_t> arrTexels(size_t(nWidth) * size_t(nHeight) * (nFormat == GL_RGBA ? 4 : 3));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, nFormat, GL_UNSIGNED_BYTE, arrTexels.data());
    return arrTexels;
}

// A fresh directory for one test's files, removed with everything in it afterwards.
class ScratchDirectory {
public:
    ScratchDirectory() {
        static int s_nCounter = 0;
        m_Path = std::filesystem::temp_directory_path() /
                 ("zarazi-tex-" + std::to_string(::getpid()) + "-" + std::to_string(s_nCounter++));
        std::filesystem::remove_all(m_Path);
        std::filesystem::create_directories(m_Path);
    }
    ~ScratchDirectory() {
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::string PathOf(const std::string& sName) const { return (m_Path / sName).string(); }
    std::string Write(const std::string& sName, const std::vector<uint8_t>& arrBytes) const {
        const std::string sPath = PathOf(sName);
        std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(arrBytes.data()), std::streamsize(arrBytes.size()));
        return sPath;
    }
    static std::vector<uint8_t> Read(const std::string& sPath) {
        std::ifstream in(sPath, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path m_Path;
};

}  // namespace ZARaziTest::Textures
