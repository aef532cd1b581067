// The bitmap surface: size rules, pixel formats, viewport offsets, counted activation, the
// cached frame painted into a control, resizing and the control's events.
#include "tests/TestSupport.h"

#include "platform/OffscreenRenderer.h"

#include <ZARazi/GLException.h>
#include <ZARazi/GLRenderSurface.h>
#include <ZARazi/Platform/Control.h>
#include <ZARazi/Platform/DeviceContext.h>

#include "device/GLCalls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZARaziTest;
namespace gl = Vevoror::Chart::ZARazi::gl;

// One row of the size table. The switches and the limit go to the device before Init, request goes
// to Init itself, and surface and bitmap are the sizes expected afterwards. name becomes part of
// the test's name, so it must be unique in the table and hold only characters that GoogleTest
// accepts there.
struct SizeCase {
    const char* name;
    bool portions;
    bool screen;
    P::Size max;
    P::Size request;
    P::Size surface;
    P::Size bitmap;
};

class SurfaceSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SurfaceSizeTest, SurfaceAndBitmapSizes) {
    const SizeCase& c = GetParam();
    TestDevice d;
    d.SetRenderLargeBitmapsOnPortions(c.portions);
    d.SetMaxBitmapSizeEqualsScreen(c.screen);
    d.SetMaxBitmapWidth(c.max.Width);
    d.SetMaxBitmapHeight(c.max.Height);
    d.Init(true, nullptr, c.request, -1);
    EXPECT_EQ(d.GetRenderSurface()->GetSurfaceDimensions(), c.surface);
    EXPECT_EQ(d.Output().GetSize(), c.bitmap);
    d.Dispose();
}

