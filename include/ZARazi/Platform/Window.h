// Native windows of the platform layer on an X11 display: window classes, windows with a
// window procedure and messages, the display's event loop, and X11Control, a host control that
// is a real top-level window.
//
// A display is an object of its own (X11Display); nothing about it is kept per process. The
// connection is opened on first use, so a program that never asks for a window runs without
// any display.
#pragma once

#include <ZARazi/Platform/Control.h>
#include <ZARazi/Platform/Types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi::Platform {

class DeviceContext;
class NativeWindow;

// ---- window messages (the values of the classic window system) ----
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
// A key was pressed: wParam is the X keysym, lParam the MK_SHIFT / MK_CONTROL state.
constexpr uint32_t WM_KEYDOWN = 0x0100;
// Keysyms of keys that are not characters (a character key's keysym is its Latin-1 code).
constexpr uint32_t cKeyEscape = 0xFF1B;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_MOUSEHOVER = 0x02A1;
constexpr uint32_t WM_MOUSELEAVE = 0x02A3;
// The pointer entered the window (the X server reports it; the classic system has no message).
constexpr uint32_t WM_MOUSEENTER = 0x8001;

// Key and button state in the wParam of mouse messages.
constexpr uintptr_t MK_LBUTTON = 0x0001;
constexpr uintptr_t MK_RBUTTON = 0x0002;
constexpr uintptr_t MK_SHIFT = 0x0004;
constexpr uintptr_t MK_CONTROL = 0x0008;
constexpr uintptr_t MK_MBUTTON = 0x0010;
// One notch of the wheel, in the high 16 bits of a WM_MOUSEWHEEL wParam.
constexpr int WHEEL_DELTA = 120;

// Mouse positions travel in lParam: x in the low 16 bits, y in the high 16 bits, each a signed
// 16-bit number (a position left of or above the window is negative).
constexpr intptr_t MakeLParam(int32_t lo, int32_t hi) {
    return intptr_t(uint32_t(uint16_t(lo)) | (uint32_t(uint16_t(hi)) << 16));
}
constexpr int32_t GetXLParam(intptr_t l) { return int16_t(uint16_t(uint32_t(l) & 0xFFFF)); }
constexpr int32_t GetYLParam(intptr_t l) { return int16_t(uint16_t((uint32_t(l) >> 16) & 0xFFFF)); }
constexpr intptr_t MakeWParam(int32_t lo, int32_t hi) { return MakeLParam(lo, hi); }

// ---- window and class styles ----
constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;
constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
constexpr uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr uint32_t CS_VREDRAW = 0x0001;
constexpr uint32_t CS_HREDRAW = 0x0002;
// The window has a device context of its own for its whole life. On X11 such a window is also
// created on a visual of its own: the one the display's pixel-format choice gives for a
// double-buffered RGBA OpenGL window of the screen's depth with a depth buffer (and an
// accumulation buffer when the server offers one).
constexpr uint32_t CS_OWNDC = 0x0020;

// A window procedure: receives the window, the message and its two parameters.
using WindowProc = std::function<intptr_t(NativeWindow& window, uint32_t message, uintptr_t wParam, intptr_t lParam)>;

// What windows of one class share.
struct WindowClass {
    uint32_t style = 0;
    // Null means the default window procedure.
    WindowProc lpfnWndProc;
    // Cursor shown over the window; null means the arrow.
    const Cursor* hCursor = nullptr;
    std::string lpszClassName;
};

// One X11 display connection and everything kept per display: the classes, the windows by
// handle, the OpenGL visuals, the cursors, and the event loop.
class X11Display {
public:
    // No connection is made here; sName empty means the DISPLAY environment variable.
    explicit X11Display(std::string sName = {});
    // Destroys the windows still open on the display, then closes the connection.
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    // Connects on the first call; false when there is no display (GetError says why).
    bool Open();
    bool IsOpen() const;
    const std::string& GetError() const;
    // The connection (an Xlib Display*), for code that talks to the server itself.
    void* GetNativeHandle() const;

    // Depth and size of the default screen; 0 without a connection.
    int GetScreenDepth();
    Size GetScreenSize();

    // Registers a class; false when the name is already taken or there is no connection.
    bool RegisterClass(const WindowClass& wc);
    bool IsClassRegistered(const std::string& sName) const;

    // ---- the event loop ----
    // Handles one event, waiting up to nTimeoutMs (−1: without limit) for it to come. Mouse
    // hover notices are produced while waiting. Returns false when nothing was handled.
    bool ProcessEvent(int nTimeoutMs = -1);
    // Sends every pending request, waits for the server to answer them, and handles every
    // event that is queued then. Returns the number handled.
    int ProcessPendingEvents();
    // Handles events until Quit is called or no top-level window remains.
    void Run();
    void Quit();
    void Flush();

    // ---- timers ----
    // Calls fn once, from the event loop (ProcessEvent, Run), nMilliseconds from now. Returns a
    // number for KillTimer (never 0). A timer may set or kill timers, its own included.
    int SetTimer(int nMilliseconds, std::function<void()> fn);
    // Forgets a timer that has not fired yet; unknown numbers are ignored.
    void KillTimer(int nTimer);

    // MK_SHIFT and MK_CONTROL for the modifier keys held now; 0 without a connection.
    uintptr_t GetKeyModifiers();

