// Slices of the pyramid and the cone: the cuts and cross-sections, the sides and caps drawn from
// the shared array (the textured pyramid's sides in immediate mode), and the outlines.
#include <ZARazi/GLIntersectedPrimitives.h>

#include <ZARazi/GLDevice.h>
#include <ZARazi/GLTexture.h>
#include <ZARazi/GLVertexArray.h>

#include <cmath>

#include "device/GLCalls.h"
#include "primitives/GLArcSampling.h"

namespace Vevoror::Chart::ZARazi {

namespace {

// The direction of side i (front, right, back, left) in x and z.
constexpr int32_t c_cos[4] = {0, 1, 0, -1};
// SideNormal negates the sine for z, so the front (-1) looks towards +z and the back (1) towards
// -z.
constexpr int32_t c_sin[4] = {-1, 0, 1, 0};

GLInternalVector Vector(float x, float y, float z) {
    GLInternalVector v;
    v.SetXYZ(x, y, z);
    return v;
}

float Atan2(float y, float x) { return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x))); }

}  // namespace

// ---- GLIntersectedPrimitive ----

void GLIntersectedPrimitive::PrepareRenderInfo(GLIntersectedPrimitiveInfo& ri) const {
    // Sorts the two cuts and clamps them to the body, so that yb <= fLowY <= fHiY <= yt for a
    // non-negative height, whichever cut was given first.
    const float yt = Center.y + Dimensions.y * 0.5f;
    const float yb = Center.y - Dimensions.y * 0.5f;
    float lo = m_fIntersectCoord1 < m_fIntersectCoord2 ? m_fIntersectCoord1 : m_fIntersectCoord2;
    float hi = m_fIntersectCoord1 < m_fIntersectCoord2 ? m_fIntersectCoord2 : m_fIntersectCoord1;
    // Handles cuts that both miss the body. For a body from 0 to 10 and cuts at 12 and 15, lo
    // drops to 10 and the slice becomes empty at the top; without this step fLowY would be 12,
    // above fHiY at 10.
    if (lo > yt) lo = yt;
    if (hi < yb) hi = yb;
    ri.fLowY = lo > yb ? lo : yb;
    ri.fHiY = hi < yt ? hi : yt;

    const float fHalfX = Dimensions.x * 0.5f, fHalfZ = Dimensions.z * 0.5f;
    // The slopes further down divide by the height, so a zero height has to leave here. Both cuts
    // then lie at Center.y.
    if (Dimensions.y == 0.0f) {
        // A shape without height: full size on the base side, nothing on the apex side.
        ri.fHiRadiusX = m_bInverted ? fHalfX : 0.0f;
        ri.fHiRadiusZ = m_bInverted ? fHalfZ : 0.0f;
        ri.fLowRadiusX = m_bInverted ? 0.0f : fHalfX;
        ri.fLowRadiusZ = m_bInverted ? 0.0f : fHalfZ;
        return;
    }
    // The half-extent at a height is its distance from the apex times the slope.
    const float kx = Dimensions.x / (Dimensions.y * 2.0f);
    const float kz = Dimensions.z / (Dimensions.y * 2.0f);
    // The apex is at yt, or at yb when inverted. For width 4, y from 0 to 10 and cuts at 2 and 6,
    // kx is 0.2: upright, the upper half-width is 4 * 0.2 = 0.8 and the lower 8 * 0.2 = 1.6;
    // inverted they are 1.2 and 0.4.
    const float fHiFromApex = m_bInverted ? ri.fHiY - yb : yt - ri.fHiY;
    const float fLowFromApex = m_bInverted ? ri.fLowY - yb : yt - ri.fLowY;
    ri.fHiRadiusX = fHiFromApex * kx;
    ri.fHiRadiusZ = fHiFromApex * kz;
    ri.fLowRadiusX = fLowFromApex * kx;
    ri.fLowRadiusZ = fLowFromApex * kz;
}

