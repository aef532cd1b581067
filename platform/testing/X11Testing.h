// Test aids that talk to the X server behind the library's back: screenshots read from the
// server, pointer input faked through the XTEST extension, and events sent by hand. Not part
// of the library.
#pragma once

#include <ZARazi/Platform/Bitmap.h>
#include <ZARazi/Platform/Window.h>

#include <memory>

namespace Vevoror::Chart::ZARazi::Platform::Testing {

// Keeps Mesa's GLX driver loaded for the rest of the process. The driver keeps a little memory
// until exit, reachable from its own globals; unloaded when the display closes, that memory
// would be reported as leaks from frames no longer named (tests/lsan.supp lists no GLX driver).
void KeepGLDriverLoaded();
// What the server shows in the window, as a 24-bit top-down bitmap; null when it cannot be read.
std::unique_ptr<Bitmap> CaptureWindow(NativeWindow& window);
// What the screen shows in a rectangle of the root window (everything on top included).
std::unique_ptr<Bitmap> CaptureScreen(X11Display& display, Rectangle area);
// Where a window lies on the screen.
Rectangle GetScreenBounds(X11Display& display, uint64_t window);
// Whether the server offers XTEST.
bool HasXTest(X11Display& display);
// Moves the pointer to (x, y) of the window and clicks button (1 left, 3 right) with XTEST.
bool ClickAt(NativeWindow& window, int x, int y, int button);
// Moves the pointer to (x, y) of the window with XTEST.
void MovePointerTo(NativeWindow& window, int x, int y);
// Presses or releases a mouse button (1 left, 3 right) where the pointer is, with XTEST.
void FakeButton(X11Display& display, int button, bool bPress);
// Presses or releases the key of an X keysym (0xFFE3 left Ctrl, 0xFFE1 left Shift, 'z'), with XTEST.
void FakeKey(X11Display& display, unsigned long keysym, bool bPress);
// Whether the server shows the window (it is mapped and viewable).
bool IsWindowViewable(X11Display& display, uint64_t window);
// Sends the window a button press or release at (x, y), which may lie outside the window.
void SendButtonEvent(NativeWindow& window, bool bPress, int button, int x, int y);
// Sends the window a pointer motion to (x, y).
void SendMotionEvent(NativeWindow& window, int x, int y);

}  // namespace Vevoror::Chart::ZARazi::Platform::Testing
