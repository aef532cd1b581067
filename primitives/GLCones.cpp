// The cone, the inverted cone and the cylinder: batched triangles for the cones, strips and fans
// for the cylinder, the textured paths and the rim outlines.
#include <ZARazi/GLCones.h>
#include <ZARazi/GLDevice.h>
#include <ZARazi/GLTexture.h>
#include <ZARazi/GLVertexArray.h>

#include <cmath>

#include "device/GLCalls.h"
#include "primitives/GLArcSampling.h"

namespace Vevoror::Chart::ZARazi {

namespace {

// The box as the round shapes read it.
struct Box {
    float cx, cz;
    float dx, dy, dz;
    float yb, yt;
};

Box BoxOf(const GLAxisParallelPrimitive& s) {
    const GLVector& c = s.Center;
    const GLVector& d = s.Dimensions;
    return {c.x, c.z, d.x, d.y, d.z, c.y - d.y * 0.5f, c.y + d.y * 0.5f};
}

// The point of the elliptical section at angle θ (given by its cosine and sine) and height y.
void SectionPoint(const Box& b, float fCos, float fSin, float y, GLInternalVector& p) {
    p.SetXYZ(b.cx + b.dx * fCos * 0.5f, y, b.cz - b.dz * fSin * 0.5f);
}

// The point at angle 0, written without trigonometry so that a closed ring ends exactly where
// it began.
void SectionStart(const Box& b, float y, GLInternalVector& p) { p.SetXYZ(b.cx + b.dx * 0.5f, y, b.cz); }

// The side is projected along z onto the box's front, the base and caps along y onto its top;
// the coordinate along the projection is 0.
void SetSideTextureFace(GLTexture* pTexture, const Box& b) {
    GLInternalVector a, up, right;
    a.SetXYZ(b.cx - b.dx * 0.5f, b.yb, 0.0f);
    up.SetXYZ(b.cx - b.dx * 0.5f, b.yt, 0.0f);
    right.SetXYZ(b.cx + b.dx * 0.5f, b.yb, 0.0f);
    pTexture->SetTextureGenerationPlanes(a, up, right);
}

void SetCapTextureFace(GLTexture* pTexture, const Box& b) {
    GLInternalVector a, up, right;
    a.SetXYZ(b.cx - b.dx * 0.5f, 0.0f, b.cz + b.dz * 0.5f);
    up.SetXYZ(b.cx - b.dx * 0.5f, 0.0f, b.cz - b.dz * 0.5f);
    right.SetXYZ(b.cx + b.dx * 0.5f, 0.0f, b.cz + b.dz * 0.5f);
    pTexture->SetTextureGenerationPlanes(a, up, right);
}

// The cone and the inverted cone are one shape mirrored top to bottom. The ring lies at the
// base (cap) height, the apex at the opposite end; segment k runs from ring point k − 1 to k.
class ConeBuilder {
public:
    ConeBuilder(const GLAxisParallelPrimitive& s, int32_t nLevelOfDetail, float fStep, bool bInverted, bool bNormals)
        : m_Box(BoxOf(s)),
          m_nSegments(2 * nLevelOfDetail),
          m_fStep(fStep),
          m_bInverted(bInverted),
          m_bNormals(bNormals) {
        m_fRingY = bInverted ? m_Box.yt : m_Box.yb;
        m_fApexY = bInverted ? m_Box.yb : m_Box.yt;
        m_fCapNormalY = bInverted ? 1.0f : -1.0f;
    }

    // Writes the side triangles and, interleaved with them, the base triangles when both are
    // asked for: 3 vertices per segment and part.
    void Write(bool bSide, bool bBase, GLInternalVector* pV, GLInternalVector* pN) const {
        GLInternalVector apex, centre;
        apex.SetXYZ(m_Box.cx, m_fApexY, m_Box.cz);
        centre.SetXYZ(m_Box.cx, m_fRingY, m_Box.cz);
        GLInternalVector prev, prevN, cur, curN;
        prevN.SetZero();
        curN.SetZero();
        RingStart(prev, prevN);
        float fTheta = 0.0f;
        for (int32_t k = 1; k <= m_nSegments; ++k) {
            if (k == m_nSegments) {
                RingStart(cur, curN);
            } else {
                fTheta += m_fStep;
                RingPoint(fTheta, cur, curN);
            }
            if (bSide) {
                // Counter-clockwise from outside: apex, then the ring in the direction that
                // faces away from the axis for the shape's orientation.
                const GLInternalVector& first = m_bInverted ? cur : prev;
                const GLInternalVector& second = m_bInverted ? prev : cur;
                pV[0] = apex;
                pV[1] = first;
                pV[2] = second;
                if (m_bNormals) {
                    pN[0] = prevN;
                    pN[1] = m_bInverted ? curN : prevN;
                    pN[2] = m_bInverted ? prevN : curN;
                }
                pV += 3;
                pN += 3;
            }
            if (bBase) {
                pV[0] = centre;
                pV[1] = m_bInverted ? prev : cur;
                pV[2] = m_bInverted ? cur : prev;
                if (m_bNormals)
                    for (int i = 0; i < 3; ++i) pN[i].SetXYZ(0.0f, m_fCapNormalY, 0.0f);
                pV += 3;
                pN += 3;
            }
            prev = cur;
            prevN = curN;
        }
    }