// The upper outline is dropped only when an upright shape is cut at its apex, where both radii are
// exactly zero and the outline would shrink to a point. An inverted shape has its base on top and
// keeps it.
bool GLIntersectedPrimitive::DrawsHiOutline(const GLIntersectedPrimitiveInfo& ri) const {
    return m_bInverted || ri.fHiRadiusX != 0.0f || ri.fHiRadiusZ != 0.0f;
}

// The mirror case: only an inverted shape can have its apex at the lower cut.
bool GLIntersectedPrimitive::DrawsLowOutline(const GLIntersectedPrimitiveInfo& ri) const {
    return !m_bInverted || ri.fLowRadiusX != 0.0f || ri.fLowRadiusZ != 0.0f;
}

// ---- GLIntersectedPyramid ----

void GLIntersectedPyramid::PrepareCoordinates(GLIntersectedPyramidInfo& p) const {
    // Turns the radii into absolute edges, so PrepareRenderInfo has to fill them in first. Front
    // is the larger z.
    p.fLowLeft = Center.x - p.fLowRadiusX;
    p.fLowRight = Center.x + p.fLowRadiusX;
    p.fLowFront = Center.z + p.fLowRadiusZ;
    p.fLowBack = Center.z - p.fLowRadiusZ;
    p.fHiLeft = Center.x - p.fHiRadiusX;
    p.fHiRight = Center.x + p.fHiRadiusX;
    p.fHiFront = Center.z + p.fHiRadiusZ;
    p.fHiBack = Center.z - p.fHiRadiusZ;
}

// Takes the slope from the full shape, not from the slice, so moving the cuts leaves the lighting
// unchanged. Even sides face along z and odd ones along x. With half-width 3 and height 4 the
// right side gets (0.8, 0.6, 0), or (0.8, -0.6, 0) when inverted. nSideIndex has to be 0 to 3.
GLInternalVector GLIntersectedPyramid::SideNormal(int nSideIndex) const {
    // The side leans back from the base towards the apex by atan(half-extent / height).
    const double h = (nSideIndex % 2 == 0 ? Dimensions.z : Dimensions.x) * 0.5f;
    // atan2 accepts a zero height: the angle becomes a right angle and the normal points straight
    // up or down, apart from rounding.
    const double fAlpha = std::atan2(h, static_cast<double>(Dimensions.y));
    const float fCos = static_cast<float>(std::cos(fAlpha));
    const float fSin = static_cast<float>(std::sin(fAlpha));
    return Vector(float(c_cos[nSideIndex]) * fCos, m_bInverted ? -fSin : fSin, -float(c_sin[nSideIndex]) * fCos);
}

void GLIntersectedPyramid::SetSideNormal(int nSideIndex) const {
    if (m_pDevice->m_bRenderNormals) SideNormal(nSideIndex).RenderNormal();
}

namespace {

// The four corners of side i, counter-clockwise from outside: two on the lower cut, then two
// on the upper one.
void SideCorners(const GLIntersectedPyramidInfo& p, int i, GLInternalVector* q) {
    // One row per side, one column per corner. The upper pair runs against the lower pair, as in
    // left, right, then right, left for the front; with both in the same direction the quad would
    // cross itself.
    const float lx[4][2] = {{p.fLowLeft, p.fLowRight}, {p.fLowRight, p.fLowRight}, {p.fLowRight, p.fLowLeft},
                            {p.fLowLeft, p.fLowLeft}};
    const float lz[4][2] = {{p.fLowFront, p.fLowFront}, {p.fLowFront, p.fLowBack}, {p.fLowBack, p.fLowBack},
                            {p.fLowBack, p.fLowFront}};
    const float hx[4][2] = {{p.fHiRight, p.fHiLeft}, {p.fHiRight, p.fHiRight}, {p.fHiLeft, p.fHiRight},
                            {p.fHiLeft, p.fHiLeft}};
    const float hz[4][2] = {{p.fHiFront, p.fHiFront}, {p.fHiBack, p.fHiFront}, {p.fHiBack, p.fHiBack},
                            {p.fHiFront, p.fHiBack}};
    q[0].SetXYZ(lx[i][0], p.fLowY, lz[i][0]);
    q[1].SetXYZ(lx[i][1], p.fLowY, lz[i][1]);
    q[2].SetXYZ(hx[i][0], p.fHiY, hz[i][0]);
    q[3].SetXYZ(hx[i][1], p.fHiY, hz[i][1]);
}

// A cross-section's corners in the order left-front, right-front, right-back, left-back.
void SectionCorners(float fLeft, float fRight, float fFront, float fBack, float y, GLInternalVector* q) {
    // This order is counter-clockwise seen from above, so the upper cap can use it unchanged while
    // the lower cap has to reverse it.
    q[0].SetXYZ(fLeft, y, fFront);
    q[1].SetXYZ(fRight, y, fFront);
    q[2].SetXYZ(fRight, y, fBack);
    q[3].SetXYZ(fLeft, y, fBack);
}

}  // namespace

