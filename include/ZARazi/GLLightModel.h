// GLLightModel: the global lighting switches (lighting on, local viewer, global ambient colour)
// and the activation that loads the host's light sources into OpenGL's light slots, with a
// keyed saved form. A base class for the host: a derived model supplies its light sources
// through GetLightSourceCount and GetLightSource.
#pragma once

#include <ZARazi/Platform/Serialization.h>
#include <ZARazi/Platform/Types.h>

#include <cstdint>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class GLDevice;
class GLLightSource;

class GLLightModel {
public:
    // Lighting off, no local viewer, white global ambient light, no device.
    GLLightModel() = default;
    // Reads the saved form ("en", "lv" as bools, "a0".."a3" as floats) by name, unchanged.
    // Throws Platform::SerializationException naming the first key that is missing or of
    // another type; no model comes into being then. Other entries are ignored. The device
    // stays unbound.
    GLLightModel(const Platform::SerializationInfo& info, const Platform::StreamingContext& context);
    virtual ~GLLightModel() = default;
    GLLightModel(const GLLightModel&) = default;
    GLLightModel& operator=(const GLLightModel&) = default;

    // Writes the saved form in the order en, lv, a0..a3; the device is not saved.
    virtual void GetObjectData(Platform::SerializationInfo& info, const Platform::StreamingContext& context) const;

    // The device Activate works on; not owned.
    void SetDevice(GLDevice* pDevice) { m_pDevice = pDevice; }
    GLDevice* GetDevice() const { return m_pDevice; }

    bool GetEnableLighting() const { return m_bEnableLighting; }
    void SetEnableLighting(bool bValue) { m_bEnableLighting = bValue; }
    bool GetLocalViewpointLighting() const { return m_bLocalViewpointLighting; }
    void SetLocalViewpointLighting(bool bValue) { m_bLocalViewpointLighting = bValue; }
    // The global ambient colour as an 8-bit colour (trunc(channel × 255),
    // Platform::ArgumentException for a channel outside 0..1); set as channel × 1/255.
    Platform::Color GetGlobalAmbientLightInternal() const;
    void SetGlobalAmbientLightInternal(const Platform::Color& rgbValue);

    // Applies the model on the bound device, with its context current:
    // 1. the device's m_bLightsEnabled = the lighting switch, always;
    // 2. with lighting off, or outside rmImage rendering, nothing else (no OpenGL call);
    // 3. otherwise enables GL_LIGHTING, sets one-sided lighting, loads light sources 0 to
    //    n - 1 (n = the smaller of the device's GetMaxLightsCount() and GetLightSourceCount())
    //    into GL_LIGHT0 upwards, skipping null entries without using a slot, disables one slot
    //    for each counter value from n to the maximum - 1, and sets the local-viewer and
    //    global-ambient model state.
    // Throws GLException when no device is bound.
    void Activate();

protected:
    // The derived model's light sources; the base has none. Entries may be null (skipped).
    // A negative count counts as none.
    virtual int32_t GetLightSourceCount() { return 0; }
    virtual GLLightSource* GetLightSource(int32_t nIndex) {
        (void)nIndex;
        return nullptr;
    }

    bool m_bEnableLighting = false;
    bool m_bLocalViewpointLighting = false;
    float m_GlobalAmbientLightColor[4] = {1, 1, 1, 1};
    GLDevice* m_pDevice = nullptr;  // not owned, not saved
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
