// The viewer: a sample scene or chart, a window, and the interactivity operations that move
// its camera.
#include "Viewer.h"

#include "charts/frame/ChartScene.h"

#include <ZARazi/GL2DFont.h>
#include <ZARazi/GLCamera.h>
#include <ZARazi/GLDevice.h>
#include <ZARazi/GLWindowRenderSurface.h>
#include <ZARazi/Platform/Bitmap.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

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

// The wheel zooms: each notch away from the user makes the zoom 1.25 times larger, each
// towards the user as much smaller, never below 1 percent, as the zoom drag keeps it. The
// camera and the refresh are the drags' own: the host's camera, then a new frame.
class WheelZoom : public Z::GLInteractivityOperation {
public:
    static constexpr float cStep = 1.25f;
    std::unique_ptr<Z::GLInteractivityOperation> Clone() const override { return std::make_unique<WheelZoom>(*this); }
    bool OnMouseWheel(const P::MouseEventArgs* e, Z::GLEventSinkDescription*, bool&) override {
        Z::IFormControlCallback* pCallback = GetDevice() ? GetDevice()->GetFormControlCallback() : nullptr;
        Z::GLCamera* pCamera = pCallback ? pCallback->GetCamera() : nullptr;
        if (!e || !pCamera || e->Delta == 0) return false;
        // Divided rather than multiplied by the inverse, so that a notch back gives the zoom
        // from before.
        const float factor = std::pow(cStep, std::abs(float(e->Delta)) / float(P::WHEEL_DELTA));
        const float zoom = e->Delta > 0 ? pCamera->GetZoom() * factor : pCamera->GetZoom() / factor;
        pCamera->SetZoom(std::max(zoom, 1.0f));
        pCallback->OnViewChange();
        if (pCamera->GetDevice()) pCamera->GetDevice()->Refresh();
        return true;
    }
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
    const ZARaziRender::SceneInfo* scene =
        m_Options.chart ? &m_Options.chart->scene : ZARaziRender::FindScene(m_Options.scene);
    if (!scene) throw std::runtime_error("unknown scene \"" + m_Options.scene + "\" (--list shows the scenes)");
    m_sName = scene->name;
    if (!m_rDisplay.Open()) throw std::runtime_error(m_rDisplay.GetError());
    m_pDevice = scene->create(ZARaziRender::CameraOptions());
    if (auto* pScene = dynamic_cast<ZARaziRender::ChartScene*>(m_pDevice.get())) {
        m_InitialView = ViewOf(pScene->GetSceneCamera());
        pScene->SetHostOverlay([this, pScene](ZARaziRender::ChartOverlay& overlay) {
            NoteChartMargins(pScene->GetSceneCamera());
            DrawHelp(overlay);
        });
    }
    m_pControl = std::make_unique<P::X11Control>(m_rDisplay, m_Options.size, "zarazi-viewer: " + m_sName);
    if (!m_pControl->GetNativeWindow()) throw std::runtime_error("cannot create a window on the display");
    m_pControl->KeyDown.Add([this](P::Control&, const P::KeyEventArgs& e) { OnKey(e.KeyCode, e.Shift); });
    m_pControl->HandleDestroyed.Add([this](P::Control&, const P::EventArgs&) { m_rDisplay.Quit(); });
    m_pDevice->Init(m_Options.bitmapSurface, m_pControl.get(), m_Options.size, -1);

