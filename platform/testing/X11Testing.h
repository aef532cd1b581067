// Test aids that talk to the X server behind the library's back: screenshots read from the
// server, pointer input faked through the XTEST extension, and events sent by hand. Not part
// of the library.
#pragma once

#include <ZARazi/Platform/Bitmap.h>
#include <ZARazi/Platform/Window.h>

#include <memory>

namespace Vevoror::Chart::ZARazi::Platform::Testing {

// Keeps Mesa's GLX driver loaded for the rest of the process. The driver keeps a little memory
// until exit; unloaded when the display closes, its frames could no longer be named, and the
// leak checker's list of the renderer's own allocations would not recognise them.
void KeepGLDriverLoaded();
// What the server shows in the window, as a 24-bit top-down bitmap; null when it cannot be read.
std::unique_ptr<Bitmap> CaptureWindow(NativeWindow& window);
// Whether the server offers XTEST.
bool HasXTest(X11Display& display);
// Moves the pointer to (x, y) of the window and clicks button (1 left, 3 right) with XTEST.
bool ClickAt(NativeWindow& window, int x, int y, int button);
// Sends the window a button press or release at (x, y), which may lie outside the window.
void SendButtonEvent(NativeWindow& window, bool bPress, int button, int x, int y);
// Sends the window a pointer motion to (x, y).
void SendMotionEvent(NativeWindow& window, int x, int y);

}  // namespace Vevoror::Chart::ZARazi::Platform::Testing
