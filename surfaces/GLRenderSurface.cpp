// The render surface base.
#include <ZARazi/GLRenderSurface.h>

#include <ZARazi/GLDevice.h>
#include <ZARazi/GLException.h>

#include "device/GLCalls.h"

#include <cstring>

namespace Vevoror::Chart::ZARazi {

using namespace Platform;

GLRenderSurface::GLRenderSurface(GLDevice* pDevice) : m_pDevice(pDevice) {}

GLRenderSurface::~GLRenderSurface() {
    // Only the base part can run here; subclasses clear their own drawables in their destructors.
    GLRenderSurface::Clear();
}

void GLRenderSurface::Init(Control* pOuterControl, Size rcSurfaceDimensions, int32_t) {
    m_nBitsPerPixel = GetBitsPerPixel();
    m_pOuterControl = pOuterControl;
    m_szSurfaceDimensions = Size(rcSurfaceDimensions.Width == 0 ? 1 : rcSurfaceDimensions.Width,
                                 rcSurfaceDimensions.Height == 0 ? 1 : rcSurfaceDimensions.Height);
}

void GLRenderSurface::Dispose() { Clear(); }

void GLRenderSurface::Clear() {
    if (m_hGLContext) {
        DeleteContext(m_hGLContext);
        m_hGLContext = nullptr;
        m_nActivateCount = 0;
    }
}

void GLRenderSurface::InitPaletteManager() {
    if (m_nBitsPerPixel != 8) {
        m_pPaletteManager.reset();
        return;
    }
    m_pPaletteManager = std::make_unique<GLPaletteManager>();
    m_pPaletteManager->InitPalette(false);
}

int32_t GLRenderSurface::GetBitsPerPixel() { return Screen::GetBitsPerPixel(); }

void GLRenderSurface::InitPixelFormatDescriptor(uint32_t dwFlags) {
    std::memset(&m_PixelFormatDescriptor, 0, sizeof m_PixelFormatDescriptor);
    m_PixelFormatDescriptor.nSize = 40;
    m_PixelFormatDescriptor.nVersion = 1;
    m_PixelFormatDescriptor.dwFlags = dwFlags;
    m_PixelFormatDescriptor.iPixelType = PFD_TYPE_RGBA;
    m_PixelFormatDescriptor.cColorBits = uint8_t(m_nBitsPerPixel);
    m_PixelFormatDescriptor.cDepthBits = 32;
    m_PixelFormatDescriptor.iLayerType = PFD_MAIN_PLANE;
}

void GLRenderSurface::SetupPixelFormat(DeviceContext& hDC, uint32_t dwFlags) {
    InitPixelFormatDescriptor(dwFlags);
    int index = ChoosePixelFormat(hDC, m_PixelFormatDescriptor);
    if (index == 0) throw GLException("Failed to choose pixel format [GLRenderSurface::SetupPixelFormat]");
    m_nPixelFormat = index;
    DescribePixelFormat(hDC, index, 40, &m_PixelFormatDescriptor);
    if (!SetPixelFormat(hDC, index, m_PixelFormatDescriptor))
        throw GLException("Failed to set pixel format [GLRenderSurface::SetupPixelFormat]");
}

void GLRenderSurface::SetViewport(int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight) {
    gl::Viewport(m_nViewportOffsetX + nX, m_nViewportOffsetY + nY, nWidth, nHeight);
}

Size GLRenderSurface::GetCameraSurfaceDimensions() const {
    RectangleF m = m_pDevice->GetCameraViewportMargin();
    return Size(m_szSurfaceDimensions.Width - int32_t(m.Right() + m.Left()),
                m_szSurfaceDimensions.Height - int32_t(m.Bottom() + m.Top()));
}

}  // namespace Vevoror::Chart::ZARazi
