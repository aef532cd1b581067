// The interactive viewer: one sample scene or chart file in a window, turned with the
// trackball, zoomed and panned with drags and the wheel, with tooltips and link cursors over its
// objects and the keys on screen. A library of its own so that the tests drive the same code as
// the command.
#pragma once

#include "Help.h"

#include "charts/picture/ChartCommand.h"
#include "charts/picture/ChartPicture.h"
#include "scenes/Scenes.h"

#include <ZARazi/GLDragOperation.h>
#include <ZARazi/GLInteractivityOperation.h>
#include <ZARazi/Platform/Window.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ZARaziRender {
class ChartOverlay;
}

namespace ZARaziViewer {

namespace Z = Vevoror::Chart::ZARazi;
namespace P = Vevoror::Chart::ZARazi::Platform;

// Which drag a plain left drag makes (the keys t, z and p choose; Ctrl and Shift held at the
// press choose zoom and pan for that drag only).
enum class DragMode { Rotate, Zoom, Pan };

// What the mouse and the keys do, as the on-screen help and --help list them.
using ZARaziFrontEnd::KeyHelp;
using ZARaziFrontEnd::KeyHelpLines;

struct ViewerOptions {
    std::string scene = "bar-chart";
    // A chart file's chart, shown instead of the scene.
    std::optional<ZARaziCharts::ChartJob> chart;
    // A bitmap surface painted into the window instead of an OpenGL window.
    bool bitmapSurface = false;
    P::Size size{ZARaziCharts::cDefaultWidth, ZARaziCharts::cDefaultHeight};
    // Where `s` saves the view; the file is NAME-N.png in it.
    std::string saveDirectory = ".";
    // Tooltip delays in milliseconds.
    int tooltipInitialDelay = 500;
    int tooltipAutoPopDelay = 5000;
    int tooltipReshowDelay = 100;
};

class Viewer : public Z::IFormControlCallback {
public:
    Viewer(P::X11Display& display, ViewerOptions options);
    ~Viewer() override;

    // Makes the scene or chart, the window and the surface and shows the window. Throws
    // std::runtime_error for an unknown scene or a display that cannot be opened.
    void Open();
    // Handles events until `q`, Escape or the window is closed.
    void Run();
    // Renders the current view into a PNG file and returns its path; a file that cannot be
    // written throws IOException.
    std::string SaveView();
    // What the keys do (keysyms of the unshifted key, and whether Shift was held): t, z, p
    // switch the drag; r resets the view; h and ? (Shift and / on most layouts) show and hide
    // the keys; s saves (a view that cannot be saved is reported on stderr, and the viewer goes
    // on); q and Escape quit.
    void OnKey(uint32_t nKeySym, bool bShift = false);
    // The camera as the scene or chart placed it, as before any drag, wheel turn or key.
    void ResetView();
    // The keys drawn over the view, in a panel at the top left.
    void ShowHelp(bool bShow);
    bool IsHelpShown() const { return m_bHelpShown; }
    // Where the panel was last drawn, in the surface's pixels; empty before that.
    P::Rectangle GetHelpBounds() const { return m_rcHelp; }

    DragMode GetDragMode() const { return m_nMode; }
    Z::GLDevice* GetDevice() const { return m_pDevice.get(); }
    P::X11Control* GetControl() const { return m_pControl.get(); }
    Z::GLInteractivityOperationsCollection& GetOperations() { return m_Operations; }
    Z::GLTooltipInteractivityOperation* GetTooltipOperation() const { return m_pTooltip; }

    // ---- IFormControlCallback ----
    // The chart objects of the samples only describe themselves: they need no events.
    Z::GLCamera* GetCamera() override;
    void OnViewChange() override { ++m_nViewChanges; }
    int GetViewChangeCount() const { return m_nViewChanges; }

    // Makes the active drag the one of a press with these modifiers (MK_CONTROL, MK_SHIFT).
    void ChooseDrag(uintptr_t nModifiers);

private:
    // The camera settings the drags, the wheel and ResetView change.
    struct View {
        float rotation, elevation, zoom, left, right, top, bottom;
    };
    static View ViewOf(const Z::GLCamera& camera);
    void DrawHelp(ZARaziRender::ChartOverlay& overlay);
    // Keeps the margins a chart gave its camera for the picture's size.
    void NoteChartMargins(const Z::GLCamera& camera);
    // The wheel reaches the device through the control on the bitmap surface; the OpenGL
    // window takes it from the pointer itself and hands it on here.
    void ForwardWheelOfGLWindow();

    P::X11Display& m_rDisplay;
    ViewerOptions m_Options;
    // The scene's or chart's name: the window's title and the saved views' names.
    std::string m_sName;
    std::optional<View> m_InitialView;
    P::Size m_szMargins;
    bool m_bHelpShown = false;
    P::Rectangle m_rcHelp;
    std::unique_ptr<P::X11Control> m_pControl;
    std::unique_ptr<Z::GLDevice> m_pDevice;
    Z::GLInteractivityOperationsCollection m_Operations;
    Z::GLTrackballDragOperation* m_pTrackball = nullptr;
    Z::GLZoomDragOperation* m_pZoom = nullptr;
    Z::GLOffsetDragOperation* m_pPan = nullptr;
    Z::GLTooltipInteractivityOperation* m_pTooltip = nullptr;
    DragMode m_nMode = DragMode::Rotate;
    int m_nViewChanges = 0;
    int m_nSaved = 0;
};

}  // namespace ZARaziViewer