void GLIntersectedPyramid::Render() {
    GLIntersectedPyramidInfo p;
    PrepareRenderInfo(p);
    PrepareCoordinates(p);
    // Geometry still pending in the shared array has to be drawn first, or the texture planes set
    // below would apply to it.
    m_pArray->FlushArrays();
    GLTexture* pTexture = m_pDevice->GetCurrentTexture();
    if (pTexture == nullptr) {
        DrawPyramidSides(p);
        if (p.CanRenderHiPolygons()) DrawHiRect(p);
        if (p.CanRenderLowPolygons()) DrawLowRect(p);
        return;
    }
    DrawTexturedPyramidSides(p);
    if (p.CanRenderHiPolygons()) {
        // The points are the cap's left-front, left-back and right-front corners, so the picture
        // spans this cross-section exactly. Their y stays 0 because only x and z vary over a level
        // cap.
        pTexture->SetTextureGenerationPlanes(Vector(p.fHiLeft, 0.0f, p.fHiFront), Vector(p.fHiLeft, 0.0f, p.fHiBack),
                                             Vector(p.fHiRight, 0.0f, p.fHiFront));
        DrawHiRect(p);
    }
    if (p.CanRenderLowPolygons()) {
        // The lower cut has other extents than the upper one, so the planes are set again before
        // its cap is drawn.
        pTexture->SetTextureGenerationPlanes(Vector(p.fLowLeft, 0.0f, p.fLowFront),
                                             Vector(p.fLowLeft, 0.0f, p.fLowBack),
                                             Vector(p.fLowRight, 0.0f, p.fLowFront));
        DrawLowRect(p);
    }
}

void GLIntersectedPyramid::DrawPyramidSides(const GLIntersectedPyramidInfo& p) {
    GLInternalVector* pV = nullptr;
    GLInternalVector* pN = nullptr;
    // Four sides of four corners: side i fills the elements from 4 * i to 4 * i + 3 in both
    // arrays.
    m_pArray->OccupyArray(GL_QUADS, 16, pV, pN);
    for (int i = 0; i < 4; ++i) SideCorners(p, i, pV + 4 * i);
    if (m_pDevice->m_bRenderNormals)
        for (int i = 0; i < 4; ++i) {
            // All four corners share one normal, which keeps the side flat and its edges sharp.
            const GLInternalVector n = SideNormal(i);
            for (int k = 0; k < 4; ++k) pN[4 * i + k] = n;
        }
    m_pArray->FlushArraysNC();
}

