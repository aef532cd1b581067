// The render surface base: pixel-format request and negotiation, counted activation, viewport
// offsets, and the description record of a surface.
#pragma once

#include <ZARazi/GLPaletteManager.h>
#include <ZARazi/Platform/Control.h>
#include <ZARazi/Platform/DeviceContext.h>
#include <ZARazi/Platform/Graphics.h>
#include <ZARazi/Platform/Types.h>

#include <cstdint>
#include <memory>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class GLDevice;

// Describes a surface so that the device can compare surfaces and rebuild one like the current.
struct GLRenderSurfaceInfo {
    Platform::Size m_SurfaceDimensions;
    Platform::Control* m_pOuterControl = nullptr;
    int32_t m_nBitsPerPixel = 0;
    bool m_bRenderToBitmap = true;

    bool operator==(const GLRenderSurfaceInfo& o) const {
        return m_SurfaceDimensions == o.m_SurfaceDimensions && m_pOuterControl == o.m_pOuterControl &&
               m_nBitsPerPixel == o.m_nBitsPerPixel && m_bRenderToBitmap == o.m_bRenderToBitmap;
    }
    bool operator!=(const GLRenderSurfaceInfo& o) const { return !(*this == o); }
};

class GLRenderSurface {
public:
    explicit GLRenderSurface(GLDevice* pDevice);
    virtual ~GLRenderSurface();
    GLRenderSurface(const GLRenderSurface&) = delete;
    GLRenderSurface& operator=(const GLRenderSurface&) = delete;

    // Base part of initialisation, called first by the subclasses: the screen's depth, the
    // control, and the size with a zero width or height replaced by 1. The depth argument is
    // the subclasses' business.
    virtual void Init(Platform::Control* pOuterControl, Platform::Size rcSurfaceDimensions, int32_t nColorDepth);
    virtual void Refresh() {}
    virtual void Dispose();
    virtual void Activate() {}
    virtual void Deactivate() {}
    virtual void CaptureMouse() {}
    virtual void SetCursor(const Platform::Cursor*) {}
    virtual void ReleaseMouseCapture() {}
    virtual void GetSurfaceInfo(GLRenderSurfaceInfo&) {}
    virtual Platform::Graphics* GetCachedGraphicsObject() { return nullptr; }

    // The screen's colour depth.
    static int32_t GetBitsPerPixel();

    // Negotiates the pixel format of a device context; throws GLException when no format can be
    // chosen or set.
    void SetupPixelFormat(Platform::DeviceContext& hDC, uint32_t dwFlags);
    // glViewport shifted by the viewport offsets. A shifted viewport beyond what OpenGL takes
    // (wider or taller than the largest drawable, or far outside it: portions of a very large
    // picture) is handed to OpenGL as its part around the drawable, and the projection is
    // corrected for that part (ApplyViewportCorrection), so that the picture is the same.
    void SetViewport(int32_t nX, int32_t nY, int32_t nWidth, int32_t nHeight);
    // Multiplies the current matrix (the projection, right after it was loaded with the
    // identity) with the correction of the last SetViewport; nothing when none was needed.
    void ApplyViewportCorrection() const;
    // Turns a projection matrix (column-major) and viewport read back from OpenGL into those of
    // the whole viewport the last SetViewport asked for; unchanged when no correction is active.
    void GetLogicalProjection(double* pProjection, int32_t* pViewport) const;
    // The size of the image OpenGL draws into: the surface size, or a portion's.
    virtual Platform::Size GetDrawableSize() const { return m_szSurfaceDimensions; }

    bool GetSelectionMode() const { return m_bSelectionMode; }
    void SetSelectionMode(bool b) { m_bSelectionMode = b; }
    Platform::Size GetSurfaceDimensions() const { return m_szSurfaceDimensions; }
    int32_t GetViewportOffsetX() const { return m_nViewportOffsetX; }
    int32_t GetViewportOffsetY() const { return m_nViewportOffsetY; }
    void SetViewportOffsetX(int32_t n) { m_nViewportOffsetX = n; }
    void SetViewportOffsetY(int32_t n) { m_nViewportOffsetY = n; }
    GLDevice* GetDevice() const { return m_pDevice; }
    Platform::Control* GetOuterControl() const { return m_pOuterControl; }
    int32_t GetBitsPerPixelOfSurface() const { return m_nBitsPerPixel; }
    int32_t GetActivateCount() const { return m_nActivateCount; }
    int32_t GetPixelFormat() const { return m_nPixelFormat; }
    const Platform::PixelFormatDescriptor& GetPixelFormatDescriptor() const { return m_PixelFormatDescriptor; }
    // The surface size less the device's camera margins.
    Platform::Size GetCameraSurfaceDimensions() const;
    Platform::GLContext* GetGLContext() const { return m_hGLContext; }
    // The palette of an 8-bit surface; null at other depths.
    GLPaletteManager* GetPaletteManager() const { return m_pPaletteManager.get(); }

protected:
    virtual void Clear();
    void InitPixelFormatDescriptor(uint32_t dwFlags);
    // Gives an 8-bit surface its palette; other depths have none.
    void InitPaletteManager();

    Platform::PixelFormatDescriptor m_PixelFormatDescriptor{};
    std::unique_ptr<GLPaletteManager> m_pPaletteManager;
    Platform::Control* m_pOuterControl = nullptr;
    GLDevice* m_pDevice;
    Platform::GLContext* m_hGLContext = nullptr;
    bool m_bSelectionMode = false;
    int32_t m_nPixelFormat = 0;
    int32_t m_nBitsPerPixel = 0;
    int32_t m_nActivateCount = 0;
    Platform::Size m_szSurfaceDimensions;
    int32_t m_nViewportOffsetX = 0;
    int32_t m_nViewportOffsetY = 0;

private:
    // The correction of the last SetViewport: clip x' = sx x + tx w (and the same for y) maps
    // the asked viewport onto the one OpenGL was given.
    bool m_bViewportCorrected = false;
    float m_fCorrectionScaleX = 1.0f, m_fCorrectionScaleY = 1.0f;
    float m_fCorrectionShiftX = 0.0f, m_fCorrectionShiftY = 0.0f;
    int32_t m_arrLogicalViewport[4] = {0, 0, 0, 0};
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
