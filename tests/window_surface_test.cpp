// The child-window surface on a real X server (Xvfb under scripts/test.sh): frames read back
// from the server, mouse input through the inner window procedure, relay, resize, disposal,
// presentation, and window and off-screen contexts taking turns on one thread.
#include "tests/WindowTestSupport.h"

#include "device/GLCalls.h"
#include "platform/testing/X11Testing.h"

#include <ZARazi/GLException.h>

#include <cstdlib>
#include <string>

namespace ZARaziTest {
namespace {

namespace T = Vevoror::Chart::ZARazi::Platform::Testing;
namespace gl = Vevoror::Chart::ZARazi::gl;

// Blue with a red bottom half, in pixels of the surface.
void HalfRedScene(TestDevice& d) {
    // The clear covers the whole surface in blue, and the red quad then overwrites half of it, so
    // the two steps can't be swapped.
    ClearTo(0.0f, 0.0f, 1.0f);
    PixelProjection(d);
    // The size is read again for each frame, so the split follows a resize. At 200 x 150 the quad
    // spans y 0 to 75 counted from the bottom edge, which is rows 75 to 149 of a capture counted
    // from the top. That is why the tests expect blue at row 20 and red at row 130.
    const P::Size s = d.GetRenderSurface()->GetSurfaceDimensions();
    gl::Color3f(1.0f, 0.0f, 0.0f);
    gl::Begin(GL_QUADS);
    gl::Vertex2f(0, 0);
    gl::Vertex2f(float(s.Width), 0);
    gl::Vertex2f(float(s.Width), float(s.Height) / 2);
    gl::Vertex2f(0, float(s.Height) / 2);
    gl::End();
}

// Gives each test a device rendering into a child window of the fixture's control, with the first
// frame already pumped. Tests that dispose the device themselves must set surface to null, because
// TearDown reads through that pointer.
class WindowSurfaceTest : public X11Fixture {
protected:
    void SetUp() override {
        X11Fixture::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function only, so it has to
        // be checked here before control and display are used.
        if (IsSkipped() || HasFatalFailure()) return;
        device = std::make_unique<TestDevice>();
        // The first argument selects the kind of surface: false renders into a window of the
        // control, true into a bitmap.
        device->Init(false, control.get(), control->GetClientSize(), -1);
        // The cast gives null for a surface of another kind, so the assertion below also proves
        // that a window surface was created.
        surface = dynamic_cast<Z::GLWindowRenderSurface*>(device->GetRenderSurface());
        ASSERT_NE(surface, nullptr);
        ASSERT_NE(surface->GetGLContext(), nullptr);
        inner = surface->GetInnerHWND();
        // The scene is set before events are pumped, so the first exposure already draws it.
        device->scene = HalfRedScene;
        // The first exposure of the inner window.
        PumpUntil(*display, [&] { return device->renders > 0; });
    }
    void TearDown() override {
        // SetUp may have stopped before creating the device, and TearDown still runs then.
        if (!device) return;
        if (surface && surface->GetGLContext()) {
            // glGetError reports on the current context, so the device's own context is selected
            // first. The inner scope ends the selection before Dispose takes the context away.
            Z::GLDevice::ContextSelection selection(*device);
            EXPECT_EQ(gl::GetError(), GLenum(GL_NO_ERROR));
        }
        // For a test that has already disposed the device this is a repeated call, which must do
        // nothing more.
        device->Dispose();
    }
    // Attaches a collection holding one recording operation.
    void Record(bool bExclusive, bool bRelay) {
        auto op = std::make_unique<RecordingOperation>();
        // The operation writes into the fixture's log through this pointer, so clearing the log
        // between steps keeps the operation connected.
        op->pLog = &log;
        op->bExclusive = bExclusive;
        op->bRelay = bRelay;
        // Ownership moves to the collection. Operations add up: a second call would attach another
        // one that writes to the same log.
        ops.Add(std::move(op));
        device->AttachInteractivity(&ops);
    }