// With portions off the limit is ignored and the bitmap is as large as the request. With portions
// on each side is cut on its own: 3000 x 2000 against 1024 x 768 gives 1024 x 768, while 300 x 200
// stays. In ScreenSized the limit of 64 has no effect: the width 5000 is cut to the screen's 1920
// and the height 300 fits. The surface keeps the requested size in each of these rows.
INSTANTIATE_TEST_SUITE_P(
    Rules, SurfaceSizeTest,
    ::testing::Values(SizeCase{"PortionsOff", false, false, {1024, 768}, {3000, 2000}, {3000, 2000}, {3000, 2000}},
                      SizeCase{"PortionsOn", true, false, {1024, 768}, {3000, 2000}, {3000, 2000}, {1024, 768}},
                      SizeCase{"PortionsOnSmallImage", true, false, {1024, 768}, {300, 200}, {300, 200}, {300, 200}},
                      SizeCase{"ScreenSized", true, true, {64, 64}, {5000, 300}, {5000, 300}, {1920, 300}},
                      SizeCase{"ZeroCountsAsOne", false, false, {1024, 1024}, {0, 0}, {1, 1}, {1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Surface, ColorDepths) {
    struct Case {
        int depth;
        P::PixelFormat format;
        int bits;
    };
    for (const Case& c : {Case{-1, P::PixelFormat::Format24bppRgb, 24}, Case{24, P::PixelFormat::Format24bppRgb, 24},
                          Case{32, P::PixelFormat::Format32bppRgb, 32}, Case{8, P::PixelFormat::Format8bppIndexed, 8}}) {
        TestDevice d;
        d.Init(true, nullptr, P::Size(20, 10), c.depth);
        auto* s = d.BitmapSurface();
        EXPECT_EQ(s->GetBitsPerPixelOfSurface(), c.bits) << c.depth;
        EXPECT_EQ(d.Output().GetPixelFormat(), c.format) << c.depth;
        EXPECT_EQ(d.Output().GetRowOrder(), P::RowOrder::BottomUp);
        // The request: RGBA of the surface's depth, a 32-bit depth buffer, software bitmap flags;
        // overwritten by what the renderer offers.
        const auto& pfd = s->GetPixelFormatDescriptor();
        EXPECT_EQ(pfd.nSize, 40);
        EXPECT_EQ(pfd.cColorBits, c.bits);
        EXPECT_EQ(pfd.dwFlags, 0x78u);
        EXPECT_EQ(pfd.cDepthBits, 24);
        EXPECT_EQ(pfd.cAccumBits > 0, P::Internal::OffscreenHasAccumulation());
        EXPECT_NE(s->GetPixelFormat(), 0);

        // Both depths hold what OpenGL drew, top row first in image terms.
        d.scene = [](TestDevice& dev) {
            ClearTo(0.0f, 0.0f, 1.0f);
            PixelProjection(dev);
            gl::Color3f(1.0f, 0.0f, 0.0f);
            gl::Begin(GL_QUADS);
            gl::Vertex2f(0, 5);
            gl::Vertex2f(20, 5);
            gl::Vertex2f(20, 10);
            gl::Vertex2f(0, 10);
            gl::End();
        };
        d.Render();
        EXPECT_EQ(d.Output().GetPixel(3, 2), P::Color(255, 255, 0, 0)) << c.depth;
        EXPECT_EQ(d.Output().GetPixel(3, 8), P::Color(255, 0, 0, 255)) << c.depth;
    }
}

TEST(Surface, UnavailableDepthsFailToChooseAFormat) {
    for (int depth : {16, 15, 1, 0}) {
        TestDevice d;
        try {
            d.Init(true, nullptr, P::Size(10, 10), depth);
            ADD_FAILURE() << depth << " bits gave a surface";
        } catch (const Z::GLException& e) {
            // The exception's text wraps its source: "ZARazi method " before it and " returned
            // error" after it, so both strings change together.
            EXPECT_STREQ(e.what(), "ZARazi method Failed to choose pixel format [GLRenderSurface::SetupPixelFormat] returned error") << depth;
            EXPECT_EQ(e.GetSource(), "Failed to choose pixel format [GLRenderSurface::SetupPixelFormat]");
        }
        // The surface stays, cleared, without a context; rendering does nothing.
        ASSERT_NE(d.GetRenderSurface(), nullptr);
        EXPECT_EQ(d.GetRenderSurface()->GetGLContext(), nullptr);
        EXPECT_EQ(d.BitmapSurface()->GetOutputBitmap(), nullptr);
        d.Render();
        EXPECT_EQ(d.renders, 0);
        // A later Init with a good depth gives a working device.
        d.Init(true, nullptr, P::Size(10, 10), 24);
        d.Render();
        EXPECT_EQ(d.renders, 1);
    }
}

TEST(Surface, ImageTooLargeForTheRendererFailsToSetAFormat) {
    const P::Size max = P::GetMaxDrawableSize();
    TestDevice d;
    try {
        // Only the width is out of range, by one pixel. The default depth can be chosen, so the
        // error comes from the later step and says "set", not "choose".
        d.Init(true, nullptr, P::Size(max.Width + 1, 1), -1);
        ADD_FAILURE() << "no error for an undrawable bitmap";
    } catch (const Z::GLException& e) {
        EXPECT_EQ(e.GetSource(), "Failed to set pixel format [GLRenderSurface::SetupPixelFormat]");
    }
}

TEST(Surface, ViewportOffsetsAndCameraDimensions) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(500, 400), -1);
    Z::GLRenderSurface* s = d.GetRenderSurface();
    s->SetViewportOffsetX(-300);
    s->SetViewportOffsetY(50);
    // The viewport can be set and read back only while the context is current, hence the
    // assertion.
    ASSERT_TRUE(d.SelectContext(true));
    s->SetViewport(10, 20, 400, 300);
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    d.SelectContext(false);
    // The offsets are added to the position alone: 10 - 300 = -290 and 20 + 50 = 70. The size
    // passes through unchanged, and a negative origin is kept.
    EXPECT_EQ(vp[0], -290);
    EXPECT_EQ(vp[1], 70);
    EXPECT_EQ(vp[2], 400);
    EXPECT_EQ(vp[3], 300);

    // Each dimension loses the rectangle's near edge and its far edge, where the far edge is
    // position plus extent. Across that is 10 + (10 + 30) = 50, leaving 450 of 500; down it is 20
    // + (20 + 40) = 80, leaving 320 of 400.
    d.SetCameraViewportMargin(P::RectangleF(10, 20, 30, 40));
    EXPECT_EQ(s->GetCameraSurfaceDimensions(), P::Size(450, 320));
    // Here the sum is 0.6 + (0.6 + 0.3) = 1.5 on both axes, so 1 is taken off; rounding would take
    // 2 and give 498 x 398.
    d.SetCameraViewportMargin(P::RectangleF(0.6f, 0.6f, 0.3f, 0.3f));
    // 1.5 and 1.5 are truncated, not rounded.
    EXPECT_EQ(s->GetCameraSurfaceDimensions(), P::Size(499, 399));
}

TEST(Surface, InfoEquality) {
    // The controls have the same size, so the infos can differ only by which control they point
    // to.
    P::InProcessControl a(P::Size(10, 10)), b(P::Size(10, 10));
    Z::GLRenderSurfaceInfo x, y;
    EXPECT_EQ(x.m_SurfaceDimensions, P::Size(0, 0));
    EXPECT_EQ(x.m_pOuterControl, nullptr);
    EXPECT_EQ(x.m_nBitsPerPixel, 0);
    EXPECT_TRUE(x.m_bRenderToBitmap);
    EXPECT_TRUE(x == y);
    x.m_pOuterControl = &a;
    y.m_pOuterControl = &b;
    EXPECT_FALSE(x == y);
    y.m_pOuterControl = &a;
    EXPECT_TRUE(x == y);
    y.m_nBitsPerPixel = 32;
    EXPECT_TRUE(x != y);
    // Put back to the default so that the next comparison differs in m_bRenderToBitmap alone.
    y.m_nBitsPerPixel = 0;
    y.m_bRenderToBitmap = false;
    EXPECT_TRUE(x != y);

    TestDevice d;
    d.Init(true, &a, P::Size(10, 10), 32);
    Z::GLRenderSurfaceInfo info;
    d.GetRenderSurface()->GetSurfaceInfo(info);
    EXPECT_EQ(info.m_pOuterControl, &a);
    EXPECT_EQ(info.m_SurfaceDimensions, P::Size(10, 10));
    EXPECT_EQ(info.m_nBitsPerPixel, 32);
    EXPECT_TRUE(info.m_bRenderToBitmap);
    d.Dispose();
}

// ---- a surface in a control ----

class ControlSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The scene reads colour when it runs, not when it is set, so a test can change the colour
        // between paints and tell a new frame from the cached one.
        d.scene = [this](TestDevice&) { ClearTo(colour[0], colour[1], colour[2]); };
        d.Init(true, &control, control.GetClientSize(), -1);
    }
    void TearDown() override { d.Dispose(); }

    // Declared before the device so that it is destroyed after it: the surface is subscribed to
    // this control's events.
    P::InProcessControl control{P::Size(40, 30)};
    TestDevice d;
    float colour[3] = {1.0f, 0.0f, 0.0f};
};

