// GLTextureMapper: the generation mode property and the saved form.
#include <ZARazi/GLTextureMapper.h>

#include <string>

namespace Vevoror::Chart::ZARazi {

using Platform::SerializationException;
using Platform::SerializationInfo;
using Platform::StreamingContext;

namespace {
// The reading constructor and GetObjectData share these names, so renaming one stops records saved
// under the old name from matching.
constexpr const char* cLayoutKey = "TextureMapLayout";
constexpr const char* cXScaleKey = "XTextureScale";
constexpr const char* cYScaleKey = "YTextureScale";
constexpr const char* cModeKey = "m_nTextureMode";
}  // namespace

GLTextureMapper::GLTextureMapper(const SerializationInfo& info, const StreamingContext&) {
    // Everything is read before anything is stored, so a bad record leaves no half-read mapper.
    const int32_t nLayout = info.GetInt32(cLayoutKey);
    const float fXScale = info.GetSingle(cXScaleKey);
    const float fYScale = info.GetSingle(cYScaleKey);
    const int32_t nMode = info.GetInt32(cModeKey);
    // The layout is checked as a range, which relies on Stretched being the lowest MapLayout value
    // and CropFitted the highest; a layout added outside those ends would be rejected here.
    if (nLayout < int32_t(MapLayout::Stretched) || nLayout > int32_t(MapLayout::CropFitted)) {
        throw SerializationException(cLayoutKey, std::string("GLTextureMapper: ") + cLayoutKey + " " +
                                                     std::to_string(nLayout) + " is not a map layout");
    }
    // The record holds the GL constant itself, not the TextureMode number, so each accepted
    // constant is compared by name.
    if (nMode != cGLObjectLinear && nMode != cGLEyeLinear && nMode != cGLSphereMap) {
        throw SerializationException(cModeKey, std::string("GLTextureMapper: ") + cModeKey + " " +
                                                   std::to_string(nMode) + " is not a generation mode");
    }
    TextureMapLayout = MapLayout(nLayout);
    XTextureScale = fXScale;
    YTextureScale = fYScale;
    m_nTextureMode = nMode;
}

// Each value goes out in the form the constructor reads back, with the layout as a 32-bit integer
// because it is range-checked before the cast to MapLayout.
void GLTextureMapper::GetObjectData(SerializationInfo& info, const StreamingContext&) const {
    info.AddValue(cLayoutKey, int32_t(TextureMapLayout));
    info.AddValue(cXScaleKey, XTextureScale);
    info.AddValue(cYScaleKey, YTextureScale);
    info.AddValue(cModeKey, m_nTextureMode);
}

TextureMode GLTextureMapper::GetTextureMode() const {
    switch (m_nTextureMode) {
    case cGLEyeLinear: return TextureMode::EyeLinear;
    case cGLSphereMap: return TextureMode::SphereMap;
    // cGLObjectLinear lands here, as would a constant with no case of its own.
    default: return TextureMode::ObjectLinear;
    }
}

// Setting EyeLinear stores cGLEyeLinear, which GetTextureMode turns back into EyeLinear; a value
// outside the three cases leaves the stored mode unchanged.
void GLTextureMapper::SetTextureMode(TextureMode nMode) {
    switch (nMode) {
    case TextureMode::ObjectLinear: m_nTextureMode = cGLObjectLinear; break;
    case TextureMode::EyeLinear: m_nTextureMode = cGLEyeLinear; break;
    case TextureMode::SphereMap: m_nTextureMode = cGLSphereMap; break;
    }
}

}  // namespace Vevoror::Chart::ZARazi
