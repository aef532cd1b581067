// The shape framework: device binding, the colour and depth masks of two-stage lines, and the
// line flush shared by every outline that draws from the device's array.
#include <ZARazi/GLPrimitive.h>

#include <ZARazi/GLDevice.h>
#include <ZARazi/GLVertexArray.h>

#include "device/GLCalls.h"

namespace Vevoror::Chart::ZARazi {

void GLPrimitive::Init(GLDevice* pDevice) {
    m_pDevice = pDevice;
    m_pArray = pDevice->GetVertexArray();
}

void GLPrimitive::EnableLineColorPass() {
    gl::DepthMask(GL_FALSE);
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void GLPrimitive::EnableLineDepthPass() {
    gl::DepthMask(GL_TRUE);
    gl::ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
}

void GLPrimitive::EnableColorAndDepth() {
    gl::DepthMask(GL_TRUE);
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

bool GLPrimitive::RendersLinesOnTwoStages() const { return m_pDevice->m_bRenderLinesOnTwoStages; }

void GLPrimitive::FlushBatch() { m_pDevice->GetVertexArray()->FlushArrays(); }

void GLPrimitive::FlushLines() {
    // The first stage keeps the vertices pending for the second, which empties the array.
    if (RendersLinesOnTwoStages()) {
        EnableLineColorPass();
        m_pArray->LineStage1Flush();
        EnableLineDepthPass();
    }
    m_pArray->LineStage2Flush();
}

GLInternalVector* GLPrimitive::BatchLines(int32_t nVertices, bool bScene) {
    GLInternalVector* pV = nullptr;
    m_pDevice->GetVertexArray()->GetLineSpace(nVertices, bScene && RendersLinesOnTwoStages(), pV);
    return pV;
}

GLPrimitive::LinePath::LinePath(GLPrimitive& shape, int32_t nPoints, bool bClosed, bool bScene)
    : m_Shape(shape), m_bClosed(bClosed), m_bScene(bScene) {
    if (!shape.m_pDevice->IsLineStippled()) return;
    GLVertexArray* pArray = shape.m_pDevice->GetVertexArray();
    pArray->FlushArrays();
    pArray->OccupyArray(bClosed ? GL_LINE_LOOP : GL_LINE_STRIP, nPoints, m_pWhole);
}

void GLPrimitive::LinePath::To(const GLInternalVector& p) {
    if (m_pWhole) {
        m_pWhole[m_nDone++] = p;
        return;
    }
    if (m_nDone++ == 0) {
        m_First = p;
    } else {
        GLInternalVector* pV = m_Shape.BatchLines(2, m_bScene);
        pV[0] = m_Last;
        pV[1] = p;
    }
    m_Last = p;
}

void GLPrimitive::LinePath::Finish() {
    if (m_pWhole) {
        if (m_bScene)
            m_Shape.FlushLines();
        else
            m_Shape.m_pDevice->GetVertexArray()->LineStage2Flush();
        return;
    }
    if (m_bClosed && m_nDone > 1) {
        GLInternalVector* pV = m_Shape.BatchLines(2, m_bScene);
        pV[0] = m_Last;
        pV[1] = m_First;
    }
}

void GLPrimitive::BatchPath(const GLInternalVector* pPoints, int32_t n, bool bClosed, bool bScene) {
    LinePath path(*this, n, bClosed, bScene);
    for (int32_t i = 0; i < n; ++i) path.To(pPoints[i]);
    path.Finish();
}

void GLPrimitive::DrawLinesFrom(uint32_t mode, const GLInternalVector* pVertices, int32_t nVertices) {
    // A batch of the shape's own, checked like the vertex array's.
    m_pDevice->CheckCancel();
    DrawInLinePasses([&] {
        gl::VertexPointer(3, GL_FLOAT, 0, pVertices);
        gl::DrawArrays(mode, 0, nVertices);
    });
}

}  // namespace Vevoror::Chart::ZARazi
