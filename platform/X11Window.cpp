// Windows, window classes and the event loop on an X11 display.
//
// X events become the messages a window procedure knows: Expose → WM_PAINT (every Expose and
// invalidation queued for a window gives one paint), ConfigureNotify → WM_SIZE, button and
// motion events → the mouse messages with the position in lParam, EnterNotify and LeaveNotify
// → WM_MOUSEENTER and WM_MOUSELEAVE, a rest of the pointer → WM_MOUSEHOVER, the window
// manager's close request → WM_CLOSE. WM_DESTROY is sent while the window still exists, before
// the server is asked to destroy it, so that whatever renders into it can let go first.
//
// Xlib defines None as a macro, so the empty set of mouse buttons is written MouseButtons() here.
#include "platform/X11Internal.h"

#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Vevoror::Chart::ZARazi::Platform {

namespace {
// Presents an X display as windows whose procedures receive numbered messages. Events come off the
// connection in ProcessEvent or ProcessPendingEvents and go to Dispatch, which finds the window in
// mapWindows and calls its procedure; for an X11Control that is WndProc, which raises the
// control's own events. Create enters a window in that map and Destroy takes it out, so later
// events for it are dropped. Timers and hover rests produce no X event and are checked in
// ProcessEvent. A window class must be registered before a window of it is created.
constexpr long cEventMask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | EnterWindowMask | LeaveWindowMask;

// X numbers the middle button 2 and the right button 3, hence the crossed order of the masks.
uintptr_t KeyState(unsigned state) {
    uintptr_t k = 0;
    if (state & Button1Mask) k |= MK_LBUTTON;
    if (state & Button3Mask) k |= MK_RBUTTON;
    if (state & Button2Mask) k |= MK_MBUTTON;
    if (state & ShiftMask) k |= MK_SHIFT;
    if (state & ControlMask) k |= MK_CONTROL;
    return k;
}

// The wheel and any extra buttons give 0, so they never alter the key state.
uintptr_t ButtonKey(unsigned button) {
    switch (button) {
        case Button1: return MK_LBUTTON;
        case Button2: return MK_MBUTTON;
        case Button3: return MK_RBUTTON;
        default: return 0;
    }
}

// Names without a shape of their own, "arrow" among them, give the normal pointer.
unsigned ShapeOfCursor(const std::string& name) {
    if (name == "hand") return XC_hand2;
    if (name == "crosshair") return XC_crosshair;
    if (name == "size-all") return XC_fleur;
    if (name == "wait") return XC_watch;
    if (name == "ibeam") return XC_xterm;
    return XC_left_ptr;
}
}  // namespace

// ---- X11Display ----

X11Display::X11Display(std::string sName) : m_pImpl(std::make_unique<Impl>()) { m_pImpl->sName = std::move(sName); }

// Destroying a window changes mapWindows, so the search starts afresh after each one. The windows
// must go before the connection closes, because Destroy still makes X calls.
X11Display::~X11Display() {
    // Top-level windows first: destroying them destroys their children.
    for (;;) {
        NativeWindow* top = nullptr;
        for (auto& [h, w] : m_pImpl->mapWindows)
            if (!w->GetParent()) top = w;
        // If each remaining window still has a parent, any one is taken so that the loop moves on.
        if (!top && !m_pImpl->mapWindows.empty()) top = m_pImpl->mapWindows.begin()->second;
        if (!top) break;
        top->Destroy();
    }
    if (m_pImpl->pDisplay) {
        for (auto& [name, c] : m_pImpl->mapCursors) XFreeCursor(m_pImpl->pDisplay, c);
        XCloseDisplay(m_pImpl->pDisplay);
    }
}

// Connects on first use. A failure is remembered, so later calls return false at once and the
// first error text stays.
bool X11Display::Open() {
    Impl& d = *m_pImpl;
    if (d.pDisplay) return true;
    if (d.bTried) return false;
    d.bTried = true;
    const char* env = std::getenv("DISPLAY");
    if (d.sName.empty() && (!env || !*env)) {
        d.sError = "no X display: DISPLAY is not set";
        return false;
    }
    d.pDisplay = XOpenDisplay(d.sName.empty() ? nullptr : d.sName.c_str());
    if (!d.pDisplay) {
        // env is used only when no name was given, and in that case the test above has shown that
        // it is neither null nor empty.
        d.sError = "cannot open X display \"" + (d.sName.empty() ? std::string(env) : d.sName) + "\"";
        return false;
    }
    d.aProtocols = XInternAtom(d.pDisplay, "WM_PROTOCOLS", False);
    d.aDeleteWindow = XInternAtom(d.pDisplay, "WM_DELETE_WINDOW", False);
    return true;
}

bool X11Display::IsOpen() const { return m_pImpl->pDisplay != nullptr; }
const std::string& X11Display::GetError() const { return m_pImpl->sError; }
void* X11Display::GetNativeHandle() const { return m_pImpl->pDisplay; }

int X11Display::GetScreenDepth() {
    if (!Open()) return 0;
    return DefaultDepth(m_pImpl->pDisplay, DefaultScreen(m_pImpl->pDisplay));
}

Size X11Display::GetScreenSize() {
    if (!Open()) return Size();
    Display* d = m_pImpl->pDisplay;
    return Size(DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d)));
}

// The first registration of a name wins: a second one returns false and leaves the existing class
// unchanged.
bool X11Display::RegisterClass(const WindowClass& wc) {
    if (!Open() || wc.lpszClassName.empty()) return false;
    return m_pImpl->mapClasses.emplace(wc.lpszClassName, wc).second;
}

