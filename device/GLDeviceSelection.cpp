// Selection rendering and hit testing: the scene drawn with every (object, element) pair in a
// colour of its own, the registry kept as the device's cached state, and the mask rendering.
#include <ZARazi/GLDevice.h>

#include <ZARazi/GLException.h>

#include <ZARazi/GLVertexArray.h>

#include "device/GLCalls.h"

namespace Vevoror::Chart::ZARazi {

void GLDevice::SetEventSink(IObjectEventSink* pObjectEventSink, int32_t nID) {
    if (m_nRenderMode == rmImage || !m_pImageMapState) return;
    if (m_nRenderMode == rmSelection) {
        // In the selection pass the batch carries each vertex's colour; elsewhere what is
        // pending is drawn in the colour it was given.
        if (!m_pVertexArray->HasVertexColors()) FlushArrays();
        float r, g, b;
        GLImageMapState::GetColorOfIndex(m_pImageMapState->AddEventSink(pObjectEventSink, nID), r, g, b);
        m_pVertexArray->SetVertexColor(r, g, b);
        gl::Color3f(r, g, b);
    } else if (m_nRenderMode == rmMask) {
        const float v = m_pImageMapState->GetObjectCounter() == 0 ? 0.0f : 1.0f;
        gl::Color3f(v, v, v);
        m_pImageMapState->IncreaseObjectCounter();
    }
}

void GLDevice::SetEventSinkBackground(IObjectEventSink* pObjectEventSink) {
    if (m_nRenderMode == rmImage || !m_pImageMapState) return;
    if (m_nRenderMode == rmSelection) {
        FlushArrays();
        float r, g, b;
        GLImageMapState::GetColorOfIndex(m_pImageMapState->AddEventSink(pObjectEventSink, 0), r, g, b);
        gl::ClearColor(r, g, b, 0.0f);
    } else if (m_nRenderMode == rmMask) {
        const float v = m_pImageMapState->GetObjectCounter() == 0 ? 0.0f : 1.0f;
        gl::ClearColor(v, v, v, 0.0f);
        m_pImageMapState->IncreaseObjectCounter();
    }
}

GLImageMapState* GLDevice::GetImageMapState() {
    if (!m_pRenderSurface) throw GLException("GLDevice::GetImageMapState", "the device is not initialised");
    ClearSelectionState();
    m_pImageMapState = std::make_unique<GLImageMapState>();
    struct ModeRestore {
        GLDevice* d;
        GLRenderMode mode;
        ~ModeRestore() { d->m_nRenderMode = mode; }
    } restore{this, m_nRenderMode};
    m_nRenderMode = rmSelection;
    try {
        m_pImageMapState->Init(m_pRenderSurface->GetSurfaceDimensions(), std::move(m_pSpareSelectionBitmap));
        RenderToBitmap(m_pImageMapState->GetBitmap());
    } catch (...) {
        // A rendering that did not complete is not kept for later hit tests.
        ClearSelectionState();
        throw;
    }
    return m_pImageMapState.get();
}

bool GLDevice::GetSelectedObject(int32_t nX, int32_t nY, GLEventSinkDescription& rEventSinkDescription) {
    if (!m_pImageMapState) GetImageMapState();
    const bool bFound = m_pImageMapState->GetEventSinkForPoint(nX, nY, rEventSinkDescription);
    if (!m_bCacheSelectionRendering) ClearSelectionState();
    return bFound;
}

void GLDevice::ResetSelectionState() {
    if (m_nRenderMode != rmImage && m_pImageMapState) m_pImageMapState->Reset();
}

void GLDevice::ClearSelectionState() {
    if (m_pImageMapState) {
        // The bitmap is kept for the next selection rendering: an uncached hit test of the
        // same size then draws into it instead of allocating a frame-sized bitmap.
        m_pSpareSelectionBitmap = m_pImageMapState->TakeBitmap();
        m_pImageMapState->Dispose();
        m_pImageMapState.reset();
    }
    // After a resize (the surfaces clear the selection when they take their new size) a bitmap
    // of the old size is of no further use.
    if (m_pSpareSelectionBitmap &&
        (!m_pRenderSurface || m_pSpareSelectionBitmap->GetSize() != m_pRenderSurface->GetSurfaceDimensions()))
        m_pSpareSelectionBitmap.reset();
}

}  // namespace Vevoror::Chart::ZARazi