    m_Operations.Add(std::make_unique<DragChooser>(*this, m_rDisplay));
    m_pTrackball = AddOperation(m_Operations, std::make_unique<Z::GLTrackballDragOperation>());
    m_pZoom = AddOperation(m_Operations, std::make_unique<Z::GLZoomDragOperation>());
    m_pPan = AddOperation(m_Operations, std::make_unique<Z::GLOffsetDragOperation>());
    m_Operations.Add(std::make_unique<WheelZoom>());
    m_Operations.Add(std::make_unique<Z::GLEventInteractivityOperation>());
    // The viewer's menu is its help: a right click shows the keys on screen.
    auto menu = std::make_unique<Z::GLContextMenuInteractivityOperation>();
    menu->SetContextMenuHandler([this](const P::MouseEventArgs& e) {
        std::printf("context menu at (%d, %d): t rotate, z zoom, p pan, r reset, h help, s save, q quit\n", e.X, e.Y);
        std::fflush(stdout);
        ShowHelp(true);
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
    ForwardWheelOfGLWindow();
    m_pControl->Show();
}

void Viewer::ForwardWheelOfGLWindow() {
    auto* pSurface = dynamic_cast<Z::GLWindowRenderSurface*>(m_pDevice->GetRenderSurface());
    P::NativeWindow* pInner = pSurface ? pSurface->GetInnerHWND() : nullptr;
    if (!pInner) return;
    // The OpenGL window's procedure hands the device no wheel turns: the viewer takes them
    // before it, as any host may call the device's mouse operations itself.
    auto previous = std::make_shared<P::WindowProc>();
    *previous = pInner->SetWindowProc([this, previous](P::NativeWindow& w, uint32_t m, uintptr_t wp, intptr_t lp) {
        if (m == P::WM_MOUSEWHEEL) {
            bool bRelay = false;
            m_pDevice->OnMouseWheel(P::MouseEventArgs(P::MouseButtons::None, 0, P::GetXLParam(lp), P::GetYLParam(lp),
                                                      P::GetYLParam(intptr_t(wp))),
                                    bRelay);
        }
        return (*previous)(w, m, wp, lp);
    });
}

void Viewer::Run() { m_rDisplay.Run(); }

Viewer::View Viewer::ViewOf(const Z::GLCamera& c) {
    return View{c.GetRotation(),    c.GetElevation(), c.GetZoom(), c.GetLeftMargin(),
                c.GetRightMargin(), c.GetTopMargin(), c.GetBottomMargin()};
}

void Viewer::NoteChartMargins(const Z::GLCamera& camera) {
    // A chart places its plot by the camera's margins when it lays out a picture of a new size,
    // before its first frame and after a resize: those are the margins r goes back to.
    const P::Size size = m_pDevice->GetRenderSurface()->GetSurfaceDimensions();
    if (!m_InitialView || size == m_szMargins) return;
    m_szMargins = size;
    const View placed = ViewOf(camera);
    m_InitialView->left = placed.left;
    m_InitialView->right = placed.right;
    m_InitialView->top = placed.top;
    m_InitialView->bottom = placed.bottom;
}

void Viewer::ResetView() {
    Z::GLCamera* pCamera = GetCamera();
    if (!pCamera || !m_InitialView) return;
    const View& v = *m_InitialView;
    pCamera->SetRotation(v.rotation);
    pCamera->SetElevation(v.elevation);
    pCamera->SetZoom(v.zoom);
    // Widened first, so that no margin is limited by one that is still to be set back.
    pCamera->SetLeftMargin(0.0f);
    pCamera->SetTopMargin(0.0f);
    pCamera->SetRightMargin(v.right);
    pCamera->SetBottomMargin(v.bottom);
    pCamera->SetLeftMargin(v.left);
    pCamera->SetTopMargin(v.top);
    OnViewChange();
    m_pDevice->Refresh();
}

void Viewer::ShowHelp(bool bShow) {
    if (bShow == m_bHelpShown) return;
    m_bHelpShown = bShow;
    m_pDevice->Refresh();
}

void Viewer::DrawHelp(ZARaziRender::ChartOverlay& overlay) {
    if (!m_bHelpShown) return;
    // The chart's labels follow the picture's size; the help keeps one readable size.
    const float fScale = std::max(m_pDevice->GetScale2DObjects(), 0.01f);
    const auto font = [&](float px, bool bold) { return overlay.Font(std::round(px / fScale * 2.0f) / 2.0f, bold); };
    Z::GL2DFont* pTitle = font(13.0f, true);
    Z::GL2DFont* pText = font(12.0f, false);
    const auto lines = KeyHelpLines();
    float fKeys = 0.0f, fActions = 0.0f;
    for (const KeyHelp& k : lines) {
        fKeys = std::max(fKeys, pText->MeasureString(k.keys).Width);
        fActions = std::max(fActions, pText->MeasureString(k.action).Width);
    }
    const float fPad = 8.0f, fGap = 12.0f, fRow = std::ceil(float(pText->GetHeight()) * 1.2f);
    const float fTitle = std::ceil(float(pTitle->GetHeight()) * 1.4f);
    const float x = 10.0f, y = 10.0f;
    const float w = std::ceil(fPad + fKeys + fGap + fActions + fPad), h = std::ceil(fPad + fTitle + fRow * float(lines.size()) + fPad);
    overlay.Box(x, y, w, h, P::Color::FromArgb(252, 252, 250), P::Color::FromArgb(110, 112, 120));
    const P::Color ink = P::Color::FromArgb(30, 32, 38), soft = P::Color::FromArgb(70, 72, 80);
    overlay.Text(pTitle, x + fPad, y + fPad, "Keys (h or ? hides)", Z::HorizontalAlign::Left, Z::VerticalAlign::Top, ink);
    for (size_t i = 0; i < lines.size(); ++i) {
        const float top = y + fPad + fTitle + fRow * float(i);
        overlay.Text(pText, x + fPad, top, lines[i].keys, Z::HorizontalAlign::Left, Z::VerticalAlign::Top, ink);
        overlay.Text(pText, x + fPad + fKeys + fGap, top, lines[i].action, Z::HorizontalAlign::Left, Z::VerticalAlign::Top, soft);
    }
    m_rcHelp = P::Rectangle(int(x), int(y), int(w), int(h));
}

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

void Viewer::OnKey(uint32_t nKeySym, bool bShift) {
    switch (nKeySym) {
        case 't': m_nMode = DragMode::Rotate; break;
        case 'z': m_nMode = DragMode::Zoom; break;
        case 'p': m_nMode = DragMode::Pan; break;
        case 'r': ResetView(); return;
        case '/':
            if (!bShift) return;
            [[fallthrough]];
        case 'h':
        case '?': ShowHelp(!m_bHelpShown); return;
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
    {
        // The saved view is the chart's: the help is left out.
        struct HelpHidden {
            bool& rShown;
            bool bWas;
            ~HelpHidden() { rShown = bWas; }
        } hidden{m_bHelpShown, std::exchange(m_bHelpShown, false)};
        m_pDevice->RenderToBitmap(&picture);
    }
    // A number is used up only by a saved view.
    const std::string path = m_Options.saveDirectory + "/" + m_sName + "-" + std::to_string(m_nSaved + 1) + ".png";
    picture.Save(path);
    ++m_nSaved;
    return path;
}

}  // namespace ZARaziViewer