bool X11Display::IsClassRegistered(const std::string& sName) const { return m_pImpl->mapClasses.count(sName) != 0; }

int X11Display::GetHoverTime() const { return m_pImpl->nHoverTime; }
void X11Display::SetHoverTime(int n) { m_pImpl->nHoverTime = std::max(n, 0); }

void X11Display::Flush() {
    if (m_pImpl->pDisplay) XFlush(m_pImpl->pDisplay);
}

// Handles one event, one hover or one timer and returns true, or returns false when the time is
// up. Waiting X events go first, so timers run once the queue is empty. A negative timeout waits
// without limit, and 0 checks once without waiting.
bool X11Display::ProcessEvent(int nTimeoutMs) {
    Impl& d = *m_pImpl;
    if (!d.pDisplay) return false;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // Must come before poll: events that Xlib has already read into its own queue would not
        // wake it. XPending also sends out buffered requests.
        if (XPending(d.pDisplay)) {
            XEvent ev;
            XNextEvent(d.pDisplay, &ev);
            d.Dispatch(ev);
            return true;
        }
        if (d.FireHoverIfDue() || d.FireTimerIfDue()) return true;
        int wait = nTimeoutMs;
        if (nTimeoutMs >= 0) {
            auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
            if (spent >= nTimeoutMs) return false;
            // Wakeups that lead to nothing must not lengthen the wait: with a timeout of 100 and
            // 30 ms spent, 70 are left.
            wait = int(nTimeoutMs - spent);
        }
        if (d.bHoverArmed) {
            auto due = d.tLastMotion + std::chrono::milliseconds(d.nHoverTime);
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now()).count();
            // The cast drops fractions, so 1 is added: with 3.7 ms left the wait is 4, where 3
            // would wake too early and go round again.
            int hoverWait = int(std::max<long long>(left, 0) + 1);
            // A negative wait means no limit, and std::min would take it for the shortest, so it
            // is replaced instead.
            wait = wait < 0 ? hoverWait : std::min(wait, hoverWait);
        }
        if (const int timerWait = d.NextTimerWait(); timerWait >= 0) wait = wait < 0 ? timerWait : std::min(wait, timerWait);
        pollfd pfd{ConnectionNumber(d.pDisplay), POLLIN, 0};
        // The result is not needed, because the loop checks the queue, the hover and the timers
        // again whatever ended the wait.
        poll(&pfd, 1, wait);
    }
}

// Empties the queue without waiting for more, including events that the handlers cause while it
// runs. Hovers and timers are left to ProcessEvent.
int X11Display::ProcessPendingEvents() {
    Impl& d = *m_pImpl;
    if (!d.pDisplay) return 0;
    // The round trip makes the server finish earlier requests, so the events they cause are in the
    // queue before it is emptied.
    XSync(d.pDisplay, False);
    int n = 0;
    while (XPending(d.pDisplay)) {
        XEvent ev;
        XNextEvent(d.pDisplay, &ev);
        d.Dispatch(ev);
        ++n;
    }
    return n;
}

// Runs until Quit is called or no top-level window is left. The flag is reset on entry, so a Quit
// made before Run has no effect.
void X11Display::Run() {
    Impl& d = *m_pImpl;
    d.bQuit = false;
    auto anyTopLevel = [&d] {
        for (auto& [h, w] : d.mapWindows)
            if (!w->GetParent()) return true;
        return false;
    };
    while (!d.bQuit && anyTopLevel()) ProcessEvent(-1);
}

void X11Display::Quit() { m_pImpl->bQuit = true; }

// Timers fire once; to repeat, the callback sets a new one. Ids count up from 1, so callers can
// use 0 for no timer, and a negative delay counts as 0.
int X11Display::SetTimer(int nMilliseconds, std::function<void()> fn) {
    Impl& d = *m_pImpl;
    const int id = ++d.nLastTimer;
    d.mapTimers[id] = Impl::Timer{std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(nMilliseconds, 0)), std::move(fn)};
    return id;
}

void X11Display::KillTimer(int nTimer) { m_pImpl->mapTimers.erase(nTimer); }

uintptr_t X11Display::GetKeyModifiers() {
    if (!Open()) return 0;
    Display* dpy = m_pImpl->pDisplay;
    ::Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &rx, &ry, &wx, &wy, &mask);
    return KeyState(mask) & (MK_SHIFT | MK_CONTROL);
}

// Runs one timer per call, the one due longest. The ids are visited in ascending order and the
// comparison is strict, so of two due at the same moment the older one runs.
bool X11Display::Impl::FireTimerIfDue() {
    const auto now = std::chrono::steady_clock::now();
    auto first = mapTimers.end();
    for (auto it = mapTimers.begin(); it != mapTimers.end(); ++it)
        if (it->second.due <= now && (first == mapTimers.end() || it->second.due < first->second.due)) first = it;
    if (first == mapTimers.end()) return false;
    // Forgotten before it runs: the timer may set a new one or kill others.
    std::function<void()> fn = std::move(first->second.fn);
    mapTimers.erase(first);
    if (fn) fn();
    return true;
}

// Adds 1 ms for the fraction the cast drops, as the hover wait does, so an overdue timer gives 1.
int X11Display::Impl::NextTimerWait() const {
    if (mapTimers.empty()) return -1;
    auto due = mapTimers.begin()->second.due;
    for (auto& [id, t] : mapTimers) due = std::min(due, t.due);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now()).count();
    return int(std::max<long long>(left, 0) + 1);
}