TEST_F(ControlSurfaceTest, PaintRendersOnlyAfterRefresh) {
    // The first paint renders although the test has not called Refresh; only later paints need
    // one.
    control.Update(true);
    EXPECT_EQ(d.renders, 1);
    EXPECT_EQ(control.GetScreen().GetPixel(5, 5), P::Color(255, 255, 0, 0));
    // Without a refresh the cached frame is painted again.
    colour[0] = 0.0f;
    colour[1] = 1.0f;
    control.Update(true);
    EXPECT_EQ(d.renders, 1);
    EXPECT_EQ(control.GetScreen().GetPixel(5, 5), P::Color(255, 255, 0, 0));
    // A refresh invalidates the control and marks the frame.
    d.Refresh();
    EXPECT_TRUE(control.IsInvalidated());
    EXPECT_TRUE(d.BitmapSurface()->GetUpdateBitmap());
    // No forced paint is needed here, because Refresh has already invalidated the control.
    control.Update();
    EXPECT_EQ(d.renders, 2);
    EXPECT_FALSE(d.BitmapSurface()->GetUpdateBitmap());
    // The last pixel of the 40 x 30 control, which shows that the new frame reaches its far
    // corner.
    EXPECT_EQ(control.GetScreen().GetPixel(39, 29), P::Color(255, 0, 255, 0));
}

TEST_F(ControlSurfaceTest, ResizeTakesClientSizeWithoutLimit) {
    d.SetRenderLargeBitmapsOnPortions(true);
    d.SetMaxBitmapWidth(100);
    d.SetMaxBitmapHeight(100);
    // This paint uses up the first frame, so the mark checked after the resize can come only from
    // the resize.
    control.Update(true);
    control.SetClientSize(P::Size(640, 480));
    EXPECT_EQ(d.GetRenderSurface()->GetSurfaceDimensions(), P::Size(640, 480));
    // The bitmap is larger than the 100 x 100 limit even with portions on: a size taken from the
    // control is not cut, unlike a size given to Init without a control.
    EXPECT_EQ(d.Output().GetSize(), P::Size(640, 480));
    EXPECT_TRUE(d.BitmapSurface()->GetUpdateBitmap());
    control.Update();
    EXPECT_EQ(d.renders, 2);
    EXPECT_EQ(control.GetScreen().GetPixel(639, 479), P::Color(255, 255, 0, 0));
    // A minimised control, then a real size again.
    control.SetClientSize(P::Size(0, 0));
    // Nothing is checked at 0 x 0 itself; the control has to pass through it and then give a full
    // frame at the next real size.
    control.SetClientSize(P::Size(50, 20));
    control.Update();
    EXPECT_EQ(d.Output().GetSize(), P::Size(50, 20));
    EXPECT_EQ(control.GetScreen().GetPixel(49, 19), P::Color(255, 255, 0, 0));
}

