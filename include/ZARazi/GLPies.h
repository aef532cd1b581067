// Pie-chart slices: GLPie, a slice of a disc with square edges, and GLSmoothEdgePie, the same
// slice with its front and back outer rims rounded by quarter tubes.
#pragma once

#include <ZARazi/GLPrimitive.h>
#include <ZARazi/GLTorusSegment.h>

#include <cstdint>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

// A slice in the x–y plane around Center, counter-clockwise seen from +z from the begin to the
// end angle, extruded by m_fDepth symmetrically along z. Drawn in immediate mode; textured, it
// flushes the shared array first.
class GLPie : public GLSegmentPrimitive {
public:
    static constexpr int32_t cDefaultLevelOfDetail = 34;
    static constexpr int32_t cMaxLevelOfDetail = 200;

    // A half disc: angles 0..π.
    GLPie();

    float m_fRadius = 1.0f;
    // Thickness along z.
    float m_fDepth = 1.0f;

    // Front and back faces, the curved outer band and the two cut faces.
    void Render() override;
    // Every edge of the slice as one line batch, in one or two passes.
    void RenderBorder() override;

    int32_t GetLevelOfDetail() const { return m_nLevelOfDetail; }
    // Clamped to 1..cMaxLevelOfDetail.
    void SetLevelOfDetail(int32_t nValue) { m_nLevelOfDetail = ClampLevelOfDetail(nValue, cMaxLevelOfDetail); }

protected:
    // The rim point at fAngle, at the centre's z.
    void GetVectorFromAngle(GLInternalVector& v, float fAngle) const;
    float GetIncrementAngleFromLOD() const { return GLPrimitive::GetIncrementAngleFromLOD(m_nLevelOfDetail); }
    void DrawPieFaces(float fIncrementAngle);
    void DrawOuterSides(float fIncrementAngle);
    // The cut faces at the begin and end angles, each after its own planes when asked.
    void DrawInnerSides(bool bSetTextureFaces);
    // Sets the planes of the slice rectangle and leaves its corners in a, b, c.
    void SetPieTextureFace(GLInternalVector& a, GLInternalVector& b, GLInternalVector& c);
    // Turns the slice rectangle's corners a, b, c on their side for the outer band and sets
    // its planes.
    void SetOuterSidesTextureFace(GLInternalVector& a, GLInternalVector& b, GLInternalVector& c);
    void WireBorders(float fIncrementAngle);

    int32_t m_nLevelOfDetail = cDefaultLevelOfDetail;
};

// A pie slice whose front and back outer rims are rounded. The rounding radius is EdgePercent
// percent of the smaller of radius and depth; every render writes it and the matching tube
// circle into the torus radii, and leaves the elevation range of the back rim behind. Center.z
// changes while it renders and is restored. Its angles default to the full circle; it has no
// outline.
class GLSmoothEdgePie : public GLTorusSegment {
public:
    float m_fRadius = 1.0f;
    // Thickness along z.
    float m_fDepth = 1.0f;

    void Render() override;

    int32_t GetEdgePercent() const { return m_nEdgePercent; }
    // Clamped to 0..50.
    void SetEdgePercent(int32_t nValue) { m_nEdgePercent = nValue < 0 ? 0 : (nValue > 50 ? 50 : nValue); }

protected:
    // The torus sweep without caps, at the current Center and elevation range.
    void DrawSmoothEdge(float fIncrementAngle);
    // The flat faces at radius R1, the straight band at radius R between the two rims, and the
    // cut faces apart from the rims' caps.
    void DrawPieFaces(float fIncrementAngle);
    void DrawOuterSides(float fIncrementAngle);
    void DrawBeginAngleInnerSides();
    void DrawEndAngleInnerSides();
    void SetPieTextureFace(GLInternalVector& a, GLInternalVector& b, GLInternalVector& c);
    void SetOuterSidesTextureFace(GLInternalVector& a, GLInternalVector& b, GLInternalVector& c);
    // Planes of the whole cut face at the begin and at the end angle.
    void SetInnerSidesTextureFaceB();
    void SetInnerSidesTextureFaceE();
    // Rim points at the flat faces' radius R1 and at the full radius, at the centre's z.
    void GetFaceVectorFromAngle(GLInternalVector& v, float fAngle) const;
    void GetVectorFromAngle(GLInternalVector& v, float fAngle) const;
    // The elevation ranges of the front rim (3π/2..2π) and of the back rim (0..π/2).
    void SetTopEdgeElevations();
    void SetBottomEdgeElevations();

    int32_t m_nEdgePercent = 25;
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
