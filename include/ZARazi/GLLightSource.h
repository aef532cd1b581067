// GLLightSource: the parameters of one OpenGL light, loaded into a light slot by Activate, with
// a keyed saved form. A base class for the host's own lights: Activate is virtual.
#pragma once

#include <ZARazi/GLVector.h>
#include <ZARazi/Platform/Serialization.h>
#include <ZARazi/Platform/Types.h>

#include <cstdint>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class GLLightSource {
public:
    // Spot cutoff 180 (no spot), attenuation 1, 0, 0, spot exponent 0, position (0, 0, 0, 1),
    // direction (0, 0, 0, 0), white ambient, diffuse and specular colours.
    GLLightSource() = default;
    // Reads the saved form ("sc", "ca", "la", "qa", "se", "a0".."a3", "d0".."d3", "s0".."s3",
    // "ps0".."ps3", "dr0".."dr3", all floats) by name, unchanged (no clamping). Throws
    // Platform::SerializationException naming the first key that is missing or not a float;
    // no light source comes into being then. Other entries in the record are ignored.
    GLLightSource(const Platform::SerializationInfo& info, const Platform::StreamingContext& context);
    virtual ~GLLightSource() = default;
    GLLightSource(const GLLightSource&) = default;
    GLLightSource& operator=(const GLLightSource&) = default;

    // Writes the saved form, the entries in the order listed above, each value as it is.
    virtual void GetObjectData(Platform::SerializationInfo& info, const Platform::StreamingContext& context) const;

    // Loads the light into OpenGL light nIndex, a light enumerant (GL_LIGHT0 + k), not a
    // zero-based index: position, spot direction, ambient, diffuse, specular, the three
    // attenuations, spot cutoff and exponent, then glEnable(nIndex). Position and direction
    // are transformed by the modelview matrix current at the call. Needs a current context.
    virtual void Activate(int32_t nIndex);

    // ---- accessors, hidden from the host's property editors (hence Internal) ----
    // Colours as 8-bit colours: trunc(channel × 255), Platform::ArgumentException for a
    // channel outside 0..1; set as channel × 1/255.
    Platform::Color GetAmbientInternal() const;
    void SetAmbientInternal(const Platform::Color& rgbValue);
    Platform::Color GetDiffuseInternal() const;
    void SetDiffuseInternal(const Platform::Color& rgbValue);
    Platform::Color GetSpecularInternal() const;
    void SetSpecularInternal(const Platform::Color& rgbValue);

    // Degrees. Exactly 180 (no spot) is kept; anything else is limited to 0..90 (NaN stays).
    float GetSpotCutoffInternal() const { return m_fSpotCutoff; }
    void SetSpotCutoffInternal(float fValue);
    // Limited to 0..10000 (NaN stays).
    float GetConstantAttenuationInternal() const { return m_fConstantAttenuation; }
    void SetConstantAttenuationInternal(float fValue);
    float GetLinearAttenuationInternal() const { return m_fLinearAttenuation; }
    void SetLinearAttenuationInternal(float fValue);
    float GetQuadraticAttenuationInternal() const { return m_fQuadraticAttenuation; }
    void SetQuadraticAttenuationInternal(float fValue);
    // Limited to 0..128 (NaN stays).
    float GetSpotExponentInternal() const { return m_fSpotExponent; }
    void SetSpotExponentInternal(float fValue);

    // A directional light has position w = 0: it shines from the direction of (x, y, z).
    bool GetDirectionalSourceInternal() const { return m_Position[3] == 0.0f; }
    // w = 0 when true, 1 when false; x, y, z are kept.
    void SetDirectionalSourceInternal(bool bValue) { m_Position[3] = bValue ? 0.0f : 1.0f; }

    // The first three values; the fourth (w, or the direction's fourth value) is kept.
    void SetPositionXYZ(float fX, float fY, float fZ);
    void SetDirectionXYZ(float fX, float fY, float fZ);
    GLVector GetPositionXYZ() const { return GLVector(m_Position[0], m_Position[1], m_Position[2]); }
    GLVector GetDirectionXYZ() const { return GLVector(m_Direction[0], m_Direction[1], m_Direction[2]); }

protected:
    // In glLightfv's form; derived lights may read and change them directly.
    float m_fSpotCutoff = 180.0f;
    float m_fConstantAttenuation = 1.0f;
    float m_fLinearAttenuation = 0.0f;
    float m_fQuadraticAttenuation = 0.0f;
    float m_fSpotExponent = 0.0f;
    float m_Position[4] = {0, 0, 0, 1};
    float m_Direction[4] = {0, 0, 0, 0};
    float m_SpecularColor[4] = {1, 1, 1, 1};
    float m_AmbientColor[4] = {1, 1, 1, 1};
    float m_DiffuseColor[4] = {1, 1, 1, 1};
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
