// The smooth-edge bar: its measures, flat faces, flat rims, quarter tubes and corner patches,
// drawn untextured in one run or textured in groups that share a projection.
#include <ZARazi/GLSmoothEdgeBar.h>

#include <ZARazi/GLDevice.h>
#include <ZARazi/GLSphere.h>
#include <ZARazi/GLTexture.h>
#include <ZARazi/GLUtils.h>

#include "device/GLCalls.h"

#include <cmath>

namespace Vevoror::Chart::ZARazi {

namespace {

using R = GLSmoothBarRenderInfo;

float Cos(float fAngle) { return static_cast<float>(std::cos(static_cast<double>(fAngle))); }
float Sin(float fAngle) { return static_cast<float>(std::sin(static_cast<double>(fAngle))); }

GLInternalVector Vector(float x, float y, float z) {
    GLInternalVector v;
    v.SetXYZ(x, y, z);
    return v;
}

// Calls emit(θ) for the samples of the arc a..b in the order they are taken: from the start,
// a, a + step, a + 2 step, ... while below b (accumulated in single precision), then b itself;
// from the end, b, b − step, ... while above a, then a. An empty arc (a not below b) gives its
// far end alone. A step that does not move the angle on ends the stepping early.
template <class Emit>
void SampleArc(float a, float b, float fStep, bool bFromEnd, Emit emit) {
    if (!bFromEnd) {
        if (a < b) {
            for (float t = a;;) {
                emit(t);
                const float fNext = t + fStep;
                if (!(fNext < b) || !(fNext > t)) break;
                t = fNext;
            }
        }
        emit(b);
    } else {
        if (a < b) {
            for (float t = b;;) {
                emit(t);
                const float fNext = t - fStep;
                if (!(fNext > a) || !(fNext < t)) break;
                t = fNext;
            }
        }
        emit(a);
    }
}

// The samples of an arc, taken from whichever end bFromEnd says, emitted with the angle rising
// (bRising) or falling. Emitting against the order of taking goes through a buffer that holds a
// full turn at the finest level of detail; a longer arc is emitted as taken from the other end.
template <class Emit>
void EmitArc(float a, float b, float fStep, bool bFromEnd, bool bRising, Emit emit) {
    if (bFromEnd != bRising) {
        SampleArc(a, b, fStep, bFromEnd, emit);
        return;
    }
    float arrSamples[2 * GLSmoothEdgeBar::cMaxLevelOfDetail + 3];
    constexpr int cCapacity = int(sizeof(arrSamples) / sizeof(arrSamples[0]));
    int n = 0;
    SampleArc(a, b, fStep, bFromEnd, [&](float t) {
        if (n < cCapacity) arrSamples[n] = t;
        ++n;
    });
    if (n > cCapacity) {
        SampleArc(a, b, fStep, !bFromEnd, emit);
        return;
    }
    while (n > 0) emit(arrSamples[--n]);
}

// The pieces of the rounding. Each names the render-info planes it sits on, its arc, and
// whether it samples the arc from the end so as to meet its neighbours' samples.
struct VerticalEdge {
    float R::*pX;
    float R::*pZ;
    float fBegin, fEnd;
    bool bFromEnd;
};
enum { veRightBack, veLeftBack, veLeftFront, veRightFront };
// The corner patches run their elevation the other way round along the left edges.
constexpr VerticalEdge c_VerticalEdges[] = {
    {&R::fRightInner, &R::fBackInner, fRad0, fRad90, false},
    {&R::fLeftInner, &R::fBackInner, fRad90, fRad180, true},
    {&R::fLeftInner, &R::fFrontInner, fRad180, fRad270, true},
    {&R::fRightInner, &R::fFrontInner, fRad270, fRad360, false},
};

// A tube along a rim: along x (about the plane pAcross in z) or along z (about the plane
// pAcross in x), on the top or the bottom rim.
struct RimEdge {
    bool bAlongX;
    bool bTop;
    float R::*pAcross;
    float fBegin, fEnd;
    bool bFromEnd;
};
enum { reTopBack, reTopFront, reTopRight, reTopLeft, reBottomFront, reBottomBack, reBottomLeft, reBottomRight };
// The top corner patches run their elevation the other way round along the top tubes along x.
constexpr RimEdge c_RimEdges[] = {
    {true, true, &R::fBackInner, fRad0, fRad90, true},
    {true, true, &R::fFrontInner, fRad90, fRad180, true},
    {false, true, &R::fRightInner, fRad0, fRad90, false},
    {false, true, &R::fLeftInner, fRad90, fRad180, false},
    {true, false, &R::fFrontInner, fRad180, fRad270, false},
    {true, false, &R::fBackInner, fRad270, fRad360, false},
    {false, false, &R::fLeftInner, fRad180, fRad270, false},
    {false, false, &R::fRightInner, fRad270, fRad360, false},
};

struct Corner {
    float R::*pX;
    bool bTop;
    float R::*pZ;
    float fStartXY, fEndXY, fStartYZ, fEndYZ;
};
enum {
    coTopLeftFront,
    coTopRightFront,
    coTopLeftBack,
    coTopRightBack,
    coBottomRightBack,
    coBottomLeftBack,
    coBottomLeftFront,
    coBottomRightFront
};
constexpr Corner c_Corners[] = {
    {&R::fLeftInner, true, &R::fFrontInner, fRad90, fRad180, -fRad90, fRad0},
    {&R::fRightInner, true, &R::fFrontInner, fRad0, fRad90, -fRad90, fRad0},
    {&R::fLeftInner, true, &R::fBackInner, fRad90, fRad180, fRad0, fRad90},
    {&R::fRightInner, true, &R::fBackInner, fRad0, fRad90, fRad0, fRad90},
    {&R::fRightInner, false, &R::fBackInner, fRad270, fRad360, fRad0, fRad90},
    {&R::fLeftInner, false, &R::fBackInner, fRad180, fRad270, fRad0, fRad90},
    {&R::fLeftInner, false, &R::fFrontInner, fRad180, fRad270, -fRad90, fRad0},
    {&R::fRightInner, false, &R::fFrontInner, fRad270, fRad360, -fRad90, fRad0},
};

// The rounded corners of a flat rim, in drawing order: left-front, right-front, left-back,
// right-back; each samples its arc as the vertical edge below or above it does.
constexpr VerticalEdge c_FlatCorners[] = {
    {&R::fLeftInner, &R::fFrontInner, fRad180, fRad270, true},
    {&R::fRightInner, &R::fFrontInner, fRad270, fRad360, false},
    {&R::fLeftInner, &R::fBackInner, fRad90, fRad180, true},
    {&R::fRightInner, &R::fBackInner, fRad0, fRad90, false},
};

}  // namespace

GLSmoothEdgeBar::GLSmoothEdgeBar() {
    m_nEdgePercent = 25;
    m_bHasTopEdge = true;
    m_bHasBottomEdge = true;
}

void GLSmoothEdgeBar::InitRenderInfo(GLSmoothBarRenderInfo& r) const {
    r.fIncrementAngle = GetIncrementAngleFromLOD();
    InitEdgeMeasures(r);
}

void GLSmoothEdgeBar::Render() {
    if (m_pDevice->GetCurrentTexture() == nullptr)
        RenderNoTexture();
    else
        RenderWithTexture();
}

// ---- flat faces ----

void GLSmoothEdgeBar::TopFace(const R& r) {
    gl::Begin(GL_QUADS);
    gl::Normal3f(0, 1, 0);
    gl::Vertex3f(r.fLeftInner, r.fTop, r.fFrontInner);
    gl::Vertex3f(r.fRightInner, r.fTop, r.fFrontInner);
    gl::Vertex3f(r.fRightInner, r.fTop, r.fBackInner);
    gl::Vertex3f(r.fLeftInner, r.fTop, r.fBackInner);
    gl::End();
}

void GLSmoothEdgeBar::BottomFace(const R& r) {
    gl::Begin(GL_QUADS);
    gl::Normal3f(0, -1, 0);
    gl::Vertex3f(r.fRightInner, r.fBottom, r.fFrontInner);
    gl::Vertex3f(r.fLeftInner, r.fBottom, r.fFrontInner);
    gl::Vertex3f(r.fLeftInner, r.fBottom, r.fBackInner);
    gl::Vertex3f(r.fRightInner, r.fBottom, r.fBackInner);
    gl::End();
}

void GLSmoothEdgeBar::FrontFace(const R& r) {
    gl::Normal3f(0, 0, 1);
    gl::Vertex3f(r.fLeftInner, r.fBottomInner, r.fFront);
    gl::Vertex3f(r.fRightInner, r.fBottomInner, r.fFront);
    gl::Vertex3f(r.fRightInner, r.fTopInner, r.fFront);
    gl::Vertex3f(r.fLeftInner, r.fTopInner, r.fFront);
}

void GLSmoothEdgeBar::LeftFace(const R& r) {
    gl::Normal3f(-1, 0, 0);
    gl::Vertex3f(r.fLeft, r.fBottomInner, r.fBackInner);
    gl::Vertex3f(r.fLeft, r.fBottomInner, r.fFrontInner);
    gl::Vertex3f(r.fLeft, r.fTopInner, r.fFrontInner);
    gl::Vertex3f(r.fLeft, r.fTopInner, r.fBackInner);
}

void GLSmoothEdgeBar::BackFace(const R& r) {
    gl::Normal3f(0, 0, -1);
    gl::Vertex3f(r.fRightInner, r.fBottomInner, r.fBack);
    gl::Vertex3f(r.fLeftInner, r.fBottomInner, r.fBack);
    gl::Vertex3f(r.fLeftInner, r.fTopInner, r.fBack);
    gl::Vertex3f(r.fRightInner, r.fTopInner, r.fBack);
}

void GLSmoothEdgeBar::RightFace(const R& r) {
    gl::Normal3f(1, 0, 0);
    gl::Vertex3f(r.fRight, r.fBottomInner, r.fFrontInner);
    gl::Vertex3f(r.fRight, r.fBottomInner, r.fBackInner);
    gl::Vertex3f(r.fRight, r.fTopInner, r.fBackInner);
    gl::Vertex3f(r.fRight, r.fTopInner, r.fFrontInner);
}

// ---- flat rims ----

void GLSmoothEdgeBar::DrawTopFaceRects(const R& r) {
    const float y = r.fTop;
    gl::Begin(GL_QUADS);
    // front
    gl::Vertex3f(r.fLeftInner, y, r.fFront);
    gl::Vertex3f(r.fRightInner, y, r.fFront);
    gl::Vertex3f(r.fRightInner, y, r.fFrontInner);
    gl::Vertex3f(r.fLeftInner, y, r.fFrontInner);
    // back
    gl::Vertex3f(r.fLeftInner, y, r.fBackInner);
    gl::Vertex3f(r.fRightInner, y, r.fBackInner);
    gl::Vertex3f(r.fRightInner, y, r.fBack);
    gl::Vertex3f(r.fLeftInner, y, r.fBack);
    // right
    gl::Vertex3f(r.fRightInner, y, r.fFrontInner);
    gl::Vertex3f(r.fRight, y, r.fFrontInner);
    gl::Vertex3f(r.fRight, y, r.fBackInner);
    gl::Vertex3f(r.fRightInner, y, r.fBackInner);
    // left
    gl::Vertex3f(r.fLeft, y, r.fFrontInner);
    gl::Vertex3f(r.fLeftInner, y, r.fFrontInner);
    gl::Vertex3f(r.fLeftInner, y, r.fBackInner);
    gl::Vertex3f(r.fLeft, y, r.fBackInner);
    gl::End();
}

void GLSmoothEdgeBar::DrawBottomFaceRects(const R& r) {
    const float y = r.fBottom;
    gl::Begin(GL_QUADS);
    // front
    gl::Vertex3f(r.fRightInner, y, r.fFront);
    gl::Vertex3f(r.fLeftInner, y, r.fFront);
    gl::Vertex3f(r.fLeftInner, y, r.fFrontInner);
    gl::Vertex3f(r.fRightInner, y, r.fFrontInner);
    // back
    gl::Vertex3f(r.fRightInner, y, r.fBackInner);
    gl::Vertex3f(r.fLeftInner, y, r.fBackInner);
    gl::Vertex3f(r.fLeftInner, y, r.fBack);
    gl::Vertex3f(r.fRightInner, y, r.fBack);
    // right
    gl::Vertex3f(r.fRight, y, r.fFrontInner);
    gl::Vertex3f(r.fRightInner, y, r.fFrontInner);
    gl::Vertex3f(r.fRightInner, y, r.fBackInner);
    gl::Vertex3f(r.fRight, y, r.fBackInner);
    // left
    gl::Vertex3f(r.fLeftInner, y, r.fFrontInner);
    gl::Vertex3f(r.fLeft, y, r.fFrontInner);
    gl::Vertex3f(r.fLeft, y, r.fBackInner);
    gl::Vertex3f(r.fLeftInner, y, r.fBackInner);
    gl::End();
}

void GLSmoothEdgeBar::DrawTopCircleSegment(const GLInternalVector& vc, float fBeginAngle, float fEndAngle,
                                           const R& r, bool bFromEnd) {
    gl::Begin(GL_TRIANGLE_FAN);
    vc.RenderVertex();
    EmitArc(fBeginAngle, fEndAngle, r.fIncrementAngle, bFromEnd, true, [&](float t) {
        gl::Vertex3f(vc.x + r.fEdge * Cos(t), vc.y, vc.z - r.fEdge * Sin(t));
    });
    gl::End();
}

// The same fan with the angle falling, so that it faces down.
void GLSmoothEdgeBar::DrawBottomCircleSegment(const GLInternalVector& vc, float fBeginAngle, float fEndAngle,
                                              const R& r, bool bFromEnd) {
    gl::Begin(GL_TRIANGLE_FAN);
    vc.RenderVertex();
    EmitArc(fBeginAngle, fEndAngle, r.fIncrementAngle, bFromEnd, false, [&](float t) {
        gl::Vertex3f(vc.x + r.fEdge * Cos(t), vc.y, vc.z - r.fEdge * Sin(t));
    });
    gl::End();
}

// ---- tubes ----

// Taken from the end, a strip's pairs come in reverse order; swapping the two vertices of
// every pair keeps the strip's winding.

void GLSmoothEdgeBar::DrawXTube(float fBeginAngle, float fEndAngle, const GLInternalVector& vc,
                                const GLInternalVector& vd, const R& r, bool bFromEnd) {
    const float x1 = bFromEnd ? r.fLeftInner : r.fRightInner;
    const float x2 = bFromEnd ? r.fRightInner : r.fLeftInner;
    gl::Begin(GL_TRIANGLE_STRIP);
    SampleArc(fBeginAngle, fEndAngle, r.fIncrementAngle, bFromEnd, [&](float t) {
        const float s = Sin(t), c = Cos(t);
        const float y = vc.y + vd.y * s, z = vc.z - vd.z * c;
        gl::Normal3f(0, s, -c);
        gl::Vertex3f(x1, y, z);
        gl::Vertex3f(x2, y, z);
    });
    gl::End();
}

void GLSmoothEdgeBar::DrawYTube(float fBeginAngle, float fEndAngle, const GLInternalVector& vc,
                                const GLInternalVector& vd, const R& r, bool bFromEnd) {
    const float y1 = bFromEnd ? r.fBottomInner : r.fTopInner;
    const float y2 = bFromEnd ? r.fTopInner : r.fBottomInner;
    gl::Begin(GL_TRIANGLE_STRIP);
    SampleArc(fBeginAngle, fEndAngle, r.fIncrementAngle, bFromEnd, [&](float t) {
        const float s = Sin(t), c = Cos(t);
        const float x = vc.x + vd.x * c, z = vc.z - vd.z * s;
        gl::Normal3f(c, 0, -s);
        gl::Vertex3f(x, y1, z);
        gl::Vertex3f(x, y2, z);
    });
    gl::End();
}

void GLSmoothEdgeBar::DrawZTube(float fBeginAngle, float fEndAngle, const GLInternalVector& vc,
                                const GLInternalVector& vd, const R& r, bool bFromEnd) {
    const float z1 = bFromEnd ? r.fBackInner : r.fFrontInner;
    const float z2 = bFromEnd ? r.fFrontInner : r.fBackInner;
    gl::Begin(GL_TRIANGLE_STRIP);
    SampleArc(fBeginAngle, fEndAngle, r.fIncrementAngle, bFromEnd, [&](float t) {
        const float s = Sin(t), c = Cos(t);
        const float x = vc.x + vd.x * c, y = vc.y + vd.y * s;
        gl::Normal3f(c, s, 0);
        gl::Vertex3f(x, y, z1);
        gl::Vertex3f(x, y, z2);
    });
    gl::End();
}

// ---- the pieces ----

void GLSmoothEdgeBar::DrawVerticalEdge(int nEdge, const R& r) {
    const VerticalEdge& e = c_VerticalEdges[nEdge];
    DrawYTube(e.fBegin, e.fEnd, Vector(r.*e.pX, Center.y, r.*e.pZ), Vector(r.fEdge, 0, r.fEdge), r, e.bFromEnd);
}

void GLSmoothEdgeBar::DrawRimEdge(int nEdge, const R& r) {
    const RimEdge& e = c_RimEdges[nEdge];
    const float y = e.bTop ? r.fTopInner : r.fBottomInner;
    const float fRim = e.bTop ? r.fTopEdge : r.fBottomEdge;
    if (e.bAlongX)
        DrawXTube(e.fBegin, e.fEnd, Vector(Center.x, y, r.*e.pAcross), Vector(0, fRim, r.fEdge), r, e.bFromEnd);
    else
        DrawZTube(e.fBegin, e.fEnd, Vector(r.*e.pAcross, y, Center.z), Vector(r.fEdge, fRim, 0), r, e.bFromEnd);
}

void GLSmoothEdgeBar::DrawCorner(int nCorner, const R& r) {
    const Corner& c = c_Corners[nCorner];
    GLSphereSegment s;
    s.m_vecCenter.SetXYZ(r.*c.pX, c.bTop ? r.fTopInner : r.fBottomInner, r.*c.pZ);
    s.m_vecRadius.SetXYZ(r.fEdge, c.bTop ? r.fTopEdge : r.fBottomEdge, r.fEdge);
    s.SetAnglesXY(c.fStartXY, c.fEndXY);
    s.SetAnglesYZ(c.fStartYZ, c.fEndYZ);
    s.Render(r.fIncrementAngle);
}

void GLSmoothEdgeBar::DrawFlatCorners(bool bTop, const R& r) {
    for (const VerticalEdge& e : c_FlatCorners) {
        const GLInternalVector vc = Vector(r.*e.pX, bTop ? r.fTop : r.fBottom, r.*e.pZ);
        if (bTop)
            DrawTopCircleSegment(vc, e.fBegin, e.fEnd, r, e.bFromEnd);
        else
            DrawBottomCircleSegment(vc, e.fBegin, e.fEnd, r, e.bFromEnd);
    }
}

// ---- the whole bar ----

void GLSmoothEdgeBar::RenderNoTexture() {
    R r;
    InitRenderInfo(r);

    if (r.fTopInner > r.fBottomInner) {
        gl::Begin(GL_QUADS);
        FrontFace(r);
        LeftFace(r);
        BackFace(r);
        RightFace(r);
        gl::End();
        DrawVerticalEdge(veRightBack, r);
        DrawVerticalEdge(veLeftBack, r);
        DrawVerticalEdge(veLeftFront, r);
        DrawVerticalEdge(veRightFront, r);
    }

    TopFace(r);
    if (m_bHasTopEdge) {
        DrawRimEdge(reTopBack, r);
        DrawRimEdge(reTopFront, r);
        DrawRimEdge(reTopRight, r);
        DrawRimEdge(reTopLeft, r);
        DrawCorner(coTopLeftFront, r);
        DrawCorner(coTopRightFront, r);
        DrawCorner(coTopLeftBack, r);
        DrawCorner(coTopRightBack, r);
    } else {
        DrawTopFaceRects(r);
        DrawFlatCorners(true, r);
    }

    BottomFace(r);
    if (m_bHasBottomEdge) {
        DrawRimEdge(reBottomFront, r);
        DrawRimEdge(reBottomBack, r);
        DrawRimEdge(reBottomLeft, r);
        DrawRimEdge(reBottomRight, r);
        DrawCorner(coBottomRightBack, r);
        DrawCorner(coBottomLeftBack, r);
        DrawCorner(coBottomLeftFront, r);
        DrawCorner(coBottomRightFront, r);
    } else {
        DrawBottomFaceRects(r);
        DrawFlatCorners(false, r);
    }
}

void GLSmoothEdgeBar::RenderWithTexture() {
    R r;
    InitRenderInfo(r);
    GLTexture* pTexture = m_pDevice->GetCurrentTexture();
    const bool bStraight = r.fTopInner > r.fBottomInner;
    m_pDevice->FlushArrays();

    // From the front: the front and back, the vertical edges and the rims along x.
    pTexture->SetTextureGenerationPlanes(Vector(r.fLeft, r.fBottom, r.fFront), Vector(r.fLeft, r.fTop, r.fFront),
                                         Vector(r.fRight, r.fBottom, r.fFront));
    if (bStraight) {
        gl::Begin(GL_QUADS);
        FrontFace(r);
        gl::End();
        DrawVerticalEdge(veLeftFront, r);
        DrawVerticalEdge(veRightFront, r);
    }
    if (m_bHasTopEdge) {
        DrawRimEdge(reTopFront, r);
        DrawCorner(coTopLeftFront, r);
        DrawCorner(coTopRightFront, r);
    }
    if (m_bHasBottomEdge) {
        DrawRimEdge(reBottomFront, r);
        DrawCorner(coBottomLeftFront, r);
        DrawCorner(coBottomRightFront, r);
    }
    if (bStraight) {
        gl::Begin(GL_QUADS);
        BackFace(r);
        gl::End();
        DrawVerticalEdge(veRightBack, r);
        DrawVerticalEdge(veLeftBack, r);
    }
    if (m_bHasTopEdge) {
        DrawRimEdge(reTopBack, r);
        DrawCorner(coTopLeftBack, r);
        DrawCorner(coTopRightBack, r);
    }
    if (m_bHasBottomEdge) {
        DrawRimEdge(reBottomBack, r);
        DrawCorner(coBottomRightBack, r);
        DrawCorner(coBottomLeftBack, r);
    }

    // From the right: the two sides and the rims along z.
    pTexture->SetTextureGenerationPlanes(Vector(r.fRight, r.fBottom, r.fFront), Vector(r.fRight, r.fTop, r.fFront),
                                         Vector(r.fRight, r.fBottom, r.fBack));
    if (bStraight) {
        gl::Begin(GL_QUADS);
        RightFace(r);
        gl::End();
    }
    if (m_bHasTopEdge) DrawRimEdge(reTopRight, r);
    if (m_bHasBottomEdge) DrawRimEdge(reBottomRight, r);
    if (bStraight) {
        gl::Begin(GL_QUADS);
        LeftFace(r);
        gl::End();
    }
    if (m_bHasTopEdge) DrawRimEdge(reTopLeft, r);
    if (m_bHasBottomEdge) DrawRimEdge(reBottomLeft, r);

    // From above: the top and bottom faces with their flat rims over the whole outer rectangle.
    pTexture->SetTextureGenerationPlanes(Vector(r.fLeft, r.fTop, r.fFront), Vector(r.fLeft, r.fTop, r.fBack),
                                         Vector(r.fRight, r.fTop, r.fFront));
    TopFace(r);
    if (!m_bHasTopEdge) {
        DrawTopFaceRects(r);
        DrawFlatCorners(true, r);
    }
    BottomFace(r);
    if (!m_bHasBottomEdge) {
        DrawBottomFaceRects(r);
        DrawFlatCorners(false, r);
    }
}

}  // namespace Vevoror::Chart::ZARazi