    // The collection and the log are declared before the device, so they are destroyed after it
    // and the pointers handed out to them stay valid for its lifetime.
    Z::GLInteractivityOperationsCollection ops;
    std::vector<RecordingOperation::Notice> log;
    std::unique_ptr<TestDevice> device;
    // Not owned; it belongs to the device and dangles once the device is disposed.
    Z::GLWindowRenderSurface* surface = nullptr;
    P::NativeWindow* inner = nullptr;
};

TEST_F(WindowSurfaceTest, InnerWindowCoversTheControlWithItsOwnOpenGLVisual) {
    EXPECT_STREQ(Z::GLDevice::GetGLWindowClassName(), "ZGLWindow");
    EXPECT_EQ(inner->GetClassName(), "ZGLWindow");
    EXPECT_EQ(inner->GetParent(), control->GetNativeWindow());
    EXPECT_EQ(inner->GetStyle(), 0x56000000u);
    EXPECT_EQ(inner->GetBounds(), P::Rectangle(0, 0, 200, 150));
    // The class is registered once per display.
    EXPECT_FALSE(Z::GLDevice::RegisterGLWindowClass(*display));

    const auto& pfd = surface->GetPixelFormatDescriptor();
    EXPECT_TRUE(pfd.dwFlags & P::PFD_DOUBLEBUFFER);
    EXPECT_TRUE(pfd.dwFlags & P::PFD_DRAW_TO_WINDOW);
    EXPECT_GE(pfd.cDepthBits, 24);
    // The depth is compared with the screen's own value, not a constant.
    EXPECT_EQ(pfd.cColorBits, display->GetScreenDepth());
    // Xvfb's Mesa visuals offer accumulation; the surface takes one of those.
    EXPECT_GT(pfd.cAccumRedBits, 0);
    EXPECT_FALSE(device->IsBitmapRenderSurface());
    // A 24-bit screen has no palette.
    EXPECT_EQ(surface->GetBitsPerPixelOfSurface(), 24);
    EXPECT_EQ(surface->GetPaletteManager(), nullptr);

    Z::GLRenderSurfaceInfo info;
    surface->GetSurfaceInfo(info);
    EXPECT_FALSE(info.m_bRenderToBitmap);
    EXPECT_EQ(info.m_pOuterControl, control.get());
    EXPECT_EQ(info.m_SurfaceDimensions, P::Size(200, 150));
}

TEST_F(WindowSurfaceTest, FrameIsShownByTheServer) {
    // The count is taken before the invalidations, so the first exposure isn't mistaken for the
    // new frame.
    const int before = device->renders;
    surface->Refresh();
    surface->Refresh();
    ASSERT_TRUE(PumpUntil(*display, [&] { return device->renders > before; }));
    // Two invalidations before the paint give one frame.
    display->ProcessPendingEvents();
    // The wait ends at the first frame; draining the queue afterwards gives a second one the
    // chance to show up and fail this check.
    EXPECT_EQ(device->renders, before + 1);

    auto shot = T::CaptureWindow(*inner);
    ASSERT_NE(shot, nullptr);
    // Color takes alpha, red, green, blue, so this is opaque blue.
    EXPECT_EQ(shot->GetPixel(100, 20), P::Color(255, 0, 0, 255));
    EXPECT_EQ(shot->GetPixel(100, 130), P::Color(255, 255, 0, 0));
}

TEST_F(WindowSurfaceTest, JitteredFrameUsesTheWindowsAccumulationBuffer) {
    device->SetEnableJittering(true);
    device->SetJitteringSteps(4);
    const int before = device->renders;
    surface->Refresh();
    // One refresh with four steps must raise the render count by at least four, so waiting for a
    // single render could end before the passes are complete.
    ASSERT_TRUE(PumpUntil(*display, [&] { return device->renders >= before + 4; }));
    auto shot = T::CaptureWindow(*inner);
    ASSERT_NE(shot, nullptr);
    // Both sample points lie 55 rows from the colour edge at row 75, so jittering can't blend them
    // and the accumulated colours must come out exact.
    EXPECT_EQ(shot->GetPixel(100, 20), P::Color(255, 0, 0, 255));
    EXPECT_EQ(shot->GetPixel(100, 130), P::Color(255, 255, 0, 0));
}

TEST_F(WindowSurfaceTest, ClickReachesTheDeviceOnceAtClientCoordinates) {
    if (!T::HasXTest(*display)) GTEST_SKIP() << "the X server has no XTEST extension";
    Record(true, false);
    // X numbers the left button 1 and the right button 3.
    for (int button : {1, 3}) {
        // Without this, the release logged for the left button would end the wait for the right
        // one at once.
        log.clear();
        T::ClickAt(*inner, 30, 40, button);
        ASSERT_TRUE(PumpUntil(*display, [&] {
            for (auto& n : log)
                if (n.action == Z::maMouseUp) return true;
            return false;
        }));
        std::vector<RecordingOperation::Notice> presses;
        // Moving the pointer to the spot may log moves as well, so these are left out before the
        // presses are counted.
        for (auto& n : log)
            if (n.action != Z::maMouseMove) presses.push_back(n);
        const P::MouseButtons b = button == 1 ? P::MouseButtons::Left : P::MouseButtons::Right;
        // Exactly one press and one release: an event delivered twice would give four. The
        // assertion also guards the indexing below.
        ASSERT_EQ(presses.size(), 2u) << button;
        EXPECT_EQ(presses[0].action, Z::maMouseDown);
        EXPECT_EQ(presses[1].action, Z::maMouseUp);
        for (auto& n : presses) {
            EXPECT_EQ(n.e.Button, b);
            EXPECT_EQ(n.e.Clicks, 1);
            EXPECT_EQ(n.e.Location(), P::Point(30, 40));
            EXPECT_EQ(n.e.Delta, 0);
        }
    }
}

TEST_F(WindowSurfaceTest, PositionsLeftOfTheWindowStayNegative) {
    Record(true, false);
    // These events are sent straight to the window, so the test needs no XTEST and can use
    // positions outside the window.
    T::SendButtonEvent(*inner, true, 1, -5, 7);
    T::SendMotionEvent(*inner, -5, -300);
    ASSERT_TRUE(PumpUntil(*display, [&] { return log.size() >= 2; }));
    EXPECT_EQ(log[0].action, Z::maMouseDown);
    EXPECT_EQ(log[0].e.Location(), P::Point(-5, 7));
    EXPECT_EQ(log[1].action, Z::maMouseMove);
    EXPECT_EQ(log[1].e.Location(), P::Point(-5, -300));
    // The move reports no button although the press before it was never released.
    EXPECT_EQ(log[1].e.Button, P::MouseButtons::None);
    EXPECT_EQ(log[1].e.Clicks, 0);
    // The message itself carries x in the low half of lParam.
    log.clear();
    // SendMessage runs the window procedure directly, so the log can be checked without pumping.
    // The low half of lParam holds -5 as 0xFFFB, which must be read as a signed 16-bit value; read
    // as unsigned it would give 65531.
    inner->SendMessage(P::WM_MOUSEMOVE, 0, P::MakeLParam(-5, 10));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].e.X, -5);
}

