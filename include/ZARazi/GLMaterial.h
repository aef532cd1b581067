// GLMaterial: how a surface reflects light (ambient, diffuse, specular and emitted colour as
// four floats each, and a shininess), in the exact form glMaterialfv takes, with conversions
// from and to the platform's 8-bit colours and a keyed saved form. GLColorComponent indexes a
// channel of its colour arrays.
#pragma once

#include <ZARazi/Platform/Serialization.h>
#include <ZARazi/Platform/Types.h>

#include <cstdint>
#include <type_traits>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

// The index of a channel inside a four-float colour array.
enum class GLColorComponent : int32_t {
    R = 0,
    G = 1,
    B = 2,
    A = 3,
};

// A value type: copy it freely. The material makes no OpenGL call; the device hands its arrays
// to glMaterialfv (GLDevice::SetMaterial and friends).
class GLMaterial {
public:
    // Every channel and the shininess 0 (black, fully transparent).
    GLMaterial() = default;
    // Reads the saved form: the seventeen float entries "a0".."a3", "d0".."d3", "s0".."s3",
    // "e0".."e3" and "sh", by name, unchanged (no clamping). Throws
    // Platform::SerializationException naming the first key that is missing or not a float;
    // no material comes into being then. Other entries in the record are ignored.
    GLMaterial(const Platform::SerializationInfo& info, const Platform::StreamingContext& context);

    // Writes the saved form: the seventeen float entries in the order a0..a3, d0..d3, s0..s3,
    // e0..e3, sh, each value as it is.
    void GetObjectData(Platform::SerializationInfo& info, const Platform::StreamingContext& context) const;

    // ---- setters: floats in 0..1, stored as they come ----
    void SetAmbient(float r, float g, float b, float a);
    void SetDiffuse(float r, float g, float b, float a);
    void SetSpecular(float r, float g, float b, float a);
    void SetEmissive(float r, float g, float b, float a);
    // The same four values into both the ambient and the diffuse colour.
    void SetAmbientDiffuse(float r, float g, float b, float a);
    // From an 8-bit colour: R, G, B, A each times the single-precision 1/255.
    void SetAmbientColor(const Platform::Color& color);
    void SetDiffuseColor(const Platform::Color& color);
    void SetSpecularColor(const Platform::Color& color);
    void SetEmissiveColor(const Platform::Color& color);
    // 128 above 128, 0 below 0, otherwise s (NaN as it comes).
    void SetShininess(float s);

    // ---- getters ----
    // The 8-bit colour, each channel trunc(channel × 255). A channel outside 0..1 (NaN
    // included) throws Platform::ArgumentException.
    Platform::Color GetAmbientColor() const;
    Platform::Color GetDiffuseColor() const;
    Platform::Color GetSpecularColor() const;
    Platform::Color GetEmissiveColor() const;
    // (((a8 << 8 | r8) << 8 | g8) << 8) | b8 with x8 = trunc(channel × 255), unmasked: for
    // channels in 0..1 the usual 0xAARRGGBB. A channel whose x8 does not fit a 32-bit integer
    // (NaN, ±inf, huge values) counts as INT32_MIN, as the x86 conversion yields.
    int32_t GetAmbientARGB() const;
    int32_t GetDiffuseARGB() const;
    int32_t GetSpecularARGB() const;
    int32_t GetEmissiveARGB() const;
    // One channel. A value of cc outside R..A throws Platform::ArgumentException.
    float GetAmbient(GLColorComponent cc) const { return m_ambient[Index(cc)]; }
    float GetDiffuse(GLColorComponent cc) const { return m_diffuse[Index(cc)]; }
    float GetSpecular(GLColorComponent cc) const { return m_specular[Index(cc)]; }
    float GetEmissive(GLColorComponent cc) const { return m_emissive[Index(cc)]; }
    float GetShininess() const { return m_shininess; }

    // Diffuse alpha below 1 / at least 1; a NaN alpha makes both false.
    bool IsTransparent() const { return m_diffuse[3] < 1.0f; }
    bool IsOpaque() const { return m_diffuse[3] >= 1.0f; }

    // ---- the fields, in glMaterialfv's form (R, G, B, A); public, as glMaterialfv reads them ----
    float m_ambient[4] = {0, 0, 0, 0};
    float m_diffuse[4] = {0, 0, 0, 0};
    float m_specular[4] = {0, 0, 0, 0};
    float m_emissive[4] = {0, 0, 0, 0};
    // Passed to glMaterialfv as a one-element array (&m_shininess).
    float m_shininess = 0;

private:
    static int Index(GLColorComponent cc);
};

static_assert(std::is_standard_layout_v<GLMaterial> && std::is_trivially_copyable_v<GLMaterial>);

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
