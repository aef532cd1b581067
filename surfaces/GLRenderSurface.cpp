// The render surface base.
#include <ZARazi/GLRenderSurface.h>

#include <ZARazi/GLDevice.h>
#include <ZARazi/GLException.h>

#include "device/GLCalls.h"

#include <algorithm>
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

namespace {
// OpenGL keeps a viewport origin within these bounds and its sides within the largest drawable.
constexpr int64_t cViewportBoundMin = -32768;
constexpr int64_t cViewportBoundMax = 32767;
// Pixels beyond the drawable that a corrected viewport keeps, so that wide lines and large
// points whose vertices lie just outside a portion still reach into it.
constexpr int64_t cGuardBand = 64;

// The part [c0, c1) of the viewport side [v0, v0 + n) around a drawable side of nDrawable
// pixels, within nMax pixels.
void ClipSide(int64_t v0, int64_t n, int64_t nDrawable, int64_t nMax, int64_t& c0, int64_t& c1) {
    const int64_t g = std::clamp<int64_t>((nMax - nDrawable) / 2, 0, cGuardBand);
    c0 = std::max(v0, -g);
    c1 = std::min(v0 + n, nDrawable + g);
}
}  // namespace

void GLRenderSurface::SetViewport(int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight) {
    const int64_t X = int64_t(m_nViewportOffsetX) + nX, Y = int64_t(m_nViewportOffsetY) + nY;
    const Size szMax = GetMaxDrawableSize();
    m_bViewportCorrected = false;
    if (nWidth <= szMax.Width && nHeight <= szMax.Height && X >= cViewportBoundMin && X <= cViewportBoundMax &&
        Y >= cViewportBoundMin && Y <= cViewportBoundMax) {
        gl::Viewport(GLint(X), GLint(Y), nWidth, nHeight);
        return;
    }
    const Size szDrawable = GetDrawableSize();
    int64_t x0, x1, y0, y1;
    ClipSide(X, nWidth, szDrawable.Width, szMax.Width, x0, x1);
    ClipSide(Y, nHeight, szDrawable.Height, szMax.Height, y0, y1);
    m_bViewportCorrected = true;
    m_arrLogicalViewport[0] = int32_t(X);
    m_arrLogicalViewport[1] = int32_t(Y);
    m_arrLogicalViewport[2] = nWidth;
    m_arrLogicalViewport[3] = nHeight;
    if (x1 <= x0 || y1 <= y0) {
        // Nothing of the viewport reaches the drawable: everything is moved out of view.
        m_fCorrectionScaleX = m_fCorrectionScaleY = 1.0f;
        m_fCorrectionShiftX = m_fCorrectionShiftY = 1.0e4f;
        gl::Viewport(0, 0, 1, 1);
        return;
    }
    const double w = double(x1 - x0), h = double(y1 - y0);
    m_fCorrectionScaleX = float(double(nWidth) / w);
    m_fCorrectionScaleY = float(double(nHeight) / h);
    m_fCorrectionShiftX = float((2.0 * double(X - x0) + double(nWidth) - w) / w);
    m_fCorrectionShiftY = float((2.0 * double(Y - y0) + double(nHeight) - h) / h);
    gl::Viewport(GLint(x0), GLint(y0), GLsizei(w), GLsizei(h));
}

void GLRenderSurface::ApplyViewportCorrection() const {
    if (!m_bViewportCorrected) return;
    gl::Translatef(m_fCorrectionShiftX, m_fCorrectionShiftY, 0.0f);
    gl::Scalef(m_fCorrectionScaleX, m_fCorrectionScaleY, 1.0f);
}

void GLRenderSurface::GetLogicalProjection(double* pProjection, int32_t* pViewport) const {
    if (!m_bViewportCorrected) return;
    // Column-major: element (row r, column c) at c * 4 + r. Rows 0 and 1 were scaled and had
    // row 3 added; row 3 itself is unchanged.
    for (int c = 0; c < 4; ++c) {
        double* col = pProjection + c * 4;
        col[0] = (col[0] - double(m_fCorrectionShiftX) * col[3]) / double(m_fCorrectionScaleX);
        col[1] = (col[1] - double(m_fCorrectionShiftY) * col[3]) / double(m_fCorrectionScaleY);
    }
    for (int i = 0; i < 4; ++i) pViewport[i] = m_arrLogicalViewport[i];
}

Size GLRenderSurface::GetCameraSurfaceDimensions() const {
    RectangleF m = m_pDevice->GetCameraViewportMargin();
    return Size(m_szSurfaceDimensions.Width - int32_t(m.Right() + m.Left()),
                m_szSurfaceDimensions.Height - int32_t(m.Bottom() + m.Top()));
}

}  // namespace Vevoror::Chart::ZARazi
