// The pyramid and the inverted pyramid: batched triangles, per-face textured triangles and the
// edge outline.
#include <ZARazi/GLPyramids.h>

#include <ZARazi/GLDevice.h>
#include <ZARazi/GLTexture.h>
#include <ZARazi/GLVertexArray.h>

#include "device/GLCalls.h"

namespace Vevoror::Chart::ZARazi {

namespace {

// Unit coordinates of the corners and the apex, upright and inverted.
constexpr float c_PyramidPoints[2][5][3] = {
    {{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}, {0.0f, 0.5f, 0.0f}},
    {{-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {0.0f, -0.5f, 0.0f}},
};

// The cap's two triangles, upright (the base, seen from below) and inverted (seen from above).
constexpr int c_CapTriangles[2][6] = {{1, 0, 3, 1, 3, 2}, {0, 1, 3, 3, 1, 2}};

// The eight edges: the base ring, then the corners to the apex.
constexpr int c_PyramidEdges[16] = {0, 1, 1, 2, 2, 3, 3, 0, 0, 4, 1, 4, 2, 4, 3, 4};

// The unit normal of (a − apex) × (b − apex); a degenerate face keeps its zero normal.
GLInternalVector SideNormal(const GLInternalVector& a, const GLInternalVector& b, const GLInternalVector& apex) {
    GLInternalVector n;
    n.CrossProductOf(a - apex, b - apex);
    n.Normalize();
    return n;
}

}  // namespace

void GLPyramidBase::InitVertices(GLInternalVector* v) const {
    const float (*p)[3] = c_PyramidPoints[m_bInverted ? 1 : 0];
    for (int i = 0; i < 5; ++i)
        v[i].SetXYZ(Center.x + Dimensions.x * p[i][0], Center.y + Dimensions.y * p[i][1],
                    Center.z + Dimensions.z * p[i][2]);
}

void GLPyramidBase::Render() {
    GLInternalVector v[5];
    InitVertices(v);
    if (m_pDevice->GetCurrentTexture() != nullptr) {
        RenderTextured(v);
        return;
    }

    GLInternalVector* pV = nullptr;
    GLInternalVector* pN = nullptr;
    m_pArray->GetVertexSpace(GL_TRIANGLES, 18, pV, pN);
    // The sides counter-clockwise from outside: the base edge runs left to right seen from
    // outside, which is V[i] to V[i + 1] at the bottom and the other way round at the top.
    for (int i = 0; i < 4; ++i) {
        const GLInternalVector& a = m_bInverted ? v[(i + 1) % 4] : v[i];
        const GLInternalVector& b = m_bInverted ? v[i] : v[(i + 1) % 4];
        pV[3 * i] = a;
        pV[3 * i + 1] = b;
        pV[3 * i + 2] = v[4];
    }
    const int* cap = c_CapTriangles[m_bInverted ? 1 : 0];
    for (int i = 0; i < 6; ++i) pV[12 + i] = v[cap[i]];
    if (!m_pDevice->m_bRenderNormals) return;
    for (int i = 0; i < 4; ++i) {
        const GLInternalVector n = SideNormal(pV[3 * i], pV[3 * i + 1], v[4]);
        pN[3 * i] = pN[3 * i + 1] = pN[3 * i + 2] = n;
    }
    for (int i = 12; i < 18; ++i) pN[i].SetXYZ(0.0f, m_bInverted ? 1.0f : -1.0f, 0.0f);
}

void GLPyramidBase::RenderTextured(const GLInternalVector* v) {
    GLTexture* pTexture = m_pDevice->GetCurrentTexture();
    // The planes apply to everything drawn after them, pending batched vertices included.
    m_pArray->FlushArrays();
    const GLInternalVector& apex = v[4];
    for (int i = 0; i < 4; ++i) {
        const GLInternalVector& P = v[i];
        const GLInternalVector& Q = v[(i + 1) % 4];
        const GLInternalVector halfEdge = (Q - P) * 0.5f;
        // The face's bounding rectangle: the base edge along one side, the apex at the middle of
        // the opposite one.
        if (m_bInverted)
            pTexture->SetTextureGenerationPlanes(apex - halfEdge, P, apex + halfEdge);
        else
            pTexture->SetTextureGenerationPlanes(P, apex - halfEdge, Q);
        const GLInternalVector& a = m_bInverted ? Q : P;
        const GLInternalVector& b = m_bInverted ? P : Q;
        if (m_pDevice->m_bRenderNormals) {
            GLInternalVector n;
            n.CalculateNormal(a, b, apex);
            n.Normalize();
            n.RenderNormal();
        }
        gl::Begin(GL_TRIANGLES);
        a.RenderVertex();
        b.RenderVertex();
        apex.RenderVertex();
        gl::End();
    }
    if (m_bInverted) {
        pTexture->SetTextureGenerationPlanes(v[0], v[3], v[1]);
        gl::Normal3f(0.0f, 1.0f, 0.0f);
    } else {
        pTexture->SetTextureGenerationPlanes(v[1], v[2], v[0]);
        gl::Normal3f(0.0f, -1.0f, 0.0f);
    }
    static constexpr int c_CapQuads[2][4] = {{1, 0, 3, 2}, {0, 1, 2, 3}};
    gl::Begin(GL_QUADS);
    for (int i : c_CapQuads[m_bInverted ? 1 : 0]) v[i].RenderVertex();
    gl::End();
}

void GLPyramidBase::RenderBorder() {
    GLInternalVector v[5];
    InitVertices(v);
    GLInternalVector* pV = BatchLines(16);
    for (int i = 0; i < 16; ++i) pV[i] = v[c_PyramidEdges[i]];
}

}  // namespace Vevoror::Chart::ZARazi
