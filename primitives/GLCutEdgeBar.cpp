// The cut-edge bar: its measures, flat faces, vertical bevels and rim pieces, drawn untextured
// in one run or textured in groups that share a projection.
#include <ZARazi/GLCutEdgeBar.h>

#include <ZARazi/GLDevice.h>
#include <ZARazi/GLTexture.h>
#include <ZARazi/GLVertexArray.h>

#include "device/GLCalls.h"

namespace Vevoror::Chart::ZARazi {

namespace {

using R = GLEdgeBarRenderInfo;

GLInternalVector Vector(float x, float y, float z) {
    GLInternalVector v;
    v.SetXYZ(x, y, z);
    return v;
}

void Vertex(float x, float y, float z) { gl::Vertex3f(x, y, z); }

// The unit normal of a polygon's first three vertices, sent for the vertices that follow.
void SendNormalOf(const GLInternalVector& a, const GLInternalVector& b, const GLInternalVector& c) {
    GLInternalVector n;
    n.CalculateNormal(a, b, c);
    n.RenderNormal();
}

void Triangle(const GLInternalVector& a, const GLInternalVector& b, const GLInternalVector& c) {
    a.RenderVertex();
    b.RenderVertex();
    c.RenderVertex();
}

// Planes for a group of faces projected onto one outer face of the box: its lower-left,
// upper-left and lower-right corners seen from outside that face.
void SetPlanes(GLTexture* pTexture, const GLInternalVector& a, const GLInternalVector& b, const GLInternalVector& c) {
    pTexture->SetTextureGenerationPlanes(a, b, c);
}

}  // namespace

GLCutEdgeBar::GLCutEdgeBar() {
    m_nEdgePercent = 25;
    m_bHasTopEdge = true;
    m_bHasBottomEdge = true;
}

void GLCutEdgeBar::InitRenderInfo(GLEdgeBarRenderInfo& r) const { InitEdgeMeasures(r); }

// ---- flat faces ----

void GLCutEdgeBar::TopFace(const R& r) {
    gl::Normal3f(0.0f, 1.0f, 0.0f);
    Vertex(r.fLeftInner, r.fTop, r.fFrontInner);
    Vertex(r.fRightInner, r.fTop, r.fFrontInner);
    Vertex(r.fRightInner, r.fTop, r.fBackInner);
    Vertex(r.fLeftInner, r.fTop, r.fBackInner);
}

void GLCutEdgeBar::BottomFace(const R& r) {
    gl::Normal3f(0.0f, -1.0f, 0.0f);
    Vertex(r.fRightInner, r.fBottom, r.fFrontInner);
    Vertex(r.fLeftInner, r.fBottom, r.fFrontInner);
    Vertex(r.fLeftInner, r.fBottom, r.fBackInner);
    Vertex(r.fRightInner, r.fBottom, r.fBackInner);
}

void GLCutEdgeBar::FrontFace(const R& r) {
    gl::Normal3f(0.0f, 0.0f, 1.0f);
    Vertex(r.fLeftInner, r.fBottomInner, r.fFront);
    Vertex(r.fRightInner, r.fBottomInner, r.fFront);
    Vertex(r.fRightInner, r.fTopInner, r.fFront);
    Vertex(r.fLeftInner, r.fTopInner, r.fFront);
}

void GLCutEdgeBar::LeftFace(const R& r) {
    gl::Normal3f(-1.0f, 0.0f, 0.0f);
    Vertex(r.fLeft, r.fBottomInner, r.fBackInner);
    Vertex(r.fLeft, r.fBottomInner, r.fFrontInner);
    Vertex(r.fLeft, r.fTopInner, r.fFrontInner);
    Vertex(r.fLeft, r.fTopInner, r.fBackInner);
}

void GLCutEdgeBar::BackFace(const R& r) {
    gl::Normal3f(0.0f, 0.0f, -1.0f);
    Vertex(r.fRightInner, r.fBottomInner, r.fBack);
    Vertex(r.fLeftInner, r.fBottomInner, r.fBack);
    Vertex(r.fLeftInner, r.fTopInner, r.fBack);
    Vertex(r.fRightInner, r.fTopInner, r.fBack);
}

void GLCutEdgeBar::RightFace(const R& r) {
    gl::Normal3f(1.0f, 0.0f, 0.0f);
    Vertex(r.fRight, r.fBottomInner, r.fFrontInner);
    Vertex(r.fRight, r.fBottomInner, r.fBackInner);
    Vertex(r.fRight, r.fTopInner, r.fBackInner);
    Vertex(r.fRight, r.fTopInner, r.fFrontInner);
}

// ---- vertical bevels ----

void GLCutEdgeBar::FrontMiddleEdges(const R& r) {
    gl::Normal3f(-fNormalConst, 0.0f, fNormalConst);
    Vertex(r.fLeft, r.fBottomInner, r.fFrontInner);
    Vertex(r.fLeftInner, r.fBottomInner, r.fFront);
    Vertex(r.fLeftInner, r.fTopInner, r.fFront);
    Vertex(r.fLeft, r.fTopInner, r.fFrontInner);
    gl::Normal3f(fNormalConst, 0.0f, fNormalConst);
    Vertex(r.fRightInner, r.fBottomInner, r.fFront);
    Vertex(r.fRight, r.fBottomInner, r.fFrontInner);
    Vertex(r.fRight, r.fTopInner, r.fFrontInner);
    Vertex(r.fRightInner, r.fTopInner, r.fFront);
}

void GLCutEdgeBar::BackMiddleEdges(const R& r) {
    gl::Normal3f(fNormalConst, 0.0f, -fNormalConst);
    Vertex(r.fRight, r.fBottomInner, r.fBackInner);
    Vertex(r.fRightInner, r.fBottomInner, r.fBack);
    Vertex(r.fRightInner, r.fTopInner, r.fBack);
    Vertex(r.fRight, r.fTopInner, r.fBackInner);
    gl::Normal3f(-fNormalConst, 0.0f, -fNormalConst);
    Vertex(r.fLeftInner, r.fBottomInner, r.fBack);
    Vertex(r.fLeft, r.fBottomInner, r.fBackInner);
    Vertex(r.fLeft, r.fTopInner, r.fBackInner);
    Vertex(r.fLeftInner, r.fTopInner, r.fBack);
}

// ---- rim pieces ----

// A front or back piece. P, Q are the ends of the left vertical bevel's rim edge, U, V those of
// the right one, R and S the ends of the flat face's edge; the two middle triangles are the
// sloped strip, the outer ones close the corners. The front and back pieces split the strip
// along different diagonals so that each triangle keeps its winding outward.
void GLCutEdgeBar::DrawRimStrip(bool bFront, const GLInternalVector& P, const GLInternalVector& Q,
                                const GLInternalVector& R, const GLInternalVector& S, const GLInternalVector& U,
                                const GLInternalVector& V) {
    const bool bNormals = m_pDevice->m_bRenderNormals;
    gl::Begin(GL_TRIANGLES);
    if (bNormals) SendNormalOf(P, Q, R);
    Triangle(P, Q, R);
    if (bNormals) SendNormalOf(Q, S, R);
    Triangle(Q, S, R);
    if (bFront) {
        Triangle(Q, U, S);
        if (bNormals) SendNormalOf(U, V, S);
        Triangle(U, V, S);
    } else {
        Triangle(S, U, R);
        if (bNormals) SendNormalOf(S, V, U);
        Triangle(S, V, U);
    }
    gl::End();
}

void GLCutEdgeBar::DrawRimQuad(const GLInternalVector& A, const GLInternalVector& B, const GLInternalVector& C,
                               const GLInternalVector& D) {
    gl::Begin(GL_QUADS);
    if (m_pDevice->m_bRenderNormals) SendNormalOf(A, B, C);
    A.RenderVertex();
    B.RenderVertex();
    C.RenderVertex();
    D.RenderVertex();
    gl::End();
}

void GLCutEdgeBar::DrawFrontTopEdge(const R& r) {
    DrawRimStrip(true, Vector(r.fLeft, r.fTopInner, r.fFrontInner), Vector(r.fLeftInner, r.fTopInner, r.fFront),
                 Vector(r.fLeftInner, r.fTop, r.fFrontInner), Vector(r.fRightInner, r.fTop, r.fFrontInner),
                 Vector(r.fRightInner, r.fTopInner, r.fFront), Vector(r.fRight, r.fTopInner, r.fFrontInner));
}

void GLCutEdgeBar::DrawFrontBottomEdge(const R& r) {
    DrawRimStrip(true, Vector(r.fLeft, r.fBottomInner, r.fFrontInner), Vector(r.fLeftInner, r.fBottom, r.fFrontInner),
                 Vector(r.fLeftInner, r.fBottomInner, r.fFront), Vector(r.fRightInner, r.fBottomInner, r.fFront),
                 Vector(r.fRightInner, r.fBottom, r.fFrontInner), Vector(r.fRight, r.fBottomInner, r.fFrontInner));
}

void GLCutEdgeBar::DrawBackTopEdge(const R& r) {
    DrawRimStrip(false, Vector(r.fLeft, r.fTopInner, r.fBackInner), Vector(r.fLeftInner, r.fTop, r.fBackInner),
                 Vector(r.fLeftInner, r.fTopInner, r.fBack), Vector(r.fRightInner, r.fTop, r.fBackInner),
                 Vector(r.fRightInner, r.fTopInner, r.fBack), Vector(r.fRight, r.fTopInner, r.fBackInner));
}

// S lies on the back face's lower edge, like Q; a point on the inner planes there would leave
// the strip along the back face open.
void GLCutEdgeBar::DrawBackBottomEdge(const R& r) {
    DrawRimStrip(false, Vector(r.fLeft, r.fBottomInner, r.fBackInner), Vector(r.fLeftInner, r.fBottomInner, r.fBack),
                 Vector(r.fLeftInner, r.fBottom, r.fBackInner), Vector(r.fRightInner, r.fBottomInner, r.fBack),
                 Vector(r.fRightInner, r.fBottom, r.fBackInner), Vector(r.fRight, r.fBottomInner, r.fBackInner));
}

void GLCutEdgeBar::DrawRightTopEdge(const R& r) {
    DrawRimQuad(Vector(r.fRight, r.fTopInner, r.fFrontInner), Vector(r.fRight, r.fTopInner, r.fBackInner),
                Vector(r.fRightInner, r.fTop, r.fBackInner), Vector(r.fRightInner, r.fTop, r.fFrontInner));
}

void GLCutEdgeBar::DrawRightBottomEdge(const R& r) {
    DrawRimQuad(Vector(r.fRightInner, r.fBottom, r.fFrontInner), Vector(r.fRightInner, r.fBottom, r.fBackInner),
                Vector(r.fRight, r.fBottomInner, r.fBackInner), Vector(r.fRight, r.fBottomInner, r.fFrontInner));
}

void GLCutEdgeBar::DrawLeftTopEdge(const R& r) {
    DrawRimQuad(Vector(r.fLeft, r.fTopInner, r.fBackInner), Vector(r.fLeft, r.fTopInner, r.fFrontInner),
                Vector(r.fLeftInner, r.fTop, r.fFrontInner), Vector(r.fLeftInner, r.fTop, r.fBackInner));
}

void GLCutEdgeBar::DrawLeftBottomEdge(const R& r) {
    DrawRimQuad(Vector(r.fLeftInner, r.fBottom, r.fBackInner), Vector(r.fLeftInner, r.fBottom, r.fFrontInner),
                Vector(r.fLeft, r.fBottomInner, r.fFrontInner), Vector(r.fLeft, r.fBottomInner, r.fBackInner));
}

// ---- drawing ----

void GLCutEdgeBar::Render() {
    GLEdgeBarRenderInfo r;
    InitRenderInfo(r);
    if (m_pDevice->GetCurrentTexture() == nullptr)
        RenderNoTexture(r);
    else
        RenderWithTexture(r);
}

void GLCutEdgeBar::RenderNoTexture(const R& r) {
    gl::Begin(GL_QUADS);
    BottomFace(r);
    TopFace(r);
    if (r.fTopInner > r.fBottomInner) {
        BackFace(r);
        LeftFace(r);
        FrontFace(r);
        RightFace(r);
        FrontMiddleEdges(r);
        BackMiddleEdges(r);
    }
    gl::End();
    // Without an edge a rim's pieces lie flat and complete its octagon, so all eight are drawn.
    DrawFrontTopEdge(r);
    DrawFrontBottomEdge(r);
    DrawBackTopEdge(r);
    DrawBackBottomEdge(r);
    DrawRightTopEdge(r);
    DrawRightBottomEdge(r);
    DrawLeftTopEdge(r);
    DrawLeftBottomEdge(r);
}

void GLCutEdgeBar::RenderWithTexture(const R& r) {
    GLTexture* pTexture = m_pDevice->GetCurrentTexture();
    // The planes would apply to vertices still pending in the shared array as well.
    m_pArray->FlushArrays();

    // From the front: the front, the back and their bevels.
    SetPlanes(pTexture, Vector(r.fLeft, r.fBottom, r.fFront), Vector(r.fLeft, r.fTop, r.fFront),
              Vector(r.fRight, r.fBottom, r.fFront));
    gl::Begin(GL_QUADS);
    FrontFace(r);
    FrontMiddleEdges(r);
    gl::End();
    if (m_bHasTopEdge) DrawFrontTopEdge(r);
    if (m_bHasBottomEdge) DrawFrontBottomEdge(r);
    gl::Begin(GL_QUADS);
    BackFace(r);
    BackMiddleEdges(r);
    gl::End();
    if (m_bHasTopEdge) DrawBackTopEdge(r);
    if (m_bHasBottomEdge) DrawBackBottomEdge(r);

    // From the right: the right and the left and their rim bevels.
    SetPlanes(pTexture, Vector(r.fRight, r.fBottom, r.fFront), Vector(r.fRight, r.fTop, r.fFront),
              Vector(r.fRight, r.fBottom, r.fBack));
    gl::Begin(GL_QUADS);
    RightFace(r);
    gl::End();
    if (m_bHasTopEdge) DrawRightTopEdge(r);
    if (m_bHasBottomEdge) DrawRightBottomEdge(r);
    gl::Begin(GL_QUADS);
    LeftFace(r);
    gl::End();
    if (m_bHasTopEdge) DrawLeftTopEdge(r);
    if (m_bHasBottomEdge) DrawLeftBottomEdge(r);

    // From above: the top, the bottom and the flat rims.
    SetPlanes(pTexture, Vector(r.fLeft, r.fTop, r.fFront), Vector(r.fLeft, r.fTop, r.fBack),
              Vector(r.fRight, r.fTop, r.fFront));
    gl::Begin(GL_QUADS);
    BottomFace(r);
    TopFace(r);
    gl::End();
    if (!m_bHasTopEdge) {
        DrawFrontTopEdge(r);
        DrawBackTopEdge(r);
        DrawRightTopEdge(r);
        DrawLeftTopEdge(r);
    }
    if (!m_bHasBottomEdge) {
        DrawFrontBottomEdge(r);
        DrawBackBottomEdge(r);
        DrawRightBottomEdge(r);
        DrawLeftBottomEdge(r);
    }
}

}  // namespace Vevoror::Chart::ZARazi
