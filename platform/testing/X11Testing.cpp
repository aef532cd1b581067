// Test aids on the X server.
#include "platform/testing/X11Testing.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <dlfcn.h>

namespace Vevoror::Chart::ZARazi::Platform::Testing {

namespace {
// Drives and inspects an X server for tests. Windows and the screen are read back as 24-bit
// bitmaps, and input is produced in two ways: through the XTest extension, which acts on the
// server's real pointer and keyboard, or through XSendEvent, which addresses one window and leaves
// the pointer where it is. Functions that produce input end with XSync, so the server has
// processed the requests before the test goes on. The sync's False argument keeps queued events
// for the program's own loop to handle.
Display* Dpy(NativeWindow& w) { return static_cast<Display*>(w.GetDisplay().GetNativeHandle()); }
}  // namespace

// RTLD_NODELETE keeps each library mapped even after a later dlclose brings its count to zero, so
// the returned handles need not be kept. A library that cannot be loaded is passed over.
void KeepGLDriverLoaded() {
    for (const char* lib : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(lib, RTLD_NOW | RTLD_NODELETE);
}

namespace {
std::unique_ptr<Bitmap> Capture(Display* d, ::Window w, Rectangle r) {
    // Drawing requests already issued must reach the server first, or the image could predate
    // them.
    XSync(d, False);
    XImage* img = XGetImage(d, w, r.X, r.Y, unsigned(r.Width), unsigned(r.Height), AllPlanes, ZPixmap);
    if (!img) return nullptr;
    auto bmp = std::make_unique<Bitmap>(r.Width, r.Height, PixelFormat::Format24bppRgb);
    for (int y = 0; y < r.Height; ++y) {
        uint8_t* row = bmp->GetRow(y);
        for (int x = 0; x < r.Width; ++x) {
            const unsigned long p = XGetPixel(img, x, y);
            // Bytes are stored blue, green, red. The shifts fit masks of 0xFF, 0xFF00 and
            // 0xFF0000: pixel 0x336699 gives 0x99, 0x66, 0x33.
            row[3 * x + 0] = uint8_t(p & img->blue_mask);
            row[3 * x + 1] = uint8_t((p & img->green_mask) >> 8);
            row[3 * x + 2] = uint8_t((p & img->red_mask) >> 16);
        }
    }
    XDestroyImage(img);
    return bmp;
}
}  // namespace

std::unique_ptr<Bitmap> CaptureWindow(NativeWindow& window) {
    if (!window.IsWindow()) return nullptr;
    const Rectangle r = window.GetClientRect();
    // The origin is reset to 0,0 because XGetImage counts from the window's own corner.
    return Capture(Dpy(window), ::Window(window.GetHandle()), Rectangle(0, 0, r.Width, r.Height));
}

std::unique_ptr<Bitmap> CaptureScreen(X11Display& display, Rectangle area) {
    Display* d = static_cast<Display*>(display.GetNativeHandle());
    return Capture(d, DefaultRootWindow(d), area);
}

Rectangle GetScreenBounds(X11Display& display, uint64_t window) {
    Display* d = static_cast<Display*>(display.GetNativeHandle());
    XWindowAttributes attr;
    if (!window || !XGetWindowAttributes(d, ::Window(window), &attr)) return Rectangle();
    int rx = 0, ry = 0;
    ::Window child;
    // Attributes give a position relative to the parent, so the window's corner is translated to
    // root coordinates instead.
    XTranslateCoordinates(d, ::Window(window), DefaultRootWindow(d), 0, 0, &rx, &ry, &child);
    return Rectangle(rx, ry, attr.width, attr.height);
}

bool HasXTest(X11Display& display) {
    if (!display.Open()) return false;
    int ev = 0, err = 0, major = 0, minor = 0;
    return XTestQueryExtension(static_cast<Display*>(display.GetNativeHandle()), &ev, &err, &major, &minor);
}

bool ClickAt(NativeWindow& window, int x, int y, int button) {
    Display* d = Dpy(window);
    int rx = 0, ry = 0;
    ::Window child;
    XTranslateCoordinates(d, ::Window(window.GetHandle()), DefaultRootWindow(d), x, y, &rx, &ry, &child);
    // The motion comes first because the server delivers a faked press according to where the
    // pointer is.
    XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
    XTestFakeButtonEvent(d, unsigned(button), True, CurrentTime);
    XTestFakeButtonEvent(d, unsigned(button), False, CurrentTime);
    XSync(d, False);
    return true;
}

void MovePointerTo(NativeWindow& window, int x, int y) {
    Display* d = Dpy(window);
    int rx = 0, ry = 0;
    ::Window child;
    XTranslateCoordinates(d, ::Window(window.GetHandle()), DefaultRootWindow(d), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
    XSync(d, False);
}

void FakeButton(X11Display& display, int button, bool bPress) {
    Display* d = static_cast<Display*>(display.GetNativeHandle());
    XTestFakeButtonEvent(d, unsigned(button), bPress ? True : False, CurrentTime);
    XSync(d, False);
}

void FakeKey(X11Display& display, unsigned long keysym, bool bPress) {
    Display* d = static_cast<Display*>(display.GetNativeHandle());
    // A keycode names a physical key, so modifiers are not implied: for a capital letter the
    // caller must also press Shift.
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, KeySym(keysym)), bPress ? True : False, CurrentTime);
    XSync(d, False);
}

bool IsWindowViewable(X11Display& display, uint64_t window) {
    Display* d = static_cast<Display*>(display.GetNativeHandle());
    XWindowAttributes attr;
    // IsViewable also requires every ancestor to be mapped. A zero window stops the test before
    // attr is read.
    return window && XGetWindowAttributes(d, ::Window(window), &attr) && attr.map_state == IsViewable;
}

void SendButtonEvent(NativeWindow& window, bool bPress, int button, int x, int y) {
    Display* d = Dpy(window);
    XEvent ev{};
    ev.xbutton.type = bPress ? ButtonPress : ButtonRelease;
    ev.xbutton.display = d;
    ev.xbutton.window = ::Window(window.GetHandle());
    ev.xbutton.root = DefaultRootWindow(d);
    ev.xbutton.x = x;
    ev.xbutton.y = y;
    ev.xbutton.button = unsigned(button);
    ev.xbutton.same_screen = True;
    // The mask selects the receivers: clients that chose this event type on the window.
    // Coordinates are window-relative and are not translated.
    XSendEvent(d, ev.xbutton.window, False, bPress ? ButtonPressMask : ButtonReleaseMask, &ev);
    XSync(d, False);
}

void SendMotionEvent(NativeWindow& window, int x, int y) {
    Display* d = Dpy(window);
    XEvent ev{};
    ev.xmotion.type = MotionNotify;
    ev.xmotion.display = d;
    ev.xmotion.window = ::Window(window.GetHandle());
    ev.xmotion.root = DefaultRootWindow(d);
    ev.xmotion.x = x;
    ev.xmotion.y = y;
    ev.xmotion.same_screen = True;
    XSendEvent(d, ev.xmotion.window, False, PointerMotionMask, &ev);
    XSync(d, False);
}

}  // namespace Vevoror::Chart::ZARazi::Platform::Testing