void GLIntersectedPyramid::DrawTexturedPyramidSides(const GLIntersectedPyramidInfo& p) {
    GLTexture* pTexture = m_pDevice->GetCurrentTexture();
    // The side's bounding rectangle across it is the wider of the two cuts.
    const float xL = p.fLowLeft < p.fHiLeft ? p.fLowLeft : p.fHiLeft;
    // An upright slice is widest at the lower cut and an inverted one at the upper cut, so both
    // are compared. Half-widths of 1.6 below and 0.8 above a centre at 0 give -1.6 to 1.6.
    const float xR = p.fLowRight > p.fHiRight ? p.fLowRight : p.fHiRight;
    const float zF = p.fLowFront > p.fHiFront ? p.fLowFront : p.fHiFront;
    const float zB = p.fLowBack < p.fHiBack ? p.fLowBack : p.fHiBack;
    // The rows follow the side order of SideCorners. Each starts at the lower corner on the left
    // of a viewer outside, then goes up to the other cut and across to the right, so the picture
    // is not mirrored on the back or left side.
    const GLInternalVector planes[4][3] = {
        {Vector(xL, p.fLowY, p.fLowFront), Vector(xL, p.fHiY, p.fHiFront), Vector(xR, p.fLowY, p.fLowFront)},
        {Vector(p.fLowRight, p.fLowY, zF), Vector(p.fHiRight, p.fHiY, zF), Vector(p.fLowRight, p.fLowY, zB)},
        {Vector(xR, p.fLowY, p.fLowBack), Vector(xR, p.fHiY, p.fHiBack), Vector(xL, p.fLowY, p.fLowBack)},
        {Vector(p.fLowLeft, p.fLowY, zB), Vector(p.fHiLeft, p.fHiY, zB), Vector(p.fLowLeft, p.fLowY, zF)},
    };
    for (int i = 0; i < 4; ++i) {
        // Every side has its own planes, and they cannot change between Begin and End. That is why
        // the textured sides are drawn one by one instead of as a batch of 16 vertices.
        pTexture->SetTextureGenerationPlanes(planes[i][0], planes[i][1], planes[i][2]);
        GLInternalVector q[4];
        SideCorners(p, i, q);
        gl::Begin(GL_QUADS);
        SetSideNormal(i);
        for (const GLInternalVector& v : q) v.RenderVertex();
        gl::End();
    }
}

void GLIntersectedPyramid::DrawHiRect(const GLIntersectedPyramidInfo& p) {
    GLInternalVector* pV = nullptr;
    GLInternalVector* pN = nullptr;
    m_pArray->OccupyArray(GL_QUADS, 4, pV, pN);
    SectionCorners(p.fHiLeft, p.fHiRight, p.fHiFront, p.fHiBack, p.fHiY, pV);
    for (int i = 0; i < 4; ++i) pN[i].SetXYZ(0.0f, 1.0f, 0.0f);
    m_pArray->FlushArraysNC();
}

void GLIntersectedPyramid::DrawLowRect(const GLIntersectedPyramidInfo& p) {
    GLInternalVector* pV = nullptr;
    GLInternalVector* pN = nullptr;
    m_pArray->OccupyArray(GL_QUADS, 4, pV, pN);
    // The upper cap's corners the other way round, so that the cap faces down.
    GLInternalVector q[4];
    SectionCorners(p.fLowLeft, p.fLowRight, p.fLowFront, p.fLowBack, p.fLowY, q);
    // Corner 0 stays first and the rest run backwards, which turns the winding without moving the
    // starting corner.
    pV[0] = q[0];
    pV[1] = q[3];
    pV[2] = q[2];
    pV[3] = q[1];
    for (int i = 0; i < 4; ++i) pN[i].SetXYZ(0.0f, -1.0f, 0.0f);
    m_pArray->FlushArraysNC();
}

void GLIntersectedPyramid::WireHiRect(const GLIntersectedPyramidInfo& p) {
    GLInternalVector q[4];
    SectionCorners(p.fHiLeft, p.fHiRight, p.fHiFront, p.fHiBack, p.fHiY, q);
    gl::Begin(GL_LINE_LOOP);
    for (const GLInternalVector& v : q) v.RenderVertex();
    gl::End();
}

