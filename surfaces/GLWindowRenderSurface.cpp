// The child-window surface.
#include <ZARazi/GLWindowRenderSurface.h>

#include <ZARazi/GLDevice.h>
#include <ZARazi/GLException.h>

namespace Vevoror::Chart::ZARazi {

using namespace Platform;

namespace {
// Renders into a double-buffered OpenGL child window that is laid over the client area of a
// control. Init creates the window, follows the control's resizes, sets the pixel format and then
// creates the context. The window procedure finds the surface through the window's user data and
// turns paint, destroy and mouse messages into calls on the surface or its device. The outermost
// Deactivate presents the finished frame. Teardown runs through the window's destroy message,
// which frees the GL resources and the context, whether Clear or the system destroys the window.
constexpr uint32_t cWindowPixelFormatFlags = PFD_DOUBLEBUFFER | PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
// The two clip styles keep OpenGL output from painting over sibling and child windows.
constexpr uint32_t cInnerWindowStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
}  // namespace

// ---- the window class ----

const char* GLDevice::GetGLWindowClassName() { return "ZGLWindow"; }

bool GLDevice::RegisterGLWindowClass(X11Display& hInstance) {
    WindowClass wc;
    // No double-click messages; the window keeps its own device context on its own visual.
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
    wc.hCursor = Cursors::Arrow();
    wc.lpszClassName = GetGLWindowClassName();
    return hInstance.RegisterClass(wc);
}

// ---- the surface ----

GLWindowRenderSurface::GLWindowRenderSurface(GLDevice* pDevice) : GLRenderSurface(pDevice) {}

GLWindowRenderSurface::~GLWindowRenderSurface() { GLWindowRenderSurface::Clear(); }

void GLWindowRenderSurface::Init(Control* pOuterControl, Size rcSurfaceDimensions, int32_t nColorDepth) {
    GLRenderSurface::Init(pOuterControl, rcSurfaceDimensions, nColorDepth);
    // This replaces the stored bit depth with the one of the window's screen, which
    // SetupPixelFormat and InitPaletteManager read below. The requested colour depth has no
    // influence here.
    CreateInnerWindow();
    // A repeated Init keeps the existing subscription instead of adding a second one.
    if (!m_pResizeControl) {
        m_pResizeControl = pOuterControl;
        m_nResizeToken = pOuterControl->Resize.Add([this](Control& s, const EventArgs& e) { OnResize(s, e); });
    }
    m_hInnerWndDC = m_hInnerWnd->GetDC();
    // The context is created for the pixel format of this device context, so the format has to be
    // set beforehand.
    SetupPixelFormat(*m_hInnerWndDC, cWindowPixelFormatFlags);
    InitPaletteManager();
    m_hGLContext = CreateContext(*m_hInnerWndDC);
}

// Keeps a window that already exists. Otherwise the control needs a native window to serve as
// parent, and a missing one is reported with the display's own error text where there is one.
void GLWindowRenderSurface::CreateInnerWindow() {
    if (m_hInnerWnd) return;
    if (!m_pOuterControl) throw GLException("A window render surface needs a control [GLWindowRenderSurface::CreateInnerWindow]");
    NativeWindow* parent = m_pOuterControl->GetNativeWindow();
    if (!parent) {
        auto* x11 = dynamic_cast<X11Control*>(m_pOuterControl);
        const std::string why = x11 && !x11->GetDisplay().GetError().empty() ? x11->GetDisplay().GetError()
                                                                             : std::string("the control has no window");
        throw GLException("Cannot create the OpenGL window: " + why + " [GLWindowRenderSurface::CreateInnerWindow]");
    }
    X11Display& display = parent->GetDisplay();
    // The window takes the screen's depth.
    m_nBitsPerPixel = display.GetScreenDepth();
    // The class is registered once for each display, before the first window on it is created.
    if (!display.IsClassRegistered(GLDevice::GetGLWindowClassName())) GLDevice::RegisterGLWindowClass(display);
    const Rectangle client = parent->GetClientRect();
    m_hInnerWnd = NativeWindow::Create(display, GLDevice::GetGLWindowClassName(), "", cInnerWindowStyle,
                                       Rectangle(0, 0, client.Width, client.Height), parent);
    if (!m_hInnerWnd)
        throw GLException("Cannot create the OpenGL window: the display offers no OpenGL visual [GLWindowRenderSurface::CreateInnerWindow]");
    // Until the user data is set, the procedure finds no surface and leaves messages to the
    // default handling.
    m_hInnerWnd->SetWindowProc(&GLWindowRenderSurface::InnerWindowProc);
    m_hInnerWnd->SetUserData(this);
}

// Handles the messages of the inner window. Each message also reaches the default procedure, whose
// result is returned, so the values of OnPaint and OnDestroy are not used.
intptr_t GLWindowRenderSurface::InnerWindowProc(NativeWindow& hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    auto* surface = static_cast<GLWindowRenderSurface*>(hwnd.GetUserData());
    if (surface) {
        GLDevice* device = surface->GetDevice();
        const int32_t x = GetXLParam(lParam), y = GetYLParam(lParam);
        bool relay = false;
        switch (message) {
            case WM_PAINT: surface->OnPaint(message, wParam, lParam); break;
            case WM_DESTROY: surface->OnDestroy(message, wParam, lParam); break;
            case WM_MOUSEMOVE: device->OnMouseMove(MouseEventArgs(MouseButtons::None, 0, x, y, 0), relay); break;
            case WM_LBUTTONDOWN: device->OnMouseDown(MouseEventArgs(MouseButtons::Left, 1, x, y, 0), relay); break;
            case WM_LBUTTONUP: device->OnMouseUp(MouseEventArgs(MouseButtons::Left, 1, x, y, 0), relay); break;
            case WM_RBUTTONDOWN: device->OnMouseDown(MouseEventArgs(MouseButtons::Right, 1, x, y, 0), relay); break;
            case WM_RBUTTONUP: device->OnMouseUp(MouseEventArgs(MouseButtons::Right, 1, x, y, 0), relay); break;
            default: break;
        }
        // The device sets the flag when the control should see the mouse message too. The
        // coordinates can be passed on unchanged because the inner window sits at 0, 0 of its
        // parent.
        if (relay)
            if (NativeWindow* parent = hwnd.GetParent()) parent->SendMessage(message, wParam, lParam);
    }
    return NativeWindow::DefWindowProc(hwnd, message, wParam, lParam);
}

void GLWindowRenderSurface::Activate() {
    // Nested calls just raise the count; the token stays 0 when there was no context to bind.
    if (m_nActivateCount++ == 0 && m_hGLContext && m_hInnerWndDC) {
        // The palette is forced into the background except in selection mode.
        if (m_pPaletteManager) m_pPaletteManager->ApplyPalette(*m_hInnerWndDC, !m_bSelectionMode);
        m_nActivationToken = PushCurrent(m_hInnerWndDC, m_hGLContext);
    }
}

void GLWindowRenderSurface::Deactivate() {
    // An unbalanced deactivation must not leave the count below zero.
    if (m_nActivateCount <= 0) return;
    // Inner levels of nesting neither present nor unbind, so a frame drawn through several nested
    // activations appears once.
    if (--m_nActivateCount != 0) return;
    // The back buffer is presented while the context is still current on the window: GLX
    // presents nothing for a drawable whose context has been released.
    if (m_hInnerWndDC) SwapBuffers(*m_hInnerWndDC);
    if (m_nActivationToken != 0) {
        PopCurrent(m_nActivationToken);
        m_nActivationToken = 0;
    }
}

// Leads to a paint message, and OnPaint renders the scene anew; unlike the bitmap surface, this
// one keeps no finished frame to copy.
void GLWindowRenderSurface::Refresh() {
    if (m_hInnerWnd) m_hInnerWnd->Invalidate(true);
}

// With the capture set, mouse messages keep arriving while a drag leaves the window.
void GLWindowRenderSurface::CaptureMouse() {
    if (m_hInnerWnd) m_hInnerWnd->SetCapture();
}

void GLWindowRenderSurface::ReleaseMouseCapture() {
    if (m_hInnerWnd) m_hInnerWnd->ReleaseCapture();
}

void GLWindowRenderSurface::SetCursor(const Cursor* pCursor) {
    // The pointer shows the cursor of the window it is over: the inner window's.
    if (m_hInnerWnd) m_hInnerWnd->SetCursor(pCursor);
}

void GLWindowRenderSurface::OnResize(Control& sender, const EventArgs&) {
    const Size client = sender.GetClientSize();
    m_szSurfaceDimensions = client;
    // The window stays at the control's origin and takes its full client size. The last argument
    // requests a repaint, so no separate Refresh is needed.
    if (m_hInnerWnd) m_hInnerWnd->MoveWindow(Rectangle(0, 0, client.Width, client.Height), true);
    m_pDevice->ClearSelectionState();
}

intptr_t GLWindowRenderSurface::OnPaint(uint32_t, uintptr_t, intptr_t) {
    m_pDevice->Render();
    return 0;
}

// Runs while the window is being destroyed, either from Clear or along with its parent. The GL
// resources are freed before the context they live in.
intptr_t GLWindowRenderSurface::OnDestroy(uint32_t, uintptr_t, intptr_t) {
    if (m_hGLContext) m_pDevice->ClearGLResources();
    // A surface destroyed while active gives back the binding its activation replaced.
    if (m_nActivationToken != 0) {
        PopCurrent(m_nActivationToken);
        m_nActivationToken = 0;
    }
    // The base version is named on purpose: this class's Clear would release the window object in
    // the middle of its own destroy message.
    GLRenderSurface::Clear();
    m_hInnerWndDC = nullptr;
    return 0;
}

void GLWindowRenderSurface::GetSurfaceInfo(GLRenderSurfaceInfo& info) {
    info.m_bRenderToBitmap = false;
    info.m_pOuterControl = m_pOuterControl;
    info.m_SurfaceDimensions = m_szSurfaceDimensions;
    info.m_nBitsPerPixel = m_nBitsPerPixel;
}

void GLWindowRenderSurface::Dispose() { Clear(); }

void GLWindowRenderSurface::Clear() {
    if (m_hInnerWnd) {
        // Its destroy message releases the GL resources and deletes the context.
        if (m_hInnerWnd->IsWindow()) m_hInnerWnd->Destroy();
        // The link is cut after Destroy, because the destroy message still has to find this
        // surface. A window that already went down with its parent skips Destroy, having had its
        // message earlier.
        m_hInnerWnd->SetUserData(nullptr);
        m_hInnerWnd.reset();
        m_hInnerWndDC = nullptr;
    }
    // The handler captures this, so it must not outlive the surface.
    if (m_pResizeControl) {
        m_pResizeControl->Resize.Remove(m_nResizeToken);
        m_pResizeControl = nullptr;
    }
    // Covers a binding that is still held when no destroy message has given it back.
    if (m_nActivationToken != 0) {
        PopCurrent(m_nActivationToken);
        m_nActivationToken = 0;
    }
    // Does nothing if the destroy message has already deleted the context.
    GLRenderSurface::Clear();
}

}  // namespace Vevoror::Chart::ZARazi
