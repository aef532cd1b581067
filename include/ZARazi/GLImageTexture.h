// GLImageTexture: a texture made from an image file (PNG or JPEG).
#pragma once

#include <ZARazi/GLTexture.h>

#include <cstdint>
#include <string>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class GLImageTexture : public GLTexture {
public:
    // Largest decoded image a texture is made from (512 MiB, e.g. 11585 × 11585 pixels with
    // alpha); a texture never needs more than the driver's maximum size, so larger files are
    // refused from their header instead of being decoded only to be shrunk.
    static constexpr uint64_t cMaxImagePixelBytes = uint64_t(512) << 20;

    explicit GLImageTexture(GLDevice* pDevice) : GLTexture(pDevice) {}

    // Loads the file and builds the texture from it. A missing, unreadable, truncated or corrupt
    // file, or one too large, throws IOException naming it; nothing is stored then.
    void Create(const std::string& pFileName, bool bHasBorder, Platform::Color BorderColor);

    const std::string& GetFileName() const { return m_pFileName; }
    // Another image texture of the same file with the same border.
    bool Equals(const GLSharedObject& other) const override;

private:
    std::string m_pFileName;
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
