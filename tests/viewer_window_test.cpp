// The viewer in a window on the X server, driven with real pointer and key input (XTEST): the
// trackball, zoom and pan drags of the left button, the keys that switch them, tooltips and
// link cursors over the scene's objects, on both surface kinds. Screenshots are read from the
// server, not from the library.
#include "tests/WindowTestSupport.h"

#include "Viewer.h"

#include <ZARazi/GLCamera.h>
#include <ZARazi/GLDevice.h>
#include <ZARazi/GLWindowRenderSurface.h>
#include <ZARazi/Platform/ToolTip.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace ZARaziTest {
namespace {

namespace T = Vevoror::Chart::ZARazi::Platform::Testing;
namespace V = ZARaziViewer;

constexpr unsigned long cKeyControl = 0xFFE3, cKeyShift = 0xFFE1;

// Mean difference per channel and the share of pixels that differ clearly.
struct Difference {
    double mean = 0;
    double clearShare = 0;
};

Difference Compare(const P::Bitmap& a, const P::Bitmap& b) {
    Difference d;
    const int w = std::min(a.GetWidth(), b.GetWidth()), h = std::min(a.GetHeight(), b.GetHeight());
    long clear = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const P::Color p = a.GetPixel(x, y), q = b.GetPixel(x, y);
            const int dr = std::abs(p.R - q.R), dg = std::abs(p.G - q.G), db = std::abs(p.B - q.B);
            d.mean += dr + dg + db;
            if (std::max({dr, dg, db}) > 40) ++clear;
        }
    d.mean /= 3.0 * w * h;
    d.clearShare = double(clear) / (double(w) * h);
    return d;
}

class ViewerWindowTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        const char* env = std::getenv("DISPLAY");
        if (!env || !*env) GTEST_SKIP() << "DISPLAY is not set: no X server to show a window on";
        T::KeepGLDriverLoaded();
        std::string error;
        display = OpenDisplay(error);
        if (!display) GTEST_SKIP() << error;
        if (!T::HasXTest(*display)) GTEST_SKIP() << "the X server offers no XTEST";
    }
    void TearDown() override {
        viewer.reset();
        if (!saveDir.empty()) std::filesystem::remove_all(saveDir);
    }

    void Open(const std::string& scene) {
        V::ViewerOptions o;
        o.scene = scene;
        o.bitmapSurface = GetParam();
        o.size = P::Size(400, 300);
        o.tooltipInitialDelay = 50;
        o.tooltipAutoPopDelay = 400;
        o.tooltipReshowDelay = 20;
        saveDir = (std::filesystem::temp_directory_path() / ("zarazi-viewer-test-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(saveDir);
        o.saveDirectory = saveDir;
        viewer = std::make_unique<V::Viewer>(*display, o);
        viewer->Open();
        window = viewer->GetControl()->GetNativeWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(PumpUntil(*display, [&] { return Frames() > 0; }));
        camera = viewer->GetCamera();
        ASSERT_NE(camera, nullptr);
    }
    // Frames shown so far: presented on the OpenGL window, or painted into the control.
    int Frames() const {
        if (auto* s = dynamic_cast<Z::GLWindowRenderSurface*>(viewer->GetDevice()->GetRenderSurface()))
            return s->GetInnerHWND() ? s->GetInnerHWND()->GetSwapCount() : 0;
        return viewer->GetControl()->GetPaintCount();
    }
    // The cursor shown over the scene: the OpenGL window's, or the control's.
    const P::Cursor* ShownCursor() const {
        if (auto* s = dynamic_cast<Z::GLWindowRenderSurface*>(viewer->GetDevice()->GetRenderSurface()))
            return s->GetInnerHWND()->GetCursor();
        return viewer->GetControl()->GetCursor();
    }
    void Settle() {
        display->ProcessPendingEvents();
        display->ProcessEvent(10);
        display->ProcessPendingEvents();
    }
    // A drag with button 1 (or another) from one point to another in four steps, with a key
    // held from before the press until after the release.
    void Drag(P::Point from, P::Point to, int button = 1, unsigned long key = 0, const P::Cursor** pDuring = nullptr) {
        T::MovePointerTo(*window, from.X, from.Y);
        Settle();
        if (key) T::FakeKey(*display, key, true);
        T::FakeButton(*display, button, true);
        Settle();
        for (int i = 1; i <= 4; ++i) {
            T::MovePointerTo(*window, from.X + (to.X - from.X) * i / 4, from.Y + (to.Y - from.Y) * i / 4);
            Settle();
        }
        if (pDuring) *pDuring = ShownCursor();
        T::FakeButton(*display, button, false);
        if (key) T::FakeKey(*display, key, false);
        Settle();
    }
    void Key(unsigned long keysym) {
        T::FakeKey(*display, keysym, true);
        T::FakeKey(*display, keysym, false);
        Settle();
    }
    // Waits for the frame after the camera's last change and reads the window from the server.
    std::unique_ptr<P::Bitmap> ShotAfterFrame(int framesBefore) {
        EXPECT_TRUE(PumpUntil(*display, [&] { return Frames() > framesBefore; }));
        Settle();
        return T::CaptureWindow(*window);
    }
    // Margins that give the camera the whole surface as its view.
    void WholeSurfaceView() {
        camera->SetRightMargin(100.0f);
        camera->SetBottomMargin(100.0f);
        camera->SetLeftMargin(0.0f);
        camera->SetTopMargin(0.0f);
        ASSERT_EQ(camera->CalculateCameraViewLeftTop(), P::Point(0, 0));
        ASSERT_EQ(camera->CalculateCameraViewSize(), P::Size(400, 300));
    }

    std::unique_ptr<P::X11Display> display;
    std::unique_ptr<V::Viewer> viewer;
    P::NativeWindow* window = nullptr;
    Z::GLCamera* camera = nullptr;
    std::string saveDir;
};

TEST_P(ViewerWindowTest, LeftDragAcrossTheTrackballTurnsTheSceneHalfRound) {
    Open("bar-chart");
    WholeSurfaceView();
    viewer->GetDevice()->Refresh();
    auto before = ShotAfterFrame(Frames());
    ASSERT_NE(before, nullptr);
    const float r0 = camera->GetRotation(), e0 = camera->GetElevation();
    const int frames = Frames();
    const P::Cursor* during = nullptr;
    Drag(P::Point(50, 150), P::Point(350, 150), 1, 0, &during);
    EXPECT_EQ(during, P::Cursors::SizeAll());
    EXPECT_NEAR(camera->GetRotation(), r0 + 180.0f, 1e-3f);
    EXPECT_FLOAT_EQ(camera->GetElevation(), e0);
    EXPECT_GE(viewer->GetViewChangeCount(), 4);
    auto after = ShotAfterFrame(frames);
    ASSERT_NE(after, nullptr);

    // The window shows the scene as the device renders it from the turned camera, and that is
    // not the picture from before the drag.
    P::Bitmap expected(400, 300, P::PixelFormat::Format24bppRgb);
    viewer->GetDevice()->RenderToBitmap(&expected);
    const Difference same = Compare(*after, expected), turned = Compare(*before, *after);
    if (std::getenv("ZARAZI_KEEP_SHOTS")) {
        after->Save("/tmp/viewer-after.png");
        expected.Save("/tmp/viewer-expected.png");
    }
    // (The window's visual has another depth buffer than the bitmap's: edges where faces meet
    // may come out a little differently.)
    EXPECT_LT(same.mean, 3.0);
    EXPECT_LT(same.clearShare, 0.04);
    EXPECT_GT(turned.clearShare, 0.2) << same.clearShare;
    // The drag is over: the default cursor is back.
    EXPECT_NE(ShownCursor(), P::Cursors::SizeAll());
}

TEST_P(ViewerWindowTest, ModifiersAndKeysChooseZoomAndPanAndTheRightButtonIsNotADrag) {
    Open("bar-chart");
    WholeSurfaceView();
    const float r0 = camera->GetRotation();
    // Ctrl: down by half the view's height makes the zoom 1.5 times larger.
    camera->SetZoom(100.0f);
    Drag(P::Point(200, 100), P::Point(200, 250), 1, cKeyControl);
    EXPECT_FLOAT_EQ(camera->GetZoom(), 150.0f);
    EXPECT_FLOAT_EQ(camera->GetRotation(), r0);
    // Shift: a pan of (+40, -30) pixels on 400 x 300 moves the margins by (+10, -10) percent,
    // the right and top ones limited at the surface's edge.
    camera->SetLeftMargin(10.0f);
    camera->SetRightMargin(90.0f);
    camera->SetTopMargin(10.0f);
    camera->SetBottomMargin(90.0f);
    Drag(P::Point(200, 150), P::Point(240, 120), 1, cKeyShift);
    EXPECT_FLOAT_EQ(camera->GetLeftMargin(), 20.0f);
    EXPECT_FLOAT_EQ(camera->GetRightMargin(), 100.0f);
    EXPECT_FLOAT_EQ(camera->GetTopMargin(), 0.0f);
    EXPECT_FLOAT_EQ(camera->GetBottomMargin(), 80.0f);
    EXPECT_FLOAT_EQ(camera->GetZoom(), 150.0f);

    // The right button drags nothing.
    const int changes = viewer->GetViewChangeCount();
    Drag(P::Point(50, 150), P::Point(350, 150), 3);
    EXPECT_EQ(viewer->GetViewChangeCount(), changes);
    EXPECT_FLOAT_EQ(camera->GetRotation(), r0);

    // z makes a plain drag zoom, t turns again; s saves the view.
    T::MovePointerTo(*window, 200, 150);
    Key('z');
    ASSERT_TRUE(PumpUntil(*display, [&] { return viewer->GetDragMode() == V::DragMode::Zoom; }));
    const float h = float(camera->CalculateCameraViewSize().Height);
    Drag(P::Point(200, 100), P::Point(200, 160));
    EXPECT_FLOAT_EQ(camera->GetZoom(), 150.0f * (60.0f / h + 1.0f));
    Key('t');
    ASSERT_TRUE(PumpUntil(*display, [&] { return viewer->GetDragMode() == V::DragMode::Rotate; }));
    Key('s');
    const std::string saved = saveDir + "/bar-chart-1.png";
    ASSERT_TRUE(PumpUntil(*display, [&] { return std::filesystem::exists(saved); }));
    auto picture = P::Bitmap::FromFile(saved);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetSize(), P::Size(400, 300));

    // With the folder gone, s says why it saved nothing and the viewer goes on: the key after
    // it (handled after it) is taken.
    std::filesystem::remove_all(saveDir);
    ::testing::internal::CaptureStderr();
    Key('s');
    Key('z');
    const bool bGoesOn = PumpUntil(*display, [&] { return viewer->GetDragMode() == V::DragMode::Zoom; });
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(bGoesOn);
    EXPECT_NE(errors.find("zarazi-viewer: Cannot write PNG file '" + saveDir + "/bar-chart-2.png': No such file or directory"),
              std::string::npos)
        << errors;
}

