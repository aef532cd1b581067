// The viewer in a window on the X server, driven with real pointer and key input (XTEST): the
// trackball, zoom and pan drags of the left button, the wheel, the keys that switch them, reset
// the view and show the help, tooltips and link cursors over the objects of scenes and chart
// files, on both surface kinds. Screenshots are read from the server, not from the library.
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
#include <fstream>
#include <optional>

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

// Within area when it is given (clipped to both pictures), else over the whole pictures.
Difference Compare(const P::Bitmap& a, const P::Bitmap& b, std::optional<P::Rectangle> area = std::nullopt) {
    Difference d;
    const int w = std::min(a.GetWidth(), b.GetWidth()), h = std::min(a.GetHeight(), b.GetHeight());
    const P::Rectangle r = area.value_or(P::Rectangle(0, 0, w, h));
    const int x0 = std::max(r.X, 0), y0 = std::max(r.Y, 0), x1 = std::min(r.X + r.Width, w), y1 = std::min(r.Y + r.Height, h);
    long clear = 0, n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const P::Color p = a.GetPixel(x, y), q = b.GetPixel(x, y);
            const int dr = std::abs(p.R - q.R), dg = std::abs(p.G - q.G), db = std::abs(p.B - q.B);
            d.mean += dr + dg + db;
            if (std::max({dr, dg, db}) > 40) ++clear;
            ++n;
        }
    if (n == 0) return d;
    d.mean /= 3.0 * double(n);
    d.clearShare = double(clear) / double(n);
    return d;
}

// Pixels that differ clearly outside the rectangle.
long ClearDifferencesOutside(const P::Bitmap& a, const P::Bitmap& b, const P::Rectangle& r) {
    long n = 0;
    for (int y = 0; y < std::min(a.GetHeight(), b.GetHeight()); ++y)
        for (int x = 0; x < std::min(a.GetWidth(), b.GetWidth()); ++x) {
            if (x >= r.X && x < r.X + r.Width && y >= r.Y && y < r.Y + r.Height) continue;
            const P::Color p = a.GetPixel(x, y), q = b.GetPixel(x, y);
            if (std::max({std::abs(p.R - q.R), std::abs(p.G - q.G), std::abs(p.B - q.B)}) > 40) ++n;
        }
    return n;
}

