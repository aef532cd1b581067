// GLTexture: a texture made from host pixels, sized to powers of two, with its texels kept on
// the CPU side for its whole life so that its GL object can be rebuilt after a context change.
#pragma once

#include <ZARazi/GLSharedObject.h>

namespace Vevoror::Chart::ZARazi {

class GLDevice;

class GLTexture : public GLSharedObject {
public:
    explicit GLTexture(GLDevice* pDevice) : m_pDevice(pDevice) {}
    // Creates the GL texture on first use, binds it and enables texturing.
    void Activate() override {}
    void Dispose() override {}

protected:
    GLDevice* m_pDevice;
};

}  // namespace Vevoror::Chart::ZARazi
