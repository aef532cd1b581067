// GLTextureMapper: how a texture's picture is laid on the faces of the shapes (generation mode,
// layout and scales), with its saved form.
#pragma once

#include <ZARazi/Platform/Serialization.h>

#include <cstdint>
#include <memory>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

// How s and t are generated.
enum class TextureMode : int32_t {
    ObjectLinear = 0,
    EyeLinear = 1,
    SphereMap = 2,
};

// How the picture is placed on a face.
enum class MapLayout : int32_t {
    // covers the face, scaled about its centre by the two scales
    Stretched = 0,
    // StretchedToWidth for a picture at least as wide as high, else StretchedToHeight
    Fitted = 1,
    // at its pixel size times the device's coordinates ratio, centred; Fitted at a ratio of 0
    Centered = 2,
    // repeated from the face's origin
    Tiled = 3,
    // as wide as the face, height from the picture's aspect, centred
    StretchedToWidth = 4,
    // as high as the face, width from the picture's aspect, centred
    StretchedToHeight = 5,
    // StretchedToWidth on a face wider than high, else StretchedToHeight
    CropFitted = 6,
};

class GLTextureMapper {
public:
    // The OpenGL generation modes the mapper stores.
    static constexpr int32_t cGLEyeLinear = 0x2400;
    static constexpr int32_t cGLObjectLinear = 0x2401;
    static constexpr int32_t cGLSphereMap = 0x2402;

    GLTextureMapper() = default;
    // Reads the saved form written by GetObjectData. A missing key, an entry of another type
    // or a value outside its enumeration throws SerializationException naming the key.
    GLTextureMapper(const Platform::SerializationInfo& info, const Platform::StreamingContext& context);
    virtual ~GLTextureMapper() = default;
    GLTextureMapper(const GLTextureMapper&) = default;
    GLTextureMapper& operator=(const GLTextureMapper&) = default;

    // Writes "TextureMapLayout" (int32), "XTextureScale", "YTextureScale" (float) and
    // "m_nTextureMode" (int32, the OpenGL mode).
    virtual void GetObjectData(Platform::SerializationInfo& info, const Platform::StreamingContext& context) const;
    std::unique_ptr<GLTextureMapper> Clone() const { return std::make_unique<GLTextureMapper>(*this); }

    // A stored mode outside the three reads as ObjectLinear; setting a value outside the three
    // keeps the stored mode.
    TextureMode GetTextureMode() const;
    void SetTextureMode(TextureMode nMode);
    // The stored OpenGL generation mode.
    int32_t GetGLTextureMode() const { return m_nTextureMode; }

    MapLayout TextureMapLayout = MapLayout::Stretched;
    float XTextureScale = 1.0f;
    float YTextureScale = 1.0f;

private:
    int32_t m_nTextureMode = cGLObjectLinear;
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
