// Dispatch of mouse events to the interactivity operations, and the drag operations on the
// camera, on a bitmap surface in a control without a window.
#include "tests/WindowTestSupport.h"

#include <ZARazi/GLCamera.h>
#include <ZARazi/GLDragOperation.h>

#include <gtest/gtest.h>

#include <cmath>

namespace ZARaziTest {
namespace {

class TestCallback : public Z::IFormControlCallback {
public:
    Z::GLCamera* pCamera = nullptr;
    int viewChanges = 0;
    bool RequiresMouseDown() override { return true; }
    bool RequiresMouseMove() override { return true; }
    bool RequiresMouseUp() override { return true; }
    bool RequiresMouseWheel() override { return true; }
    bool RequiresMouseHover() override { return true; }
    bool RequiresMouseEnter() override { return true; }
    bool RequiresMouseLeave() override { return true; }
    Z::GLCamera* GetCamera() override { return pCamera; }
    void OnViewChange() override { ++viewChanges; }
};

P::MouseEventArgs Left(int x, int y) { return P::MouseEventArgs(P::MouseButtons::Left, 1, x, y, 0); }

class InteractivityTest : public ::testing::Test {
protected:
    void SetUp() override {
        device.Init(true, &control, control.GetClientSize(), -1);
        camera.SetDevice(&device);
        callback.pCamera = &camera;
        device.SetFormControlCallback(&callback);
    }
    void TearDown() override { device.Dispose(); }
    template <class Op>
    Op* AddDrag() {
        auto op = std::make_unique<Op>();
        Op* p = op.get();
        ops.Add(std::move(op));
        device.AttachInteractivity(&ops);
        return p;
    }
    RecordingOperation* AddRecorder(bool bExclusive, bool bRelay) {
        auto op = std::make_unique<RecordingOperation>();
        op->pLog = &log;
        op->bExclusive = bExclusive;
        op->bRelay = bRelay;
        RecordingOperation* p = op.get();
        ops.Add(std::move(op));
        device.AttachInteractivity(&ops);
        return p;
    }

    P::InProcessControl control{P::Size(500, 400)};
    TestDevice device;
    Z::GLCamera camera;
    TestCallback callback;
    Z::GLInteractivityOperationsCollection ops;
    std::vector<RecordingOperation::Notice> log;
};

TEST_F(InteractivityTest, DispatchInListOrderUntilOneKeepsTheEvent) {
    bool relay = false;
    device.OnMouseMove(Left(1, 1), relay);
    EXPECT_FALSE(relay);  // no collection attached: ignored
    device.AttachInteractivity(nullptr);
    EXPECT_EQ(device.GetInteractivityOperations(), nullptr);

    auto* first = AddRecorder(false, true);
    auto* second = AddRecorder(true, false);
    auto* third = AddRecorder(false, false);
    EXPECT_EQ(first->GetDevice(), &device);
    EXPECT_EQ(third->GetParent(), &ops);
    relay = false;
    device.OnMouseDown(Left(3, 4), relay);
    // The first passes it on and asks for relay, the second keeps it, the third never sees it.
    EXPECT_TRUE(relay);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].e.Location(), P::Point(3, 4));
    // An inactive operation is skipped.
    log.clear();
    second->SetActive(false);
    relay = false;
    device.OnMouseLeave(P::EventArgs(), relay);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].action, Z::maMouseLeave);
    ops.Clear();
    EXPECT_EQ(ops.Count(), 0);
    relay = false;
    device.OnMouseWheel(Left(0, 0), relay);
    EXPECT_TRUE(relay);
}

TEST_F(InteractivityTest, ZoomDrag) {
    auto* zoom = AddDrag<Z::GLZoomDragOperation>();
    const int h = camera.CalculateCameraViewSize().Height;
    ASSERT_GT(h, 0);
    camera.SetZoom(100.0f);
    struct Case {
        int dy;
        float zoom;
    };
    for (const Case& c : {Case{h / 2, 150.0f}, Case{2 * h, 200.0f}, Case{-h, 1.0f}}) {
        bool relay = false;
        device.OnMouseDown(Left(10, 10), relay);
        EXPECT_TRUE(relay);  // a bitmap surface's control sees the press too
        EXPECT_TRUE(zoom->IsProcessing());
        EXPECT_EQ(control.GetCursor(), P::Cursors::SizeAll());
        device.OnMouseMove(P::MouseEventArgs(P::MouseButtons::Left, 0, 10, 10 + c.dy, 0), relay);
        EXPECT_FLOAT_EQ(camera.GetZoom(), c.zoom) << c.dy;
        device.OnMouseUp(Left(10, 10 + c.dy), relay);
        EXPECT_FALSE(zoom->IsProcessing());
        EXPECT_EQ(control.GetCursor(), P::Cursors::Default());
        camera.SetZoom(100.0f);
    }
    EXPECT_EQ(callback.viewChanges, 3);
}

TEST_F(InteractivityTest, OffsetDrag) {
    AddDrag<Z::GLOffsetDragOperation>();
    camera.SetRightMargin(90);
    camera.SetLeftMargin(10);
    camera.SetBottomMargin(90);
    camera.SetTopMargin(10);
    bool relay = false;
    device.OnMouseDown(Left(100, 100), relay);
    device.OnMouseMove(Left(150, 60), relay);
    EXPECT_FLOAT_EQ(camera.GetLeftMargin(), 20);
    EXPECT_FLOAT_EQ(camera.GetRightMargin(), 100);
    EXPECT_FLOAT_EQ(camera.GetTopMargin(), 0);
    EXPECT_FLOAT_EQ(camera.GetBottomMargin(), 80);
}