TEST_F(ControlSurfaceTest, CursorAndHandleDestroyed) {
    d.GetRenderSurface()->SetCursor(P::Cursors::Hand());
    EXPECT_EQ(control.GetCursor(), P::Cursors::Hand());
    EXPECT_EQ(control.Paint.Count(), 1u);
    EXPECT_EQ(control.MouseWheel.Count(), 1u);
    control.SendMouseMove(P::MouseEventArgs(P::MouseButtons::None, 0, 3, 4, 0));
    // The surface clears itself inside this call, in answer to the control's event, while the
    // device still holds it.
    control.DestroyHandle();
    // The surface cleared itself in place and left the control's events.
    EXPECT_EQ(d.GetRenderSurface()->GetGLContext(), nullptr);
    EXPECT_EQ(d.BitmapSurface()->GetOutputBitmap(), nullptr);
    EXPECT_EQ(control.Paint.Count(), 0u);
    EXPECT_EQ(control.Resize.Count(), 0u);
    EXPECT_EQ(control.MouseDown.Count(), 0u);
    // Even a forced paint renders nothing now, since no Paint handler is left.
    control.Update(true);
    EXPECT_EQ(d.renders, 0);
}

TEST_F(ControlSurfaceTest, ReplacingTheSurfaceLeavesOnlyTheNewSubscriptions) {
    // SetUp has already put a surface on this control. A count of 1 afterwards means the old one
    // removed its handlers; 2 would mean that both still listen.
    d.Init(true, &control, P::Size(20, 20), 32);
    EXPECT_EQ(control.Paint.Count(), 1u);
    EXPECT_EQ(control.HandleDestroyed.Count(), 1u);
    control.Update(true);
    EXPECT_EQ(d.renders, 1);
}

// Handlers that change the list while the event is raised: an added one hears the same event
// (as a tooltip that subscribes from inside the surface's move handler must), a removed one
// is not called once it is gone, and one may remove itself while it runs.
TEST(ControlEvents, AddedHandlersHearTheEventBeingRaisedAndRemovedOnesDoNot) {
    P::InProcessControl control(P::Size(10, 10));
    std::vector<std::string> heard;
    const auto note = [&](const char* who, const P::MouseEventArgs& e) { heard.push_back(who + std::to_string(e.X)); };
    // The ids returned by Add, captured by reference because the first handler is written before
    // second has its value.
    int second = 0, self = 0;
    control.MouseMove.Add([&](P::Control& c, const P::MouseEventArgs& e) {
        note("first ", e);
        // The new handler goes to the end of the list, so for event 1 it is heard after the second
        // one.
        if (e.X == 1) c.MouseMove.Add([&](P::Control&, const P::MouseEventArgs& e2) { note("added ", e2); });
        // The first handler runs before the second, so the second is gone before its turn and
        // event 1 is the last it hears.
        if (e.X == 2) c.MouseMove.Remove(second);
        // The id is stored before the new handler can run, as its turn comes only after this one
        // returns. It can therefore remove itself by that id during event 3 and is silent in event
        // 4.
        if (e.X == 3)
            self = c.MouseMove.Add([&](P::Control& c2, const P::MouseEventArgs& e2) {
                note("once ", e2);
                c2.MouseMove.Remove(self);
            });
    });
    second = control.MouseMove.Add([&](P::Control&, const P::MouseEventArgs& e) { note("second ", e); });
    for (int x = 1; x <= 4; ++x) control.SendMouseMove(P::MouseEventArgs(P::MouseButtons::None, 0, x, 0, 0));
    EXPECT_EQ(heard, (std::vector<std::string>{"first 1", "second 1", "added 1",  //
                                               "first 2", "added 2",              //
                                               "first 3", "added 3", "once 3",    //
                                               "first 4", "added 4"}));
    // Four handlers were added and two removed, which leaves the first and the one added in event
    // 1.
    EXPECT_EQ(control.MouseMove.Count(), 2u);
}

TEST(Surface, WithoutControlNothingIsSubscribed) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(10, 10), -1);
    d.GetRenderSurface()->SetCursor(P::Cursors::Hand());
    // With no control to invalidate, Refresh still marks the frame for the next render.
    d.Refresh();
    EXPECT_TRUE(d.BitmapSurface()->GetUpdateBitmap());
    EXPECT_NE(d.GetCachedGraphicsObject(), nullptr);
}

// Both the off-screen library and the GLX dispatcher export the GL entry points; the library
// must reach the off-screen renderer, or frames stay empty.
TEST(Surface, OffscreenRendererReceivesTheGLCalls) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(4, 4), -1);
    d.scene = [](TestDevice&) { ClearTo(0.0f, 1.0f, 1.0f); };
    d.Render();
    EXPECT_EQ(d.Output().GetPixel(0, 0), P::Color(255, 0, 255, 255));
    ASSERT_TRUE(d.SelectContext(true));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // The context is released before the assertion, because a failing ASSERT leaves the test at
    // once and would skip this call.
    d.SelectContext(false);
    ASSERT_NE(renderer, nullptr);
}