void GLIntersectedPyramid::WireLowRect(const GLIntersectedPyramidInfo& p) {
    GLInternalVector q[4];
    SectionCorners(p.fLowLeft, p.fLowRight, p.fLowFront, p.fLowBack, p.fLowY, q);
    gl::Begin(GL_LINE_LOOP);
    for (const GLInternalVector& v : q) v.RenderVertex();
    gl::End();
}

void GLIntersectedPyramid::WireSideLines(const GLIntersectedPyramidInfo& p) {
    GLInternalVector lo[4], hi[4];
    SectionCorners(p.fLowLeft, p.fLowRight, p.fLowFront, p.fLowBack, p.fLowY, lo);
    SectionCorners(p.fHiLeft, p.fHiRight, p.fHiFront, p.fHiBack, p.fHiY, hi);
    gl::Begin(GL_LINES);
    // SectionCorners gives both cuts in the same corner order, so lo[i] and hi[i] are the two ends
    // of one slanted edge.
    for (int i = 0; i < 4; ++i) {
        lo[i].RenderVertex();
        hi[i].RenderVertex();
    }
    gl::End();
}

void GLIntersectedPyramid::WireOutlines(const GLIntersectedPyramidInfo& p) {
    WireSideLines(p);
    if (DrawsLowOutline(p)) WireLowRect(p);
    if (DrawsHiOutline(p)) WireHiRect(p);
}

void GLIntersectedPyramid::RenderBorder() {
    GLIntersectedPyramidInfo p;
    PrepareRenderInfo(p);
    PrepareCoordinates(p);
    // The coordinates are worked out once before the passes, so that each pass draws exactly the
    // same lines.
    DrawInLinePasses([&] { WireOutlines(p); });
}

// ---- GLIntersectedCone ----

void GLIntersectedCone::Render() {
    GLIntersectedPrimitiveInfo ri;
    PrepareRenderInfo(ri);
    m_pArray->FlushArrays();
    GLTexture* pTexture = m_pDevice->GetCurrentTexture();
    const float cx = Center.x, cz = Center.z;
    if (pTexture != nullptr) {
        const float r = ri.fHiRadiusX > ri.fLowRadiusX ? ri.fHiRadiusX : ri.fLowRadiusX;
        // The radius is that of the wider cut, so the picture covers the whole slice. z is equal
        // in all three points: the picture is spread over x and height only.
        pTexture->SetTextureGenerationPlanes(Vector(cx - r, ri.fLowY, 0.0f), Vector(cx - r, ri.fHiY, 0.0f),
                                             Vector(cx + r, ri.fLowY, 0.0f));
    }
    // DrawCone ends with its own flush, so the side is already drawn when setCapPlanes replaces
    // the planes.
    DrawCone(ri);
    // A cap takes the picture from above over its cross-section's bounding rectangle.
    const auto setCapPlanes = [&](float rx, float rz) {
        if (pTexture != nullptr)
            pTexture->SetTextureGenerationPlanes(Vector(cx - rx, 0.0f, cz + rz), Vector(cx - rx, 0.0f, cz - rz),
                                                 Vector(cx + rx, 0.0f, cz + rz));
    };
    if (ri.CanRenderHiPolygons()) {
        setCapPlanes(ri.fHiRadiusX, ri.fHiRadiusZ);
        DrawHiTap(ri);
    }
    if (ri.CanRenderLowPolygons()) {
        setCapPlanes(ri.fLowRadiusX, ri.fLowRadiusZ);
        DrawLowTap(ri);
    }
}

namespace {

// The point of a cross-section at ring angle θ (given by its cosine and sine).
void RingPoint(const GLVector& c, float fCos, float fSin, float y, float rx, float rz, GLInternalVector& p) {
    // Subtracting the sine makes the ring run counter-clockwise seen from above. With c at the
    // origin, rx = 2 and rz = 1, angle 0 gives (2, y, 0) and a quarter turn gives (0, y, -1).
    p.SetXYZ(c.x + rx * fCos, y, c.z - rz * fSin);
}

}  // namespace

