// The sphere's subdivided icosahedron mesh and its drawing, and the ellipsoid patch.
#include <ZARazi/GLSphere.h>

#include <ZARazi/GLDevice.h>
#include <ZARazi/GLTexture.h>
#include <ZARazi/Platform/Exceptions.h>

#include "device/GLCalls.h"

#include <cmath>
#include <cstddef>
#include <new>

namespace Vevoror::Chart::ZARazi {

namespace {

GLInternalVector Point(const float* p) {
    GLInternalVector v;
    v.SetXYZ(p[0], p[1], p[2]);
    return v;
}

// Emits the point of the patch at elevation fAlpha and azimuth fBeta: its unit direction as
// the normal, then centre + radius ⊙ direction as the vertex.
void EmitPatchPoint(const GLSphereSegment& s, float fAlpha, float fBeta) {
    const float fCosA = static_cast<float>(std::cos(static_cast<double>(fAlpha)));
    const float fSinA = static_cast<float>(std::sin(static_cast<double>(fAlpha)));
    const float fCosB = static_cast<float>(std::cos(static_cast<double>(fBeta)));
    const float fSinB = static_cast<float>(std::sin(static_cast<double>(fBeta)));
    const float nx = fCosB * fCosA, ny = fSinB * fCosA, nz = -fSinA;
    gl::Normal3f(nx, ny, nz);
    gl::Vertex3f(s.m_vecCenter.x + s.m_vecRadius.x * nx, s.m_vecCenter.y + s.m_vecRadius.y * ny,
                 s.m_vecCenter.z + s.m_vecRadius.z * nz);
}

// The most steps a patch takes along either of its ranges: a full turn and a little more. A
// wider range only covers the same surface again; without the bound an infinite or enormous
// range would keep stepping for as long as adding the step still changes the angle. No steps
// at all for a step that is not positive.
int32_t MaxSteps(float fIncrementAngle) {
    if (!(fIncrementAngle > 0.0f)) return 0;
    const double fSteps = std::ceil(6.283185307179586 / static_cast<double>(fIncrementAngle)) + 2.0;
    return fSteps < 1e9 ? static_cast<int32_t>(fSteps) : 1000000000;
}

}  // namespace

// ---- GLSphereSegment ----

void GLSphereSegment::Render(float fIncrementAngle) const {
    float fBeta0 = m_fStartXY;
    float fBeta1 = fBeta0 + fIncrementAngle;
    for (int32_t n = MaxSteps(fIncrementAngle); n > 0 && fBeta1 < m_fEndXY && fBeta1 > fBeta0; --n) {
        DrawSlice(fIncrementAngle, fBeta0, fBeta1);
        fBeta0 = fBeta1;
        fBeta1 = fBeta1 + fIncrementAngle;
    }
    DrawSlice(fIncrementAngle, fBeta0, m_fEndXY);
}

void GLSphereSegment::DrawSlice(float fIncrementAngle, float fBeta1, float fBeta2) const {
    gl::Begin(GL_QUAD_STRIP);
    float fAlpha = m_fStartYZ;
    for (int32_t n = MaxSteps(fIncrementAngle) + 1; n > 0 && fAlpha < m_fEndYZ; --n) {
        EmitPatchPoint(*this, fAlpha, fBeta2);
        EmitPatchPoint(*this, fAlpha, fBeta1);
        const float fNext = fAlpha + fIncrementAngle;
        if (!(fNext > fAlpha)) break;
        fAlpha = fNext;
    }
    EmitPatchPoint(*this, m_fEndYZ, fBeta2);
    EmitPatchPoint(*this, m_fEndYZ, fBeta1);
    gl::End();
}

// ---- GLSphere ----

std::unique_ptr<GLInternalVector[]> GLSphere::AllocateVertices(int32_t nVertices) {
    return std::unique_ptr<GLInternalVector[]>(new (std::nothrow) GLInternalVector[std::size_t(nVertices)]());
}

void GLSphere::Init(GLDevice* pDevice, int32_t nLevelOfDetail) {
    m_pArray = nullptr;
    m_pDevice = pDevice;
    if (m_pArrVertex) return;

    const int32_t nLevel = ClampLevelOfDetail(nLevelOfDetail, cMaxLevelOfDetail);
    const int32_t nVertexCount = 60 << (2 * (nLevel - 1));
    m_pArrVertex = AllocateVertices(nVertexCount);
    if (!m_pArrVertex) {
        m_nVertexCount = 0;
        m_nLevelOfDetail = 0;
        throw Platform::OutOfMemoryException("Cannot allocate vertex memory in GLSphere::Init");
    }
    m_nLevelOfDetail = nLevel;
    m_nVertexCount = nVertexCount;

    int32_t nCurrentVertex = 0;
    for (const auto& face : c_arrtindirecs)
        Subdivide(Point(c_arrvdata[face[0]]), Point(c_arrvdata[face[1]]), Point(c_arrvdata[face[2]]), nLevel,
                  nCurrentVertex);
}

void GLSphere::Subdivide(const GLInternalVector& v1, const GLInternalVector& v2, const GLInternalVector& v3,
                         int32_t nComplexity, int32_t& nCurrentVertex) {
    --nComplexity;
    if (nComplexity == 0) {
        // v1, v3, v2 turns the clockwise triangle counter-clockwise.
        GLInternalVector* p = &m_pArrVertex[std::size_t(nCurrentVertex)];
        p[0] = v1;
        p[1] = v3;
        p[2] = v2;
        nCurrentVertex += 3;
        return;
    }
    GLInternalVector m12 = v1 + v2;
    GLInternalVector m23 = v2 + v3;
    GLInternalVector m31 = v1 + v3;
    m12.Normalize();
    m23.Normalize();
    m31.Normalize();
    Subdivide(v1, m12, m31, nComplexity, nCurrentVertex);
    Subdivide(m12, v2, m23, nComplexity, nCurrentVertex);
    Subdivide(m23, v3, m31, nComplexity, nCurrentVertex);
    Subdivide(m12, m23, m31, nComplexity, nCurrentVertex);
}

void GLSphere::Render() {
    if (!m_pArrVertex) return;
    // The sphere draws from arrays of its own: a batch checked like the vertex array's.
    m_pDevice->CheckCancel();
    if (GLTexture* pTexture = m_pDevice->GetCurrentTexture()) {
        // The planes would also apply to vertices another shape left pending.
        m_pDevice->FlushArrays();
        pTexture->SetTextureGenerationPlanes(Point(c_arrtex[0]), Point(c_arrtex[1]), Point(c_arrtex[2]));
    }
    // The scaling would otherwise change the normals' length.
    gl::Enable(GL_NORMALIZE);
    gl::PushMatrix();
    gl::Translatef(Center.x, Center.y, Center.z);
    gl::Scalef(Dimensions.x * 0.5f, Dimensions.y * 0.5f, Dimensions.z * 0.5f);
    // On the unit sphere every vertex is its own normal.
    gl::VertexPointer(3, GL_FLOAT, 0, m_pArrVertex.get());
    gl::NormalPointer(GL_FLOAT, 0, m_pArrVertex.get());
    gl::DrawArrays(GL_TRIANGLES, 0, m_nVertexCount);
    gl::PopMatrix();
    gl::Disable(GL_NORMALIZE);
}

void GLSphere::Dispose() {
    m_pArrVertex.reset();
    m_nVertexCount = 0;
    m_nLevelOfDetail = 0;
}

}  // namespace Vevoror::Chart::ZARazi
