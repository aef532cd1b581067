// The tooltip component: a text per control, shown in a small borderless window near the
// pointer once the pointer has rested over the control for the initial delay, hidden again
// after the auto-pop delay or when the pointer leaves or presses a button. Moving on to another
// text while one is up shows the new one after the shorter reshow delay. The delays run on the
// event loop of the control's display (X11Display timers); a control without a window (an
// InProcessControl) keeps its text but never shows it.
//
// The component follows the control's mouse events: a control must outlive the component
// (or be removed with RemoveAll first), and so must the display of its window.
#pragma once

#include <ZARazi/Platform/Control.h>

#include <map>
#include <memory>
#include <string>

#pragma GCC visibility push(default)

namespace Vevoror::Chart::ZARazi::Platform {

class X11Display;

class ToolTip {
public:
    ToolTip();
    ~ToolTip();
    ToolTip(const ToolTip&) = delete;
    ToolTip& operator=(const ToolTip&) = delete;

    // Delays in milliseconds; a negative value counts as 0.
    int GetAutoPopDelay() const { return m_nAutoPopDelay; }
    void SetAutoPopDelay(int n);
    int GetInitialDelay() const { return m_nInitialDelay; }
    void SetInitialDelay(int n);
    int GetReshowDelay() const { return m_nReshowDelay; }
    void SetReshowDelay(int n);
    // Whether the tip shows also while the control's window is not the active one. Kept for
    // the host; an X server has no notion of an inactive window that would hide it.
    bool GetShowAlways() const { return m_bShowAlways; }
    void SetShowAlways(bool b) { m_bShowAlways = b; }

    // The control's text; an empty text removes the control.
    void SetToolTip(Control* pControl, const std::string& sText);
    std::string GetToolTip(Control* pControl) const;
    // Hides the tip and forgets every control.
    void RemoveAll();
    // Hides the tip, forgets every control and lets go of the window.
    void Dispose();

    // The tip that is up now: empty when none is shown.
    bool IsShown() const;
    const std::string& GetShownText() const { return m_sShown; }
    // The tip's window (an X window id), 0 while none exists.
    uint64_t GetWindowHandle() const;

private:
    struct Tool {
        std::string sText;
        int nMove = 0, nLeave = 0, nDown = 0, nDestroyed = 0;
    };
    struct Native;

    void OnMove(Control& c, const MouseEventArgs& e);
    void Hide();
    void Show(Control& c);
    void CancelTimers();
    void Forget(Control* pControl);
    X11Display* DisplayOf(Control& c) const;

    int m_nAutoPopDelay = 5000;
    int m_nInitialDelay = 500;
    int m_nReshowDelay = 100;
    bool m_bShowAlways = false;
    std::map<Control*, Tool> m_mapTools;
    // The tip is up, or was hidden by a change of text (the next one uses the reshow delay), or
    // popped down by itself (it stays down until the pointer leaves or the text changes).
    std::string m_sShown;
    bool m_bReshow = false;
    bool m_bPopped = false;
    Control* m_pPending = nullptr;
    Point m_ptPointer;
    int m_nShowTimer = 0, m_nPopTimer = 0;
    std::unique_ptr<Native> m_pNative;
};

}  // namespace Vevoror::Chart::ZARazi::Platform
#pragma GCC visibility pop
