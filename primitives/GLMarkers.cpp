// The flat markers of the scene and of the 2D overlay: rectangles, ellipses, cut-corner and
// rounded rectangles, triangles, the diamond, the star and the crosses.
#include <ZARazi/GLMarkers.h>

#include <ZARazi/GLDevice.h>
#include <ZARazi/GLTexture.h>
#include <ZARazi/GLUtils.h>
#include <ZARazi/GLVertexArray.h>

#include "device/GLCalls.h"
#include "primitives/GLArcSampling.h"

#include <algorithm>

namespace Vevoror::Chart::ZARazi {

namespace {

// The marker's extent; every vertex lies at depth z. In the overlay y0 is the top edge.
struct Extent {
    float x0, x1, y0, y1, cx, cy, z;
};

Extent ExtentOf(const GLAxisParallelPrimitive& m) {
    const GLVector& c = m.Center;
    const GLVector& d = m.Dimensions;
    return {c.x - d.x * 0.5f, d.x * 0.5f + c.x, c.y - d.y * 0.5f, d.y * 0.5f + c.y, c.x, c.y, c.z};
}

GLInternalVector Vector(float x, float y, float z) {
    GLInternalVector v;
    v.SetXYZ(x, y, z);
    return v;
}

// A scene marker takes the picture upright seen from the front (y up).
void SetScenePlanes(GLTexture* pTexture, const Extent& e) {
    pTexture->SetTextureGenerationPlanes(Vector(e.x0, e.y0, e.z), Vector(e.x0, e.y1, e.z), Vector(e.x1, e.y0, e.z));
}

// An overlay marker takes it upright on the screen, where y grows downward.
void SetOverlayPlanes(GLTexture* pTexture, const Extent& e) {
    pTexture->SetTextureGenerationPlanes(Vector(e.x0, e.y1, e.z), Vector(e.x0, e.y0, e.z), Vector(e.x1, e.y1, e.z));
}

// With a current texture: draws what is pending (the planes would apply to it) and sets the
// planes. Returns whether there was a texture.
bool PrepareTexture(GLDevice* pDevice, GLVertexArray* pArray, const Extent& e, bool bOverlay) {
    GLTexture* pTexture = pDevice->GetCurrentTexture();
    if (pTexture == nullptr) return false;
    pArray->FlushArrays();
    if (bOverlay)
        SetOverlayPlanes(pTexture, e);
    else
        SetScenePlanes(pTexture, e);
    return true;
}

// The corners of the extent round the rectangle, from x0, y0 along x first.
void RectangleLoop(const Extent& e, GLInternalVector* pV) {
    pV[0].SetXYZ(e.x0, e.y0, e.z);
    pV[1].SetXYZ(e.x1, e.y0, e.z);
    pV[2].SetXYZ(e.x1, e.y1, e.z);
    pV[3].SetXYZ(e.x0, e.y1, e.z);
}

}  // namespace

// ---- GLRectangle ----

void GLRectangle::Render() {
    const Extent e = ExtentOf(*this);
    PrepareTexture(m_pDevice, m_pArray, e, false);
    GLInternalVector* pV = nullptr;
    GLInternalVector* pN = nullptr;
    m_pArray->GetVertexSpace(GL_QUADS, 8, pV, pN);
    RectangleLoop(e, pV);
    pV[4].SetXYZ(e.x0, e.y0, e.z);
    pV[5].SetXYZ(e.x0, e.y1, e.z);
    pV[6].SetXYZ(e.x1, e.y1, e.z);
    pV[7].SetXYZ(e.x1, e.y0, e.z);
    for (int i = 0; i < 8; ++i) pN[i].SetXYZ(0.0f, 0.0f, i < 4 ? 1.0f : -1.0f);
}

void GLRectangle::RenderBorder() {
    const Extent e = ExtentOf(*this);
    GLInternalVector v[4];
    RectangleLoop(e, v);
    BatchPath(v, 4, true, true);
}

// ---- GLEllipse, GLEllipse2D ----

void GLEllipse::GetVectorFromAngle(GLInternalVector& v, float fAngle) const {
    v.SetXYZ(Center.x + Dimensions.x * 0.5f * Arc::Cos(fAngle), Center.y + Dimensions.y * 0.5f * Arc::Sin(fAngle),
             Center.z);
}

void GLEllipse::DrawFan() const {
    GLInternalVector p;
    gl::Begin(GL_TRIANGLE_FAN);
    gl::Vertex3f(Center.x, Center.y, Center.z);
    Arc::ForEachAngle(0.0f, 6.28318548f, GetIncrementAngleFromLOD(), [&](float a) {
        GetVectorFromAngle(p, a);
        p.RenderVertex();
    });
    gl::End();
}

void GLEllipse::BatchOutline(bool bScene) {
    const float fStep = GetIncrementAngleFromLOD();
    LinePath path(*this, 2 * m_nLevelOfDetail, true, bScene);
    GLInternalVector p;
    float a = 0.0f;
    for (int32_t i = 0; i < 2 * m_nLevelOfDetail; ++i, a += fStep) {
        GetVectorFromAngle(p, a);
        path.To(p);
    }
    path.Finish();
}

void GLEllipse::Render() {
    PrepareTexture(m_pDevice, m_pArray, ExtentOf(*this), false);
    const bool bCulling = m_pDevice->EnableTwoSidedRendering();
    gl::Normal3f(0.0f, 0.0f, 1.0f);
    DrawFan();
    m_pDevice->DisableTwoSidedRendering(bCulling);
}

void GLEllipse::RenderBorder() { BatchOutline(true); }

void GLEllipse2D::Render() {
    PrepareTexture(m_pDevice, m_pArray, ExtentOf(*this), true);
    DrawFan();
}

void GLEllipse2D::RenderBorder() { BatchOutline(false); }

// ---- GLCutEdgeRect, GLCutEdgeRect2D ----

float GLCutEdgeRect::CalcEdgeSize() const {
    const float hx = Dimensions.x * 0.5f, hy = Dimensions.y * 0.5f;
    // EdgePercent of the shorter side, never more than half of it.
    const float fShortHalf = hx > hy ? hy : hx;
    const float e = m_fEdgePercent * fShortHalf * 0.02f;
    return e > fShortHalf ? fShortHalf : e;
}

void GLCutEdgeRect::FrontStrip(GLInternalVector* pV) const {
    const Extent x = ExtentOf(*this);
    const float e = CalcEdgeSize();
    const float x0e = x.x0 + e, x1e = x.x1 - e, y0e = x.y0 + e, y1e = x.y1 - e;
    pV[0].SetXYZ(x.x0, y1e, x.z);
    pV[1].SetXYZ(x.x0, y0e, x.z);
    pV[2].SetXYZ(x0e, x.y1, x.z);
    pV[3].SetXYZ(x0e, x.y0, x.z);
    pV[4].SetXYZ(x1e, x.y1, x.z);
    pV[5].SetXYZ(x1e, x.y0, x.z);
    pV[6].SetXYZ(x.x1, y1e, x.z);
    pV[7].SetXYZ(x.x1, y0e, x.z);
}

void GLCutEdgeRect::OutlineLoop(GLInternalVector* pV) const {
    const Extent x = ExtentOf(*this);
    const float e = CalcEdgeSize();
    const float x0e = x.x0 + e, x1e = x.x1 - e, y0e = x.y0 + e, y1e = x.y1 - e;
    pV[0].SetXYZ(x.x0, y0e, x.z);
    pV[1].SetXYZ(x0e, x.y0, x.z);
    pV[2].SetXYZ(x1e, x.y0, x.z);
    pV[3].SetXYZ(x.x1, y0e, x.z);
    pV[4].SetXYZ(x.x1, y1e, x.z);
    pV[5].SetXYZ(x1e, x.y1, x.z);
    pV[6].SetXYZ(x0e, x.y1, x.z);
    pV[7].SetXYZ(x.x0, y1e, x.z);
}

void GLCutEdgeRect::Render() {
    m_pArray->FlushArrays();
    PrepareTexture(m_pDevice, m_pArray, ExtentOf(*this), false);
    GLInternalVector* pV = nullptr;
    GLInternalVector* pN = nullptr;
    m_pArray->OccupyArray(GL_TRIANGLE_STRIP, 8, pV, pN);
    FrontStrip(pV);
    for (int i = 0; i < 8; ++i) pN[i].SetXYZ(0.0f, 0.0f, 1.0f);
    m_pArray->FlushArraysNC();

    // The back: each pair of the front strip swapped, which reverses the winding.
    m_pArray->OccupyArray(GL_TRIANGLE_STRIP, 8, pV, pN);
    GLInternalVector front[8];
    FrontStrip(front);
    for (int i = 0; i < 8; ++i) {
        pV[i] = front[i ^ 1];
        pN[i].SetXYZ(0.0f, 0.0f, -1.0f);
    }
    m_pArray->FlushArraysNC();
}

void GLCutEdgeRect::RenderBorder() {
    GLInternalVector v[8];
    OutlineLoop(v);
    BatchPath(v, 8, true, true);
}

void GLCutEdgeRect2D::Render() {
    m_pArray->FlushArrays();
    PrepareTexture(m_pDevice, m_pArray, ExtentOf(*this), true);
    GLInternalVector* pV = nullptr;
    m_pArray->OccupyArray(GL_TRIANGLE_STRIP, 8, pV);
    FrontStrip(pV);
    m_pArray->FlushArraysNC();
}

void GLCutEdgeRect2D::RenderBorder() {
    GLInternalVector v[8];
    OutlineLoop(v);
    BatchPath(v, 8, true, false);
}

// ---- GLSmoothEdgeRect2D ----

namespace {

// The arc point at angle a about vc; y is subtracted because it grows downward in the overlay.
void ArcVertex(const GLInternalVector& vc, float a, float fRad) {
    gl::Vertex3f(vc.x + Arc::Cos(a) * fRad, vc.y - Arc::Sin(a) * fRad, vc.z);
}

// Calls f(centre, begin, end) for the four corners in drawing order: top right, top left,
// bottom left, bottom right.
template <class F>
void ForEachRoundCorner(const Extent& x, float e, F&& f) {
    const float x0e = x.x0 + e, x1e = x.x1 - e, y0e = x.y0 + e, y1e = x.y1 - e;
    f(Vector(x1e, y0e, x.z), fRad0, fRad90);
    f(Vector(x0e, y0e, x.z), fRad90, fRad180);
    f(Vector(x0e, y1e, x.z), fRad180, fRad270);
    f(Vector(x1e, y1e, x.z), fRad270, fRad360);
}

}  // namespace

void GLSmoothEdgeRect2D::DrawCircleSegment(const GLInternalVector& vc, float fBeginAngle, float fEndAngle,
                                           float fIncrement, float fRad) {
    gl::Begin(GL_TRIANGLE_FAN);
    vc.RenderVertex();
    Arc::ForEachAngle(fBeginAngle, fEndAngle, fIncrement, [&](float a) { ArcVertex(vc, a, fRad); });
    gl::End();
}

void GLSmoothEdgeRect2D::DrawBorderSegment(const GLInternalVector& vc, float fBeginAngle, float fEndAngle,
                                           float fIncrement, float fRad) {
    Arc::ForEachAngle(fBeginAngle, fEndAngle, fIncrement, [&](float a) { ArcVertex(vc, a, fRad); });
}

void GLSmoothEdgeRect2D::Render() {
    const Extent x = ExtentOf(*this);
    PrepareTexture(m_pDevice, m_pArray, x, true);
    const float e = CalcEdgeSize();
    const float fStep = GetIncrementAngleFromLOD();
    const float x0e = x.x0 + e, x1e = x.x1 - e, y0e = x.y0 + e, y1e = x.y1 - e;
    const float quads[5][4][2] = {
        {{x.x0, y1e}, {x0e, y1e}, {x0e, y0e}, {x.x0, y0e}},  // left band
        {{x0e, y1e}, {x1e, y1e}, {x1e, y0e}, {x0e, y0e}},    // middle
        {{x1e, y1e}, {x.x1, y1e}, {x.x1, y0e}, {x1e, y0e}},  // right band
        {{x0e, x.y1}, {x1e, x.y1}, {x1e, y1e}, {x0e, y1e}},  // bottom band
        {{x0e, y0e}, {x1e, y0e}, {x1e, x.y0}, {x0e, x.y0}},  // top band
    };
    gl::Begin(GL_QUADS);
    for (const auto& q : quads)
        for (const auto& v : q) gl::Vertex3f(v[0], v[1], x.z);
    gl::End();
    ForEachRoundCorner(x, e, [&](const GLInternalVector& vc, float a0, float a1) {
        DrawCircleSegment(vc, a0, a1, fStep, e);
    });
}

void GLSmoothEdgeRect2D::RenderBorder() {
    const Extent x = ExtentOf(*this);
    const float e = CalcEdgeSize();
    const float fStep = GetIncrementAngleFromLOD();
    FlushBatch();
    gl::Begin(GL_LINE_LOOP);
    ForEachRoundCorner(x, e, [&](const GLInternalVector& vc, float a0, float a1) {
        DrawBorderSegment(vc, a0, a1, fStep, e);
    });
    gl::End();
}

// ---- GLRectangle2D ----

void GLRectangle2D::Render() {
    const Extent e = ExtentOf(*this);
    PrepareTexture(m_pDevice, m_pArray, e, true);
    GLInternalVector* pV = nullptr;
    m_pArray->GetVertexSpace(GL_QUADS, 4, pV);
    pV[0].SetXYZ(e.x0, e.y0, e.z);
    pV[1].SetXYZ(e.x0, e.y1, e.z);
    pV[2].SetXYZ(e.x1, e.y1, e.z);
    pV[3].SetXYZ(e.x1, e.y0, e.z);
}

void GLRectangle2D::Render(const Platform::RectangleF& rcDraw, float fZ) {
    const float L = rcDraw.X, R = rcDraw.X + rcDraw.Width, T = rcDraw.Y, B = rcDraw.Y + rcDraw.Height;
    PrepareTexture(m_pDevice, m_pArray, Extent{L, R, T, B, 0.0f, 0.0f, fZ}, true);
    gl::Begin(GL_TRIANGLE_STRIP);
    gl::Vertex3f(L, B, fZ);
    gl::Vertex3f(R, B, fZ);
    gl::Vertex3f(L, T, fZ);
    gl::Vertex3f(R, T, fZ);
    gl::End();
}

void GLRectangle2D::RenderBorder() {
    GLInternalVector v[4];
    RectangleLoop(ExtentOf(*this), v);
    BatchPath(v, 4, true, false);
}

// ---- triangles and the diamond ----

namespace {

// The three corners of an overlay triangle: the apex at the top centre (or, inverted, at the
// bottom centre), then the base from left to right seen with the apex up.
void TriangleCorners(const Extent& e, bool bInverted, GLInternalVector* pV) {
    if (bInverted) {
        pV[0].SetXYZ(e.cx, e.y1, e.z);
        pV[1].SetXYZ(e.x1, e.y0, e.z);
        pV[2].SetXYZ(e.x0, e.y0, e.z);
    } else {
        pV[0].SetXYZ(e.cx, e.y0, e.z);
        pV[1].SetXYZ(e.x0, e.y1, e.z);
        pV[2].SetXYZ(e.x1, e.y1, e.z);
    }
}

void DiamondCorners(const Extent& e, GLInternalVector* pV) {
    pV[0].SetXYZ(e.cx, e.y0, e.z);
    pV[1].SetXYZ(e.x0, e.cy, e.z);
    pV[2].SetXYZ(e.cx, e.y1, e.z);
    pV[3].SetXYZ(e.x1, e.cy, e.z);
}

void RenderTriangle2D(const GLAxisParallelPrimitive& m, GLDevice* pDevice, GLVertexArray* pArray, bool bInverted) {
    const Extent e = ExtentOf(m);
    PrepareTexture(pDevice, pArray, e, true);
    GLInternalVector* pV = nullptr;
    pArray->GetVertexSpace(GL_TRIANGLES, 3, pV);
    TriangleCorners(e, bInverted, pV);
}

// The outline closes on the apex as a strip of four points.
void TriangleOutline(const GLAxisParallelPrimitive& m, bool bInverted, GLInternalVector* pV) {
    TriangleCorners(ExtentOf(m), bInverted, pV);
    pV[3] = pV[0];
}

}  // namespace

void GLTriangle2D::Render() { RenderTriangle2D(*this, m_pDevice, m_pArray, false); }
void GLTriangle2D::RenderBorder() {
    GLInternalVector v[4];
    TriangleOutline(*this, false, v);
    BatchPath(v, 4, false, false);
}
void GLInvertedTriangle2D::Render() { RenderTriangle2D(*this, m_pDevice, m_pArray, true); }
void GLInvertedTriangle2D::RenderBorder() {
    GLInternalVector v[4];
    TriangleOutline(*this, true, v);
    BatchPath(v, 4, false, false);
}

void GLDiamond2D::Render() {
    const Extent e = ExtentOf(*this);
    PrepareTexture(m_pDevice, m_pArray, e, true);
    GLInternalVector* pV = nullptr;
    m_pArray->GetVertexSpace(GL_QUADS, 4, pV);
    DiamondCorners(e, pV);
}

void GLDiamond2D::RenderBorder() {
    GLInternalVector v[4];
    DiamondCorners(ExtentOf(*this), v);
    BatchPath(v, 4, true, false);
}

// ---- the star and the crosses ----

void GLStar::RenderBorder() {
    const Extent e = ExtentOf(*this);
    const GLInternalVector v[8] = {Vector(e.x1, e.cy, e.z), Vector(e.x0, e.cy, e.z), Vector(e.cx, e.y1, e.z),
                                   Vector(e.cx, e.y0, e.z), Vector(e.x1, e.y1, e.z), Vector(e.x0, e.y0, e.z),
                                   Vector(e.x0, e.y1, e.z), Vector(e.x1, e.y0, e.z)};
    std::copy(v, v + 8, BatchLines(8));
}

void GLCross::RenderBorder() {
    const float hx = Dimensions.x / 2.0f, hy = Dimensions.y / 2.0f;
    const float cx = Center.x, cy = Center.y, z = Center.z;
    const GLInternalVector v[4] = {Vector(cx + hx, cy, z), Vector(cx - hx, cy, z), Vector(cx, cy + hy, z),
                                   Vector(cx, cy - hy, z)};
    std::copy(v, v + 4, BatchLines(4));
}

void GLDiagonalCross::RenderBorder() {
    const Extent e = ExtentOf(*this);
    const GLInternalVector v[4] = {Vector(e.x1, e.y1, e.z), Vector(e.x0, e.y0, e.z), Vector(e.x0, e.y1, e.z),
                                   Vector(e.x1, e.y0, e.z)};
    std::copy(v, v + 4, BatchLines(4));
}

}  // namespace Vevoror::Chart::ZARazi