void GLIntersectedCone::DrawCone(const GLIntersectedPrimitiveInfo& ri) {
    const int32_t nSegments = 2 * m_nLevelOfDetail;
    const float fStep = GetIncrementAngleFromLOD();
    const bool bNormals = m_pDevice->m_bRenderNormals;
    const float s = m_bInverted ? -1.0f : 1.0f;
    GLInternalVector* pV = nullptr;
    GLInternalVector* pN = nullptr;
    // Two vertices per segment plus the closing pair: a level of detail of 8 means 16 segments and
    // 34 vertices.
    m_pArray->OccupyArray(GL_TRIANGLE_STRIP, 2 * nSegments + 2, pV, pN);
    float fTheta = 0.0f;
    for (int32_t k = 0; k < nSegments; ++k) {
        const float fCos = Arc::Cos(fTheta), fSin = Arc::Sin(fTheta);
        // Upper points take the even places and lower points the odd ones; with the ring direction
        // of RingPoint this winds the strip counter-clockwise from outside.
        RingPoint(Center, fCos, fSin, ri.fHiY, ri.fHiRadiusX, ri.fHiRadiusZ, pV[2 * k]);
        RingPoint(Center, fCos, fSin, ri.fLowY, ri.fLowRadiusX, ri.fLowRadiusZ, pV[2 * k + 1]);
        if (bNormals) {
            // The slope of a circular cone of the local radius, as the full cone is lit.
            const float rx = Dimensions.x * fCos * 0.5f;
            const float rz = Dimensions.z * fSin * -0.5f;
            // The radius comes from the full dimensions, not from the cut. For x = z = 6 and y = 4
            // it is 3 at every angle, so cos is 0.8 and sin 0.6, and the normal at angle 0 is
            // (0.8, 0.6, 0), with y negated when inverted.
            const float fRho = static_cast<float>(std::sqrt(static_cast<double>(rx * rx + rz * rz)));
            const float fAlpha = Atan2(fRho, Dimensions.y);
            const float fCosA = Arc::Cos(fAlpha);
            pN[2 * k].SetXYZ(fCos * fCosA, s * Arc::Sin(fAlpha), -fSin * fCosA);
            pN[2 * k + 1] = pN[2 * k];
        }
        fTheta += fStep;
    }
    // The closing pair at angle 0 exactly, so that the side ends where it began.
    const int32_t n = 2 * nSegments;
    pV[n].SetXYZ(Center.x + ri.fHiRadiusX, ri.fHiY, Center.z);
    pV[n + 1].SetXYZ(Center.x + ri.fLowRadiusX, ri.fLowY, Center.z);
    if (bNormals) {
        // At angle 0 the local radius is just half the width, so this repeats the normal of the
        // first pair and leaves no seam in the lighting.
        const float fAlpha = Atan2(Dimensions.x * 0.5f, Dimensions.y);
        pN[n].SetXYZ(Arc::Cos(fAlpha), s * Arc::Sin(fAlpha), 0.0f);
        pN[n + 1] = pN[n];
    }
    m_pArray->FlushArraysNC();
}

void GLIntersectedCone::DrawHiTap(const GLIntersectedPrimitiveInfo& ri) {
    const int32_t nSegments = 2 * m_nLevelOfDetail;
    const float fStep = GetIncrementAngleFromLOD();
    GLInternalVector* pV = nullptr;
    GLInternalVector* pN = nullptr;
    // The centre, one point per segment, and the first ring point again to close the fan.
    m_pArray->OccupyArray(GL_TRIANGLE_FAN, nSegments + 2, pV, pN);
    pV[0].SetXYZ(Center.x, ri.fHiY, Center.z);
    float fTheta = 0.0f;
    for (int32_t k = 0; k < nSegments; ++k) {
        RingPoint(Center, Arc::Cos(fTheta), Arc::Sin(fTheta), ri.fHiY, ri.fHiRadiusX, ri.fHiRadiusZ, pV[1 + k]);
        fTheta += fStep;
    }
    // Uses the same exact angle 0 as the closing pair of DrawCone, so the rim of the cap meets the
    // side.
    pV[nSegments + 1].SetXYZ(Center.x + ri.fHiRadiusX, ri.fHiY, Center.z);
    for (int32_t i = 0; i < nSegments + 2; ++i) pN[i].SetXYZ(0.0f, 1.0f, 0.0f);
    m_pArray->FlushArraysNC();
}

