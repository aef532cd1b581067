// The flat markers: planar symbols that fill the x–y extent of their box. The 3D markers
// (GLRectangle, GLEllipse, GLCutEdgeRect, GLStar, GLCross, GLDiagonalCross) stand in the scene
// at depth Center.z, show from both sides and draw their outlines in the colour and depth
// passes of antialiased lines. The 2D markers (GLRectangle2D, GLEllipse2D, GLCutEdgeRect2D,
// GLSmoothEdgeRect2D, GLTriangle2D, GLInvertedTriangle2D, GLDiamond2D) belong to the 2D phase,
// whose coordinates are pixels with y growing downward: they are single-sided, send no normals
// and draw their outlines once.
#pragma once

#include <ZARazi/GLPrimitive.h>
#include <ZARazi/Platform/Types.h>

#include <cstdint>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

// A rectangle, front and back as batched quads with their normals (always written); the
// outline is a line loop.
class GLRectangle : public GLAxisParallelPrimitive {
public:
    void Render() override;
    void RenderBorder() override;
};

// The ellipse inscribed in the box, as a fan lit by the normal (0, 0, 1) and drawn with both
// sides lit; the outline is a loop of 2 × LevelOfDetail points.
class GLEllipse : public GLAxisParallelPrimitive {
public:
    static constexpr int32_t cDefaultLevelOfDetail = 32;
    // The outline takes 2 × level vertices: the whole array at this level.
    static constexpr int32_t cMaxLevelOfDetail = 512;

    void Render() override;
    void RenderBorder() override;

    int32_t GetLevelOfDetail() const { return m_nLevelOfDetail; }
    // Clamped to 1..cMaxLevelOfDetail.
    void SetLevelOfDetail(int32_t nValue) { m_nLevelOfDetail = ClampLevelOfDetail(nValue, cMaxLevelOfDetail); }

    // The rim point at fAngle radians from +x.
    void GetVectorFromAngle(GLInternalVector& v, float fAngle) const;
    float GetIncrementAngleFromLOD() const { return GLPrimitive::GetIncrementAngleFromLOD(m_nLevelOfDetail); }

protected:
    // The fan of the filled ellipse, from angle 0 round to exactly 2π.
    void DrawFan() const;
    // The outline loop, batched in the scene's line passes (bScene) or the overlay's one.
    void BatchOutline(bool bScene);
    int32_t m_nLevelOfDetail = cDefaultLevelOfDetail;
};

// The ellipse in the 2D overlay: the fan without a normal and without two-sided lighting.
class GLEllipse2D : public GLEllipse {
public:
    void Render() override;
    void RenderBorder() override;
};

// An octagon: the rectangle with its corners cut off at 45°, the cut EdgePercent percent of
// the shorter side and never more than half of it. Front and back are strips drawn at once,
// with their normals always written.
class GLCutEdgeRect : public GLAxisParallelPrimitive {
public:
    void Render() override;
    void RenderBorder() override;

    float GetEdgePercent() const { return m_fEdgePercent; }
    // Taken as it is.
    void SetEdgePercent(float fValue) { m_fEdgePercent = fValue; }

protected:
    float CalcEdgeSize() const;
    // The front face's strip of eight vertices at z = Center.z.
    void FrontStrip(GLInternalVector* pV) const;
    // The outline's eight corners in order round the octagon.
    void OutlineLoop(GLInternalVector* pV) const;
    float m_fEdgePercent = 25.0f;
};

// The octagon in the 2D overlay: the front strip only, vertices only.
class GLCutEdgeRect2D : public GLCutEdgeRect {
public:
    void Render() override;
    void RenderBorder() override;
};

// The base of the rounded rectangle, holding its level of detail; in 3D it draws nothing.
class GLSmoothEdgeRect : public GLCutEdgeRect {
public:
    static constexpr int32_t cDefaultLevelOfDetail = 32;
    static constexpr int32_t cMaxLevelOfDetail = 64;

    void Render() override {}
    void RenderBorder() override {}

    int32_t GetLevelOfDetail() const { return m_nLevelOfDetail; }
    // Clamped to 1..cMaxLevelOfDetail.
    void SetLevelOfDetail(int32_t nValue) { m_nLevelOfDetail = ClampLevelOfDetail(nValue, cMaxLevelOfDetail); }

protected:
    float GetIncrementAngleFromLOD() const { return GLPrimitive::GetIncrementAngleFromLOD(m_nLevelOfDetail); }
    int32_t m_nLevelOfDetail = cDefaultLevelOfDetail;
};

// The rectangle with rounded corners in the 2D overlay (radius: the cut of GLCutEdgeRect), in
// immediate mode: five quads and four corner fans; the outline is one loop.
class GLSmoothEdgeRect2D : public GLSmoothEdgeRect {
public:
    void Render() override;
    void RenderBorder() override;

protected:
    // A fan about vc over the arc fBeginAngle..fEndAngle of radius fRad; angle 0 points to +x
    // and π/2 up the overlay (towards smaller y).
    void DrawCircleSegment(const GLInternalVector& vc, float fBeginAngle, float fEndAngle, float fIncrement,
                           float fRad);
    // The same arc's points alone, for the outline loop.
    void DrawBorderSegment(const GLInternalVector& vc, float fBeginAngle, float fEndAngle, float fIncrement,
                           float fRad);
};

// A rectangle in the 2D overlay, batched as one quad without normals.
class GLRectangle2D : public GLAxisParallelPrimitive {
public:
    void Render() override;
    // A rectangle given directly, at depth fZ, as an immediate-mode strip; Center and
    // Dimensions are not used.
    void Render(const Platform::RectangleF& rcDraw, float fZ);
    void RenderBorder() override;
};

// A triangle in the 2D overlay with its apex at the top centre of the box, batched.
class GLTriangle2D : public GLAxisParallelPrimitive {
public:
    void Render() override;
    void RenderBorder() override;
};

// The triangle with its apex at the bottom centre.
class GLInvertedTriangle2D : public GLAxisParallelPrimitive {
public:
    void Render() override;
    void RenderBorder() override;
};

// A diamond through the midpoints of the box's sides, batched as one quad.
class GLDiamond2D : public GLAxisParallelPrimitive {
public:
    void Render() override;
    void RenderBorder() override;
};

// Four strokes through the centre: across, up, and both diagonals. The strokes are lines drawn
// from a small array of the marker's own; the shared array is not touched.
class GLStar : public GLAxisParallelPrimitive {
public:
    void RenderBorder() override;
};

// Two strokes through the centre, across and up.
class GLCross : public GLAxisParallelPrimitive {
public:
    void RenderBorder() override;
};

// The two diagonals of the box.
class GLDiagonalCross : public GLAxisParallelPrimitive {
public:
    void RenderBorder() override;
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
