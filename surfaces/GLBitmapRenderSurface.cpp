// The off-screen bitmap surface.
#include <ZARazi/GLBitmapRenderSurface.h>

#include <ZARazi/GLDevice.h>

#include "device/GLCalls.h"

#include <algorithm>

namespace Vevoror::Chart::ZARazi {

using namespace Platform;

namespace {
// Draws an OpenGL scene into an in-memory bitmap and copies that bitmap to a control when the
// control paints. Init works in a fixed order: size limits, memory device context with its bitmap,
// pixel format, event subscriptions, OpenGL context, saved device state. After that the control's
// events drive the surface: a resize swaps the bitmap and asks for a new frame, the next paint
// renders it and copies it out, and mouse events go on to the device. Clear takes all of this down
// again and is reached from the destructor, Dispose, the control's handle destruction and an Init
// that ends without a context.
constexpr uint32_t cBitmapPixelFormatFlags =
    PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL | PFD_GENERIC_FORMAT;

// On false the format is left unassigned, so a caller has to test the result before reading it.
bool FormatOfDepth(int32_t depth, PixelFormat& format) {
    switch (depth) {
        case 24: format = PixelFormat::Format24bppRgb; return true;
        case 32: format = PixelFormat::Format32bppRgb; return true;
        case 8: format = PixelFormat::Format8bppIndexed; return true;
        default: return false;
    }
}
}  // namespace

GLBitmapRenderSurface::GLBitmapRenderSurface(GLDevice* pDevice) : GLRenderSurface(pDevice) {}

GLBitmapRenderSurface::~GLBitmapRenderSurface() { GLBitmapRenderSurface::Clear(); }

// Sets the largest bitmap side that Init may ask for. Without rendering in portions there is no
// limit; otherwise the limit is either the screen size or the device's own maximum.
void GLBitmapRenderSurface::InitMaxBitmapDimensions() {
    if (!m_pDevice->GetRenderLargeBitmapsOnPortions()) {
        m_nMaxBitmapWidth = m_nMaxBitmapHeight = cUnlimitedBitmapSize;
    } else if (m_pDevice->GetMaxBitmapSizeEqualsScreen()) {
        Size s = Screen::GetSize();
        m_nMaxBitmapWidth = s.Width;
        m_nMaxBitmapHeight = s.Height;
    } else {
        m_nMaxBitmapWidth = m_pDevice->GetMaxBitmapWidth();
        m_nMaxBitmapHeight = m_pDevice->GetMaxBitmapHeight();
    }
    // A largest side of 0 or less allows no portion at all; such a side is not limited.
    if (m_nMaxBitmapWidth <= 0) m_nMaxBitmapWidth = cUnlimitedBitmapSize;
    if (m_nMaxBitmapHeight <= 0) m_nMaxBitmapHeight = cUnlimitedBitmapSize;
}

void GLBitmapRenderSurface::Init(Control* pOuterControl, Size rcSurfaceDimensions, int32_t nColorDepth) {
    try {
        InitMaxBitmapDimensions();
        // A side of 0 becomes 1 and is then capped. A request of 5000 × 0 with a limit of 2048 ×
        // 2048 gives a 2048 × 1 bitmap, while the surface dimensions stay 5000 × 1.
        Size bitmapSize(std::min(rcSurfaceDimensions.Width == 0 ? 1 : rcSurfaceDimensions.Width, m_nMaxBitmapWidth),
                        std::min(rcSurfaceDimensions.Height == 0 ? 1 : rcSurfaceDimensions.Height, m_nMaxBitmapHeight));
        // The base sets the bit depth to the screen's, and CreateOutputBitmap then overwrites it
        // with the requested one, so the base has to go first. It also stores the control that
        // AttachToControlEvents needs.
        GLRenderSurface::Init(pOuterControl, rcSurfaceDimensions, nColorDepth);
        CreateOutputBitmap(bitmapSize, nColorDepth);
        // The pixel format takes its colour bits from the depth CreateOutputBitmap has just
        // stored, and it must be set on the device context before an OpenGL context can be created
        // for it.
        SetupPixelFormat(*m_hMemDC, cBitmapPixelFormatFlags);
        AttachToControlEvents();
        m_hGLContext = CreateContext(*m_hMemDC);
        m_nSaveDCCookie = m_hMemDC->SaveDC();
    } catch (...) {
        // The event handlers are already attached when CreateContext runs, so a failure there has
        // to detach them as well as free the bitmap before the exception travels on.
        if (!m_hGLContext) Clear();
        throw;
    }
    // A null context that came without an exception ends here: the surface is emptied and Init
    // returns normally.
    if (!m_hGLContext) Clear();
}

// Replaces the bitmap in the memory device context, which is created on the first call and kept
// afterwards. The result is true on each path; whether there is a bitmap shows in m_hbmOutput.
bool GLBitmapRenderSurface::CreateOutputBitmap(Size size, int32_t nColorDepth) {
    // A depth of -1 asks for the default of 24 bits.
    const int32_t depth = nColorDepth == -1 ? 24 : nColorDepth;
    if (!m_hMemDC) {
        m_hMemDC = DeviceContext::CreateCompatibleDC();
    } else if (m_hbmOutput) {
        // The earlier bitmap is selected back first, so that the device context does not hold the
        // output bitmap while it is destroyed.
        m_hMemDC->SelectBitmap(m_hbmOldBitmap);
        m_hbmOutput.reset();
    }
    PixelFormat format;
    const Size maxSize = GetMaxDrawableSize();
    // A bitmap the renderer cannot draw into counts as one that could not be created.
    if (FormatOfDepth(depth, format) && size.Width <= maxSize.Width && size.Height <= maxSize.Height) {
        try {
            m_hbmOutput = std::make_unique<Bitmap>(size.Width, size.Height, format, RowOrder::BottomUp);
        } catch (const std::exception&) {
            // A bitmap that cannot be had leaves the surface without one; the pixel format
            // cannot be set on it and Init reports that.
            m_hbmOutput.reset();
        }
    }
    // The cached graphics object draws on one particular bitmap, so it is exchanged together with
    // it and dropped when there is none.
    if (m_hbmOutput) {
        m_hbmOldBitmap = m_hMemDC->SelectBitmap(m_hbmOutput.get());
        auto graphics = Graphics::FromImage(*m_hbmOutput);
        if (m_pCachedGraphicsObject) m_pCachedGraphicsObject->Dispose();
        m_pCachedGraphicsObject = std::move(graphics);
    } else if (m_pCachedGraphicsObject) {
        m_pCachedGraphicsObject->Dispose();
        m_pCachedGraphicsObject.reset();
    }
    // InitPaletteManager reads this depth and creates a palette for 8 bits alone. The colour table
    // goes to the bitmap selected in the device context, so this has to follow the selection
    // above.
    m_nBitsPerPixel = depth;
    InitPaletteManager();
    if (m_pPaletteManager) m_pPaletteManager->SetBitmapColorTable(*m_hMemDC);
    return true;
}

// Calls nest, and the first one binds the context. Without a context the count still rises but the
// token stays 0, which tells Deactivate that there is nothing to give back.
void GLBitmapRenderSurface::Activate() {
    if (m_nActivateCount++ == 0 && m_hGLContext && m_hMemDC) {
        if (m_pPaletteManager) m_pPaletteManager->ApplyPalette(*m_hMemDC, false);
        m_nActivationToken = PushCurrent(m_hMemDC.get(), m_hGLContext);
    }
}

void GLBitmapRenderSurface::Deactivate() {
    // An unbalanced deactivation must not leave the count below zero, or the next activation
    // would not bind the context.
    if (m_nActivateCount <= 0) return;
    // With two activations the count runs 1, 2 and then 1, 0; the second deactivation is the one
    // that finishes the frame and restores the earlier binding.
    if (--m_nActivateCount == 0 && m_nActivationToken != 0) {
        // The frame is complete in the bitmap before anything else is bound; an activation of
        // another device nested inside this one has already finished it.
        if (GetCurrentContext() == m_hGLContext) gl::Finish();
        PopCurrent(m_nActivationToken);
        m_nActivationToken = 0;
    }
}

void GLBitmapRenderSurface::FinishFrame() {
    if (m_nActivateCount <= 0 || !m_hbmOutput || !m_hGLContext || GetCurrentContext() != m_hGLContext) return;
    // The bitmap's pixels are the renderer's while the context is current on it: the binding is
    // released, the bitmap read, and the binding made again on the same bitmap.
    MakeCurrent(nullptr, nullptr);
    static_cast<const Bitmap&>(*m_hbmOutput).GetBits();
    MakeCurrent(m_hMemDC.get(), m_hGLContext);
}

// Renders nothing itself: it marks the frame as out of date and lets the next Paint do the work,
// so several calls before one paint cost a single rendering.
void GLBitmapRenderSurface::Refresh() {
    m_bUpdateBitmap = true;
    if (m_pOuterControl) m_pOuterControl->Invalidate();
}

void GLBitmapRenderSurface::Paint(Control&, PaintEventArgs& e) {
    if (!m_hMemDC) return;
    // Restoring uses up the saved state, so a new one is saved at once to keep the cookie valid
    // for the next restore.
    m_hMemDC->RestoreDC(m_nSaveDCCookie);
    m_nSaveDCCookie = m_hMemDC->SaveDC();
    if (m_hbmOutput) m_hMemDC->SelectBitmap(m_hbmOutput.get());
    m_hMemDC->SetWindowOrg(Point(0, 0));
    m_hMemDC->SetViewportOrg(Point(0, 0));
    // A paint that merely uncovers the control skips this and copies the existing frame. The flag
    // is reset after Render returns, so an exception leaves the frame still due.
    if (m_bUpdateBitmap) {
        m_pDevice->Render();
        m_bUpdateBitmap = false;
    }
    // Rendering may have changed the device context, so its state is put back before the copy.
    m_hMemDC->RestoreDC(m_nSaveDCCookie);
    m_nSaveDCCookie = m_hMemDC->SaveDC();
    if (Bitmap* bmp = m_hMemDC->GetSelectedBitmap())
        e.graphics.CopyImage(*bmp, 0, 0, 0, 0, m_szSurfaceDimensions.Width, m_szSurfaceDimensions.Height);
}

void GLBitmapRenderSurface::OnResize(Control& sender, const EventArgs&) {
    Size client = sender.GetClientSize();
    // A minimised control has an empty client area; the surface keeps a 1 × 1 bitmap until the
    // next resize gives it a real size.
    m_szSurfaceDimensions = Size(std::max(client.Width, 1), std::max(client.Height, 1));
    // Passing the stored depth keeps the new bitmap in the format that the pixel format was chosen
    // for. The OpenGL context itself survives the resize.
    CreateOutputBitmap(m_szSurfaceDimensions, m_nBitsPerPixel);
    m_pDevice->ClearSelectionState();
    Refresh();
}

// Clear removes this very subscription while its event is still being raised, so the event has to
// tolerate a removal from inside a handler.
void GLBitmapRenderSurface::OnDestroy(Control&, const EventArgs&) { Clear(); }

// The surface has no window of its own, so the cursor belongs to the control.
void GLBitmapRenderSurface::SetCursor(const Cursor* pCursor) {
    if (m_pOuterControl) m_pOuterControl->SetCursor(pCursor);
}

void GLBitmapRenderSurface::GetSurfaceInfo(GLRenderSurfaceInfo& info) {
    info.m_bRenderToBitmap = true;
    info.m_pOuterControl = m_pOuterControl;
    info.m_SurfaceDimensions = m_szSurfaceDimensions;
    info.m_nBitsPerPixel = m_nBitsPerPixel;
}

void GLBitmapRenderSurface::Dispose() { Clear(); }

// Can run repeatedly, because each step tests or resets what it releases. The GL resources go
// first, as they need the context that the base deletes in the last step.
void GLBitmapRenderSurface::Clear() {
    if (m_hGLContext) m_pDevice->ClearGLResources();
    // A surface cleared while active gives back the binding its activation replaced.
    if (m_nActivationToken != 0) {
        PopCurrent(m_nActivationToken);
        m_nActivationToken = 0;
    }
    if (m_hMemDC) {
        if (m_hbmOutput) m_hMemDC->SelectBitmap(m_hbmOldBitmap);
        if (m_pCachedGraphicsObject) m_pCachedGraphicsObject->Dispose();
        m_pCachedGraphicsObject.reset();
        // The bitmap goes before its device context, which would otherwise make its pixels
        // from the last frame for nobody.
        m_hbmOutput.reset();
        m_hMemDC.reset();
        m_hbmOldBitmap = nullptr;
        m_nSaveDCCookie = 0;
    }
    m_pCachedGraphicsObject.reset();
    m_hbmOutput.reset();
    DetachFromControlEvents();
    GLRenderSurface::Clear();
}

// The subscribed control is remembered apart from the outer control, which prevents a second
// subscription and tells DetachFromControlEvents where to remove the handlers. They capture this,
// so they must be gone before the surface is.
void GLBitmapRenderSurface::AttachToControlEvents() {
    if (!m_pOuterControl || m_pSubscribedControl) return;
    Control& c = *m_pOuterControl;
    m_pSubscribedControl = &c;
    // The order of this list is a contract with DetachFromControlEvents, which finds each token by
    // its position.
    m_arrEventTokens = {
        c.Paint.Add([this](Control& s, PaintEventArgs& e) { Paint(s, e); }),
        c.HandleDestroyed.Add([this](Control& s, const EventArgs& e) { OnDestroy(s, e); }),
        c.Resize.Add([this](Control& s, const EventArgs& e) { OnResize(s, e); }),
        c.MouseDown.Add([this](Control& s, const MouseEventArgs& e) { OnMouseDown(s, e); }),
        c.MouseUp.Add([this](Control& s, const MouseEventArgs& e) { OnMouseUp(s, e); }),
        c.MouseMove.Add([this](Control& s, const MouseEventArgs& e) { OnMouseMove(s, e); }),
        c.MouseLeave.Add([this](Control& s, const EventArgs& e) { OnMouseLeave(s, e); }),
        c.MouseEnter.Add([this](Control& s, const EventArgs& e) { OnMouseEnter(s, e); }),
        c.MouseHover.Add([this](Control& s, const EventArgs& e) { OnMouseHover(s, e); }),
        c.MouseWheel.Add([this](Control& s, const MouseEventArgs& e) { OnMouseWheel(s, e); }),
    };
}

void GLBitmapRenderSurface::DetachFromControlEvents() {
    if (!m_pSubscribedControl) return;
    Control& c = *m_pSubscribedControl;
    // This is a reference to the member, so the list may be cleared only after the last removal. A
    // new event needs the same index here as in AttachToControlEvents.
    const auto& t = m_arrEventTokens;
    c.Paint.Remove(t[0]);
    c.HandleDestroyed.Remove(t[1]);
    c.Resize.Remove(t[2]);
    c.MouseDown.Remove(t[3]);
    c.MouseUp.Remove(t[4]);
    c.MouseMove.Remove(t[5]);
    c.MouseLeave.Remove(t[6]);
    c.MouseEnter.Remove(t[7]);
    c.MouseHover.Remove(t[8]);
    c.MouseWheel.Remove(t[9]);
    m_arrEventTokens.clear();
    m_pSubscribedControl = nullptr;
}

// The relay flag the device returns is of no use here: the control receives the event itself.
void GLBitmapRenderSurface::OnMouseDown(Control&, const MouseEventArgs& e) { bool relay = false; m_pDevice->OnMouseDown(e, relay); }
void GLBitmapRenderSurface::OnMouseUp(Control&, const MouseEventArgs& e) { bool relay = false; m_pDevice->OnMouseUp(e, relay); }
void GLBitmapRenderSurface::OnMouseMove(Control&, const MouseEventArgs& e) { bool relay = false; m_pDevice->OnMouseMove(e, relay); }
void GLBitmapRenderSurface::OnMouseLeave(Control&, const EventArgs& e) { bool relay = false; m_pDevice->OnMouseLeave(e, relay); }
void GLBitmapRenderSurface::OnMouseEnter(Control&, const EventArgs& e) { bool relay = false; m_pDevice->OnMouseEnter(e, relay); }
void GLBitmapRenderSurface::OnMouseHover(Control&, const EventArgs& e) { bool relay = false; m_pDevice->OnMouseHover(e, relay); }
void GLBitmapRenderSurface::OnMouseWheel(Control&, const MouseEventArgs& e) { bool relay = false; m_pDevice->OnMouseWheel(e, relay); }

}  // namespace Vevoror::Chart::ZARazi