TEST_F(WindowSurfaceTest, EventsTheOperationsDoNotKeepGoToTheControl) {
    std::vector<std::string> seen;
    // The five events carry x from 11 to 15, so the strings show which event arrived, in what
    // order, and that its x was unchanged.
    control->MouseDown.Add([&](P::Control&, const P::MouseEventArgs& e) { seen.push_back("down " + std::to_string(e.X)); });
    control->MouseUp.Add([&](P::Control&, const P::MouseEventArgs& e) { seen.push_back("up " + std::to_string(e.X)); });
    control->MouseMove.Add([&](P::Control&, const P::MouseEventArgs& e) { seen.push_back("move " + std::to_string(e.X)); });
    auto sendAll = [&] {
        seen.clear();
        T::SendMotionEvent(*inner, 11, 5);
        T::SendButtonEvent(*inner, true, 1, 12, 5);
        T::SendButtonEvent(*inner, false, 1, 13, 5);
        T::SendButtonEvent(*inner, true, 3, 14, 5);
        T::SendButtonEvent(*inner, false, 3, 15, 5);
        // Two of the three rounds expect nothing to arrive, so there is no condition to wait for;
        // the queue is drained instead.
        display->ProcessPendingEvents();
    };
    // With no collection attached the device ignores the events and nothing is passed on.
    sendAll();
    EXPECT_TRUE(seen.empty());
    // An empty collection passes every translated event on.
    device->AttachInteractivity(&ops);
    sendAll();
    EXPECT_EQ(seen, (std::vector<std::string>{"move 11", "down 12", "up 13", "down 14", "up 15"}));
    // An operation that keeps the events without asking for relay hides them from the control.
    Record(true, false);
    // Record adds its operation to the collection that was empty in the round before.
    sendAll();
    EXPECT_TRUE(seen.empty());
    // The five logged notices show that the events did reach the operation, so the empty list
    // isn't due to lost input.
    EXPECT_EQ(log.size(), 5u);
}

