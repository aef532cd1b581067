// The rectangular bar: batched quads, per-face textured quads and the edge outline.
#include <ZARazi/GLBar.h>

#include <ZARazi/GLDevice.h>
#include <ZARazi/GLTexture.h>
#include <ZARazi/GLVertexArray.h>

#include "device/GLCalls.h"

namespace Vevoror::Chart::ZARazi {

namespace {
// The twelve edges as pairs of corners: the vertical edges, the top ring, the bottom ring.
constexpr int16_t c_BarEdgeIndices[24] = {0, 1, 2, 3, 4, 5, 6, 7, 1, 3, 3, 5,
                                          5, 7, 7, 1, 0, 2, 2, 4, 4, 6, 6, 0};
}  // namespace

// Even indices are bottom corners and the odd index after each is the top corner above it; the
// pairs go round from front left over front right and back right to back left. Both index tables
// rely on this numbering. With Center.x 1 and Dimensions.x 4, xl is -1 and xr is 3.
void GLBar::InitVertices(GLInternalVector* v) const {
    const GLVector& c = Center;
    const GLVector& d = Dimensions;
    const float xl = d.x * -0.5f + c.x, xr = d.x * 0.5f + c.x;
    const float yb = d.y * -0.5f + c.y, yt = d.y * 0.5f + c.y;
    const float zf = d.z * 0.5f + c.z, zk = d.z * -0.5f + c.z;
    v[0].SetXYZ(xl, yb, zf);
    v[1].SetXYZ(xl, yt, zf);
    v[2].SetXYZ(xr, yb, zf);
    v[3].SetXYZ(xr, yt, zf);
    v[4].SetXYZ(xr, yb, zk);
    v[5].SetXYZ(xr, yt, zk);
    v[6].SetXYZ(xl, yb, zk);
    v[7].SetXYZ(xl, yt, zk);
}

// Untextured, the quads are only written into the shared batch and drawn at a later flush;
// textured, they are drawn here at once.
void GLBar::Render() {
    GLInternalVector corners[8];
    InitVertices(corners);

    GLTexture* pTexture = m_pDevice->GetCurrentTexture();
    if (pTexture == nullptr) {
        GLInternalVector* pV = nullptr;
        GLInternalVector* pN = nullptr;
        m_pArray->GetVertexSpace(GL_QUADS, 24, pV, pN);
        for (int i = 0; i < 24; ++i) pV[i] = corners[c_BarVertexIndices[i]];
        if (m_pDevice->m_bRenderNormals) {
            // Face f owns slots 4f to 4f + 3, matching the vertex copy above: face 2 fills normals
            // 8 to 11.
            for (int f = 0; f < 6; ++f) {
                const float* n = c_BarNormalVectors[f];
                for (int k = 0; k < 4; ++k) pN[f * 4 + k].SetXYZ(n[0], n[1], n[2]);
            }
        }
        return;
    }

    // The planes apply to everything drawn after them, pending batched vertices included.
    m_pArray->FlushArrays();
    for (int f = 0; f < 6; ++f) {
        const int16_t* i = &c_BarVertexIndices[f * 4];
        // Corners 0, 3 and 1 of the quad serve as lower left, upper left and lower right. The
        // planes differ per face, so each face needs its own Begin/End pair.
        pTexture->SetTextureGenerationPlanes(corners[i[0]], corners[i[3]], corners[i[1]]);
        const float* n = c_BarNormalVectors[f];
        gl::Normal3f(n[0], n[1], n[2]);
        gl::Begin(GL_QUADS);
        for (int k = 0; k < 4; ++k) corners[i[k]].RenderVertex();
        gl::End();
    }
}

void GLBar::RenderBorder() {
    GLInternalVector corners[8];
    InitVertices(corners);
    GLInternalVector* pV = BatchLines(24);
    for (int i = 0; i < 24; ++i) pV[i] = corners[c_BarEdgeIndices[i]];
}

}  // namespace Vevoror::Chart::ZARazi