    // The rim at the ring's height as 2 × level points from angle 0 on, in turn to f.
    template <class F>
    void ForEachRimPoint(F&& f) const {
        float fTheta = 0.0f;
        GLInternalVector p;
        for (int32_t i = 0; i < m_nSegments; ++i) {
            SectionPoint(m_Box, Arc::Cos(fTheta), Arc::Sin(fTheta), m_fRingY, p);
            f(p);
            fTheta += m_fStep;
        }
    }

private:
    // The side normal points away from the axis and tilts towards the apex's far end by the
    // slope of a circular cone of the local radius; it is computed only while normals are sent.
    void SideNormal(float fCos, float fSin, float fRadius, GLInternalVector& n) const {
        const float fAlpha =
            static_cast<float>(std::atan2(static_cast<double>(fRadius), static_cast<double>(m_Box.dy)));
        const float fCosA = Arc::Cos(fAlpha), fSinA = Arc::Sin(fAlpha);
        n.SetXYZ(fCos * fCosA, m_bInverted ? -fSinA : fSinA, -fSin * fCosA);
    }

    void RingStart(GLInternalVector& p, GLInternalVector& n) const {
        SectionStart(m_Box, m_fRingY, p);
        if (m_bNormals) SideNormal(1.0f, 0.0f, m_Box.dx * 0.5f, n);
    }

    void RingPoint(float fTheta, GLInternalVector& p, GLInternalVector& n) const {
        const float fCos = Arc::Cos(fTheta), fSin = Arc::Sin(fTheta);
        SectionPoint(m_Box, fCos, fSin, m_fRingY, p);
        if (m_bNormals) {
            const float rx = m_Box.dx * fCos * 0.5f;
            const float rz = m_Box.dz * fSin * -0.5f;
            const float fRadius = static_cast<float>(std::sqrt(static_cast<double>(rx * rx + rz * rz)));
            SideNormal(fCos, fSin, fRadius, n);
        }
    }