// Reads the list once. Window formats are stored as positions in it, so its order must not change
// afterwards.
const std::vector<GLXFormat>& X11Display::Impl::Formats() {
    // Without a connection nothing is marked as read, so a call after Open can still fill the
    // list.
    if (bFormatsRead || !pDisplay) return arrFormats;
    bFormatsRead = true;
    int glxErr = 0, glxEvt = 0;
    // Without GLX the list stays empty, no format can be chosen, and a CS_OWNDC window cannot be
    // created.
    if (!glXQueryExtension(pDisplay, &glxErr, &glxEvt)) return arrFormats;
    XVisualInfo tmpl{};
    tmpl.screen = DefaultScreen(pDisplay);
    int n = 0;
    XVisualInfo* list = XGetVisualInfo(pDisplay, VisualScreenMask, &tmpl, &n);
    for (int i = 0; i < n; ++i) {
        XVisualInfo* vi = &list[i];
        int useGL = 0, rgba = 0, level = 0;
        glXGetConfig(pDisplay, vi, GLX_USE_GL, &useGL);
        glXGetConfig(pDisplay, vi, GLX_RGBA, &rgba);
        glXGetConfig(pDisplay, vi, GLX_LEVEL, &level);
        // Level 0 is the main plane; overlay and underlay visuals are passed over.
        if (!useGL || !rgba || level != 0) continue;
        if (vi->c_class != TrueColor && vi->c_class != DirectColor) continue;
        GLXFormat f;
        // Copied by value because the list is freed below. The Visual it points to belongs to the
        // display and remains valid.
        f.vi = *vi;
        int v = 0;
        glXGetConfig(pDisplay, vi, GLX_DOUBLEBUFFER, &v);
        f.bDoubleBuffer = v != 0;
        glXGetConfig(pDisplay, vi, GLX_RED_SIZE, &f.nRedBits);
        glXGetConfig(pDisplay, vi, GLX_GREEN_SIZE, &f.nGreenBits);
        glXGetConfig(pDisplay, vi, GLX_BLUE_SIZE, &f.nBlueBits);
        glXGetConfig(pDisplay, vi, GLX_ALPHA_SIZE, &f.nAlphaBits);
        glXGetConfig(pDisplay, vi, GLX_DEPTH_SIZE, &f.nDepthBits);
        glXGetConfig(pDisplay, vi, GLX_STENCIL_SIZE, &f.nStencilBits);
        glXGetConfig(pDisplay, vi, GLX_AUX_BUFFERS, &f.nAuxBuffers);
        glXGetConfig(pDisplay, vi, GLX_ACCUM_RED_SIZE, &f.nAccumRed);
        glXGetConfig(pDisplay, vi, GLX_ACCUM_GREEN_SIZE, &f.nAccumGreen);
        glXGetConfig(pDisplay, vi, GLX_ACCUM_BLUE_SIZE, &f.nAccumBlue);
        glXGetConfig(pDisplay, vi, GLX_ACCUM_ALPHA_SIZE, &f.nAccumAlpha);
        arrFormats.push_back(f);
    }
    if (list) XFree(list);
    return arrFormats;
}

PixelFormatDescriptor X11Display::Impl::StandardWindowRequest() {
    PixelFormatDescriptor r;
    std::memset(&r, 0, sizeof r);
    r.nSize = sizeof r;
    r.nVersion = 1;
    r.dwFlags = PFD_DOUBLEBUFFER | PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    r.iPixelType = PFD_TYPE_RGBA;
    r.cColorBits = uint8_t(pDisplay ? DefaultDepth(pDisplay, DefaultScreen(pDisplay)) : 24);
    // More than many visuals offer: the scoring counts depth bits up to the number asked for, so
    // 32 favours the deepest buffer.
    r.cDepthBits = 32;
    return r;
}

// Scores the visuals and returns the best position plus 1. For colour depth 24 and 32 depth bits,
// a TrueColor visual of depth 24 with 24 depth bits, an accumulation buffer and an unrequested
// stencil gets 1 + 100000 + 2400 + 1000 - 10 + 1 = 103392. The other bonuses stay under 5000
// together, so they cannot outweigh a matching colour depth.
int X11Display::Impl::ChooseWindowFormat(const PixelFormatDescriptor& request) {
    if (request.iPixelType != PFD_TYPE_RGBA || !(request.dwFlags & PFD_SUPPORT_OPENGL)) return 0;
    if (!(request.dwFlags & PFD_DRAW_TO_WINDOW) || (request.dwFlags & (PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI))) return 0;
    const auto& formats = Formats();
    const bool wantDouble = (request.dwFlags & PFD_DOUBLEBUFFER) != 0;
    int best = 0;
    long bestScore = 0;
    for (size_t i = 0; i < formats.size(); ++i) {
        const GLXFormat& f = formats[i];
        // Double buffering has to match exactly; it is a condition and not part of the score.
        if (f.bDoubleBuffer != wantDouble) continue;
        long score = 1;
        // The colour depth asked for first, then as much of the depth buffer as asked for,
        // then an accumulation buffer (the anti-aliasing passes sum into it), then nothing
        // that was not asked for.
        if (f.vi.depth == request.cColorBits) score += 100000;
        score += 100L * std::min(f.nDepthBits, int(request.cDepthBits));
        if (f.nAccumRed > 0) score += 1000;
        if (f.nStencilBits > 0 && request.cStencilBits == 0) score -= 10;
        if (f.nAuxBuffers > int(request.cAuxBuffers)) score -= 5;
        if (f.nAlphaBits > 0 && request.cAlphaBits == 0) score -= 2;
        if (f.vi.c_class == TrueColor) score += 1;
        // The strict comparison lets the earlier visual win a tie.
        if (score > bestScore) {
            bestScore = score;
            best = int(i) + 1;
        }
    }
    return best;
}

