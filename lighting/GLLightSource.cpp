// GLLightSource: one light's parameters, their limits, activation into a light slot and the
// saved form.
#include <ZARazi/GLLightSource.h>

#include <ZARazi/GLUtils.h>

#include "device/GLCalls.h"
#include "lighting/SavedForm.h"

namespace Vevoror::Chart::ZARazi {

namespace {

// Holds one light's colours, position, direction, attenuation and spot settings, and sends them to
// an OpenGL light slot. The setters limit the scalar values before storing them, and Activate
// passes the fields on as they stand. The light model activates each source in turn with the slot
// it should use. Saving and loading use the same short keys, so a key that changes here no longer
// matches forms already saved.
constexpr const char* cSpotCutoffKey = "sc";
constexpr const char* cConstantAttenuationKey = "ca";
constexpr const char* cLinearAttenuationKey = "la";
constexpr const char* cQuadraticAttenuationKey = "qa";
constexpr const char* cSpotExponentKey = "se";
constexpr const char* c_PositionKeys[4] = {"ps0", "ps1", "ps2", "ps3"};
constexpr const char* c_DirectionKeys[4] = {"dr0", "dr1", "dr2", "dr3"};

// OpenGL accepts a spot cutoff from 0 to 90 degrees, or exactly 180 for a light that shines in all
// directions.
constexpr float cNoSpot = 180.0f;
constexpr float cMaxSpotCutoff = 90.0f;
constexpr float cMaxAttenuation = 10000.0f;
// The largest spot exponent that OpenGL accepts.
constexpr float cMaxSpotExponent = 128.0f;

}  // namespace

// Reads every entry that GetObjectData writes and assigns it straight to its field. A missing
// entry throws, so a partly read light is never handed out.
GLLightSource::GLLightSource(const Platform::SerializationInfo& info, const Platform::StreamingContext&) {
    m_fSpotCutoff = info.GetSingle(cSpotCutoffKey);
    m_fConstantAttenuation = info.GetSingle(cConstantAttenuationKey);
    m_fLinearAttenuation = info.GetSingle(cLinearAttenuationKey);
    m_fQuadraticAttenuation = info.GetSingle(cQuadraticAttenuationKey);
    m_fSpotExponent = info.GetSingle(cSpotExponentKey);
    detail::GetFloats4(info, detail::c_AmbientKeys, m_AmbientColor);
    detail::GetFloats4(info, detail::c_DiffuseKeys, m_DiffuseColor);
    detail::GetFloats4(info, detail::c_SpecularKeys, m_SpecularColor);
    detail::GetFloats4(info, c_PositionKeys, m_Position);
    detail::GetFloats4(info, c_DirectionKeys, m_Direction);
}

// All four components of position and direction are saved, including the fourth, which the XYZ
// setters do not touch.
void GLLightSource::GetObjectData(Platform::SerializationInfo& info, const Platform::StreamingContext&) const {
    info.AddValue(cSpotCutoffKey, m_fSpotCutoff);
    info.AddValue(cConstantAttenuationKey, m_fConstantAttenuation);
    info.AddValue(cLinearAttenuationKey, m_fLinearAttenuation);
    info.AddValue(cQuadraticAttenuationKey, m_fQuadraticAttenuation);
    info.AddValue(cSpotExponentKey, m_fSpotExponent);
    detail::AddFloats4(info, detail::c_AmbientKeys, m_AmbientColor);
    detail::AddFloats4(info, detail::c_DiffuseKeys, m_DiffuseColor);
    detail::AddFloats4(info, detail::c_SpecularKeys, m_SpecularColor);
    detail::AddFloats4(info, c_PositionKeys, m_Position);
    detail::AddFloats4(info, c_DirectionKeys, m_Direction);
}

// nIndex is the OpenGL light name itself, GL_LIGHT0 plus the slot, not a number counted from zero;
// the light model passes it that way.
void GLLightSource::Activate(int32_t nIndex) {
    const GLenum light = static_cast<GLenum>(nIndex);
    // OpenGL transforms position and spot direction by the modelview matrix current at this call,
    // so the matrix must be set up before the light is activated.
    gl::Lightfv(light, GL_POSITION, m_Position);
    gl::Lightfv(light, GL_SPOT_DIRECTION, m_Direction);
    gl::Lightfv(light, GL_AMBIENT, m_AmbientColor);
    gl::Lightfv(light, GL_DIFFUSE, m_DiffuseColor);
    gl::Lightfv(light, GL_SPECULAR, m_SpecularColor);
    gl::Lightf(light, GL_CONSTANT_ATTENUATION, m_fConstantAttenuation);
    gl::Lightf(light, GL_LINEAR_ATTENUATION, m_fLinearAttenuation);
    gl::Lightf(light, GL_QUADRATIC_ATTENUATION, m_fQuadraticAttenuation);
    gl::Lightf(light, GL_SPOT_CUTOFF, m_fSpotCutoff);
    gl::Lightf(light, GL_SPOT_EXPONENT, m_fSpotExponent);
    // Enabled last, once all the parameters of the slot have been replaced.
    gl::Enable(light);
}

Platform::Color GLLightSource::GetAmbientInternal() const { return GLUtils::FloatArray2Color(m_AmbientColor); }
void GLLightSource::SetAmbientInternal(const Platform::Color& rgbValue) {
    GLUtils::Color2FloatArray(rgbValue, m_AmbientColor);
}
Platform::Color GLLightSource::GetDiffuseInternal() const { return GLUtils::FloatArray2Color(m_DiffuseColor); }
void GLLightSource::SetDiffuseInternal(const Platform::Color& rgbValue) {
    GLUtils::Color2FloatArray(rgbValue, m_DiffuseColor);
}
Platform::Color GLLightSource::GetSpecularInternal() const { return GLUtils::FloatArray2Color(m_SpecularColor); }
void GLLightSource::SetSpecularInternal(const Platform::Color& rgbValue) {
    GLUtils::Color2FloatArray(rgbValue, m_SpecularColor);
}

// Limits the angle to 0 to 90 but lets 180 through: 120 becomes 90 and -5 becomes 0, while 180 is
// stored unchanged.
void GLLightSource::SetSpotCutoffInternal(float fValue) {
    // Compared in double precision, as the original does; only exactly 180 means "no spot".
    if (double(fValue) != double(cNoSpot)) GLUtils::ClampValueFloat(0.0f, cMaxSpotCutoff, fValue);
    m_fSpotCutoff = fValue;
}

// The three attenuation setters share the range 0 to 10000. OpenGL rejects negative attenuation
// factors, so the lower bound matters to Activate.
void GLLightSource::SetConstantAttenuationInternal(float fValue) {
    GLUtils::ClampValueFloat(0.0f, cMaxAttenuation, fValue);
    m_fConstantAttenuation = fValue;
}

void GLLightSource::SetLinearAttenuationInternal(float fValue) {
    GLUtils::ClampValueFloat(0.0f, cMaxAttenuation, fValue);
    m_fLinearAttenuation = fValue;
}

void GLLightSource::SetQuadraticAttenuationInternal(float fValue) {
    GLUtils::ClampValueFloat(0.0f, cMaxAttenuation, fValue);
    m_fQuadraticAttenuation = fValue;
}

// Limited to 0 to 128, so 200 is stored as 128.
void GLLightSource::SetSpotExponentInternal(float fValue) {
    GLUtils::ClampValueFloat(0.0f, cMaxSpotExponent, fValue);
    m_fSpotExponent = fValue;
}

// The fourth component keeps its value. OpenGL reads it as the kind of light: zero makes the light
// directional, any other value gives it a place.
void GLLightSource::SetPositionXYZ(float fX, float fY, float fZ) {
    m_Position[0] = fX;
    m_Position[1] = fY;
    m_Position[2] = fZ;
}

void GLLightSource::SetDirectionXYZ(float fX, float fY, float fZ) {
    m_Direction[0] = fX;
    m_Direction[1] = fY;
    m_Direction[2] = fZ;
}

}  // namespace Vevoror::Chart::ZARazi
