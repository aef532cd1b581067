// The device's texture cache. It holds the textures made from host bitmaps, image files,
// gradients and patterns, and rebuilds their GL objects after a change of context.
#pragma once

namespace Vevoror::Chart::ZARazi {

class GLDevice;

class GLTextureCollection {
public:
    explicit GLTextureCollection(GLDevice* pDevice) : m_pDevice(pDevice) {}
    virtual ~GLTextureCollection() = default;

    // Rebuild, or drop, the GL objects of every cached texture; the caller has the context
    // selected. The cache holds no texture yet, so there is nothing to rebuild.
    void CreateGLResources() {}
    void ClearGLResources() {}
    void Dispose() {}

    GLDevice* GetDevice() const { return m_pDevice; }

private:
    GLDevice* m_pDevice;
};

}  // namespace Vevoror::Chart::ZARazi
