// The tooltip component on X11: an override-redirect window (the window manager leaves it
// alone) whose background pixmap holds the text, so the server repaints it without help.
#include <ZARazi/Platform/ToolTip.h>

#include "platform/X11Internal.h"

#include <ZARazi/Platform/Font.h>
#include <ZARazi/Platform/Graphics.h>

#include <algorithm>
#include <cmath>

namespace Vevoror::Chart::ZARazi::Platform {

namespace {
// Text, border and padding of the tip, in pixels.
constexpr float cFontSize = 12.0f;
constexpr int cPadding = 4;
// The tip sits this far below the pointer, clear of the cursor's shape.
constexpr int cPointerGap = 20;
constexpr Color cTipBack = Color::FromArgb(255, 255, 225);
constexpr Color cTipText = Color::FromArgb(0, 0, 0);
}  // namespace

// The X resources of one tip. Show replaces both the window and the pixmap each time, and the
// display is not owned.
struct ToolTip::Native {
    X11Display* pDisplay = nullptr;
    ::Window hWnd = 0;
    Pixmap hPixmap = 0;

    Display* Dpy() const { return static_cast<Display*>(pDisplay->GetNativeHandle()); }
    // Does nothing once the display is closed, because the server frees a client's resources with
    // its connection. Zeroing the ids makes a second call harmless.
    void Destroy() {
        if (!pDisplay || !pDisplay->IsOpen()) return;
        if (hWnd) XDestroyWindow(Dpy(), hWnd);
        if (hPixmap) XFreePixmap(Dpy(), hPixmap);
        XFlush(Dpy());
        hWnd = 0;
        hPixmap = 0;
    }
};

ToolTip::ToolTip() = default;

ToolTip::~ToolTip() { Dispose(); }

void ToolTip::SetAutoPopDelay(int n) { m_nAutoPopDelay = std::max(n, 0); }
void ToolTip::SetInitialDelay(int n) { m_nInitialDelay = std::max(n, 0); }
void ToolTip::SetReshowDelay(int n) { m_nReshowDelay = std::max(n, 0); }

X11Display* ToolTip::DisplayOf(Control& c) const {
    NativeWindow* w = c.GetNativeWindow();
    return w && w->IsWindow() ? &w->GetDisplay() : nullptr;
}

// The handlers are attached once per control and their ids kept in the entry for Forget. They
// capture this, so they must be removed before the tooltip goes away, which Dispose does.
void ToolTip::SetToolTip(Control* pControl, const std::string& sText) {
    if (!pControl) return;
    if (sText.empty()) {
        Forget(pControl);
        return;
    }
    auto it = m_mapTools.find(pControl);
    if (it == m_mapTools.end()) {
        Tool t;
        t.nMove = pControl->MouseMove.Add([this](Control& c, const MouseEventArgs& e) { OnMove(c, e); });
        // Leaving the control ends the visit: a tip that had timed out may appear again on the
        // next entry, after the full initial delay.
        t.nLeave = pControl->MouseLeave.Add([this](Control&, const EventArgs&) {
            m_bPopped = false;
            m_bReshow = false;
            Hide();
        });
        t.nDown = pControl->MouseDown.Add([this](Control&, const MouseEventArgs&) { Hide(); });
        t.nDestroyed = pControl->HandleDestroyed.Add([this](Control& c, const EventArgs&) {
            if (m_pPending == &c) Hide();
        });
        it = m_mapTools.emplace(pControl, t).first;
    }
    // Setting the same text again changes nothing, so a caller may do it on each mouse move
    // without hiding the tip or restarting its delay.
    if (it->second.sText != sText) {
        it->second.sText = sText;
        // A new text while a tip is up comes after the reshow delay.
        if (IsShown()) m_bReshow = true;
        m_bPopped = false;
        Hide();
    }
}

std::string ToolTip::GetToolTip(Control* pControl) const {
    auto it = m_mapTools.find(pControl);
    return it == m_mapTools.end() ? std::string() : it->second.sText;
}

void ToolTip::Forget(Control* pControl) {
    auto it = m_mapTools.find(pControl);
    if (it == m_mapTools.end()) return;
    if (IsShown() || m_pPending == pControl) {
        // Has to be read before Hide, which clears the shown text that IsShown looks at.
        m_bReshow = IsShown();
        Hide();
    }
    pControl->MouseMove.Remove(it->second.nMove);
    pControl->MouseLeave.Remove(it->second.nLeave);
    pControl->MouseDown.Remove(it->second.nDown);
    pControl->HandleDestroyed.Remove(it->second.nDestroyed);
    // Comes last because the handler ids removed above are stored in this entry.
    m_mapTools.erase(it);
}

void ToolTip::RemoveAll() {
    while (!m_mapTools.empty()) Forget(m_mapTools.begin()->first);
}

void ToolTip::Dispose() {
    RemoveAll();
    Hide();
    if (m_pNative) m_pNative->Destroy();
    m_pNative.reset();
}

bool ToolTip::IsShown() const { return !m_sShown.empty(); }

uint64_t ToolTip::GetWindowHandle() const { return m_pNative ? m_pNative->hWnd : 0; }

// Timer ids start at 1, so 0 stands for no timer in both fields.
void ToolTip::CancelTimers() {
    if (m_pNative && m_pNative->pDisplay) {
        if (m_nShowTimer) m_pNative->pDisplay->KillTimer(m_nShowTimer);
        if (m_nPopTimer) m_pNative->pDisplay->KillTimer(m_nPopTimer);
    }
    m_nShowTimer = m_nPopTimer = 0;
}

void ToolTip::OnMove(Control& c, const MouseEventArgs& e) {
    m_ptPointer = e.Location();
    // No tip while a button is held (a drag is going on).
    if (e.Button != MouseButtons()) {
        Hide();
        return;
    }
    // Once a tip has timed out, m_bPopped blocks further ones until the pointer leaves or a text
    // changes.
    if (IsShown() || m_bPopped || GetToolTip(&c).empty()) return;
    X11Display* display = DisplayOf(c);
    if (!display) return;
    if (!m_pNative) m_pNative = std::make_unique<Native>();
    // The window and pixmap ids belong to the old display, so they are freed there before the
    // pointer moves to the new one.
    if (m_pNative->pDisplay && m_pNative->pDisplay != display) m_pNative->Destroy();
    m_pNative->pDisplay = display;
    // The pointer has to rest for the delay: every move starts it again.
    if (m_nShowTimer) display->KillTimer(m_nShowTimer);
    m_pPending = &c;
    // The timer is already gone from the display when this runs, so its id is cleared first. The
    // lookup keeps Show from using a control that was forgotten meanwhile.
    m_nShowTimer = display->SetTimer(m_bReshow ? m_nReshowDelay : m_nInitialDelay, [this] {
        m_nShowTimer = 0;
        if (m_pPending && m_mapTools.count(m_pPending)) Show(*m_pPending);
    });
}

// Also cancels a tip that is still waiting. The window is only unmapped; the next Show or Dispose
// destroys it.
void ToolTip::Hide() {
    CancelTimers();
    m_pPending = nullptr;
    if (!IsShown()) return;
    m_sShown.clear();
    if (m_pNative && m_pNative->hWnd && m_pNative->pDisplay->IsOpen()) {
        XUnmapWindow(m_pNative->Dpy(), m_pNative->hWnd);
        XFlush(m_pNative->Dpy());
    }
}

void ToolTip::Show(Control& c) {
    NativeWindow* w = c.GetNativeWindow();
    if (!w || !w->IsWindow() || !m_pNative) return;
    const std::string text = GetToolTip(&c);
    Display* dpy = m_pNative->Dpy();
    const int screen = DefaultScreen(dpy);

    // The text, drawn by the platform's text code into a picture the size of its box.
    Font font("DejaVu Sans", cFontSize);
    // One pixel is enough here: the bitmap only supplies a Graphics to measure with, before the
    // real size is known.
    Bitmap probe(1, 1, PixelFormat::Format32bppRgb);
    SizeF box = Graphics::FromImage(probe)->MeasureString(text, font, SizeF(10000.0f, 10000.0f), StringFormat::GenericTypographic());
    // Padding on both sides plus a one-pixel border: a text of 49.3 by 14.2 gives 50 + 8 + 2 = 60
    // by 15 + 8 + 2 = 25.
    const int width = int(std::ceil(box.Width)) + 2 * cPadding + 2, height = int(std::ceil(box.Height)) + 2 * cPadding + 2;
    Bitmap picture(width, height, PixelFormat::Format32bppRgb);
    {
        auto g = Graphics::FromImage(picture);
        // Filling everything with the text colour and then all but the outermost pixels with the
        // background leaves the border.
        g->Clear(cTipText);
        g->FillRectangle(cTipBack, Rectangle(1, 1, width - 2, height - 2));
        SolidBrush brush(cTipText);
        g->DrawString(text, font, brush, float(cPadding + 1), float(cPadding + 1), StringFormat::GenericTypographic());
    }

    // Below the pointer, kept on the screen.
    int rx = 0, ry = 0;
    ::Window child = 0;
    XTranslateCoordinates(dpy, ::Window(w->GetHandle()), RootWindow(dpy, screen), m_ptPointer.X, m_ptPointer.Y, &rx, &ry, &child);
    const int sw = DisplayWidth(dpy, screen), sh = DisplayHeight(dpy, screen);
    // The inner max keeps the upper bound from falling below 0 when the tip is wider than the
    // screen; std::clamp needs its bounds in order.
    int x = std::clamp(rx, 0, std::max(sw - width, 0));
    int y = ry + cPointerGap;
    // A tip that would cross the bottom edge goes above the pointer. With a screen 1080 high, the
    // pointer at 1060 and a tip of 25, 1105 is too low, so y becomes 1060 - 25 - 4 = 1031.
    if (y + height > sh) y = std::max(ry - height - 4, 0);

    m_pNative->Destroy();
    Visual* visual = DefaultVisual(dpy, screen);
    const int depth = DefaultDepth(dpy, screen);
    m_pNative->hPixmap = XCreatePixmap(dpy, RootWindow(dpy, screen), unsigned(width), unsigned(height), unsigned(depth));
    if (depth >= 24 && visual->red_mask == 0xFF0000 && visual->blue_mask == 0xFF) {
        XImage* img = XCreateImage(dpy, visual, unsigned(depth), ZPixmap, 0, reinterpret_cast<char*>(picture.GetBits()),
                                   unsigned(width), unsigned(height), 32, picture.GetStride());
        if (img) {
            GC gc = XCreateGC(dpy, m_pNative->hPixmap, 0, nullptr);
            XPutImage(dpy, m_pNative->hPixmap, gc, img, 0, 0, 0, 0, unsigned(width), unsigned(height));
            XFreeGC(dpy, gc);
            // XDestroyImage frees the data along with the image, so the pointer has to be cleared
            // first.
            img->data = nullptr;  // the bitmap owns the pixels
            XDestroyImage(img);
        }
    }
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixmap = m_pNative->hPixmap;
    a.save_under = True;
    m_pNative->hWnd = XCreateWindow(dpy, RootWindow(dpy, screen), x, y, unsigned(width), unsigned(height), 0, depth,
                                    InputOutput, visual, CWOverrideRedirect | CWBackPixmap | CWSaveUnder, &a);
    XMapRaised(dpy, m_pNative->hWnd);
    XFlush(dpy);
    m_sShown = text;
    m_bReshow = false;
    m_nPopTimer = m_pNative->pDisplay->SetTimer(m_nAutoPopDelay, [this] {
        m_nPopTimer = 0;
        Hide();
        m_bPopped = true;
    });
}

}  // namespace Vevoror::Chart::ZARazi::Platform