::Cursor X11Display::Impl::CursorFor(const Cursor* pCursor) {
    // A null cursor means the arrow. Cursors are cached by name and shared between windows, and
    // the display's destructor frees them.
    const std::string name = pCursor ? pCursor->GetName() : std::string("arrow");
    auto it = mapCursors.find(name);
    if (it != mapCursors.end()) return it->second;
    ::Cursor c = XCreateFontCursor(pDisplay, ShapeOfCursor(name));
    mapCursors.emplace(name, c);
    return c;
}

// Fires once per visit. Motion restarts the wait only while the hover is armed, so after it has
// fired the pointer must enter a window again.
bool X11Display::Impl::FireHoverIfDue() {
    if (!bHoverArmed) return false;
    if (std::chrono::steady_clock::now() < tLastMotion + std::chrono::milliseconds(nHoverTime)) return false;
    // Disarmed before the message goes out, so a handler that processes events cannot set off the
    // same hover again.
    bHoverArmed = false;
    if (NativeWindow* w = Find(hHoverWindow)) w->SendMessage(WM_MOUSEHOVER, 0, MakeLParam(ptHover.X, ptHover.Y));
    return true;
}

// Each case stores its new state before calling SendMessage, because the procedure may destroy the
// window. Keep to that order when adding a case.
void X11Display::Impl::Dispatch(XEvent& ev) {
    NativeWindow* w = Find(ev.xany.window);
    if (!w) return;
    NativeWindow::Impl& wi = *w->GetImpl();
    switch (ev.type) {
        case Expose: {
            // Every exposure and invalidation already queued for the window is one paint.
            XEvent more;
            // The areas of the merged exposures are dropped and WM_PAINT carries none, so a paint
            // has to cover the whole window.
            while (XCheckTypedWindowEvent(pDisplay, wi.hWnd, Expose, &more)) {}
            // Cleared before the paint, so an Invalidate made while painting queues another one.
            wi.bInvalid = false;
            w->SendMessage(WM_PAINT, 0, 0);
            break;
        }
        case ConfigureNotify: {
            const XConfigureEvent& c = ev.xconfigure;
            if (c.window != wi.hWnd) break;
            // Compared before rcBounds is overwritten. A plain move sends no WM_SIZE, and neither
            // does the echo of MoveWindow, which has already stored the new size.
            const bool resized = c.width != wi.rcBounds.Width || c.height != wi.rcBounds.Height;
            wi.rcBounds = Rectangle(c.x, c.y, c.width, c.height);
            if (resized) w->SendMessage(WM_SIZE, 0, MakeLParam(c.width, c.height));
            break;
        }
        case ButtonPress:
        case ButtonRelease: {
            const XButtonEvent& b = ev.xbutton;
            const bool press = ev.type == ButtonPress;
            const intptr_t pos = MakeLParam(b.x, b.y);
            uintptr_t keys = KeyState(b.state);
            // X reports each wheel step as a press and release of button 4 or 5. Counting the
            // press alone gives one message per step.
            if (b.button == Button4 || b.button == Button5) {
                if (press) w->SendMessage(WM_MOUSEWHEEL, MakeWParam(int32_t(keys), b.button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA), pos);
                break;
            }
            // The state is the one before the event: a press adds its button, a release drops it.
            keys = press ? (keys | ButtonKey(b.button)) : (keys & ~ButtonKey(b.button));
            uint32_t msg = 0;
            switch (b.button) {
                case Button1: msg = press ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
                case Button2: msg = press ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
                case Button3: msg = press ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
                default: break;
            }
            if (msg) w->SendMessage(msg, keys, pos);
            break;
        }
        case MotionNotify: {
            const XMotionEvent& m = ev.xmotion;
            if (bHoverArmed && hHoverWindow == wi.hWnd) {
                ptHover = Point(m.x, m.y);
                tLastMotion = std::chrono::steady_clock::now();
            }
            w->SendMessage(WM_MOUSEMOVE, KeyState(m.state), MakeLParam(m.x, m.y));
            break;
        }
        case KeyPress: {
            // Column 0 is the key's symbol without Shift, so the modifiers travel separately in
            // lParam, where WndProc picks them up.
            const KeySym sym = XLookupKeysym(&ev.xkey, 0);
            if (sym != NoSymbol) w->SendMessage(WM_KEYDOWN, uintptr_t(sym), intptr_t(KeyState(ev.xkey.state) & (MK_SHIFT | MK_CONTROL)));
            break;
        }
        case EnterNotify:
        case LeaveNotify: {
            const XCrossingEvent& c = ev.xcrossing;
            // Crossings caused by a grab starting or ending are not the pointer moving.
            if (c.mode != NotifyNormal) break;
            if (ev.type == EnterNotify) {
                hHoverWindow = wi.hWnd;
                ptHover = Point(c.x, c.y);
                tLastMotion = std::chrono::steady_clock::now();
                bHoverArmed = true;
                w->SendMessage(WM_MOUSEENTER, KeyState(c.state), MakeLParam(c.x, c.y));
            } else {
                // A leave disarms the hover only for its own window, so it cannot cancel one that
                // another window has armed.
                if (hHoverWindow == wi.hWnd) bHoverArmed = false;
                w->SendMessage(WM_MOUSELEAVE, 0, 0);
            }
            break;
        }
        case DestroyNotify:
            // Destroyed by someone else (the server or another client): the window procedure
            // still hears of it.
            if (ev.xdestroywindow.window == wi.hWnd) {
                // Tells Destroy not to ask the server again, which would be an X error for a
                // missing window. The notice that follows our own Destroy never gets here, since
                // the window has left the map by then.
                wi.bGoneOnServer = true;
                w->Destroy();
            }
            break;
        case ClientMessage:
            // Closing is a request: the window stays unless its procedure, or DefWindowProc,
            // destroys it.
            if (ev.xclient.message_type == aProtocols && Atom(ev.xclient.data.l[0]) == aDeleteWindow)
                w->SendMessage(WM_CLOSE, 0, 0);
            break;
        default: break;
    }
}

