// GLTorusSegment: a piece of a torus around the z axis through its centre, swept between two
// angles, of which only the part of the tube between two elevation angles is drawn, closed at
// both ends of the sweep by flat caps.
#pragma once

#include <ZARazi/GLPrimitive.h>

#include <cstdint>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

// The tube point at sweep angle α and elevation e is
// (Cx + ρ·cos α, Cy + ρ·sin α, Cz − R2·sin e) with ρ = R1 + R2·cos e: elevation 0 is the outer
// equator, π/2 the back (−z), π the inner equator, 3π/2 the front (+z). Drawn in immediate mode
// with a normal on every vertex; it has no outline.
class GLTorusSegment : public GLSegmentPrimitive {
public:
    static constexpr int32_t cDefaultLevelOfDetail = 34;
    static constexpr int32_t cMaxLevelOfDetail = 200;

    // A full ring: sweep and elevation both 0..2π.
    GLTorusSegment();

    // Distance from the axis to the centre circle of the tube.
    float m_fRadius1 = 0.5f;
    // Radius of the tube.
    float m_fRadius2 = 0.5f;

    // The swept tube and both caps. Untextured it leaves the shared array alone; textured it
    // flushes the array before it sets the planes of the tube and of each cap.
    void Render() override;

    // The range of the tube's cross-section that is drawn, in radians.
    void SetElevationAngles(float fBegin, float fEnd) {
        m_fElevationAngleBegin = fBegin;
        m_fElevationAngleEnd = fEnd;
    }

    int32_t GetLevelOfDetail() const { return m_nLevelOfDetail; }
    // Clamped to 1..cMaxLevelOfDetail.
    void SetLevelOfDetail(int32_t nValue) { m_nLevelOfDetail = ClampLevelOfDetail(nValue, cMaxLevelOfDetail); }

protected:
    float GetIncrementAngleFromLOD() const { return GLPrimitive::GetIncrementAngleFromLOD(m_nLevelOfDetail); }
    // One quad strip over the elevation range between two sweep angles.
    void DrawSegmentQuads(float fAlpha1, float fAlpha2);
    // The caps: fans of the cross-section around its centre at the begin and end angles, each
    // facing away from the segment.
    void DrawBeginAngleTap();
    void DrawEndAngleTap();
    // Planes of the slice rectangle of radius R1 + R2 for the tube, and of the square around
    // the cross-section at fTapAngle for a cap.
    void SetTorusTextureFace();
    void SetTapTextureFace(float fTapAngle);

    int32_t m_nLevelOfDetail = cDefaultLevelOfDetail;
    float m_fElevationAngleBegin = 0.0f;
    float m_fElevationAngleEnd;
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
