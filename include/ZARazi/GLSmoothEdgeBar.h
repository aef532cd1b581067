// GLSmoothEdgeBar, the chart bar with rounded vertical edges and, on request, rounded top and
// bottom rims; and GLSmoothBarRenderInfo, the measures one Render works from.
#pragma once

#include <ZARazi/GLPrimitive.h>

#include <cstdint>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

// The measures of one smooth-edge bar, rebuilt by every Render: those of every edged bar and
// the angle step of its curved pieces.
struct GLSmoothBarRenderInfo : GLEdgeBarRenderInfo {
    float fIncrementAngle;
};

// An axis-parallel box standing along y whose four vertical edges are quarter cylinders, and
// whose top and bottom rims are rounded too when m_bHasTopEdge / m_bHasBottomEdge are set
// (quarter tubes along the rims, eighth-ellipsoid patches at the corners); a rim without an
// edge is flat with rounded corners. EdgePercent is the rounding's size as a percentage of the
// smaller horizontal dimension; when the rims do not fit the bar's height, each takes half
// of it as its vertical radius. Drawn in immediate mode with a normal on every face; with a
// current texture, the texture is projected from the front onto the front, back and vertical
// edges, from the side onto the left and right, and from above onto the top and bottom. Every
// polygon is wound counter-clockwise seen from outside. The bar has no outline.
class GLSmoothEdgeBar : public GLEdgeBar {
public:
    static constexpr int32_t cMaxLevelOfDetail = 64;

    // Edge percentage 25, level of detail 16, both rims rounded.
    GLSmoothEdgeBar();

    void Render() override;

    // Angular resolution of every curved piece: a full turn takes 2 × LevelOfDetail steps.
    int32_t GetLevelOfDetail() const { return m_nLevelOfDetail; }
    // 1 for values up to 0, 64 above it.
    void SetLevelOfDetail(int32_t nValue) { m_nLevelOfDetail = ClampLevelOfDetail(nValue, cMaxLevelOfDetail); }

protected:
    void InitRenderInfo(GLSmoothBarRenderInfo& r) const;
    void RenderNoTexture();
    // Draws the device's pending batch first, since the planes would apply to it too.
    void RenderWithTexture();

    // The flat faces. TopFace and BottomFace open and close their own quad; the four sides
    // emit into a GL_QUADS batch that the caller opens.
    void TopFace(const GLSmoothBarRenderInfo& r);
    void BottomFace(const GLSmoothBarRenderInfo& r);
    void FrontFace(const GLSmoothBarRenderInfo& r);
    void LeftFace(const GLSmoothBarRenderInfo& r);
    void BackFace(const GLSmoothBarRenderInfo& r);
    void RightFace(const GLSmoothBarRenderInfo& r);
    // The four strips that frame a flat top or bottom face out to the outer planes; they use
    // the normal left by TopFace or BottomFace.
    void DrawTopFaceRects(const GLSmoothBarRenderInfo& r);
    void DrawBottomFaceRects(const GLSmoothBarRenderInfo& r);
    // Where two pieces meet along an arc they must share its samples, or the seam opens where
    // one piece's chords cut inside the other's. An arc is sampled from its start (a, a + step,
    // ..., b) or, with bFromEnd, from its end (b, b − step, ..., a); each piece takes the end
    // that its neighbours take and keeps its own winding either way.
    //
    // A rounded corner of a flat rim: a fan about vc (vc.y is the rim's height) over the angles
    // fBeginAngle..fEndAngle, which run from +x towards −z; it uses the current normal.
    void DrawTopCircleSegment(const GLInternalVector& vc, float fBeginAngle, float fEndAngle,
                              const GLSmoothBarRenderInfo& r, bool bFromEnd);
    void DrawBottomCircleSegment(const GLInternalVector& vc, float fBeginAngle, float fEndAngle,
                                 const GLSmoothBarRenderInfo& r, bool bFromEnd);
    // Quarter tubes along the x, y and z axes: one triangle strip about vc with the radii in
    // vd, spanning the inner planes along the tube's axis.
    void DrawXTube(float fBeginAngle, float fEndAngle, const GLInternalVector& vc, const GLInternalVector& vd,
                   const GLSmoothBarRenderInfo& r, bool bFromEnd);
    void DrawYTube(float fBeginAngle, float fEndAngle, const GLInternalVector& vc, const GLInternalVector& vd,
                   const GLSmoothBarRenderInfo& r, bool bFromEnd);
    void DrawZTube(float fBeginAngle, float fEndAngle, const GLInternalVector& vc, const GLInternalVector& vd,
                   const GLSmoothBarRenderInfo& r, bool bFromEnd);
    // π / LevelOfDetail.
    float GetIncrementAngleFromLOD() const { return GLPrimitive::GetIncrementAngleFromLOD(m_nLevelOfDetail); }

    int32_t m_nLevelOfDetail = 16;

private:
    // The pieces of the rounding, by their index in the piece tables of the source file.
    void DrawVerticalEdge(int nEdge, const GLSmoothBarRenderInfo& r);
    void DrawRimEdge(int nEdge, const GLSmoothBarRenderInfo& r);
    void DrawCorner(int nCorner, const GLSmoothBarRenderInfo& r);
    // The four rounded corners of a flat top or bottom rim.
    void DrawFlatCorners(bool bTop, const GLSmoothBarRenderInfo& r);
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