// ---- NativeWindow ----

NativeWindow::NativeWindow() : m_pImpl(std::make_unique<Impl>()) {}

NativeWindow::~NativeWindow() { Destroy(); }

// Returns null when the display, the class, a child's parent or a fitting format is missing. The
// caller owns the result, while the display's map and the parent hold plain pointers that Destroy
// removes.
std::unique_ptr<NativeWindow> NativeWindow::Create(X11Display& display, const std::string& sClassName,
                                                   const std::string& sTitle, uint32_t nStyle, Rectangle bounds,
                                                   NativeWindow* pParent) {
    if (!display.Open()) return nullptr;
    X11Display::Impl& di = *display.GetImpl();
    auto cls = di.mapClasses.find(sClassName);
    if (cls == di.mapClasses.end()) return nullptr;
    if ((nStyle & WS_CHILD) && (!pParent || !pParent->IsWindow())) return nullptr;
    Display* dpy = di.pDisplay;
    const int screen = DefaultScreen(dpy);

    std::unique_ptr<NativeWindow> w(new NativeWindow());
    Impl& wi = *w->m_pImpl;
    wi.pDisplay = &display;
    wi.sClassName = sClassName;
    wi.nStyle = nStyle;
    wi.nClassStyle = cls->second.style;
    wi.proc = cls->second.lpfnWndProc;
    wi.pCursor = cls->second.hCursor;
    wi.rcBounds = bounds;

    Visual* visual = CopyFromParent;
    int depth = CopyFromParent;
    XSetWindowAttributes a{};
    unsigned long mask = CWEventMask | CWBorderPixel;
    // Keys go to the top-level window: a child that does not ask for them lets them pass up.
    a.event_mask = cEventMask | (pParent ? 0 : KeyPressMask);
    // Border and colormap are set explicitly because X refuses a window whose visual or depth
    // differs from its parent's when they are left to be inherited.
    a.border_pixel = 0;
    const ::Window parent = pParent ? pParent->m_pImpl->hWnd : RootWindow(dpy, screen);
    if (wi.nClassStyle & CS_OWNDC) {
        wi.nFormat = di.ChooseWindowFormat(di.StandardWindowRequest());
        if (wi.nFormat == 0) return nullptr;
        // Formats counts from 1 so that 0 can mean none, hence the minus 1. ChooseWindowFormat has
        // filled the list just before.
        const XVisualInfo& vi = di.arrFormats[size_t(wi.nFormat - 1)].vi;
        visual = vi.visual;
        depth = vi.depth;
        wi.hColormap = XCreateColormap(dpy, RootWindow(dpy, screen), visual, AllocNone);
        a.colormap = wi.hColormap;
        // The window never erases itself: what it shows is always drawn by its owner.
        a.background_pixmap = None;
        mask |= CWColormap | CWBackPixmap;
    } else {
        a.background_pixel = WhitePixel(dpy, screen);
        mask |= CWBackPixel;
    }
    // When the depth is inherited, the actual number is looked up here, because GetDepth is later
    // used to build images for this window.
    wi.nDepth = depth == CopyFromParent ? (pParent ? pParent->GetDepth() : DefaultDepth(dpy, screen)) : depth;
    // X rejects a width or height of 0, so the server's window is at least 1 by 1, while rcBounds
    // keeps the size asked for.
    wi.hWnd = XCreateWindow(dpy, parent, bounds.X, bounds.Y, unsigned(std::max(bounds.Width, 1)),
                            unsigned(std::max(bounds.Height, 1)), 0, depth, InputOutput, visual, mask, &a);
    if (!wi.hWnd) {
        if (wi.hColormap) XFreeColormap(dpy, wi.hColormap);
        return nullptr;
    }
    XClassHint hint;
    hint.res_name = const_cast<char*>(sClassName.c_str());
    hint.res_class = const_cast<char*>(sClassName.c_str());
    XSetClassHint(dpy, wi.hWnd, &hint);
    XStoreName(dpy, wi.hWnd, sTitle.c_str());
    // Without this protocol a window manager would close the whole connection instead of sending a
    // message. Dispatch turns that message into WM_CLOSE.
    if (!pParent) XSetWMProtocols(dpy, wi.hWnd, &di.aDeleteWindow, 1);
    XDefineCursor(dpy, wi.hWnd, di.CursorFor(wi.pCursor));
    // Entered in the map before it is shown, so that its first events find it.
    di.mapWindows[wi.hWnd] = w.get();
    wi.pParent = pParent;
    if (pParent) pParent->m_pImpl->arrChildren.push_back(w.get());
    if (wi.nClassStyle & CS_OWNDC) wi.pDC = DeviceContext::CreateWindowDC(*w);
    if (nStyle & WS_VISIBLE) XMapWindow(dpy, wi.hWnd);
    return w;
}