TEST_P(ViewerWindowTest, TooltipAndHandCursorOverTheLinkedPie) {
    Open("pie");
    // The pie fills the middle of the picture and links to a page; the corner is background.
    T::MovePointerTo(*window, 200, 150);
    Settle();
    T::MovePointerTo(*window, 201, 150);
    Settle();
    Z::GLTooltipInteractivityOperation* op = viewer->GetTooltipOperation();
    ASSERT_TRUE(PumpUntil(*display, [&] { return op->GetTooltip() && op->GetTooltip()->IsShown(); }));
    P::ToolTip* tip = op->GetTooltip();
    EXPECT_EQ(tip->GetShownText(), op->GetTooltipText());
    EXPECT_FALSE(tip->GetShownText().empty());
    EXPECT_TRUE(T::IsWindowViewable(*display, tip->GetWindowHandle()));
    EXPECT_EQ(ShownCursor(), P::Cursors::Hand());
    // The tip goes by itself after its auto-pop delay and does not come back while resting.
    ASSERT_TRUE(PumpUntil(*display, [&] { return !tip->IsShown(); }));
    EXPECT_FALSE(T::IsWindowViewable(*display, tip->GetWindowHandle()));
    T::MovePointerTo(*window, 5, 5);
    Settle();
    EXPECT_NE(ShownCursor(), P::Cursors::Hand());
    // The background has no tooltip of its own.
    EXPECT_EQ(op->GetTooltipText(), "");
}

TEST_P(ViewerWindowTest, SceneFollowsTheWindowsSize) {
    Open("bar-chart");
    const int frames = Frames();
    viewer->GetControl()->SetClientSize(P::Size(520, 360));
    ASSERT_TRUE(PumpUntil(*display, [&] {
        return Frames() > frames && viewer->GetDevice()->GetRenderSurface()->GetSurfaceDimensions() == P::Size(520, 360);
    }));
    EXPECT_EQ(camera->CalculateCameraViewSize().Height, int(360 * (camera->GetBottomMargin() - camera->GetTopMargin()) / 100.0f));
    auto shot = ShotAfterFrame(Frames() - 1);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->GetSize(), P::Size(520, 360));
    // The new area is drawn: the bottom right corner shows the scene's background, not black.
    const P::Color corner = shot->GetPixel(515, 355);
    EXPECT_GT(int(corner.R) + corner.G + corner.B, 300);
}

INSTANTIATE_TEST_SUITE_P(Surfaces, ViewerWindowTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Bitmap" : "Window"; });

}  // namespace
}  // namespace ZARaziTest
