// The device's font cache: the 2D fonts with their glyph sheets.
#pragma once

namespace Vevoror::Chart::ZARazi {

class GLDevice;

class GLFontCollection {
public:
    explicit GLFontCollection(GLDevice* pDevice) : m_pDevice(pDevice) {}
    virtual ~GLFontCollection() = default;

    // Rebuild, or drop, the glyph-sheet textures of every cached font; the caller has the
    // context selected. The cache holds no font yet, so there is nothing to rebuild.
    void CreateGLResources() {}
    void ClearGLResources() {}
    void Dispose() {}
    // Builds the 2D fonts again at a new scale.
    void Recreate2DFonts(float) {}

    GLDevice* GetDevice() const { return m_pDevice; }

private:
    GLDevice* m_pDevice;
};

}  // namespace Vevoror::Chart::ZARazi