// Two bars of one named series, over a plain background with nothing else on it.
constexpr const char* cTwoBars = R"({"kind": "bar", "categories": ["North", "South"],
  "series": [{"name": "Revenue", "values": [40, 90]}], "legend": false})";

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

    // A chart file of that text, shown instead of a scene.
    void OpenChart(const std::string& text) {
        MakeSaveDir();
        const std::string path = saveDir + "/two-bars.json";
        std::ofstream(path) << text;
        Open("", ZARaziCharts::LoadChartJob(path));
    }
    void MakeSaveDir() {
        saveDir = (std::filesystem::temp_directory_path() / ("zarazi-viewer-test-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(saveDir);
    }
    void Open(const std::string& scene, std::optional<ZARaziCharts::ChartJob> chart = std::nullopt) {
        V::ViewerOptions o;
        o.scene = scene;
        o.chart = std::move(chart);
        o.bitmapSurface = GetParam();
        o.size = P::Size(400, 300);
        o.tooltipInitialDelay = 50;
        o.tooltipAutoPopDelay = 400;
        o.tooltipReshowDelay = 20;
        MakeSaveDir();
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
    // A click of the wheel: button 4 turns it away from the user, 5 towards.
    void Wheel(P::Point at, int button) {
        T::MovePointerTo(*window, at.X, at.Y);
        Settle();
        T::FakeButton(*display, button, true);
        T::FakeButton(*display, button, false);
        Settle();
    }
    // The pointer in the bottom right corner (the charts' background), and no tooltip shown.
    void RestOverTheCorner() {
        T::MovePointerTo(*window, 395, 295);
        Settle();
        Z::GLTooltipInteractivityOperation* op = viewer->GetTooltipOperation();
        EXPECT_TRUE(PumpUntil(*display, [&] { return !op->GetTooltip() || !op->GetTooltip()->IsShown(); }));
    }
    // The picture once the frame after the last change is shown.
    std::unique_ptr<P::Bitmap> Shot() {
        viewer->GetDevice()->Refresh();
        return ShotAfterFrame(Frames());
    }
    // A pixel near the middle of those whose hit test gives this tooltip ("" for the
    // background); (-1, -1) when there is none.
    P::Point PixelWithTooltip(const std::string& text) {
        long sx = 0, sy = 0, n = 0;
        std::vector<P::Point> hits;
        for (int y = 2; y < 300; y += 4)
            for (int x = 2; x < 400; x += 4) {
                Z::GLEventSinkDescription d;
                if (viewer->GetDevice()->GetSelectedObject(x, y, d) && d.ObjectEventSink->GetTooltipText(d.ID) == text) {
                    hits.emplace_back(x, y);
                    sx += x;
                    sy += y;
                    ++n;
                }
            }
        if (n == 0) return P::Point(-1, -1);
        const P::Point mid(int(sx / n), int(sy / n));
        return *std::min_element(hits.begin(), hits.end(), [&](P::Point a, P::Point b) {
            return std::hypot(a.X - mid.X, a.Y - mid.Y) < std::hypot(b.X - mid.X, b.Y - mid.Y);
        });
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

TEST_P(ViewerWindowTest, ChartFileShowsItsDataInTooltipsAndNoneOverTheBackground) {
    OpenChart(cTwoBars);
    const P::Point bar = PixelWithTooltip("Revenue, South: 90");
    ASSERT_GE(bar.X, 0) << "no pixel of the South bar";
    const P::Point empty = PixelWithTooltip("");
    ASSERT_GE(empty.X, 0);
    Z::GLTooltipInteractivityOperation* op = viewer->GetTooltipOperation();
    T::MovePointerTo(*window, bar.X, bar.Y);
    Settle();
    T::MovePointerTo(*window, bar.X + 1, bar.Y);
    ASSERT_TRUE(PumpUntil(*display, [&] { return op->GetTooltip() && op->GetTooltip()->IsShown(); }));
    EXPECT_EQ(op->GetTooltip()->GetShownText(), "Revenue, South: 90");
    // From the bar to the empty background: the tip goes at once and does not come back while
    // the pointer rests there (longer than the initial and reshow delays).
    T::MovePointerTo(*window, empty.X, empty.Y);
    Settle();
    T::MovePointerTo(*window, empty.X + 1, empty.Y);
    EXPECT_TRUE(PumpUntil(*display, [&] { return !op->GetTooltip()->IsShown(); }, 300));
    EXPECT_FALSE(PumpUntil(*display, [&] { return op->GetTooltip()->IsShown(); }, 300));
    EXPECT_EQ(op->GetTooltipText(), "");
}

TEST_P(ViewerWindowTest, ResetAfterADragAndTheWheelBackGiveTheFirstPicture) {
    OpenChart(cTwoBars);
    auto first = Shot();
    ASSERT_NE(first, nullptr);
    const float z0 = camera->GetZoom();

    // A turn, a pan and a zoom drag; r puts the camera back as the chart placed it.
    Drag(P::Point(120, 150), P::Point(260, 110));
    Drag(P::Point(200, 150), P::Point(230, 170), 1, cKeyShift);
    Drag(P::Point(200, 100), P::Point(200, 180), 1, cKeyControl);
    auto moved = Shot();
    EXPECT_GT(Compare(*first, *moved).clearShare, 0.05);
    // The pointer rests where no tooltip covers the picture.
    RestOverTheCorner();
    const int changes = viewer->GetViewChangeCount();
    Key('r');
    ASSERT_TRUE(PumpUntil(*display, [&] { return viewer->GetViewChangeCount() > changes; }));
    EXPECT_FLOAT_EQ(camera->GetZoom(), z0);
    const Difference reset = Compare(*first, *Shot());
    EXPECT_LT(reset.mean, 0.5);
    EXPECT_LT(reset.clearShare, 0.001);

    // The wheel away from the user zooms in, towards the user out again, to the same picture;
    // many notches towards the user stop at 1 percent, as the zoom drag does.
    Wheel(P::Point(200, 150), 4);
    ASSERT_TRUE(PumpUntil(*display, [&] { return camera->GetZoom() > z0; }));
    EXPECT_FLOAT_EQ(camera->GetZoom(), z0 * 1.25f);
    auto zoomed = Shot();
    EXPECT_GT(Compare(*first, *zoomed).clearShare, 0.02);
    Wheel(P::Point(200, 150), 5);
    ASSERT_TRUE(PumpUntil(*display, [&] { return camera->GetZoom() < z0 * 1.25f; }));
    EXPECT_FLOAT_EQ(camera->GetZoom(), z0);
    const Difference back = Compare(*first, *Shot());
    EXPECT_LT(back.mean, 0.5);
    EXPECT_LT(back.clearShare, 0.001);
    for (int i = 0; i < 30; ++i) Wheel(P::Point(200, 150), 5);
    ASSERT_TRUE(PumpUntil(*display, [&] { return camera->GetZoom() == 1.0f; }));
}

TEST_P(ViewerWindowTest, HelpKeysAndTheRightClickShowTheKeysInTheView) {
    OpenChart(cTwoBars);
    // Keys go to the window under the pointer.
    RestOverTheCorner();
    auto plain = Shot();
    ASSERT_NE(plain, nullptr);
    // h, ? and Shift+/ (where ? is on most layouts) each toggle the panel; a right click
    // shows it and still prints the menu line.
    const auto shownBy = [&](const std::function<void()>& act) {
        const bool before = viewer->IsHelpShown();
        act();
        return PumpUntil(*display, [&] { return viewer->IsHelpShown() != before; });
    };
    struct Toggle {
        const char* name;
        std::function<void()> act;
    };
    const Toggle toggles[] = {
        {"h", [&] { Key('h'); }},
        {"?", [&] { viewer->OnKey('?'); }},
        {"Shift+/", [&] {
             T::FakeKey(*display, cKeyShift, true);
             Key('/');
             T::FakeKey(*display, cKeyShift, false);
         }},
    };
    for (const Toggle& t : toggles) {
        SCOPED_TRACE(t.name);
        ASSERT_TRUE(shownBy(t.act));
        ASSERT_TRUE(viewer->IsHelpShown());
        auto help = Shot();
        const P::Rectangle panel = viewer->GetHelpBounds();
        // A panel of text: large enough to hold the keys, within the view, and drawn over the
        // chart there only.
        EXPECT_GT(panel.Width, 100);
        EXPECT_GT(panel.Height, 80);
        EXPECT_LE(panel.X + panel.Width, 400);
        EXPECT_LE(panel.Y + panel.Height, 300);
        EXPECT_GT(Compare(*plain, *help, panel).clearShare, 0.1);
        EXPECT_EQ(ClearDifferencesOutside(*plain, *help, panel), 0);
        // Pressed again, the key hides it and the chart is as it was.
        ASSERT_TRUE(shownBy(t.act));
        EXPECT_LT(Compare(*plain, *Shot()).clearShare, 0.001);
    }
    // A saved view is the chart's alone.
    Key('h');
    ASSERT_TRUE(viewer->IsHelpShown());
    Key('s');
    const std::string saved = saveDir + "/two-bars-1.png";
    ASSERT_TRUE(PumpUntil(*display, [&] { return std::filesystem::exists(saved); }));
    EXPECT_LT(Compare(*plain, *P::Bitmap::FromFile(saved), viewer->GetHelpBounds()).clearShare, 0.02);
    Key('h');

    ::testing::internal::CaptureStdout();
    T::MovePointerTo(*window, 300, 200);
    Settle();
    T::FakeButton(*display, 3, true);
    T::FakeButton(*display, 3, false);
    const bool bShown = PumpUntil(*display, [&] { return viewer->IsHelpShown(); });
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(bShown);
    EXPECT_NE(out.find("context menu at (300, 200): "), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Surfaces, ViewerWindowTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Bitmap" : "Window"; });

}  // namespace
}  // namespace ZARaziTest
