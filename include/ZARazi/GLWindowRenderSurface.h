// The on-screen surface: a double-buffered child window of class "ZGLWindow" that covers the
// host control's client area, renders a frame on every paint, hands its mouse input to the
// device, and passes on to the control's window whatever the interactivity operations do not
// keep for themselves.
#pragma once

#include <ZARazi/GLRenderSurface.h>
#include <ZARazi/Platform/Window.h>

#include <cstdint>
#include <memory>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi {

class GLWindowRenderSurface : public GLRenderSurface {
public:
    explicit GLWindowRenderSurface(GLDevice* pDevice);
    ~GLWindowRenderSurface() override;

    // Creates the inner window in the control's window, sets its pixel format and creates the
    // context. The depth is the screen's; nColorDepth is not used. Throws GLException when the
    // control has no window (no display, or a control without one) or no pixel format fits.
    void Init(Platform::Control* pOuterControl, Platform::Size rcSurfaceDimensions, int32_t nColorDepth) override;
    void Refresh() override;
    void Dispose() override;
    // The first activation makes the context current on the inner window; the last one
    // presents the back buffer and gives back what was current before.
    void Activate() override;
    void Deactivate() override;
    void CaptureMouse() override;
    void SetCursor(const Platform::Cursor* pCursor) override;
    void ReleaseMouseCapture() override;
    void GetSurfaceInfo(GLRenderSurfaceInfo& info) override;

    // Handler of the control's resize event: the inner window follows the client area.
    virtual void OnResize(Platform::Control& sender, const Platform::EventArgs& e);
    // Renders a frame.
    intptr_t OnPaint(uint32_t message, uintptr_t wParam, intptr_t lParam);
    // The inner window is going: the GL resources and the context go first.
    intptr_t OnDestroy(uint32_t message, uintptr_t wParam, intptr_t lParam);

    Platform::NativeWindow* GetInnerHWND() const { return m_hInnerWnd.get(); }

    // The window procedure of every inner window.
    static intptr_t InnerWindowProc(Platform::NativeWindow& hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam);

protected:
    void Clear() override;
    void CreateInnerWindow();

    std::unique_ptr<Platform::NativeWindow> m_hInnerWnd;
    Platform::DeviceContext* m_hInnerWndDC = nullptr;
    // The outermost activation's binding, which restores what was current before it.
    uint64_t m_nActivationToken = 0;

private:
    Platform::Control* m_pResizeControl = nullptr;
    int m_nResizeToken = 0;
};

}  // namespace Vevoror::Chart::ZARazi
#pragma GCC visibility pop
