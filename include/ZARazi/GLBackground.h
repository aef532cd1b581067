// Backgrounds: what fills the whole surface at the start of a frame, before the scene. A plain
// colour (by clearing), a two-colour gradient (Gouraud-shaded triangles over a 3 × 3 grid of
// surface points) or a texture (one surface-sized quad). The host makes one for its device and
// calls Render first thing in OnRender; in the selection and mask render modes every kind only
// clears colour and depth, so that the clear colour chosen for hit testing marks the
// background.
//
// The gradient and texture kinds draw in the surface's pixels, x from 0 at the left to the
// width and y from 0 at the top to the height, at z = 0.5: the host renders them while such a
// projection is in force (for example a camera with the OrthogonalViewport projection).
#pragma once

#include <ZARazi/GLColor.h>
#include <ZARazi/GLGradient.h>
#include <ZARazi/Platform/Types.h>

#include <array>
#include <cstdint>
#include <memory>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class GLDevice;
class GLTexture;
class GLTextureMapper;

class GLBackground {
public:
    explicit GLBackground(GLDevice* pDevice) : m_pDevice(pDevice) {}
    virtual ~GLBackground() = default;
    GLBackground(const GLBackground&) = delete;
    GLBackground& operator=(const GLBackground&) = delete;

    virtual void Dispose() {}
    virtual void Render() {}

    GLDevice* GetDevice() const { return m_pDevice; }

protected:
    // In the selection and mask render modes: clears colour and depth (with the colour the
    // hit-test registration chose) and returns true. In normal rendering returns false.
    bool RenderForSelection();

    GLDevice* m_pDevice;
};

class GLBackgroundColor : public GLBackground {
public:
    GLBackgroundColor(GLDevice* pDevice, Platform::Color rgbColor);

    // Red, green and blue from the colour; the alpha is always 1 (the colour's own is not used).
    void SetColor(Platform::Color rgbColor);
    // glClearColor with the colour, then the colour-and-depth clear.
    void Render() override;

    float GetRed() const { return m_fRed; }
    float GetGreen() const { return m_fGreen; }
    float GetBlue() const { return m_fBlue; }
    float GetAlpha() const { return m_fAlpha; }

private:
    float m_fRed = 0.0f;
    float m_fGreen = 0.0f;
    float m_fBlue = 0.0f;
    float m_fAlpha = 1.0f;
};

class GLBackgroundTexture : public GLBackground {
public:
    // Takes one reference on the texture; the mapper stays the host's.
    GLBackgroundTexture(GLDevice* pDevice, GLTexture* pTexture, GLTextureMapper* pTextureMapper);
    // Releases the reference when Dispose has not.
    ~GLBackgroundTexture() override;

    // Releases the texture reference and forgets the texture.
    void Dispose() override;
    // One quad a pixel beyond the surface on every side, textured through the mapper with the
    // picture upright, without depth test or depth writes. Lighting is left off and the
    // texture current.
    void Render() override;

    GLTexture* GetTexture() const { return m_pTexture; }

private:
    GLTexture* m_pTexture;
    GLTextureMapper* m_pTextureMapper;
};

class GLBackgroundGradient : public GLBackground {
public:
    // Cells of the grid, each with its four grid indices a, b, c, d.
    static constexpr int32_t cCellCount = 4;
    static constexpr int32_t cGridSize = 9;
    static constexpr int32_t cGridCenter = 4;
    static constexpr int32_t c_arrIndices[cCellCount][4] = {{1, 0, 3, 4}, {2, 1, 4, 5}, {4, 3, 6, 7}, {5, 4, 7, 8}};

    // The colours are fixed here, from the description.
    GLBackgroundGradient(GLDevice* pDevice, const GLGradientDescription& GradientDescription);

    // Frees the colours; a disposed gradient background renders nothing more.
    void Dispose() override;
    // Four triangle fans of Gouraud-shaded colour over the surface's current size, without
    // depth test or depth writes; the colour buffer is not cleared (the fans cover it). The
    // FromCenter variants that run out and back put the second colour on a square ring half-way
    // out, as the gradient texture does; their fans take the ring's points on the inner cell
    // edges as well.
    void Render() override;

    GLGradientDescription GetGradientDescription() const { return m_GradientDescription; }
    // The colours of the grid points (row by row from the top left) and of the cell centres,
    // 0..1; null after Dispose.
    const GLInternalColor* GetColors() const { return m_arrColors.get(); }
    const GLInternalColor* GetCenterColors() const { return m_arrCenterColors.get(); }

protected:
    // The grid of the surface's size: rows y = 0, H / 2, H with x = 0, W / 2, W.
    void InitGradientPoints();
    void InitGradientColors();
    void InitObjectShift();
    void Clear();

private:
    // FromCenter Variant3 or Variant4: the second colour on the ring half-way out.
    bool HasRing() const;

    GLGradientDescription m_GradientDescription;
    std::array<Platform::PointF, cGridSize> m_arrPoints{};
    std::unique_ptr<GLInternalColor[]> m_arrColors;
    std::unique_ptr<GLInternalColor[]> m_arrCenterColors;
    // Per cell: 1 averages the colours at b and d into the centre, 0 those at a and c.
    std::array<int32_t, cCellCount> m_arrObjectShift{};
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
