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

void GLPrimitive::FlushLines() {
    // The first stage keeps the vertices pending for the second, which empties the array.
    if (RendersLinesOnTwoStages()) {
        EnableLineColorPass();
        m_pArray->LineStage1Flush();
        EnableLineDepthPass();
    }
    m_pArray->LineStage2Flush();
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
