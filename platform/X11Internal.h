// Inside the X11 part of the platform layer: the per-display and per-window records that the
// window code and the OpenGL binding share.
#pragma once

#include <ZARazi/Platform/DeviceContext.h>
#include <ZARazi/Platform/Window.h>

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Vevoror::Chart::ZARazi::Platform {

// One OpenGL-capable visual of the screen, with what GLX says about it.
struct GLXFormat {
    XVisualInfo vi{};
    bool bDoubleBuffer = false;
    int nRedBits = 0, nGreenBits = 0, nBlueBits = 0, nAlphaBits = 0;
    int nDepthBits = 0, nStencilBits = 0, nAuxBuffers = 0;
    int nAccumRed = 0, nAccumGreen = 0, nAccumBlue = 0, nAccumAlpha = 0;
};

struct X11Display::Impl {
    std::string sName;
    std::string sError;
    Display* pDisplay = nullptr;
    bool bTried = false;
    Atom aProtocols = 0;
    Atom aDeleteWindow = 0;
    std::map<std::string, WindowClass> mapClasses;
    std::map<::Window, NativeWindow*> mapWindows;
    std::vector<GLXFormat> arrFormats;
    bool bFormatsRead = false;
    std::map<std::string, ::Cursor> mapCursors;
    bool bQuit = false;
    int nHoverTime = 400;
    // Hover tracking: the window the pointer entered, where it rests and since when.
    ::Window hHoverWindow = 0;
    Point ptHover;
    std::chrono::steady_clock::time_point tLastMotion;
    bool bHoverArmed = false;
    struct Timer {
        std::chrono::steady_clock::time_point due;
        std::function<void()> fn;
    };
    std::map<int, Timer> mapTimers;
    int nLastTimer = 0;

    NativeWindow* Find(::Window w) const {
        auto it = mapWindows.find(w);
        return it == mapWindows.end() ? nullptr : it->second;
    }
    const std::vector<GLXFormat>& Formats();
    // Best OpenGL visual for a window request; 1-based, 0 when none fits.
    int ChooseWindowFormat(const PixelFormatDescriptor& request);
    // The request every CS_OWNDC window's visual answers.
    PixelFormatDescriptor StandardWindowRequest();
    ::Cursor CursorFor(const Cursor* pCursor);
    void Dispatch(XEvent& ev);
    bool FireHoverIfDue();
    // Runs the earliest timer that is due; false when none is.
    bool FireTimerIfDue();
    // Milliseconds until the earliest timer (at least 0), or -1 without timers.
    int NextTimerWait() const;
};

struct NativeWindow::Impl {
    X11Display* pDisplay = nullptr;
    ::Window hWnd = 0;
    NativeWindow* pParent = nullptr;
    std::vector<NativeWindow*> arrChildren;
    std::string sClassName;
    uint32_t nStyle = 0;
    uint32_t nClassStyle = 0;
    WindowProc proc;
    Rectangle rcBounds;
    int nDepth = 0;
    Colormap hColormap = 0;
    // Index of the window's own OpenGL visual in the display's formats, 0 when it has none.
    int nFormat = 0;
    std::unique_ptr<DeviceContext> pDC;
    bool bInvalid = false;
    bool bCaptured = false;
    bool bDestroying = false;
    // The server destroyed the window already (its parent went, or another client).
    bool bGoneOnServer = false;
    const Cursor* pCursor = nullptr;
    int nSwapCount = 0;
    void* pUserData = nullptr;

    Display* Dpy() const { return pDisplay->GetImpl()->pDisplay; }
};

}  // namespace Vevoror::Chart::ZARazi::Platform
