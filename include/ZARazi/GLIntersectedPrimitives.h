// Horizontal slices of a pyramid or a cone, the shapes of funnel and pyramid charts: the part of
// the full shape that lies between two cutting planes y = const, closed by flat caps at the
// cuts. Slices of one box with adjoining planes fit together into the whole shape.
#pragma once

#include <ZARazi/GLPrimitive.h>

#include <cstdint>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

// The two cuts of one slice, clamped into the box, and the half-extents of the shape's
// cross-section at each. Hi is the upper cut, Low the lower.
struct GLIntersectedPrimitiveInfo {
    float fLowY;
    float fHiY;
    float fHiRadiusX;
    float fHiRadiusZ;
    float fLowRadiusX;
    float fLowRadiusZ;

    // A cap is drawn only where its cross-section has an area.
    bool CanRenderHiPolygons() const { return fHiRadiusX != 0.0f && fHiRadiusZ != 0.0f; }
    bool CanRenderLowPolygons() const { return fLowRadiusX != 0.0f && fLowRadiusZ != 0.0f; }
};

// The pyramid slice's measures and the corner coordinates of its two cross-sections.
struct GLIntersectedPyramidInfo : GLIntersectedPrimitiveInfo {
    float fLowLeft;
    float fLowRight;
    float fLowFront;
    float fLowBack;
    float fHiLeft;
    float fHiRight;
    float fHiFront;
    float fHiBack;
};

// The full shape fills the box given by Center and Dimensions: its base on the bottom face and
// its apex at the centre of the top face, or the reverse when m_bInverted.
class GLIntersectedPrimitive : public GLAxisParallelPrimitive {
public:
    // y of the two cutting planes, in either order.
    float m_fIntersectCoord1 = 0.0f;
    float m_fIntersectCoord2 = 0.0f;
    bool m_bInverted = false;

protected:
    void PrepareRenderInfo(GLIntersectedPrimitiveInfo& ri) const;
    // The outline at the apex side is left out when it has shrunk to a point.
    bool DrawsHiOutline(const GLIntersectedPrimitiveInfo& ri) const;
    bool DrawsLowOutline(const GLIntersectedPrimitiveInfo& ri) const;
};

// A slice of the four-sided pyramid. Render flushes the shared array first and draws every
// part at once, leaving nothing pending; RenderBorder draws in immediate mode.
class GLIntersectedPyramid : public GLIntersectedPrimitive {
public:
    void Render() override;
    // The four slanted edges and the outlines of both cross-sections.
    void RenderBorder() override;

protected:
    void PrepareCoordinates(GLIntersectedPyramidInfo& p) const;
    // The four sides as one array draw; normals while the device renders them.
    void DrawPyramidSides(const GLIntersectedPyramidInfo& p);
    // The sides in immediate mode, each under planes over its bounding rectangle.
    void DrawTexturedPyramidSides(const GLIntersectedPyramidInfo& p);
    // Side 0..3 is front, right, back, left; sent only while the device renders normals.
    void SetSideNormal(int nSideIndex) const;
    // The caps, always with their normals.
    void DrawHiRect(const GLIntersectedPyramidInfo& p);
    void DrawLowRect(const GLIntersectedPyramidInfo& p);
    void WireHiRect(const GLIntersectedPyramidInfo& p);
    void WireLowRect(const GLIntersectedPyramidInfo& p);
    void WireSideLines(const GLIntersectedPyramidInfo& p);

private:
    GLInternalVector SideNormal(int nSideIndex) const;
    void WireOutlines(const GLIntersectedPyramidInfo& p);
};

// A slice of the elliptical cone, drawn as a strip for the side and a fan and a triangle list
// for the caps, each flushed at once.
class GLIntersectedCone : public GLIntersectedPrimitive {
public:
    static constexpr int32_t cDefaultLevelOfDetail = 17;
    // The lower cap takes 6 × level vertices: 1020 at this level.
    static constexpr int32_t cMaxLevelOfDetail = 170;

    void Render() override;
    // The outlines of both cross-sections, without lines along the side.
    void RenderBorder() override;

    int32_t GetLevelOfDetail() const { return m_nLevelOfDetail; }
    // Clamped to 1..cMaxLevelOfDetail.
    void SetLevelOfDetail(int32_t nValue) { m_nLevelOfDetail = ClampLevelOfDetail(nValue, cMaxLevelOfDetail); }

protected:
    float GetIncrementAngleFromLOD() const { return GLPrimitive::GetIncrementAngleFromLOD(m_nLevelOfDetail); }
    void DrawCone(const GLIntersectedPrimitiveInfo& ri);
    void DrawHiTap(const GLIntersectedPrimitiveInfo& ri);
    void DrawLowTap(const GLIntersectedPrimitiveInfo& ri);
    void WireCircle(float fPosY, float fRadiusX, float fRadiusZ);

    int32_t m_nLevelOfDetail = cDefaultLevelOfDetail;

private:
    void WireOutlines(const GLIntersectedPrimitiveInfo& ri);
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
