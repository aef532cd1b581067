// The viewer: a sample scene, a window, and the interactivity operations that move its camera.
#include "Viewer.h"

#include "ChartScene.h"

#include <ZARazi/GLDevice.h>
#include <ZARazi/Platform/Bitmap.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace ZARaziViewer {

namespace {

// First in the list: at a left press it makes the drag of the press the active one, then lets
// the press go on to the drags.
class DragChooser : public Z::GLInteractivityOperation {
public:
    DragChooser(Viewer& viewer, P::X11Display& display) : m_rViewer(viewer), m_rDisplay(display) {}
    std::unique_ptr<Z::GLInteractivityOperation> Clone() const override { return std::make_unique<DragChooser>(*this); }
    bool OnMouseDown(const P::MouseEventArgs* e, Z::GLEventSinkDescription*, bool&) override {
        if (e && e->Button == P::MouseButtons::Left) m_rViewer.ChooseDrag(m_rDisplay.GetKeyModifiers());
        return false;
    }

private:
    Viewer& m_rViewer;
    P::X11Display& m_rDisplay;
};

template <class T>
T* AddOperation(Z::GLInteractivityOperationsCollection& ops, std::unique_ptr<T> op) {
    T* p = op.get();
    ops.Add(std::move(op));
    return p;
}

}  // namespace

Viewer::Viewer(P::X11Display& display, ViewerOptions options) : m_rDisplay(display), m_Options(std::move(options)) {}

Viewer::~Viewer() {
    // The tooltip follows the control's events: it goes first, the device next, the window last.
    m_Operations.Clear();
    if (m_pDevice) m_pDevice->Dispose();
    m_pDevice.reset();
    m_pControl.reset();
}

void Viewer::Open() {
    const ZARaziRender::SceneInfo* scene = ZARaziRender::FindScene(m_Options.scene);
    if (!scene) throw std::runtime_error("unknown scene \"" + m_Options.scene + "\" (--list shows the scenes)");
    if (!m_rDisplay.Open()) throw std::runtime_error(m_rDisplay.GetError());
    m_pDevice = scene->create(ZARaziRender::CameraOptions());
    m_pControl = std::make_unique<P::X11Control>(m_rDisplay, m_Options.size, "zarazi-viewer: " + m_Options.scene);
    if (!m_pControl->GetNativeWindow()) throw std::runtime_error("cannot create a window on the display");
    m_pControl->KeyDown.Add([this](P::Control&, const P::KeyEventArgs& e) { OnKey(e.KeyCode); });
    m_pControl->HandleDestroyed.Add([this](P::Control&, const P::EventArgs&) { m_rDisplay.Quit(); });
    m_pDevice->Init(m_Options.bitmapSurface, m_pControl.get(), m_Options.size, -1);

    m_Operations.Add(std::make_unique<DragChooser>(*this, m_rDisplay));
    m_pTrackball = AddOperation(m_Operations, std::make_unique<Z::GLTrackballDragOperation>());
    m_pZoom = AddOperation(m_Operations, std::make_unique<Z::GLZoomDragOperation>());
    m_pPan = AddOperation(m_Operations, std::make_unique<Z::GLOffsetDragOperation>());
    m_Operations.Add(std::make_unique<Z::GLEventInteractivityOperation>());
    auto menu = std::make_unique<Z::GLContextMenuInteractivityOperation>();
    menu->SetContextMenuHandler([](const P::MouseEventArgs& e) {
        std::printf("context menu at (%d, %d): t rotate, z zoom, p pan, s save, q quit\n", e.X, e.Y);
        std::fflush(stdout);
    });
    m_Operations.Add(std::move(menu));
    m_Operations.Add(std::make_unique<Z::GLCursorChangeInteractivityOperation>());
    auto tooltip = std::make_unique<Z::GLTooltipInteractivityOperation>();
    tooltip->SetInitialDelay(m_Options.tooltipInitialDelay);
    tooltip->SetAutoPopDelay(m_Options.tooltipAutoPopDelay);
    tooltip->SetReshowDelay(m_Options.tooltipReshowDelay);
    m_pTooltip = AddOperation(m_Operations, std::move(tooltip));
    ChooseDrag(0);

    m_pDevice->SetFormControlCallback(this);
    m_pDevice->AttachInteractivity(&m_Operations);
    m_pControl->Show();
}

void Viewer::Run() { m_rDisplay.Run(); }

Z::GLCamera* Viewer::GetCamera() {
    auto* scene = dynamic_cast<ZARaziRender::ChartScene*>(m_pDevice.get());
    return scene ? &scene->GetSceneCamera() : nullptr;
}

void Viewer::ChooseDrag(uintptr_t nModifiers) {
    const DragMode mode = (nModifiers & P::MK_CONTROL) ? DragMode::Zoom : (nModifiers & P::MK_SHIFT) ? DragMode::Pan : m_nMode;
    m_pTrackball->SetActive(mode == DragMode::Rotate);
    m_pZoom->SetActive(mode == DragMode::Zoom);
    m_pPan->SetActive(mode == DragMode::Pan);
}

void Viewer::OnKey(uint32_t nKeySym) {
    switch (nKeySym) {
        case 't': m_nMode = DragMode::Rotate; break;
        case 'z': m_nMode = DragMode::Zoom; break;
        case 'p': m_nMode = DragMode::Pan; break;
        case 's':
            // A view that cannot be saved (a missing or full folder) is reported; the viewer goes on.
            try {
                std::printf("saved %s\n", SaveView().c_str());
                std::fflush(stdout);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "zarazi-viewer: %s\n", e.what());
            }
            return;
        case 'q':
        case P::cKeyEscape: m_rDisplay.Quit(); return;
        default: return;
    }
    ChooseDrag(0);
}

std::string Viewer::SaveView() {
    const P::Size size = m_pControl->GetClientSize();
    P::Bitmap picture(std::max(size.Width, 1), std::max(size.Height, 1), P::PixelFormat::Format24bppRgb);
    m_pDevice->RenderToBitmap(&picture);
    // A number is used up only by a saved view.
    const std::string path = m_Options.saveDirectory + "/" + m_Options.scene + "-" + std::to_string(m_nSaved + 1) + ".png";
    picture.Save(path);
    ++m_nSaved;
    return path;
}

}  // namespace ZARaziViewer