// The order is what matters: procedures run first, then the children go, then capture and device
// context, and only then the X window. A second call returns at once, as does one made from the
// WM_DESTROY handler.
void NativeWindow::Destroy() {
    Impl& wi = *m_pImpl;
    if (!wi.hWnd || wi.bDestroying) return;
    wi.bDestroying = true;
    SendMessage(WM_DESTROY, 0, 0);
    // The children hear of it after the parent, while their windows still exist.
    const std::vector<NativeWindow*> children = wi.arrChildren;
    // Walks a copy because each child removes itself from arrChildren as it is destroyed.
    for (NativeWindow* child : children) {
        // The server destroys child windows along with their parent, so when the parent is already
        // gone the children must not be destroyed there again.
        child->m_pImpl->bGoneOnServer = child->m_pImpl->bGoneOnServer || wi.bGoneOnServer;
        child->Destroy();
    }
    wi.arrChildren.clear();
    X11Display::Impl& di = *wi.pDisplay->GetImpl();
    Display* dpy = di.pDisplay;
    // Has to happen while hWnd is still set, since ReleaseCapture does nothing without it.
    if (wi.bCaptured) ReleaseCapture();
    // The device context goes while the X window it draws into still exists.
    wi.pDC.reset();
    di.mapWindows.erase(wi.hWnd);
    if (di.hHoverWindow == wi.hWnd) di.bHoverArmed = false;
    if (!wi.bGoneOnServer) XDestroyWindow(dpy, wi.hWnd);
    if (wi.hColormap) XFreeColormap(dpy, wi.hColormap);
    XFlush(dpy);
    wi.hColormap = 0;
    wi.hWnd = 0;
    wi.bDestroying = false;
    if (wi.pParent) {
        auto& siblings = wi.pParent->m_pImpl->arrChildren;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        wi.pParent = nullptr;
    }
}

bool NativeWindow::IsWindow() const { return m_pImpl->hWnd != 0; }

// Returns the previous procedure so that a caller can put it back or pass messages on. An empty
// one hands messages to DefWindowProc.
WindowProc NativeWindow::SetWindowProc(WindowProc proc) {
    WindowProc previous = std::move(m_pImpl->proc);
    m_pImpl->proc = std::move(proc);
    return previous;
}

// Calls the procedure directly, without a queue. After Destroy it returns 0 and calls nothing.
intptr_t NativeWindow::SendMessage(uint32_t nMessage, uintptr_t wParam, intptr_t lParam) {
    if (!m_pImpl->hWnd) return 0;
    if (m_pImpl->proc) {
        // The procedure may replace itself while it runs.
        WindowProc proc = m_pImpl->proc;
        return proc(*this, nMessage, wParam, lParam);
    }
    return DefWindowProc(*this, nMessage, wParam, lParam);
}

intptr_t NativeWindow::DefWindowProc(NativeWindow& window, uint32_t nMessage, uintptr_t, intptr_t) {
    if (nMessage == WM_CLOSE) window.Destroy();
    return 0;
}

NativeWindow* NativeWindow::GetParent() const { return m_pImpl->pParent; }
X11Display& NativeWindow::GetDisplay() const { return *m_pImpl->pDisplay; }
const std::string& NativeWindow::GetClassName() const { return m_pImpl->sClassName; }
uint32_t NativeWindow::GetStyle() const { return m_pImpl->nStyle; }
uint64_t NativeWindow::GetHandle() const { return m_pImpl->hWnd; }
int NativeWindow::GetDepth() const { return m_pImpl->nDepth; }

Rectangle NativeWindow::GetClientRect() const {
    return Rectangle(0, 0, m_pImpl->rcBounds.Width, m_pImpl->rcBounds.Height);
}
Rectangle NativeWindow::GetBounds() const { return m_pImpl->rcBounds; }

// Stores the bounds at once instead of waiting for the server. As a result the event that reports
// the change finds the same size and sends no WM_SIZE.
void NativeWindow::MoveWindow(Rectangle bounds, bool bRepaint) {
    Impl& wi = *m_pImpl;
    if (!wi.hWnd) return;
    wi.rcBounds = bounds;
    XMoveResizeWindow(wi.Dpy(), wi.hWnd, bounds.X, bounds.Y, unsigned(std::max(bounds.Width, 1)),
                      unsigned(std::max(bounds.Height, 1)));
    if (bRepaint) Invalidate(true);
}

// Sends the window an Expose of its own, so painting happens later in the event loop. While
// bInvalid is set further calls do nothing; Dispatch clears it just before the paint.
void NativeWindow::Invalidate(bool) {
    Impl& wi = *m_pImpl;
    if (!wi.hWnd || wi.bInvalid) return;
    wi.bInvalid = true;
    // An exposure of the whole window; an unmapped window is exposed when it is mapped.
    XEvent ev{};
    ev.xexpose.type = Expose;
    ev.xexpose.display = wi.Dpy();
    ev.xexpose.window = wi.hWnd;
    ev.xexpose.width = std::max(wi.rcBounds.Width, 1);
    ev.xexpose.height = std::max(wi.rcBounds.Height, 1);
    XSendEvent(wi.Dpy(), wi.hWnd, False, ExposureMask, &ev);
    XFlush(wi.Dpy());
}

void NativeWindow::Show() {
    if (m_pImpl->hWnd) XMapWindow(m_pImpl->Dpy(), m_pImpl->hWnd);
}

