// The shapes on an elliptical cross-section that stand along y in their box: GLCone,
// GLInvertedCone and GLCylinder. The section fills the box's x–z extent; angle 0 lies on +x,
// a quarter turn on −z.
#pragma once

#include <ZARazi/GLPrimitive.h>

#include <cstdint>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

// What the upright and the inverted cone share: everything but which end the apex is at.
class GLConeBase : public GLAxisParallelPrimitive {
public:
    // The batched side and base take 12 × level vertices: 1020 at this level.
    static constexpr int32_t cMaxLevelOfDetail = 85;

    // Untextured: side and base triangles join the shared GL_TRIANGLES batch without a flush.
    // Textured: the batch is flushed, the side is drawn at once under its planes, and the base
    // is left pending under its own planes for the next flush.
    void Render() override;
    // The rim of the base as one line loop.
    void RenderBorder() override;

    int32_t GetLevelOfDetail() const { return m_nLevelOfDetail; }
    // Clamped to 1..cMaxLevelOfDetail.
    void SetLevelOfDetail(int32_t nValue) { m_nLevelOfDetail = ClampLevelOfDetail(nValue, cMaxLevelOfDetail); }

protected:
    GLConeBase(bool bInverted, int32_t nLevelOfDetail) : m_nLevelOfDetail(nLevelOfDetail), m_bInverted(bInverted) {}

    float GetIncrementAngleFromLOD() const { return GLPrimitive::GetIncrementAngleFromLOD(m_nLevelOfDetail); }
    // The side takes the picture projected along z, the base the picture projected along y.
    void SetConeTextureFace();
    void SetBaseTextureFace();
    // Side and base in one reservation of 12 × level vertices.
    void DrawConeAndBase();
    // Side or base alone, 6 × level vertices each.
    void DrawCone();
    void DrawBase();

    int32_t m_nLevelOfDetail;
    // Apex at the bottom centre and the elliptical base at the top.
    const bool m_bInverted;
};

// A cone with its apex at the top centre of the box and its elliptical base at the bottom.
// The side is lit like a circular cone's even on an elliptical base.
class GLCone : public GLConeBase {
public:
    static constexpr int32_t cDefaultLevelOfDetail = 17;
    GLCone() : GLConeBase(false, cDefaultLevelOfDetail) {}
};

// The cone upside down: apex at the bottom centre, the elliptical cap at the top.
class GLInvertedCone : public GLConeBase {
public:
    static constexpr int32_t cDefaultLevelOfDetail = 16;
    GLInvertedCone() : GLConeBase(true, cDefaultLevelOfDetail) {}
};

// An elliptical tube with optional flat caps (taps). Each part is drawn at once as a strip or a
// fan from the shared array, with its normals whether or not the device renders normals.
class GLCylinder : public GLAxisParallelPrimitive {
public:
    static constexpr int32_t cDefaultLevelOfDetail = 16;
    // The tube takes 4 × level + 2 vertices: 1022 at this level.
    static constexpr int32_t cMaxLevelOfDetail = 255;

    // Whether the top and bottom caps are drawn.
    bool m_bDrawTaps = true;

    // Flushes the shared array, then draws the tube and the caps, each under its own planes when
    // a texture is current; nothing is left pending.
    void Render() override;
    // The top and bottom rims as line segments, without vertical lines.
    void RenderBorder() override;

    int32_t GetLevelOfDetail() const { return m_nLevelOfDetail; }
    // Clamped to 1..cMaxLevelOfDetail.
    void SetLevelOfDetail(int32_t nValue) { m_nLevelOfDetail = ClampLevelOfDetail(nValue, cMaxLevelOfDetail); }

protected:
    void DrawTube();
    void DrawTaps();
    void SetTubeTextureFace();
    void SetTapsTextureFace();
    // Both rims in immediate mode as one GL_LINES batch, in steps of fIncrementAngle.
    void WireBorders(float fIncrementAngle);
    float GetIncrementAngleFromLOD() const { return GLPrimitive::GetIncrementAngleFromLOD(m_nLevelOfDetail); }

    int32_t m_nLevelOfDetail = cDefaultLevelOfDetail;
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