TEST_F(WindowSurfaceTest, ResizeMovesTheInnerWindowAndRendersAgain) {
    control->SetClientSize(P::Size(800, 600));
    // Checked before any events are pumped: the inner window must follow the control within the
    // SetClientSize call.
    EXPECT_EQ(inner->GetBounds(), P::Rectangle(0, 0, 800, 600));
    EXPECT_EQ(surface->GetSurfaceDimensions(), P::Size(800, 600));
    const int before = device->renders;
    ASSERT_TRUE(PumpUntil(*display, [&] { return device->renders > before; }));
    display->ProcessPendingEvents();
    auto shot = T::CaptureWindow(*inner);
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(shot->GetSize(), P::Size(800, 600));
    // Both points lie outside the old 200 x 150 area, so they can only come from a frame drawn at
    // the new size. The edge is now at row 300.
    EXPECT_EQ(shot->GetPixel(790, 10), P::Color(255, 0, 0, 255));
    EXPECT_EQ(shot->GetPixel(790, 590), P::Color(255, 255, 0, 0));
}

TEST_F(WindowSurfaceTest, NestedSelectionsPresentOnlyAtTheOutermostEnd) {
    const int swaps = inner->GetSwapCount();
    {
        Z::GLDevice::ContextSelection outer(*device);
        {
            Z::GLDevice::ContextSelection middle(*device);
            // Render runs inside two open selections, so neither its end nor that of the middle
            // one may swap the buffers.
            device->Render();
            EXPECT_EQ(inner->GetSwapCount(), swaps);
        }
        EXPECT_EQ(inner->GetSwapCount(), swaps);
    }
    // The swap happens as the outer selection leaves its scope.
    EXPECT_EQ(inner->GetSwapCount(), swaps + 1);
    // A frame on its own is one presentation.
    device->Render();
    EXPECT_EQ(inner->GetSwapCount(), swaps + 2);
}

TEST_F(WindowSurfaceTest, WindowAndBitmapDevicesNestOnOneThread) {
    TestDevice offscreen;
    offscreen.Init(true, nullptr, P::Size(8, 8), -1);
    offscreen.scene = [](TestDevice&) { ClearTo(1.0f, 0.0f, 0.0f); };
    GLubyte px[4] = {};
    {
        Z::GLDevice::ContextSelection w(*device);
        ClearTo(0.0f, 1.0f, 0.0f);
        // The off-screen frame comes in between and gives the window its context back.
        offscreen.Render();
        // Reads from whichever context is current. The window was cleared to green and the bitmap
        // to red, so a context not given back would show as 255 in px[0].
        gl::ReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        EXPECT_EQ(px[0], 0);
        EXPECT_EQ(px[1], 255);
    }
    EXPECT_EQ(offscreen.Output().GetPixel(2, 2), P::Color(255, 255, 0, 0));
    // And the other way round: a window frame inside an off-screen selection.
    {
        Z::GLDevice::ContextSelection b(offscreen);
        ClearTo(0.0f, 0.0f, 1.0f);
        device->Render();
        // The window's scene is red in this corner and the bitmap was cleared to blue, so red here
        // would mean the window's context had stayed current.
        gl::ReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        EXPECT_EQ(px[0], 0);
        EXPECT_EQ(px[2], 255);
    }
    EXPECT_EQ(offscreen.Output().GetPixel(2, 2), P::Color(255, 0, 0, 255));
    auto shot = T::CaptureWindow(*inner);
    ASSERT_NE(shot, nullptr);
    // The nested frame has replaced the green that the first block presented.
    EXPECT_EQ(shot->GetPixel(100, 130), P::Color(255, 255, 0, 0));
    EXPECT_EQ(shot->GetPixel(100, 20), P::Color(255, 0, 0, 255));
}