// With owner events off, pointer events go to this window, in its coordinates, even outside its
// area. The grab can fail, for example when the window is not visible, and then false is returned.
bool NativeWindow::SetCapture() {
    Impl& wi = *m_pImpl;
    if (!wi.hWnd) return false;
    const int r = XGrabPointer(wi.Dpy(), wi.hWnd, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                               GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    wi.bCaptured = r == GrabSuccess;
    return wi.bCaptured;
}

void NativeWindow::ReleaseCapture() {
    Impl& wi = *m_pImpl;
    if (!wi.hWnd || !wi.bCaptured) return;
    XUngrabPointer(wi.Dpy(), CurrentTime);
    XFlush(wi.Dpy());
    wi.bCaptured = false;
}

bool NativeWindow::HasCapture() const { return m_pImpl->bCaptured; }

// The choice is kept even after the window is gone; null selects the arrow.
void NativeWindow::SetCursor(const Cursor* pCursor) {
    Impl& wi = *m_pImpl;
    wi.pCursor = pCursor;
    if (!wi.hWnd) return;
    XDefineCursor(wi.Dpy(), wi.hWnd, wi.pDisplay->GetImpl()->CursorFor(pCursor));
    XFlush(wi.Dpy());
}

const Cursor* NativeWindow::GetCursor() const { return m_pImpl->pCursor ? m_pImpl->pCursor : Cursors::Arrow(); }

DeviceContext* NativeWindow::GetDC() { return m_pImpl->pDC.get(); }
int NativeWindow::GetSwapCount() const { return m_pImpl->nSwapCount; }
void NativeWindow::SetUserData(void* pData) { m_pImpl->pUserData = pData; }
void* NativeWindow::GetUserData() const { return m_pImpl->pUserData; }

// ---- X11Control ----

namespace {
constexpr const char* cControlClassName = "ZARaziControl";
}

// Makes no window yet; GetNativeWindow does that when first called.
X11Control::X11Control(X11Display& display, Size clientSize, std::string sTitle)
    : m_rDisplay(display),
      m_szClient(std::max(clientSize.Width, 0), std::max(clientSize.Height, 0)),
      m_sTitle(std::move(sTitle)) {}

X11Control::~X11Control() {
    // The procedure captures this. Taking it away first keeps the WM_DESTROY sent by the window's
    // destructor from reaching a control that is being torn down, so HandleDestroyed is not raised
    // from here.
    if (m_pWindow) m_pWindow->SetWindowProc(nullptr);
    m_pWindow.reset();
}

// Creates the window on the first call. A destroyed window stays in m_pWindow and a failed
// creation sets a flag, so in both cases later calls return null and make no second window.
NativeWindow* X11Control::GetNativeWindow() {
    if (m_pWindow) return m_pWindow->IsWindow() ? m_pWindow.get() : nullptr;
    if (m_bCreateFailed || !m_rDisplay.Open()) return nullptr;
    if (!m_rDisplay.IsClassRegistered(cControlClassName)) {
        WindowClass wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpszClassName = cControlClassName;
        m_rDisplay.RegisterClass(wc);
    }
    m_pWindow = NativeWindow::Create(m_rDisplay, cControlClassName, m_sTitle, WS_OVERLAPPEDWINDOW,
                                     Rectangle(0, 0, m_szClient.Width, m_szClient.Height), nullptr);
    if (!m_pWindow) {
        m_bCreateFailed = true;
        return nullptr;
    }
    // The class has no procedure of its own, so messages reach the control only from here on.
    m_pWindow->SetWindowProc([this](NativeWindow& w, uint32_t m, uintptr_t wp, intptr_t lp) { return WndProc(w, m, wp, lp); });
    if (m_pCursor != Cursors::Default()) m_pWindow->SetCursor(m_pCursor);
    return m_pWindow.get();
}

// Returns true once the window exists, even if it has not become visible. The loop makes up to 200
// rounds of at most 10 ms waiting each, about 2 seconds.
bool X11Control::Show() {
    NativeWindow* w = GetNativeWindow();
    if (!w) return false;
    w->Show();
    Display* dpy = static_cast<Display*>(m_rDisplay.GetNativeHandle());
    // Wait until the server has mapped the window, handling what arrives meanwhile.
    for (int i = 0; i < 200; ++i) {
        m_rDisplay.ProcessPendingEvents();
        XWindowAttributes attr;
        if (XGetWindowAttributes(dpy, ::Window(w->GetHandle()), &attr) && attr.map_state == IsViewable) break;
        m_rDisplay.ProcessEvent(10);
    }
    m_rDisplay.ProcessPendingEvents();
    return true;
}

void X11Control::Invalidate() {
    // Does not create a window: before the first use there is nothing to repaint.
    if (NativeWindow* w = m_pWindow ? m_pWindow.get() : nullptr) w->Invalidate(true);
}

void X11Control::SetCursor(const Cursor* cursor) {
    Control::SetCursor(cursor);
    if (m_pWindow) m_pWindow->SetCursor(m_pCursor);
}

// Raises Resize itself because MoveWindow stores the size in advance and its event brings no
// WM_SIZE. The new size is set first, so handlers already see it.
void X11Control::SetClientSize(Size size) {
    size = Size(std::max(size.Width, 0), std::max(size.Height, 0));
    m_szClient = size;
    if (m_pWindow && m_pWindow->IsWindow()) {
        Rectangle b = m_pWindow->GetBounds();
        m_pWindow->MoveWindow(Rectangle(b.X, b.Y, size.Width, size.Height), true);
    }
    Resize.Raise(*this, EventArgs());
}

// The window object is kept, so GetNativeWindow returns null afterwards and does not make a new
// one.
void X11Control::DestroyHandle() {
    if (m_pWindow) m_pWindow->Destroy();
}

// Handlers draw into a bitmap that then goes to the window in one step, so half-finished drawing
// is not seen. The bitmap is kept between paints until the size changes, and is at least 1 by 1.
void X11Control::PaintClientArea() {
    const Size s(std::max(m_szClient.Width, 1), std::max(m_szClient.Height, 1));
    if (!m_pClientImage || m_pClientImage->GetSize() != s)
        m_pClientImage = std::make_unique<Bitmap>(s.Width, s.Height, PixelFormat::Format32bppRgb);
    {
        auto g = Graphics::FromImage(*m_pClientImage);
        PaintEventArgs e(*g, GetClientRectangle());
        ++m_nPaintCount;
        Paint.Raise(*this, e);
    }
    // The picture goes on the window when the visual stores pixels as the bitmap does.
    Display* dpy = static_cast<Display*>(m_rDisplay.GetNativeHandle());
    const int screen = DefaultScreen(dpy);
    Visual* v = DefaultVisual(dpy, screen);
    // With any other pixel layout the handlers have still run, but the result stays in
    // m_pClientImage.
    if (!m_pWindow || m_pWindow->GetDepth() < 24 || v->red_mask != 0xFF0000 || v->blue_mask != 0xFF) return;
    // The image uses the bitmap's memory directly, without copying, so the row padding and stride
    // given here must describe that bitmap.
    XImage* img = XCreateImage(dpy, v, unsigned(m_pWindow->GetDepth()), ZPixmap, 0,
                               reinterpret_cast<char*>(m_pClientImage->GetBits()), unsigned(s.Width),
                               unsigned(s.Height), 32, m_pClientImage->GetStride());
    if (!img) return;
    GC gc = XCreateGC(dpy, ::Window(m_pWindow->GetHandle()), 0, nullptr);
    XPutImage(dpy, ::Window(m_pWindow->GetHandle()), gc, img, 0, 0, 0, 0, unsigned(s.Width), unsigned(s.Height));
    XFreeGC(dpy, gc);
    img->data = nullptr;  // the bitmap owns the pixels
    XDestroyImage(img);
    XFlush(dpy);
}

intptr_t X11Control::WndProc(NativeWindow& window, uint32_t nMessage, uintptr_t wParam, intptr_t lParam) {
    const int32_t x = GetXLParam(lParam), y = GetYLParam(lParam);
    switch (nMessage) {
        case WM_PAINT: PaintClientArea(); return 0;
        case WM_SIZE: {
            // A size has no sign: masking to 16 bits keeps a width of 40000 from being taken as
            // -25536.
            const Size s(GetXLParam(lParam) & 0xFFFF, GetYLParam(lParam) & 0xFFFF);
            // A size that the control already has, such as one set through SetClientSize, raises
            // no second Resize.
            if (s != m_szClient) {
                m_szClient = s;
                Resize.Raise(*this, EventArgs());
                window.Invalidate(true);
            }
            return 0;
        }
        case WM_DESTROY: HandleDestroyed.Raise(*this, EventArgs()); return 0;
        case WM_LBUTTONDOWN: MouseDown.Raise(*this, MouseEventArgs(MouseButtons::Left, 1, x, y, 0)); return 0;
        case WM_RBUTTONDOWN: MouseDown.Raise(*this, MouseEventArgs(MouseButtons::Right, 1, x, y, 0)); return 0;
        case WM_MBUTTONDOWN: MouseDown.Raise(*this, MouseEventArgs(MouseButtons::Middle, 1, x, y, 0)); return 0;
        case WM_LBUTTONUP: MouseUp.Raise(*this, MouseEventArgs(MouseButtons::Left, 1, x, y, 0)); return 0;
        case WM_RBUTTONUP: MouseUp.Raise(*this, MouseEventArgs(MouseButtons::Right, 1, x, y, 0)); return 0;
        case WM_MBUTTONUP: MouseUp.Raise(*this, MouseEventArgs(MouseButtons::Middle, 1, x, y, 0)); return 0;
        case WM_MOUSEMOVE: {
            // Reports a single button, left before right before middle: a drag with left and right
            // held counts as Left.
            MouseButtons b = (wParam & MK_LBUTTON) ? MouseButtons::Left
                             : (wParam & MK_RBUTTON) ? MouseButtons::Right
                             : (wParam & MK_MBUTTON) ? MouseButtons::Middle
                                                     : MouseButtons();
            MouseMove.Raise(*this, MouseEventArgs(b, 0, x, y, 0));
            return 0;
        }
        case WM_MOUSEWHEEL:
            // The wheel step is in the upper half of wParam, where Dispatch packed it above the
            // key state; lParam holds the position.
            MouseWheel.Raise(*this, MouseEventArgs(MouseButtons(), 0, x, y, GetYLParam(intptr_t(wParam))));
            return 0;
        case WM_MOUSEENTER: MouseEnter.Raise(*this, EventArgs()); return 0;
        case WM_MOUSELEAVE: MouseLeave.Raise(*this, EventArgs()); return 0;
        case WM_MOUSEHOVER: MouseHover.Raise(*this, EventArgs()); return 0;
        case WM_KEYDOWN:
            // For keys wParam is the X key symbol and lParam holds modifier bits instead of a
            // position, so x and y mean nothing here.
            KeyDown.Raise(*this, KeyEventArgs(uint32_t(wParam), (lParam & MK_SHIFT) != 0, (lParam & MK_CONTROL) != 0));
            return 0;
        // WM_CLOSE ends up here, so a close request destroys the window.
        default: return NativeWindow::DefWindowProc(window, nMessage, wParam, lParam);
    }
}

}  // namespace Vevoror::Chart::ZARazi::Platform