TEST_F(InteractivityTest, TrackballDragAndButtons) {
    auto* ball = AddDrag<Z::GLTrackballDragOperation>();
    const P::Point lt = camera.CalculateCameraViewLeftTop();
    const P::Size s = camera.CalculateCameraViewSize();
    const float r = std::min(s.Width, s.Height) * 0.5f;
    const int cx = int(lt.X + s.Width * 0.5f), cy = int(lt.Y + s.Height * 0.5f);
    const float rotation = camera.GetRotation(), elevation = camera.GetElevation();
    bool relay = false;
    // A right press is not claimed.
    device.OnMouseDown(P::MouseEventArgs(P::MouseButtons::Right, 1, cx, cy, 0), relay);
    EXPECT_FALSE(ball->IsProcessing());
    // From the left edge of the circle (a press outside counts as on it) across to the right.
    device.OnMouseDown(Left(cx - int(r) - 40, cy), relay);
    device.OnMouseMove(Left(cx + int(r), cy), relay);
    EXPECT_NEAR(camera.GetRotation(), rotation + 180.0f, 0.1);  // positions are whole pixels
    EXPECT_NEAR(camera.GetElevation(), elevation, 1e-3);
    // A right release keeps the drag going.
    device.OnMouseUp(P::MouseEventArgs(P::MouseButtons::Right, 1, cx, cy, 0), relay);
    EXPECT_TRUE(ball->IsProcessing());
    device.OnMouseUp(Left(cx, cy), relay);
    EXPECT_FALSE(ball->IsProcessing());
    // Without a camera nothing is claimed.
    callback.pCamera = nullptr;
    log.clear();
    AddRecorder(true, false);
    device.OnMouseDown(Left(cx, cy), relay);
    EXPECT_EQ(log.size(), 1u);
}

// A scene centred on the origin, for activating the camera after drags.
struct CentredScene : Z::ISceneDimensionsCallback {
    Z::GLVector GetSceneDimensions() override { return Z::GLVector(100.0f, 100.0f, 100.0f); }
    Z::GLVector GetSceneOffset() override { return Z::GLVector(0.0f, 0.0f, 0.0f); }
};

// After drags that turn and tilt, a vertical edge of the scene projects to a vertical line on a
// turntable camera, and leans on the trackball camera; the turntable never tilts past the top.
TEST_F(InteractivityTest, TurntableDragsKeepVerticalsVertical) {
    AddDrag<Z::GLTrackballDragOperation>();
    CentredScene scene;
    camera.CreateNonSerializedObjects();
    camera.SetSceneDimensionsCallback(&scene);
    const P::Point lt = camera.CalculateCameraViewLeftTop();
    const P::Size s = camera.CalculateCameraViewSize();
    const int cx = lt.X + s.Width / 2, cy = lt.Y + s.Height / 2;
    const auto drag = [&](int x0, int y0, int x1, int y1) {
        bool relay = false;
        device.OnMouseDown(Left(x0, y0), relay);
        device.OnMouseMove(Left((x0 + x1) / 2, (y0 + y1) / 2), relay);
        device.OnMouseMove(Left(x1, y1), relay);
        device.OnMouseUp(Left(x1, y1), relay);
    };
    // The screen x of both ends of an edge, through the camera's stored matrices.
    const auto lean = [&](Z::GLVector bottom, Z::GLVector top) {
        EXPECT_TRUE(device.SelectContext(true));
        camera.StoreProjection();
        device.SelectContext(false);
        Z::GLVector a, b;
        camera.ProjectFloat(bottom, a);
        camera.ProjectFloat(top, b);
        EXPECT_GT(a.y - b.y, 10.0f);  // the edge stands upright on the screen
        return b.x - a.x;
    };
    const struct {
        Z::GLProjectionType projection;
        // Verticals keep their direction in a parallel projection anywhere, in perspective
        // through the centre of the view.
        Z::GLVector bottom, top;
    } cases[] = {
        {Z::GLProjectionType::Orthogonal, {20, -30, 15}, {20, 30, 15}},
        {Z::GLProjectionType::Orthogonal, {-25, -10, -20}, {-25, 40, -20}},
        {Z::GLProjectionType::Perspective, {0, -30, 0}, {0, 30, 0}},
    };
    for (const auto& c : cases) {
        for (Z::GLRotationMode mode : {Z::GLRotationMode::Turntable, Z::GLRotationMode::Trackball}) {
            camera.SetProjection(c.projection);
            camera.SetRotationMode(mode);
            camera.SetRotation(10.0f);
            camera.SetElevation(5.0f);
            drag(cx - 60, cy, cx + 40, cy + 5);  // turns
            drag(cx, cy, cx + 30, cy + 60);      // tilts and turns
            ASSERT_GT(std::fabs(camera.GetElevation()), 20.0f);
            const float fLean = lean(c.bottom, c.top);
            if (mode == Z::GLRotationMode::Turntable)
                EXPECT_NEAR(fLean, 0.0f, 1e-3) << int(c.projection);
            else
                EXPECT_GT(std::fabs(fLean), 3.0f) << int(c.projection);
        }
    }
    // From the centre to below the circle and again: straight above, not over the top.
    camera.SetRotationMode(Z::GLRotationMode::Turntable);
    camera.SetElevation(0.0f);
    drag(cx, cy, cx, cy + s.Height);
    drag(cx, cy, cx, cy + s.Height / 4);
    EXPECT_FLOAT_EQ(camera.GetElevation(), 90.0f);
    drag(cx, cy, cx, cy - 2 * s.Height);
    drag(cx, cy, cx, cy - 2 * s.Height);
    EXPECT_FLOAT_EQ(camera.GetElevation(), -90.0f);
}

}  // namespace
}  // namespace ZARaziTest
