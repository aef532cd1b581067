// The torus segment: quad strips along the sweep, the two caps and their texture planes.
#include <ZARazi/GLDevice.h>
#include <ZARazi/GLTexture.h>
#include <ZARazi/GLTorusSegment.h>
#include <ZARazi/GLUtils.h>
#include <ZARazi/GLVertexArray.h>

#include "device/GLCalls.h"
#include "primitives/GLArcSampling.h"

namespace Vevoror::Chart::ZARazi {

namespace {

// The tube's point and normal at a sweep angle (by its cosine and sine) and an elevation.
struct TubePoint {
    GLInternalVector p;
    GLInternalVector n;
};

// fRho is the distance from the torus axis, which runs along z through c. With radii 3 and 1,
// elevation 0 gives fRho 4 at the centre's z, and 90° gives fRho 3 at z − 1, so a rising elevation
// starts towards smaller z. The normal leaves both radii out and so has unit length without
// normalizing.
TubePoint TubeAt(const GLVector& c, float fRadius1, float fRadius2, float fCosA, float fSinA, float e) {
    const float fCosE = Arc::Cos(e), fSinE = Arc::Sin(e);
    const float fRho = fRadius2 * fCosE + fRadius1;
    TubePoint t;
    t.p.SetXYZ(c.x + fRho * fCosA, c.y + fRho * fSinA, c.z - fRadius2 * fSinE);
    t.n.SetXYZ(fCosE * fCosA, fCosE * fSinA, -fSinE);
    return t;
}

}  // namespace

GLTorusSegment::GLTorusSegment() : m_fElevationAngleEnd(fRad360) { SetAngles(0.0f, fRad360); }

void GLTorusSegment::Render() {
    const float fStep = GetIncrementAngleFromLOD();
    GLTexture* pTexture = m_pDevice->GetCurrentTexture();
    if (pTexture != nullptr) {
        // Vertices still pending in the array must be drawn before the planes change, or they
        // would take this shape's projection. One flush is enough: the strips and caps below go
        // straight through gl::Begin and gl::End.
        m_pArray->FlushArrays();
        SetTorusTextureFace();
    }
    Arc::ForEachPiece(m_fBeginAngle, m_fEndAngle, fStep, [this](float a1, float a2) { DrawSegmentQuads(a1, a2); });
    // Each cap lies in its own plane through the axis, so the planes are set again before each one
    // is drawn.
    if (pTexture != nullptr) SetTapTextureFace(m_fBeginAngle);
    DrawBeginAngleTap();
    if (pTexture != nullptr) SetTapTextureFace(m_fEndAngle);
    DrawEndAngleTap();
}

void GLTorusSegment::DrawSegmentQuads(float fAlpha1, float fAlpha2) {
    const float fCos1 = Arc::Cos(fAlpha1), fSin1 = Arc::Sin(fAlpha1);
    const float fCos2 = Arc::Cos(fAlpha2), fSin2 = Arc::Sin(fAlpha2);
    gl::Begin(GL_QUAD_STRIP);
    Arc::ForEachAngle(m_fElevationAngleBegin, m_fElevationAngleEnd, GetIncrementAngleFromLOD(), [&](float e) {
        // The fAlpha2 point comes first in each pair, which makes the quads counter-clockwise seen
        // from outside the tube. Swapping the two would turn the surface inside out.
        const TubePoint t2 = TubeAt(Center, m_fRadius1, m_fRadius2, fCos2, fSin2, e);
        const TubePoint t1 = TubeAt(Center, m_fRadius1, m_fRadius2, fCos1, fSin1, e);
        t2.n.RenderNormal();
        t2.p.RenderVertex();
        t1.n.RenderNormal();
        t1.p.RenderVertex();
    });
    gl::End();
}

void GLTorusSegment::DrawBeginAngleTap() {
    const float fCos = Arc::Cos(m_fBeginAngle), fSin = Arc::Sin(m_fBeginAngle);
    GLInternalVector q;
    q.SetXYZ(Center.x + m_fRadius1 * fCos, Center.y + m_fRadius1 * fSin, Center.z);
    // A quarter turn back from the begin angle points away from the sweep: at begin angle 0 the
    // normal is (0, −1, 0). The cap is flat, so this one normal serves all its triangles.
    gl::Normal3f(Arc::Cos(m_fBeginAngle - fRad90), Arc::Sin(m_fBeginAngle - fRad90), 0.0f);
    gl::Begin(GL_TRIANGLES);
    Arc::ForEachPiece(m_fElevationAngleBegin, m_fElevationAngleEnd, GetIncrementAngleFromLOD(),
                      [&](float e0, float e1) {
                          // The order q, e1, e0 winds the triangle to face along that normal.
                          q.RenderVertex();
                          TubeAt(Center, m_fRadius1, m_fRadius2, fCos, fSin, e1).p.RenderVertex();
                          TubeAt(Center, m_fRadius1, m_fRadius2, fCos, fSin, e0).p.RenderVertex();
                      });
    gl::End();
}

void GLTorusSegment::DrawEndAngleTap() {
    const float fCos = Arc::Cos(m_fEndAngle), fSin = Arc::Sin(m_fEndAngle);
    GLInternalVector q;
    q.SetXYZ(Center.x + m_fRadius1 * fCos, Center.y + m_fRadius1 * fSin, Center.z);
    gl::Normal3f(Arc::Cos(m_fEndAngle + fRad90), Arc::Sin(m_fEndAngle + fRad90), 0.0f);
    gl::Begin(GL_TRIANGLES);
    Arc::ForEachPiece(m_fElevationAngleBegin, m_fElevationAngleEnd, GetIncrementAngleFromLOD(),
                      [&](float e0, float e1) {
                          q.RenderVertex();
                          // The rim points are swapped against the begin cap because this cap
                          // faces the opposite way, forward along the sweep.
                          TubeAt(Center, m_fRadius1, m_fRadius2, fCos, fSin, e0).p.RenderVertex();
                          TubeAt(Center, m_fRadius1, m_fRadius2, fCos, fSin, e1).p.RenderVertex();
                      });
    gl::End();
}

// Needs a current texture, as does SetTapTextureFace; Render calls both only when there is one.
void GLTorusSegment::SetTorusTextureFace() {
    GLInternalVector a, b, c;
    Arc::SliceTextureRectangle(Center, m_fRadius1 + m_fRadius2, m_fBeginAngle, m_fEndAngle, a, b, c);
    m_pDevice->GetCurrentTexture()->SetTextureGenerationPlanes(a, b, c);
}

void GLTorusSegment::SetTapTextureFace(float fTapAngle) {
    const float fCos = Arc::Cos(fTapAngle), fSin = Arc::Sin(fTapAngle);
    const float fInner = m_fRadius1 - m_fRadius2, fOuter = m_fRadius1 + m_fRadius2;
    GLInternalVector a, b, c;
    // The three corners span the square around the tube's cross-section. With radii 3 and 1, the
    // centre at the origin and angle 0, a is (2, 0, −1), b is (2, 0, 1) and c is (4, 0, −1).
    a.SetXYZ(Center.x + fInner * fCos, Center.y + fInner * fSin, Center.z - m_fRadius2);
    b.SetXYZ(a.x, a.y, Center.z + m_fRadius2);
    c.SetXYZ(Center.x + fOuter * fCos, Center.y + fOuter * fSin, Center.z - m_fRadius2);
    m_pDevice->GetCurrentTexture()->SetTextureGenerationPlanes(a, b, c);
}

}  // namespace Vevoror::Chart::ZARazi