void GLIntersectedCone::DrawLowTap(const GLIntersectedPrimitiveInfo& ri) {
    const int32_t nSegments = 2 * m_nLevelOfDetail;
    const float fStep = GetIncrementAngleFromLOD();
    GLInternalVector* pV = nullptr;
    GLInternalVector* pN = nullptr;
    m_pArray->OccupyArray(GL_TRIANGLES, 3 * nSegments, pV, pN);
    const GLInternalVector centre = Vector(Center.x, ri.fLowY, Center.z);
    const GLInternalVector start = Vector(Center.x + ri.fLowRadiusX, ri.fLowY, Center.z);
    GLInternalVector prev = start, cur;
    float fTheta = 0.0f;
    for (int32_t k = 1; k <= nSegments; ++k) {
        fTheta += fStep;
        // The last triangle ends on the stored start point instead of the summed angle, so
        // rounding in fTheta cannot leave a gap.
        if (k == nSegments)
            cur = start;
        else
            RingPoint(Center, Arc::Cos(fTheta), Arc::Sin(fTheta), ri.fLowY, ri.fLowRadiusX, ri.fLowRadiusZ, cur);
        // Clockwise seen from above: the cap faces down.
        pV[0] = centre;
        pV[1] = cur;
        pV[2] = prev;
        pV += 3;
        prev = cur;
    }
    // pV was advanced in the loop above, but pN still points at the first element and can be
    // indexed over the whole batch.
    if (m_pDevice->m_bRenderNormals)
        for (int32_t i = 0; i < 3 * nSegments; ++i) pN[i].SetXYZ(0.0f, -1.0f, 0.0f);
    m_pArray->FlushArraysNC();
}

void GLIntersectedCone::WireCircle(float fPosY, float fRadiusX, float fRadiusZ) {
    const float fStep = GetIncrementAngleFromLOD();
    GLInternalVector p;
    gl::Begin(GL_LINE_LOOP);
    // At most one point per step of a full turn, however the angle accumulates.
    int32_t n = Arc::MaxSteps(fStep);
    for (float fTheta = 0.0f; n > 0; fTheta += fStep, --n) {
        RingPoint(Center, Arc::Cos(fTheta), Arc::Sin(fTheta), fPosY, fRadiusX, fRadiusZ, p);
        p.RenderVertex();
        // Stops before a full turn because the line loop closes itself. A step of 1 gives the
        // angles 0 to 6, seven points. The negated comparison also ends the loop if the angle is
        // not a number.
        if (!(fTheta + fStep < 6.2831855f)) break;
    }
    gl::End();
}

void GLIntersectedCone::WireOutlines(const GLIntersectedPrimitiveInfo& ri) {
    // Unlike the pyramid, the cone gets only its two rings and no side lines; a ring that has
    // shrunk to the apex is left out.
    if (DrawsLowOutline(ri)) WireCircle(ri.fLowY, ri.fLowRadiusX, ri.fLowRadiusZ);
    if (DrawsHiOutline(ri)) WireCircle(ri.fHiY, ri.fHiRadiusX, ri.fHiRadiusZ);
}

void GLIntersectedCone::RenderBorder() {
    GLIntersectedPrimitiveInfo ri;
    PrepareRenderInfo(ri);
    DrawInLinePasses([&] { WireOutlines(ri); });
}

}  // namespace Vevoror::Chart::ZARazi
