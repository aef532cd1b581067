// The pie slice and the smooth-edge pie slice: flat fans, the outer band, the cut faces, the
// rounded rims borrowed from the torus segment, texture planes and the slice's outline.
#include <ZARazi/GLDevice.h>
#include <ZARazi/GLPies.h>
#include <ZARazi/GLTexture.h>
#include <ZARazi/GLUtils.h>
#include <ZARazi/GLVertexArray.h>

#include "device/GLCalls.h"
#include "primitives/GLArcSampling.h"

namespace Vevoror::Chart::ZARazi {

namespace {

// The result keeps the centre's own z. Callers that need the front or back height replace it
// through VertexAt, so one computed rim point can serve both faces.
void RimPoint(const GLVector& c, float fRadius, float fAngle, GLInternalVector& v) {
    v.SetXYZ(c.x + Arc::Cos(fAngle) * fRadius, c.y + Arc::Sin(fAngle) * fRadius, c.z);
}

void VertexAt(const GLInternalVector& p, float z) { gl::Vertex3f(p.x, p.y, z); }

// Four corners of a quad, each a point moved to a height.
void QuadAt(const GLInternalVector& p0, float z0, const GLInternalVector& p1, float z1, const GLInternalVector& p2,
            float z2, const GLInternalVector& p3, float z3) {
    VertexAt(p0, z0);
    VertexAt(p1, z1);
    VertexAt(p2, z2);
    VertexAt(p3, z3);
}

// The front fan at zFront counter-clockwise seen from +z, then the back fan at zBack over the
// same rim backwards, so that it faces −z.
void DrawFans(const GLVector& c, float fRadius, float zFront, float zBack, float fBegin, float fEnd, float fStep) {
    GLInternalVector p;
    gl::Normal3f(0.0f, 0.0f, 1.0f);
    gl::Begin(GL_TRIANGLE_FAN);
    gl::Vertex3f(c.x, c.y, zFront);
    const float fStop = Arc::ForEachAngle(fBegin, fEnd, fStep, [&](float a) {
        RimPoint(c, fRadius, a, p);
        VertexAt(p, zFront);
    });
    gl::End();

    // A current normal holds for each vertex sent after it, so one call before the fan covers the
    // whole flat face.
    gl::Normal3f(0.0f, 0.0f, -1.0f);
    gl::Begin(GL_TRIANGLE_FAN);
    gl::Vertex3f(c.x, c.y, zBack);
    // The back fan starts exactly at fEnd, because the last step may be a partial one and fEnd
    // need not be a multiple of the step from fBegin.
    RimPoint(c, fRadius, fEnd, p);
    VertexAt(p, zBack);
    int32_t n = Arc::MaxSteps(fStep);
    // Walks back from one step below fStop and leaves out fBegin, which is sent exactly after the
    // loop. With begin 0, end 25, step 10 and an fStop of 30, the rim runs 25, 20, 10, 0. The
    // counter n ends the loop even when fStep is too small to change a.
    for (float a = fStop - fStep; a > fBegin && n > 0; a -= fStep, --n) {
        RimPoint(c, fRadius, a, p);
        VertexAt(p, zBack);
    }
    RimPoint(c, fRadius, fBegin, p);
    VertexAt(p, zBack);
    gl::End();
}

// The curved band at fRadius between zTop and zBottom; its normals only while they are sent.
void DrawBand(const GLVector& c, float fRadius, float zTop, float zBottom, float fBegin, float fEnd, float fStep,
              bool bNormals) {
    gl::Begin(GL_QUAD_STRIP);
    Arc::ForEachAngle(fBegin, fEnd, fStep, [&](float a) {
        const float fCos = Arc::Cos(a), fSin = Arc::Sin(a);
        // The normal has to precede both vertices of the pair. It is the radial direction itself,
        // so neighbouring quads share it at their common edge and the band shades as a curve.
        if (bNormals) gl::Normal3f(fCos, fSin, 0.0f);
        const float x = c.x + fCos * fRadius, y = c.y + fSin * fRadius;
        // Top before bottom, with the angle growing, makes the quads counter-clockwise seen from
        // outside. Swapping the two would turn the band inside out.
        gl::Vertex3f(x, y, zTop);
        gl::Vertex3f(x, y, zBottom);
    });
    gl::End();
}

// The three corners stay in a, b and e for the caller, since SetBandPlanes builds the band's
// planes from them.
void SetSlicePlanes(GLTexture* pTexture, const GLVector& c, float fRadius, float fBegin, float fEnd,
                    GLInternalVector& a, GLInternalVector& b, GLInternalVector& e) {
    Arc::SliceTextureRectangle(c, fRadius, fBegin, fEnd, a, b, e);
    pTexture->SetTextureGenerationPlanes(a, b, e);
}

// The slice rectangle stood on its side: across the slice's width and along its depth.
void SetBandPlanes(GLTexture* pTexture, float h, GLInternalVector& a, GLInternalVector& b, GLInternalVector& c) {
    // The incoming b is discarded, and the new one must be taken before a is lowered. With a.z at
    // 5 and h at 2, b.z becomes 7 and a.z 3, a span of the full depth 4; lowering a first would
    // give only half of it. The corners are changed in place, so a second call on the same ones
    // would shift them again.
    b.SetXYZ(a.x, a.y, a.z + h);
    a.z -= h;
    c.z -= h;
    pTexture->SetTextureGenerationPlanes(a, b, c);
}

// Planes over a whole cut face: at the begin angle from the axis outwards, at the end angle
// from the rim inwards.
void SetCutFacePlanes(GLTexture* pTexture, const GLVector& c, float h, const GLInternalVector& rim, bool bBegin) {
    // The first two corners run from back to front on both faces. Only the third direction swaps,
    // so that the texture runs the same way across both cut faces when each is seen from outside.
    GLInternalVector axisBack, axisFront, rimBack, rimFront;
    axisBack.SetXYZ(c.x, c.y, c.z - h);
    axisFront.SetXYZ(c.x, c.y, c.z + h);
    rimBack.SetXYZ(rim.x, rim.y, c.z - h);
    rimFront.SetXYZ(rim.x, rim.y, c.z + h);
    if (bBegin)
        pTexture->SetTextureGenerationPlanes(axisBack, axisFront, rimBack);
    else
        pTexture->SetTextureGenerationPlanes(rimBack, rimFront, axisBack);
}

}  // namespace

// ---- GLPie ----

GLPie::GLPie() { SetAngles(0.0f, fRad180); }

void GLPie::GetVectorFromAngle(GLInternalVector& v, float fAngle) const { RimPoint(Center, m_fRadius, fAngle, v); }

// With a texture, the generation planes are global state: each group of faces is drawn right after
// its own planes are set. SetPieTextureFace must come before SetOuterSidesTextureFace, which
// reworks the corners it left in a, b and c.
void GLPie::Render() {
    const float fStep = GetIncrementAngleFromLOD();
    if (m_pDevice->GetCurrentTexture() == nullptr) {
        DrawPieFaces(fStep);
        DrawOuterSides(fStep);
        DrawInnerSides(false);
        return;
    }
    // Vertices still pending in the array would otherwise be drawn later with this slice's planes.
    m_pArray->FlushArrays();
    GLInternalVector a, b, c;
    SetPieTextureFace(a, b, c);
    DrawPieFaces(fStep);
    SetOuterSidesTextureFace(a, b, c);
    DrawOuterSides(fStep);
    DrawInnerSides(true);
}

void GLPie::DrawPieFaces(float fIncrementAngle) {
    const float h = m_fDepth * 0.5f;
    DrawFans(Center, m_fRadius, Center.z + h, Center.z - h, m_fBeginAngle, m_fEndAngle, fIncrementAngle);
}

void GLPie::DrawOuterSides(float fIncrementAngle) {
    const float h = m_fDepth * 0.5f;
    DrawBand(Center, m_fRadius, Center.z + h, Center.z - h, m_fBeginAngle, m_fEndAngle, fIncrementAngle,
             m_pDevice->m_bRenderNormals);
}

// Passing true requires a current texture, because the planes are set through it. With false the
// pointer is not used.
void GLPie::DrawInnerSides(bool bSetTextureFaces) {
    const float h = m_fDepth * 0.5f;
    const bool bNormals = m_pDevice->m_bRenderNormals;
    GLTexture* pTexture = m_pDevice->GetCurrentTexture();
    GLInternalVector front, back, rim, n;
    front.SetXYZ(Center.x, Center.y, Center.z + h);
    back.SetXYZ(Center.x, Center.y, Center.z - h);

    GetVectorFromAngle(rim, m_fBeginAngle);
    if (bSetTextureFaces) SetCutFacePlanes(pTexture, Center, h, rim, true);
    if (bNormals) {
        // The rim point lies at mid-height here, so it forms a proper triangle with the two axis
        // points as long as depth and radius are not zero.
        n.CalculateNormal(front, back, rim);
        n.RenderNormal();
    }
    gl::Begin(GL_QUADS);
    VertexAt(rim, Center.z - h);
    VertexAt(rim, Center.z + h);
    front.RenderVertex();
    back.RenderVertex();
    gl::End();

    GetVectorFromAngle(rim, m_fEndAngle);
    if (bSetTextureFaces) SetCutFacePlanes(pTexture, Center, h, rim, false);
    if (bNormals) {
        // Front and back trade places against the begin face, in the normal and in the vertex
        // order below, because this face looks out of the other side of the slice.
        n.CalculateNormal(back, front, rim);
        n.RenderNormal();
    }
    gl::Begin(GL_QUADS);
    back.RenderVertex();
    front.RenderVertex();
    VertexAt(rim, Center.z + h);
    VertexAt(rim, Center.z - h);
    gl::End();
}

void GLPie::SetPieTextureFace(GLInternalVector& a, GLInternalVector& b, GLInternalVector& c) {
    SetSlicePlanes(m_pDevice->GetCurrentTexture(), Center, m_fRadius, m_fBeginAngle, m_fEndAngle, a, b, c);
}

void GLPie::SetOuterSidesTextureFace(GLInternalVector& a, GLInternalVector& b, GLInternalVector& c) {
    SetBandPlanes(m_pDevice->GetCurrentTexture(), m_fDepth * 0.5f, a, b, c);
}

void GLPie::RenderBorder() { WireBorders(GetIncrementAngleFromLOD()); }

void GLPie::WireBorders(float fIncrementAngle) {
    const float h = m_fDepth * 0.5f;
    const float zf = Center.z + h, zb = Center.z - h;
    GLInternalVector front, back, begin, end;
    front.SetXYZ(Center.x, Center.y, zf);
    back.SetXYZ(Center.x, Center.y, zb);
    GetVectorFromAngle(begin, m_fBeginAngle);
    GetVectorFromAngle(end, m_fEndAngle);

    const auto at = [](const GLInternalVector& p, float z) {
        GLInternalVector v;
        v.SetXYZ(p.x, p.y, z);
        return v;
    };
    // A cut face: its rim edge, and the rim's ends to the axis.
    const auto face = [&](const GLInternalVector& rim) {
        GLInternalVector* pV = BatchLines(6);
        pV[0] = at(rim, zf);
        pV[1] = at(rim, zb);
        pV[2] = front;
        pV[3] = pV[0];
        pV[4] = back;
        pV[5] = pV[1];
    };
    // The axis edge and the begin face.
    GLInternalVector* pAxis = BatchLines(2);
    pAxis[0] = front;
    pAxis[1] = back;
    face(begin);
    // Both arcs, piece by piece, ending at the end angle.
    GLInternalVector prev = begin, p;
    Arc::ForEachPiece(m_fBeginAngle, m_fEndAngle, fIncrementAngle, [&](float, float a1) {
        GetVectorFromAngle(p, a1);
        GLInternalVector* pA = BatchLines(4);
        pA[0] = at(prev, zf);
        pA[1] = at(p, zf);
        pA[2] = at(prev, zb);
        pA[3] = at(p, zb);
        prev = p;
    });
    face(end);
}

// ---- GLSmoothEdgePie ----

void GLSmoothEdgePie::GetFaceVectorFromAngle(GLInternalVector& v, float fAngle) const {
    // m_fRadius1 is set in Render, so this gives the edge of the flat face only once the radii
    // have been worked out there.
    RimPoint(Center, m_fRadius1, fAngle, v);
}

void GLSmoothEdgePie::GetVectorFromAngle(GLInternalVector& v, float fAngle) const {
    RimPoint(Center, m_fRadius, fAngle, v);
}

void GLSmoothEdgePie::SetTopEdgeElevations() { SetElevationAngles(fRad270, fRad360); }
void GLSmoothEdgePie::SetBottomEdgeElevations() { SetElevationAngles(fRad0, fRad90); }

// The radii come first because the faces, the band and the cut faces all read them. Center.z is
// moved while the rims are drawn and must be back at z0 before anything that measures its heights
// from the middle of the slice, and again on return, or the next drawing would start from a
// shifted centre.
void GLSmoothEdgePie::Render() {
    const float fSmaller = m_fRadius < m_fDepth ? m_fRadius : m_fDepth;
    // The edge radius is a percentage of the smaller of radius and depth. Radius 10, depth 2 and
    // 25 percent give R2 = 0.5, R1 = 9.5 and d = 0.5; at 50 percent d is 0 and the straight band
    // shrinks to nothing.
    m_fRadius2 = static_cast<float>(m_nEdgePercent) * fSmaller * 0.01f;
    m_fRadius1 = m_fRadius - m_fRadius2;
    const float fStep = GetIncrementAngleFromLOD();
    const float z0 = Center.z;
    const float d = m_fDepth * 0.5f - m_fRadius2;
    // The rims are torus pieces around the circles of radius R1 at z0 ± d.
    const auto frontRim = [&] {
        // Set from the saved z0 rather than from the current value, so the two rim setups can
        // follow each other in either order without drifting.
        Center.z = z0 + d;
        SetTopEdgeElevations();
    };
    const auto backRim = [&] {
        Center.z = z0 - d;
        SetBottomEdgeElevations();
    };

    // Without planes to switch, the parts can be grouped by rim, and the centre moves only once
    // for each.
    if (m_pDevice->GetCurrentTexture() == nullptr) {
        frontRim();
        DrawSmoothEdge(fStep);
        DrawBeginAngleTap();
        DrawEndAngleTap();
        backRim();
        DrawSmoothEdge(fStep);
        DrawBeginAngleTap();
        DrawEndAngleTap();
        Center.z = z0;
        DrawPieFaces(fStep);
        DrawOuterSides(fStep);
        DrawBeginAngleInnerSides();
        DrawEndAngleInnerSides();
        return;
    }

    m_pArray->FlushArrays();
    GLInternalVector a, b, c;
    SetPieTextureFace(a, b, c);
    // The rims take the projection of the flat faces, the cut faces and their caps one of
    // their own per end.
    frontRim();
    DrawSmoothEdge(fStep);
    backRim();
    DrawSmoothEdge(fStep);
    Center.z = z0;
    DrawPieFaces(fStep);
    SetOuterSidesTextureFace(a, b, c);
    DrawOuterSides(fStep);

    // The planes take their heights from Center.z, so they are set while it is at z0 and before
    // frontRim moves it. The caps then continue the texture of the flat cut face.
    SetInnerSidesTextureFaceB();
    DrawBeginAngleInnerSides();
    frontRim();
    DrawBeginAngleTap();
    backRim();
    DrawBeginAngleTap();
    Center.z = z0;

    SetInnerSidesTextureFaceE();
    DrawEndAngleInnerSides();
    frontRim();
    DrawEndAngleTap();
    backRim();
    DrawEndAngleTap();
    Center.z = z0;
}

// Draws whichever rim frontRim or backRim has just set up; the centre height and the elevation
// range must be in place before the call.
void GLSmoothEdgePie::DrawSmoothEdge(float fIncrementAngle) {
    Arc::ForEachPiece(m_fBeginAngle, m_fEndAngle, fIncrementAngle,
                      [this](float a1, float a2) { DrawSegmentQuads(a1, a2); });
}

// The fans stop at R1, where the rounded rims begin, but lie at the full half depth.
void GLSmoothEdgePie::DrawPieFaces(float fIncrementAngle) {
    const float h = m_fDepth * 0.5f;
    DrawFans(Center, m_fRadius1, Center.z + h, Center.z - h, m_fBeginAngle, m_fEndAngle, fIncrementAngle);
}

void GLSmoothEdgePie::DrawOuterSides(float fIncrementAngle) {
    // The band keeps the outer radius and covers only the height between the two rim circles, so
    // it meets the rims at z ± d.
    const float d = m_fDepth * 0.5f - m_fRadius2;
    DrawBand(Center, m_fRadius, Center.z + d, Center.z - d, m_fBeginAngle, m_fEndAngle, fIncrementAngle,
             m_pDevice->m_bRenderNormals);
}

namespace {
// The heights of a cut face: the flat faces, and the circles the rims turn around.
struct CutHeights {
    float zF, zFi, zBi, zB;
};
}  // namespace

void GLSmoothEdgePie::DrawBeginAngleInnerSides() {
    const float h = m_fDepth * 0.5f, d = h - m_fRadius2;
    const CutHeights z{Center.z + h, Center.z + d, Center.z - d, Center.z - h};
    GLInternalVector q1, q;
    GetFaceVectorFromAngle(q1, m_fBeginAngle);
    GetVectorFromAngle(q, m_fBeginAngle);
    GLInternalVector axis;
    axis.InitFromVector(Center);
    // A quarter turn back from the begin angle points away from the slice: at angle 0 the normal
    // is (0, −1, 0).
    gl::Normal3f(Arc::Cos(m_fBeginAngle - fRad90), Arc::Sin(m_fBeginAngle - fRad90), 0.0f);
    gl::Begin(GL_QUADS);
    QuadAt(axis, z.zFi, q1, z.zFi, q1, z.zF, axis, z.zF);
    QuadAt(axis, z.zBi, q1, z.zBi, q1, z.zFi, axis, z.zFi);
    QuadAt(axis, z.zB, q1, z.zB, q1, z.zBi, axis, z.zBi);
    QuadAt(q1, z.zBi, q, z.zBi, q, z.zFi, q1, z.zFi);
    gl::End();
}

void GLSmoothEdgePie::DrawEndAngleInnerSides() {
    const float h = m_fDepth * 0.5f, d = h - m_fRadius2;
    const CutHeights z{Center.z + h, Center.z + d, Center.z - d, Center.z - h};
    GLInternalVector q1, q;
    GetFaceVectorFromAngle(q1, m_fEndAngle);
    GetVectorFromAngle(q, m_fEndAngle);
    GLInternalVector axis;
    axis.InitFromVector(Center);
    // The slice lies on the other side here, so the quarter turn goes forward: an end angle of 90
    // degrees gives (−1, 0, 0). The quads below run from front to back for the same reason, which
    // keeps them counter-clockwise from outside.
    gl::Normal3f(Arc::Cos(m_fEndAngle + fRad90), Arc::Sin(m_fEndAngle + fRad90), 0.0f);
    gl::Begin(GL_QUADS);
    QuadAt(axis, z.zF, q1, z.zF, q1, z.zFi, axis, z.zFi);
    QuadAt(axis, z.zFi, q1, z.zFi, q1, z.zBi, axis, z.zBi);
    QuadAt(axis, z.zBi, q1, z.zBi, q1, z.zB, axis, z.zB);
    QuadAt(q1, z.zFi, q, z.zFi, q, z.zBi, q1, z.zBi);
    gl::End();
}

void GLSmoothEdgePie::SetPieTextureFace(GLInternalVector& a, GLInternalVector& b, GLInternalVector& c) {
    SetSlicePlanes(m_pDevice->GetCurrentTexture(), Center, m_fRadius, m_fBeginAngle, m_fEndAngle, a, b, c);
}

void GLSmoothEdgePie::SetOuterSidesTextureFace(GLInternalVector& a, GLInternalVector& b, GLInternalVector& c) {
    SetBandPlanes(m_pDevice->GetCurrentTexture(), m_fDepth * 0.5f, a, b, c);
}

void GLSmoothEdgePie::SetInnerSidesTextureFaceB() {
    GLInternalVector rim;
    // The outer radius is used, not R1, so that the planes span the whole cut face including its
    // rounded corners.
    GetVectorFromAngle(rim, m_fBeginAngle);
    SetCutFacePlanes(m_pDevice->GetCurrentTexture(), Center, m_fDepth * 0.5f, rim, true);
}

void GLSmoothEdgePie::SetInnerSidesTextureFaceE() {
    GLInternalVector rim;
    GetVectorFromAngle(rim, m_fEndAngle);
    SetCutFacePlanes(m_pDevice->GetCurrentTexture(), Center, m_fDepth * 0.5f, rim, false);
}

}  // namespace Vevoror::Chart::ZARazi
