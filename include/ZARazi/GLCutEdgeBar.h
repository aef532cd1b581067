// GLCutEdgeBar, the chart bar with bevelled vertical edges and, on request, bevelled top and
// bottom rims.
#pragma once

#include <ZARazi/GLPrimitive.h>

#include <cstdint>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

// An axis-parallel box standing along y whose four vertical edges are cut at 45° in plan, and
// whose top and bottom rims are bevelled too when m_bHasTopEdge / m_bHasBottomEdge are set; a
// rim without an edge is a flat octagon. Drawn in immediate mode, every polygon wound
// counter-clockwise seen from outside. The flat faces and vertical bevels always send their
// normals; the rim bevels compute theirs only while the device renders normals. With a current
// texture the picture is projected from the front onto the front, back and their bevels, from
// the right onto the right and left, and from above onto the top, the bottom and flat rims.
// The bar has no outline.
class GLCutEdgeBar : public GLEdgeBar {
public:
    // Edge percentage 25, both rims bevelled.
    GLCutEdgeBar();

    // Without a texture nothing of the shared array is touched; with one, the pending batch is
    // drawn first, since the planes would apply to it too.
    void Render() override;

protected:
    void InitRenderInfo(GLEdgeBarRenderInfo& r) const;

    // The flat faces, each with its axis normal, emitting four vertices into a GL_QUADS batch
    // that the caller opens.
    void TopFace(const GLEdgeBarRenderInfo& r);
    void BottomFace(const GLEdgeBarRenderInfo& r);
    void FrontFace(const GLEdgeBarRenderInfo& r);
    void LeftFace(const GLEdgeBarRenderInfo& r);
    void BackFace(const GLEdgeBarRenderInfo& r);
    void RightFace(const GLEdgeBarRenderInfo& r);
    // The two vertical bevels of the front and of the back, into the caller's GL_QUADS batch.
    void FrontMiddleEdges(const GLEdgeBarRenderInfo& r);
    void BackMiddleEdges(const GLEdgeBarRenderInfo& r);
    // The rim bevels, each in a batch of its own: the front and back pieces are a sloped strip
    // with the corner triangles at its ends, the right and left pieces one quad. Without an
    // edge they lie flat in the rim's plane and frame it.
    void DrawFrontTopEdge(const GLEdgeBarRenderInfo& r);
    void DrawFrontBottomEdge(const GLEdgeBarRenderInfo& r);
    void DrawBackTopEdge(const GLEdgeBarRenderInfo& r);
    void DrawBackBottomEdge(const GLEdgeBarRenderInfo& r);
    void DrawRightTopEdge(const GLEdgeBarRenderInfo& r);
    void DrawRightBottomEdge(const GLEdgeBarRenderInfo& r);
    void DrawLeftTopEdge(const GLEdgeBarRenderInfo& r);
    void DrawLeftBottomEdge(const GLEdgeBarRenderInfo& r);

private:
    void RenderNoTexture(const GLEdgeBarRenderInfo& r);
    void RenderWithTexture(const GLEdgeBarRenderInfo& r);
    // A front or back piece from its six points (see the source file).
    void DrawRimStrip(bool bFront, const GLInternalVector& P, const GLInternalVector& Q, const GLInternalVector& R,
                      const GLInternalVector& S, const GLInternalVector& U, const GLInternalVector& V);
    // A right or left piece, lit by the normal of its first three corners.
    void DrawRimQuad(const GLInternalVector& A, const GLInternalVector& B, const GLInternalVector& C,
                     const GLInternalVector& D);
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
