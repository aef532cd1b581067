// The host control abstraction: events (paint, resize, handle destroyed, seven mouse events),
// client size, invalidation and cursor; and InProcessControl, a control that needs no display.
#pragma once

#include <ZARazi/Platform/Bitmap.h>
#include <ZARazi/Platform/Graphics.h>
#include <ZARazi/Platform/Types.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi::Platform {

class NativeWindow;

// A multicast event. Add returns a token that Remove takes back; handlers may add or remove
// handlers (their own included) while the event is being raised. Handlers run in the order they
// were added: one added during a raise hears that same event after the others (a tooltip that
// subscribes from inside a move handler learns of the move that brought it), one removed before
// its turn is not called.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    int Add(Handler handler) {
        int token = ++m_nLastToken;
        m_arrHandlers.emplace_back(token, std::move(handler));
        return token;
    }
    void Remove(int token) {
        for (auto it = m_arrHandlers.begin(); it != m_arrHandlers.end(); ++it)
            if (it->first == token) {
                m_arrHandlers.erase(it);
                return;
            }
    }
    void Raise(Args... args) const {
        // Tokens grow along the list: the next handler is the first one after the last called.
        int last = 0;
        for (;;) {
            auto it = std::find_if(m_arrHandlers.begin(), m_arrHandlers.end(),
                                   [last](const auto& h) { return h.first > last; });
            if (it == m_arrHandlers.end()) return;
            last = it->first;
            const Handler handler = it->second;  // it may remove itself while it runs
            handler(args...);
        }
    }
    std::size_t Count() const { return m_arrHandlers.size(); }

private:
    std::vector<std::pair<int, Handler>> m_arrHandlers;
    int m_nLastToken = 0;
};

struct EventArgs {};

enum class MouseButtons : int32_t {
    None = 0,
    Left = 0x100000,
    Right = 0x200000,
    Middle = 0x400000,
    XButton1 = 0x800000,
    XButton2 = 0x1000000,
};

struct MouseEventArgs : EventArgs {
    MouseButtons Button = MouseButtons::None;
    int32_t Clicks = 0;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Delta = 0;

    MouseEventArgs() = default;
    MouseEventArgs(MouseButtons button, int32_t clicks, int32_t x, int32_t y, int32_t delta)
        : Button(button), Clicks(clicks), X(x), Y(y), Delta(delta) {}
    Point Location() const { return Point(X, Y); }
};

struct PaintEventArgs : EventArgs {
    Graphics& graphics;
    Rectangle ClipRectangle;
    PaintEventArgs(Graphics& g, Rectangle clip) : graphics(g), ClipRectangle(clip) {}
};

// A mouse cursor shape, identified by name ("default", "hand", "crosshair", ...).
class Cursor {
public:
    explicit Cursor(std::string name) : m_sName(std::move(name)) {}
    const std::string& GetName() const { return m_sName; }

private:
    std::string m_sName;
};

// The standard cursors; each lives for the whole program.
struct Cursors {
    static const Cursor* Default();
    static const Cursor* Arrow();
    static const Cursor* Hand();
    static const Cursor* Cross();
    static const Cursor* SizeAll();
    static const Cursor* WaitCursor();
    static const Cursor* IBeam();
};

class Control {
public:
    virtual ~Control() = default;

    Event<Control&, PaintEventArgs&> Paint;
    Event<Control&, const EventArgs&> Resize;
    Event<Control&, const EventArgs&> HandleDestroyed;
    Event<Control&, const MouseEventArgs&> MouseDown;
    Event<Control&, const MouseEventArgs&> MouseUp;
    Event<Control&, const MouseEventArgs&> MouseMove;
    Event<Control&, const EventArgs&> MouseLeave;
    Event<Control&, const EventArgs&> MouseEnter;
    Event<Control&, const EventArgs&> MouseHover;
    Event<Control&, const MouseEventArgs&> MouseWheel;

    virtual Size GetClientSize() const = 0;
    Rectangle GetClientRectangle() const {
        Size s = GetClientSize();
        return Rectangle(0, 0, s.Width, s.Height);
    }
    // Marks the whole client area for repainting.
    virtual void Invalidate() = 0;

    const Cursor* GetCursor() const { return m_pCursor; }
    virtual void SetCursor(const Cursor* cursor) { m_pCursor = cursor ? cursor : Cursors::Default(); }
    // The window behind the control, or null for a control that has none.
    virtual NativeWindow* GetNativeWindow() { return nullptr; }

protected:
    const Cursor* m_pCursor = Cursors::Default();
};

// A control with no window behind it: its client area is a 32-bit bitmap that paints draw into.
// Servers and tests drive it by hand: Invalidate marks it, Update raises Paint when marked,
// SetClientSize raises Resize, DestroyHandle raises HandleDestroyed, the Send... functions
// raise the mouse events.
class InProcessControl : public Control {
public:
    explicit InProcessControl(Size clientSize);

    Size GetClientSize() const override { return m_szClient; }
    void Invalidate() override { m_bInvalidated = true; }
    bool IsInvalidated() const { return m_bInvalidated; }

    // Raises Paint with a drawing object on the client bitmap if the control is invalidated
    // (or always when bForce is set), then clears the mark.
    void Update(bool bForce = false);
    // Resizes the client area (a size below 0 counts as 0), raises Resize and invalidates.
    void SetClientSize(Size size);
    void DestroyHandle();

    void SendMouseDown(const MouseEventArgs& e) { MouseDown.Raise(*this, e); }
    void SendMouseUp(const MouseEventArgs& e) { MouseUp.Raise(*this, e); }
    void SendMouseMove(const MouseEventArgs& e) { MouseMove.Raise(*this, e); }
    void SendMouseWheel(const MouseEventArgs& e) { MouseWheel.Raise(*this, e); }
    void SendMouseLeave() { MouseLeave.Raise(*this, EventArgs()); }
    void SendMouseEnter() { MouseEnter.Raise(*this, EventArgs()); }
    void SendMouseHover() { MouseHover.Raise(*this, EventArgs()); }

    // What the control shows: the last painted picture (a 1 × 1 bitmap while the client area is
    // empty).
    const Bitmap& GetScreen() const { return *m_pScreen; }
    int GetPaintCount() const { return m_nPaintCount; }

private:
    Size m_szClient;
    std::unique_ptr<Bitmap> m_pScreen;
    bool m_bInvalidated = true;
    int m_nPaintCount = 0;
};

// Brushes for 2D drawing (text drawn onto a rendered bitmap).
class Brush {
public:
    virtual ~Brush() = default;
    virtual void Dispose() {}
};

class SolidBrush : public Brush {
public:
    explicit SolidBrush(Color color) : m_Color(color) {}
    Color GetColor() const { return m_Color; }
    void SetColor(Color color) { m_Color = color; }

private:
    Color m_Color;
};

}  // namespace Vevoror::Chart::ZARazi::Platform
#pragma GCC visibility pop
