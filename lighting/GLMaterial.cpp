// GLMaterial: the material's colours, their conversions from and to 8-bit colours, and its
// saved form.
#include <ZARazi/GLMaterial.h>

#include <ZARazi/GLUtils.h>
#include <ZARazi/Platform/Exceptions.h>

#include "lighting/SavedForm.h"

#include <string>

namespace Vevoror::Chart::ZARazi {

namespace {

// Stores a material's four colours as float arrays in the order R, G, B, A, together with its
// shininess. Colours come in either as floats, stored as given, or as 8-bit colours converted by
// GLUtils. They go out as Color objects through GLUtils or as packed 32-bit ARGB values through
// PackARGB. The saved form holds the raw floats.
constexpr const char* c_EmissiveKeys[4] = {"e0", "e1", "e2", "e3"};
constexpr const char* cShininessKey = "sh";

// The order of these slots is what PackARGB and the saved form rely on.
void Store4(float* arr, float r, float g, float b, float a) {
    arr[0] = r;
    arr[1] = g;
    arr[2] = b;
    arr[3] = a;
}

// trunc(fChannel × 255), the product in single precision. A product that no 32-bit integer
// holds (NaN, the infinities, huge values) gives INT32_MIN, the "integer indefinite" value of
// the x86 conversion; converting it directly would be undefined.
int32_t Truncate255(float fChannel) {
    const float fScaled = fChannel * 255.0f;
    // Written as a negated range test so that NaN, which fails every comparison, also takes this
    // branch. The upper bound is exclusive because 2147483648 is one more than the largest 32-bit
    // integer.
    if (!(fScaled >= -2147483648.0f && fScaled < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(fScaled);
}

// (((a8 << 8 | r8) << 8 | g8) << 8) | b8 without masking, in 32-bit two's complement.
int32_t PackARGB(const float* arr) {
    // Alpha is stored last but packed first. For r = 0.5, g = 0, b = 0, a = 1 the channels are
    // 127, 0, 0 and 255, which gives 0xFF7F0000. A channel above 1 reaches into its neighbour:
    // green 2.0 gives 510, whose ninth bit falls on the lowest bit of red.
    uint32_t n = static_cast<uint32_t>(Truncate255(arr[3]));
    n = (n << 8) | static_cast<uint32_t>(Truncate255(arr[0]));
    n = (n << 8) | static_cast<uint32_t>(Truncate255(arr[1]));
    n = (n << 8) | static_cast<uint32_t>(Truncate255(arr[2]));
    return static_cast<int32_t>(n);
}

}  // namespace

// An enum can carry any integer through a cast, so the value is checked before it is used to index
// a four-float array.
int GLMaterial::Index(GLColorComponent cc) {
    const int n = static_cast<int>(cc);
    if (n < 0 || n > 3)
        throw Platform::ArgumentException("GLMaterial: colour component " + std::to_string(n) +
                                          " is not one of R, G, B, A");
    return n;
}

// Reads the entries that GetObjectData writes; a missing one throws and no material is created.
GLMaterial::GLMaterial(const Platform::SerializationInfo& info, const Platform::StreamingContext&) {
    detail::GetFloats4(info, detail::c_AmbientKeys, m_ambient);
    detail::GetFloats4(info, detail::c_DiffuseKeys, m_diffuse);
    detail::GetFloats4(info, detail::c_SpecularKeys, m_specular);
    detail::GetFloats4(info, c_EmissiveKeys, m_emissive);
    m_shininess = info.GetSingle(cShininessKey);
}

void GLMaterial::GetObjectData(Platform::SerializationInfo& info, const Platform::StreamingContext&) const {
    detail::AddFloats4(info, detail::c_AmbientKeys, m_ambient);
    detail::AddFloats4(info, detail::c_DiffuseKeys, m_diffuse);
    detail::AddFloats4(info, detail::c_SpecularKeys, m_specular);
    detail::AddFloats4(info, c_EmissiveKeys, m_emissive);
    info.AddValue(cShininessKey, m_shininess);
}

void GLMaterial::SetAmbient(float r, float g, float b, float a) { Store4(m_ambient, r, g, b, a); }
void GLMaterial::SetDiffuse(float r, float g, float b, float a) { Store4(m_diffuse, r, g, b, a); }
void GLMaterial::SetSpecular(float r, float g, float b, float a) { Store4(m_specular, r, g, b, a); }
void GLMaterial::SetEmissive(float r, float g, float b, float a) { Store4(m_emissive, r, g, b, a); }
// Both arrays get their own copy, so a later change to one of the two colours leaves the other
// alone.
void GLMaterial::SetAmbientDiffuse(float r, float g, float b, float a) {
    Store4(m_ambient, r, g, b, a);
    Store4(m_diffuse, r, g, b, a);
}

void GLMaterial::SetAmbientColor(const Platform::Color& color) { GLUtils::Color2FloatArray(color, m_ambient); }
void GLMaterial::SetDiffuseColor(const Platform::Color& color) { GLUtils::Color2FloatArray(color, m_diffuse); }
void GLMaterial::SetSpecularColor(const Platform::Color& color) { GLUtils::Color2FloatArray(color, m_specular); }
void GLMaterial::SetEmissiveColor(const Platform::Color& color) { GLUtils::Color2FloatArray(color, m_emissive); }

// Keeps the value within the 0 to 128 that OpenGL allows for shininess: 200 becomes 128 and -1
// becomes 0.
void GLMaterial::SetShininess(float s) {
    if (s > 128.0f)
        m_shininess = 128.0f;
    else if (s < 0.0f)
        m_shininess = 0.0f;
    else
        m_shininess = s;
}

Platform::Color GLMaterial::GetAmbientColor() const { return GLUtils::FloatArray2Color(m_ambient); }
Platform::Color GLMaterial::GetDiffuseColor() const { return GLUtils::FloatArray2Color(m_diffuse); }
Platform::Color GLMaterial::GetSpecularColor() const { return GLUtils::FloatArray2Color(m_specular); }
Platform::Color GLMaterial::GetEmissiveColor() const { return GLUtils::FloatArray2Color(m_emissive); }

// The packed value is signed, so an opaque colour comes out negative: 0xFF7F0000 is returned as
// -8454144.
int32_t GLMaterial::GetAmbientARGB() const { return PackARGB(m_ambient); }
int32_t GLMaterial::GetDiffuseARGB() const { return PackARGB(m_diffuse); }
int32_t GLMaterial::GetSpecularARGB() const { return PackARGB(m_specular); }
int32_t GLMaterial::GetEmissiveARGB() const { return PackARGB(m_emissive); }

}  // namespace Vevoror::Chart::ZARazi