    // The time the pointer must rest before a hover notice (milliseconds).
    int GetHoverTime() const;
    void SetHoverTime(int nMilliseconds);

    struct Impl;
    Impl* GetImpl() const { return m_pImpl.get(); }

private:
    std::unique_ptr<Impl> m_pImpl;
};

// A window on an X11 display. The object stays valid after the window is destroyed (by
// Destroy, by the destruction of its parent, or by the server); IsWindow then reports false.
class NativeWindow {
public:
    // Creates a window of a registered class; a style with WS_CHILD needs a parent. Returns null
    // when the display has no connection, the class is unknown or the server refuses.
    static std::unique_ptr<NativeWindow> Create(X11Display& display, const std::string& sClassName,
                                                const std::string& sTitle, uint32_t nStyle, Rectangle bounds,
                                                NativeWindow* pParent);
    ~NativeWindow();
    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;

    // Sends WM_DESTROY to the window and then to its children, and destroys them all. Does
    // nothing when the window is gone already.
    void Destroy();
    bool IsWindow() const;

    // Replaces the window procedure and returns the one it replaced.
    WindowProc SetWindowProc(WindowProc proc);
    // Calls the window procedure now and returns its result; 0 for a destroyed window.
    intptr_t SendMessage(uint32_t nMessage, uintptr_t wParam, intptr_t lParam);
    // What a window does with a message nobody else handled: WM_CLOSE destroys it.
    static intptr_t DefWindowProc(NativeWindow& window, uint32_t nMessage, uintptr_t wParam, intptr_t lParam);

    NativeWindow* GetParent() const;
    X11Display& GetDisplay() const;
    const std::string& GetClassName() const;
    uint32_t GetStyle() const;
    // The X window id; 0 once destroyed.
    uint64_t GetHandle() const;
    // Bits per pixel of the window's visual.
    int GetDepth() const;

    // (0, 0, width, height).
    Rectangle GetClientRect() const;
    // Position relative to the parent and size.
    Rectangle GetBounds() const;
    void MoveWindow(Rectangle bounds, bool bRepaint);
    // Asks for a WM_PAINT; invalidations before the paint is handled give one paint.
    void Invalidate(bool bErase);
    void Show();

    // Mouse capture: while captured, every pointer event goes to this window, in its
    // coordinates.
    bool SetCapture();
    void ReleaseCapture();
    bool HasCapture() const;
    void SetCursor(const Cursor* pCursor);
    const Cursor* GetCursor() const;

    // The window's own device context (windows of a CS_OWNDC class); null otherwise or once
    // the window is destroyed.
    DeviceContext* GetDC();
    // Back buffers presented on the window so far.
    int GetSwapCount() const;
    // One pointer the window keeps for its owner (the object its procedure serves).
    void SetUserData(void* pData);
    void* GetUserData() const;

    struct Impl;
    Impl* GetImpl() const { return m_pImpl.get(); }

private:
    NativeWindow();
    std::unique_ptr<Impl> m_pImpl;
};

// A key press on a control: the X keysym (XK_a is 'a', XK_Escape 0xFF1B) and the modifiers.
struct KeyEventArgs : EventArgs {
    uint32_t KeyCode = 0;
    bool Shift = false;
    bool Control = false;
    KeyEventArgs() = default;
    KeyEventArgs(uint32_t nKeyCode, bool bShift, bool bControl) : KeyCode(nKeyCode), Shift(bShift), Control(bControl) {}
};

// A host control that is a top-level window on an X11 display. The window is made when it is
// first needed (GetNativeWindow, Show, or a call that needs the server), which opens the
// display. Its window procedure raises the control's events: WM_PAINT → Paint (on a picture of
// the client area that is then put on the window), WM_SIZE → Resize, WM_DESTROY →
// HandleDestroyed, the mouse messages → the seven mouse events, WM_KEYDOWN → KeyDown (key
// presses while the pointer is over the control or its child windows, or it has the focus).
class X11Control : public Control {
public:
    Event<Control&, const KeyEventArgs&> KeyDown;

    X11Control(X11Display& display, Size clientSize, std::string sTitle = "ZARazi");
    ~X11Control() override;

    Size GetClientSize() const override { return m_szClient; }
    void Invalidate() override;
    void SetCursor(const Cursor* cursor) override;
    // Null when the display cannot be opened.
    NativeWindow* GetNativeWindow() override;

    // Resizes the window: the new size is the client size at once and Resize is raised.
    void SetClientSize(Size size);
    // Maps the window and waits until the server shows it; false without a display.
    bool Show();
    // Destroys the window (raising HandleDestroyed and destroying the child windows).
    void DestroyHandle();
    X11Display& GetDisplay() const { return m_rDisplay; }
    int GetPaintCount() const { return m_nPaintCount; }

    // The window procedure of the control's window.
    intptr_t WndProc(NativeWindow& window, uint32_t nMessage, uintptr_t wParam, intptr_t lParam);

private:
    void PaintClientArea();

    X11Display& m_rDisplay;
    Size m_szClient;
    std::string m_sTitle;
    std::unique_ptr<NativeWindow> m_pWindow;
    std::unique_ptr<Bitmap> m_pClientImage;
    int m_nPaintCount = 0;
    bool m_bCreateFailed = false;
};

}  // namespace Vevoror::Chart::ZARazi::Platform
#pragma GCC visibility pop
