// GLLightModel: the global lighting switches, the activation that loads the host's light
// sources into the driver's light slots, and the saved form.
#include <ZARazi/GLLightModel.h>

#include <ZARazi/GLDevice.h>
#include <ZARazi/GLException.h>
#include <ZARazi/GLLightSource.h>
#include <ZARazi/GLUtils.h>

#include "device/GLCalls.h"
#include "lighting/SavedForm.h"

#include <algorithm>

namespace Vevoror::Chart::ZARazi {

namespace {
constexpr const char* cEnableLightingKey = "en";
constexpr const char* cLocalViewerKey = "lv";
}  // namespace

GLLightModel::GLLightModel(const Platform::SerializationInfo& info, const Platform::StreamingContext&) {
    m_bEnableLighting = info.GetBoolean(cEnableLightingKey);
    m_bLocalViewpointLighting = info.GetBoolean(cLocalViewerKey);
    detail::GetFloats4(info, detail::c_AmbientKeys, m_GlobalAmbientLightColor);
}

void GLLightModel::GetObjectData(Platform::SerializationInfo& info, const Platform::StreamingContext&) const {
    info.AddValue(cEnableLightingKey, m_bEnableLighting);
    info.AddValue(cLocalViewerKey, m_bLocalViewpointLighting);
    detail::AddFloats4(info, detail::c_AmbientKeys, m_GlobalAmbientLightColor);
}

Platform::Color GLLightModel::GetGlobalAmbientLightInternal() const {
    return GLUtils::FloatArray2Color(m_GlobalAmbientLightColor);
}

void GLLightModel::SetGlobalAmbientLightInternal(const Platform::Color& rgbValue) {
    GLUtils::Color2FloatArray(rgbValue, m_GlobalAmbientLightColor);
}

void GLLightModel::Activate() {
    // Activating without a device would dereference null: report it instead.
    if (!m_pDevice) throw GLException("GLLightModel::Activate", "no device is bound (SetDevice)");

    m_pDevice->m_bLightsEnabled = m_bEnableLighting;
    if (!m_bEnableLighting || m_pDevice->GetRenderMode() != rmImage) return;

    const int32_t nMaxLights = m_pDevice->GetMaxLightsCount();
    const int32_t n = std::max<int32_t>(0, std::min(nMaxLights, GetLightSourceCount()));

    gl::Enable(GL_LIGHTING);
    gl::LightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);

    // Null entries use no slot, so the enumerant advances only for real sources; the counter
    // then runs on from n, disabling one slot per remaining value of it.
    GLenum light = GL_LIGHT0;
    int32_t i = 0;
    for (; i < n; ++i) {
        if (GLLightSource* pSource = GetLightSource(i)) {
            pSource->Activate(static_cast<int32_t>(light));
            ++light;
        }
    }
    for (; i < nMaxLights; ++i) {
        gl::Disable(light);
        ++light;
    }

    gl::LightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, m_bLocalViewpointLighting ? 1 : 0);
    gl::LightModelfv(GL_LIGHT_MODEL_AMBIENT, m_GlobalAmbientLightColor);
}

}  // namespace Vevoror::Chart::ZARazi