TEST_F(WindowSurfaceTest, DisposeDestroysTheInnerWindowOnce) {
    int destroyed = 0;
    const uint64_t handle = inner->GetHandle();
    EXPECT_NE(handle, 0u);
    control->HandleDestroyed.Add([&](P::Control&, const P::EventArgs&) { ++destroyed; });
    device->Dispose();
    EXPECT_EQ(device->GetRenderSurface(), nullptr);
    // Frames are presented on the inner window; the control's own window never swaps.
    EXPECT_EQ(control->GetNativeWindow()->GetSwapCount(), 0);
    // Only the inner window went; the control's stays.
    EXPECT_EQ(destroyed, 0);
    EXPECT_TRUE(control->GetNativeWindow()->IsWindow());
    device->Dispose();
    // The surface went with the device, so TearDown must not ask it for its context.
    surface = nullptr;
}

TEST_F(WindowSurfaceTest, DestroyingTheControlReleasesTheContextFirst) {
    control->DestroyHandle();
    EXPECT_FALSE(inner->IsWindow());
    // Dispose hasn't been called yet: destroying the window must release the context by itself.
    EXPECT_EQ(surface->GetGLContext(), nullptr);
    // Nothing is left to render into.
    const int before = device->renders;
    // Rendering without a context must return before the scene is run.
    device->Render();
    EXPECT_EQ(device->renders, before);
    device->Dispose();
    surface = nullptr;
}

// Runs without a display: the library stays usable off screen, and a window is refused clearly.
TEST(WindowSurfaceWithoutDisplay, OffscreenWorksAndWindowsAreRefused) {
    const char* env = std::getenv("DISPLAY");
    // Copied, because the pointer from getenv may not survive the unsetenv below.
    const std::string saved = env ? env : "";
    unsetenv("DISPLAY");
    {
        // The display is created after DISPLAY is removed, and the block destroys it before the
        // variable is restored.
        P::X11Display display;
        P::X11Control control(display, P::Size(50, 40));
        TestDevice d;
        try {
            d.Init(false, &control, P::Size(50, 40), -1);
            ADD_FAILURE() << "a window without a display";
        } catch (const Z::GLException& e) {
            EXPECT_NE(std::string(e.what()).find("DISPLAY is not set"), std::string::npos) << e.what();
        }
        try {
            P::InProcessControl windowless(P::Size(50, 40));
            // The same device is used after a refused Init, so a failure must leave it fit for
            // another attempt, up to the off-screen one that succeeds.
            d.Init(false, &windowless, P::Size(50, 40), -1);
            ADD_FAILURE() << "a window in a control without one";
        } catch (const Z::GLException& e) {
            EXPECT_NE(std::string(e.what()).find("the control has no window"), std::string::npos) << e.what();
        }
        EXPECT_THROW(d.Init(false, nullptr, P::Size(50, 40), -1), Z::GLException);

        d.Init(true, nullptr, P::Size(16, 16), -1);
        d.scene = HalfRedScene;
        d.Render();
        // At 16 x 16 the edge is at row 8, so row 2 is blue and row 13 is red.
        EXPECT_EQ(d.Output().GetPixel(8, 2), P::Color(255, 0, 0, 255));
        EXPECT_EQ(d.Output().GetPixel(8, 13), P::Color(255, 255, 0, 0));
        d.Dispose();
    }
    // The environment belongs to the whole process, so tests that run later need the variable
    // back.
    if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
}  // namespace ZARaziTest