    Box m_Box;
    int32_t m_nSegments;
    float m_fStep;
    bool m_bInverted;
    bool m_bNormals;
    float m_fRingY = 0.0f;
    float m_fApexY = 0.0f;
    float m_fCapNormalY = 0.0f;
};

// Reserves room for the side and/or base triangles of either cone in the shared GL_TRIANGLES
// batch and writes them there; normals only while the device sends them.
void DrawConeParts(const GLAxisParallelPrimitive& s, GLDevice* pDevice, GLVertexArray* pArray, int32_t nLevelOfDetail,
                   float fStep, bool bInverted, bool bSide, bool bBase) {
    const int32_t nCount = (bSide && bBase ? 12 : 6) * nLevelOfDetail;
    GLInternalVector* pV = nullptr;
    GLInternalVector* pN = nullptr;
    pArray->GetVertexSpace(GL_TRIANGLES, nCount, pV, pN);
    ConeBuilder(s, nLevelOfDetail, fStep, bInverted, pDevice->m_bRenderNormals).Write(bSide, bBase, pV, pN);
}


}  // namespace

// ---- GLCone and GLInvertedCone ----

void GLConeBase::Render() {
    if (m_pDevice->GetCurrentTexture() == nullptr) {
        DrawConeAndBase();
        return;
    }
    // Planes apply to whatever is drawn after them: the side is drawn before the base's planes
    // replace its own, and the base stays in the batch.
    m_pArray->FlushArrays();
    SetConeTextureFace();
    DrawCone();
    m_pArray->FlushArraysNC();
    SetBaseTextureFace();
    DrawBase();
}

void GLConeBase::RenderBorder() {
    // The base (or cap) rim as one closed path.
    LinePath rim(*this, 2 * m_nLevelOfDetail, true, true);
    ConeBuilder(*this, m_nLevelOfDetail, GetIncrementAngleFromLOD(), m_bInverted, false)
        .ForEachRimPoint([&](const GLInternalVector& p) { rim.To(p); });
    rim.Finish();
}

void GLConeBase::SetConeTextureFace() { SetSideTextureFace(m_pDevice->GetCurrentTexture(), BoxOf(*this)); }
void GLConeBase::SetBaseTextureFace() { SetCapTextureFace(m_pDevice->GetCurrentTexture(), BoxOf(*this)); }

void GLConeBase::DrawConeAndBase() {
    DrawConeParts(*this, m_pDevice, m_pArray, m_nLevelOfDetail, GetIncrementAngleFromLOD(), m_bInverted, true, true);
}
void GLConeBase::DrawCone() {
    DrawConeParts(*this, m_pDevice, m_pArray, m_nLevelOfDetail, GetIncrementAngleFromLOD(), m_bInverted, true, false);
}
void GLConeBase::DrawBase() {
    DrawConeParts(*this, m_pDevice, m_pArray, m_nLevelOfDetail, GetIncrementAngleFromLOD(), m_bInverted, false, true);
}

// ---- GLCylinder ----

void GLCylinder::Render() {
    m_pArray->FlushArrays();
    const bool bTextured = m_pDevice->GetCurrentTexture() != nullptr;
    if (bTextured) SetTubeTextureFace();
    DrawTube();
    if (!m_bDrawTaps) return;
    if (bTextured) SetTapsTextureFace();
    DrawTaps();
}

void GLCylinder::DrawTube() {
    const Box b = BoxOf(*this);
    const int32_t nSegments = 2 * m_nLevelOfDetail;
    const float fStep = GetIncrementAngleFromLOD();
    GLInternalVector* pV = nullptr;
    GLInternalVector* pN = nullptr;
    m_pArray->OccupyArray(GL_TRIANGLE_STRIP, 2 * nSegments + 2, pV, pN);
    float fTheta = 0.0f;
    for (int32_t k = 0; k < nSegments; ++k) {
        const float fCos = Arc::Cos(fTheta), fSin = Arc::Sin(fTheta);
        SectionPoint(b, fCos, fSin, b.yt, pV[0]);
        SectionPoint(b, fCos, fSin, b.yb, pV[1]);
        pN[0].SetXYZ(fCos, 0.0f, -fSin);
        pN[1] = pN[0];
        pV += 2;
        pN += 2;
        fTheta += fStep;
    }
    SectionStart(b, b.yt, pV[0]);
    SectionStart(b, b.yb, pV[1]);
    pN[0].SetXYZ(1.0f, 0.0f, 0.0f);
    pN[1] = pN[0];
    m_pArray->FlushArraysNC();
}

void GLCylinder::DrawTaps() {
    const Box b = BoxOf(*this);
    const int32_t nSegments = 2 * m_nLevelOfDetail;
    const float fStep = GetIncrementAngleFromLOD();
    const int32_t nCount = nSegments + 2;
    GLInternalVector* pV = nullptr;
    GLInternalVector* pN = nullptr;

    // Top: counter-clockwise seen from above.
    m_pArray->OccupyArray(GL_TRIANGLE_FAN, nCount, pV, pN);
    pV[0].SetXYZ(b.cx, b.yt, b.cz);
    float fTheta = 0.0f;
    for (int32_t k = 0; k < nSegments; ++k) {
        SectionPoint(b, Arc::Cos(fTheta), Arc::Sin(fTheta), b.yt, pV[1 + k]);
        fTheta += fStep;
    }
    SectionStart(b, b.yt, pV[nSegments + 1]);
    for (int32_t i = 0; i < nCount; ++i) pN[i].SetXYZ(0.0f, 1.0f, 0.0f);
    m_pArray->FlushArraysNC();

    // Bottom: the top's angles backwards, clockwise seen from above.
    m_pArray->OccupyArray(GL_TRIANGLE_FAN, nCount, pV, pN);
    pV[0].SetXYZ(b.cx, b.yb, b.cz);
    SectionStart(b, b.yb, pV[1]);
    float fPsi = fTheta - fStep;
    for (int32_t i = 2; i <= nSegments; ++i) {
        SectionPoint(b, Arc::Cos(fPsi), Arc::Sin(fPsi), b.yb, pV[i]);
        fPsi -= fStep;
    }
    pV[nSegments + 1] = pV[1];
    for (int32_t i = 0; i < nCount; ++i) pN[i].SetXYZ(0.0f, -1.0f, 0.0f);
    m_pArray->FlushArraysNC();
}

void GLCylinder::SetTubeTextureFace() { SetSideTextureFace(m_pDevice->GetCurrentTexture(), BoxOf(*this)); }
void GLCylinder::SetTapsTextureFace() { SetCapTextureFace(m_pDevice->GetCurrentTexture(), BoxOf(*this)); }

void GLCylinder::RenderBorder() { WireBorders(GetIncrementAngleFromLOD()); }

void GLCylinder::WireBorders(float fIncrementAngle) {
    const Box b = BoxOf(*this);
    GLInternalVector prevTop, prevBottom, top, bottom;
    SectionStart(b, b.yt, prevTop);
    SectionStart(b, b.yb, prevBottom);
    // Each step joins the previous points of both rims to the next ones.
    const auto step = [&] {
        GLInternalVector* pV = BatchLines(4);
        pV[0] = prevTop;
        pV[1] = top;
        pV[2] = prevBottom;
        pV[3] = bottom;
        prevTop = top;
        prevBottom = bottom;
    };
    for (float fTheta = fIncrementAngle; fTheta < 6.2831855f; fTheta += fIncrementAngle) {
        const float fCos = Arc::Cos(fTheta), fSin = Arc::Sin(fTheta);
        SectionPoint(b, fCos, fSin, b.yt, top);
        SectionPoint(b, fCos, fSin, b.yb, bottom);
        step();
    }
    SectionStart(b, b.yt, top);
    SectionStart(b, b.yb, bottom);
    step();
}

}  // namespace Vevoror::Chart::ZARazi
