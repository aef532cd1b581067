// The event, tooltip, cursor and context-menu operations, the one hit test per event that the
// dispatch makes for them, and the saved form of the operations. A bitmap surface in a control
// without a window: the tooltip keeps its text on the control but shows no window.
#include "tests/TestSupport.h"

#include "device/GLCalls.h"

#include <ZARazi/GLCamera.h>
#include <ZARazi/GLDragOperation.h>
#include <ZARazi/GLImageMapState.h>
#include <ZARazi/GLInteractivityOperation.h>
#include <ZARazi/Platform/ToolTip.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ZARaziTest {
namespace {

namespace gl = Vevoror::Chart::ZARazi::gl;

// An object that records the events it gets and answers with a fixed tooltip and cursor.
class Object : public Z::IObjectEventSink {
public:
    Object(int32_t un, std::string tooltip, const P::Cursor* cursor = nullptr)
        : m_nUniqueNumber(un), m_sTooltip(std::move(tooltip)), m_pCursor(cursor) {}
    std::vector<std::pair<Z::MouseAction, int32_t>> events;
    void OnMouseDown(Z::IFormControlCallback*, const P::MouseEventArgs&, int32_t id) override { events.emplace_back(Z::maMouseDown, id); }
    void OnMouseMove(Z::IFormControlCallback*, const P::MouseEventArgs&, int32_t id) override { events.emplace_back(Z::maMouseMove, id); }
    void OnMouseUp(Z::IFormControlCallback*, const P::MouseEventArgs&, int32_t id) override { events.emplace_back(Z::maMouseUp, id); }
    void OnMouseWheel(Z::IFormControlCallback*, const P::MouseEventArgs&, int32_t id) override { events.emplace_back(Z::maMouseWheel, id); }
    bool GetChangeCursor(int32_t) override { return m_pCursor != nullptr; }
    std::string GetTooltipText(int32_t) override { return m_sTooltip; }
    const P::Cursor* GetCursor(int32_t) override { return m_pCursor; }
    int32_t GetUniqueNumber() override { return m_nUniqueNumber; }

private:
    int32_t m_nUniqueNumber;
    std::string m_sTooltip;
    const P::Cursor* m_pCursor;
};

class Callback : public Z::IFormControlCallback {
public:
    bool bWanted = true;
    std::vector<Z::MouseAction> hostEvents;
    void OnMouseHoverFCC(const P::EventArgs* e) override { Note(Z::maMouseHover, e); }
    void OnMouseEnterFCC(const P::EventArgs* e) override { Note(Z::maMouseEnter, e); }
    void OnMouseLeaveFCC(const P::EventArgs* e) override { Note(Z::maMouseLeave, e); }
    bool RequiresMouseDown() override { return bWanted; }
    bool RequiresMouseMove() override { return bWanted; }
    bool RequiresMouseUp() override { return bWanted; }
    bool RequiresMouseWheel() override { return bWanted; }
    bool RequiresMouseHover() override { return bWanted; }
    bool RequiresMouseEnter() override { return bWanted; }
    bool RequiresMouseLeave() override { return bWanted; }
    Z::GLCamera* GetCamera() override { return pCamera; }
    Z::GLCamera* pCamera = nullptr;

private:
    void Note(Z::MouseAction a, const P::EventArgs* e) {
        // The dispatch hands leave, enter and hover on without event arguments.
        EXPECT_EQ(e, nullptr);
        hostEvents.push_back(a);
    }
};

void FillRect(float x0, float y0, float x1, float y1) {
    gl::Begin(GL_QUADS);
    gl::Vertex2f(x0, y0), gl::Vertex2f(x1, y0), gl::Vertex2f(x1, y1), gl::Vertex2f(x0, y1);
    gl::End();
}

// Four objects side by side on a 200 x 100 surface, 50 pixels each, over an empty strip at the
// top (y < 20, nothing registered there): a and b share their tooltip text, c has another, d
// none but a hand cursor. The selection rendering is not cached, so every hit test renders.
class OperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        device.scene = [this](TestDevice& d) {
            if (d.GetRenderMode() == Z::rmSelection) ++selectionRenders;
            gl::ClearColor(1, 1, 1, 0);  // white: never a registered colour here
            gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            PixelProjection(d);
            Object* objects[] = {&a, &b, &c, &d_};
            for (int i = 0; i < 4; ++i) {
                d.SetEventSink(objects[i], i + 1);
                FillRect(float(i * 50), 0, float(i * 50 + 50), 80);
            }
        };
        device.Init(true, &control, control.GetClientSize(), -1);
        device.SetCacheSelectionRendering(false);
        device.SetFormControlCallback(&callback);
    }
    void TearDown() override {
        ExpectNoGLError(device);
        ops.Clear();
        device.Dispose();
    }
    template <class Op>
    Op* Add() {
        auto op = std::make_unique<Op>();
        Op* p = op.get();
        ops.Add(std::move(op));
        device.AttachInteractivity(&ops);
        return p;
    }
    // Runs one event and returns how many hit tests (selection renderings) it made.
    int Event(Z::MouseAction action, P::MouseEventArgs e, bool* pRelay = nullptr) {
        const int before = selectionRenders;
        bool relay = false;
        switch (action) {
            case Z::maMouseDown: device.OnMouseDown(e, relay); break;
            case Z::maMouseUp: device.OnMouseUp(e, relay); break;
            case Z::maMouseMove: device.OnMouseMove(e, relay); break;
            case Z::maMouseWheel: device.OnMouseWheel(e, relay); break;
            case Z::maMouseLeave: device.OnMouseLeave(P::EventArgs(), relay); break;
            case Z::maMouseEnter: device.OnMouseEnter(P::EventArgs(), relay); break;
            case Z::maMouseHover: device.OnMouseHover(P::EventArgs(), relay); break;
        }
        if (pRelay) *pRelay = relay;
        return selectionRenders - before;
    }
    static P::MouseEventArgs At(int x, int y, P::MouseButtons b = P::MouseButtons::None) { return P::MouseEventArgs(b, 0, x, y, 0); }

    P::InProcessControl control{P::Size(200, 100)};
    TestDevice device;
    Callback callback;
    Object a{1, "same"}, b{2, "same"}, c{3, "other"}, d_{4, "", P::Cursors::Hand()};
    int selectionRenders = 0;
    Z::GLInteractivityOperationsCollection ops;
};

TEST_F(OperationsTest, OneHitTestPerEventThatNeedsOneAndItsResultReachesTheObject) {
    Add<Z::GLEventInteractivityOperation>();
    Add<Z::GLTooltipInteractivityOperation>();
    struct Case {
        Z::MouseAction action;
        int hitTests;
    } cases[] = {{Z::maMouseDown, 1}, {Z::maMouseUp, 1}, {Z::maMouseMove, 1}, {Z::maMouseWheel, 1},
                 {Z::maMouseLeave, 0}, {Z::maMouseEnter, 0}, {Z::maMouseHover, 0}};
    for (const Case& k : cases) {
        a.events.clear();
        callback.hostEvents.clear();
        bool relay = false;
        EXPECT_EQ(Event(k.action, At(25, 70, P::MouseButtons::Left), &relay), k.hitTests) << k.action;
        if (k.hitTests) {
            // y 70 from the top is inside the objects (drawn from the bottom up to 80).
            ASSERT_EQ(a.events.size(), 1u) << k.action;
            EXPECT_EQ(a.events[0], std::make_pair(k.action, 1));
        } else {
            EXPECT_TRUE(a.events.empty());
            EXPECT_EQ(callback.hostEvents, std::vector<Z::MouseAction>{k.action});
        }
        // Only the tooltip's moves over an object ask for relay.
        EXPECT_EQ(relay, k.action == Z::maMouseMove) << k.action;
    }
    // A callback that wants no events: the event operation asks for no hit test, the tooltip
    // still does; with the tooltip inactive there is none at all.
    callback.bWanted = false;
    EXPECT_EQ(Event(Z::maMouseDown, At(25, 70, P::MouseButtons::Left)), 1);
    EXPECT_TRUE(a.events.empty() || a.events.back().first != Z::maMouseDown);
    ops.GetAt(1)->SetActive(false);
    EXPECT_EQ(Event(Z::maMouseMove, At(25, 70)), 0);
    // A wheel turn over the empty strip calls no object.
    callback.bWanted = true;
    for (Object* o : {&a, &b, &c, &d_}) o->events.clear();
    EXPECT_EQ(Event(Z::maMouseWheel, At(25, 5)), 1);
    for (Object* o : {&a, &b, &c, &d_}) EXPECT_TRUE(o->events.empty());
}

// A chart object whose press handler empties the host's list of operations.
class ClearingObject : public Object {
public:
    ClearingObject(Z::GLInteractivityOperationsCollection& ops) : Object(1, "clears"), m_rOps(ops) {}
    void OnMouseDown(Z::IFormControlCallback*, const P::MouseEventArgs&, int32_t) override { m_rOps.Clear(); }

private:
    Z::GLInteractivityOperationsCollection& m_rOps;
};

TEST_F(OperationsTest, OperationsRemovedByAHandlerAreNotOfferedTheRestOfTheEvent) {
    ClearingObject clearing(ops);
    device.scene = [&](TestDevice& d) {
        gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        PixelProjection(d);
        d.SetEventSink(&clearing, 1);
        FillRect(0, 0, 200, 100);
    };
    Add<Z::GLEventInteractivityOperation>();
    Add<Z::GLTooltipInteractivityOperation>();
    Add<Z::GLCursorChangeInteractivityOperation>();
    // The event operation's object empties the list; the tooltip and cursor operations after it
    // are gone and must not be touched (the leak and address checks would see it).
    Event(Z::maMouseDown, At(25, 70, P::MouseButtons::Left));
    EXPECT_EQ(ops.Count(), 0);
}

TEST_F(OperationsTest, DragsClaimTheLeftButtonWithoutHitTestAndLeaveTheRightOne) {
    Z::GLCamera camera;
    camera.SetDevice(&device);
    callback.pCamera = &camera;
    Add<Z::GLTrackballDragOperation>();
    Add<Z::GLEventInteractivityOperation>();
    EXPECT_EQ(Event(Z::maMouseDown, At(25, 70, P::MouseButtons::Left)), 0);
    EXPECT_EQ(Event(Z::maMouseMove, At(60, 70)), 0);
    EXPECT_EQ(Event(Z::maMouseUp, At(60, 70, P::MouseButtons::Left)), 0);
    EXPECT_TRUE(a.events.empty());
    EXPECT_TRUE(b.events.empty());
    // A right press is not the drag's: the event operation hit-tests and forwards it.
    EXPECT_EQ(Event(Z::maMouseDown, At(25, 70, P::MouseButtons::Right)), 1);
    EXPECT_EQ(a.events, (std::vector<std::pair<Z::MouseAction, int32_t>>{{Z::maMouseDown, 1}}));
}

TEST_F(OperationsTest, TooltipTextIsAssignedOncePerChangeAndStaysOverEmptyArea) {
    auto* tooltip = Add<Z::GLTooltipInteractivityOperation>();
    tooltip->SetInitialDelay(-5);
    EXPECT_EQ(tooltip->GetInitialDelay(), 0);
    bool relay = false;
    Event(Z::maMouseMove, At(10, 5), &relay);
    EXPECT_FALSE(relay);  // nothing hit: nothing changes, no relay
    EXPECT_EQ(tooltip->GetTooltip(), nullptr);

    Event(Z::maMouseMove, At(25, 70), &relay);
    EXPECT_TRUE(relay);
    P::ToolTip* tip = tooltip->GetTooltip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->GetToolTip(&control), "same");
    EXPECT_EQ(tip->GetInitialDelay(), 0);
    EXPECT_EQ(tip->GetAutoPopDelay(), 5000);
    // A mark that a second assignment would overwrite: b has the same text, so nothing is.
    tip->SetToolTip(&control, "mark");
    Event(Z::maMouseMove, At(75, 70), &relay);
    EXPECT_TRUE(relay);
    EXPECT_EQ(tip->GetToolTip(&control), "mark");
    Event(Z::maMouseMove, At(125, 70));
    EXPECT_EQ(tip->GetToolTip(&control), "other");
    // Over empty area the last tooltip stays; an object without text removes it.
    Event(Z::maMouseMove, At(125, 5));
    EXPECT_EQ(tip->GetToolTip(&control), "other");
    Event(Z::maMouseMove, At(175, 70));
    EXPECT_EQ(tip->GetToolTip(&control), "");
    EXPECT_FALSE(tip->IsShown());  // no window behind the control
    // Clearing the collection disposes the operation and its component.
    const size_t handlers = control.MouseMove.Count();
    Event(Z::maMouseMove, At(25, 70));
    EXPECT_GT(control.MouseMove.Count(), handlers);
    ops.Clear();
    EXPECT_EQ(control.MouseMove.Count(), handlers);
}

TEST_F(OperationsTest, CursorFollowsTheObjectAndStaysOverEmptyArea) {
    Add<Z::GLCursorChangeInteractivityOperation>();
    EXPECT_EQ(Event(Z::maMouseMove, At(175, 70)), 1);
    EXPECT_EQ(control.GetCursor(), P::Cursors::Hand());
    Event(Z::maMouseMove, At(175, 5));
    EXPECT_EQ(control.GetCursor(), P::Cursors::Hand());
    Event(Z::maMouseMove, At(25, 70));  // no cursor of its own: the default one
    EXPECT_EQ(control.GetCursor(), P::Cursors::Default());
    // Presses and other events leave the cursor alone.
    Event(Z::maMouseMove, At(175, 70));
    Event(Z::maMouseDown, At(25, 70, P::MouseButtons::Left));
    EXPECT_EQ(control.GetCursor(), P::Cursors::Hand());
}

TEST_F(OperationsTest, ContextMenuHandlerHearsRightReleasesOnly) {
    auto* menu = Add<Z::GLContextMenuInteractivityOperation>();
    std::vector<P::Point> calls;
    menu->SetContextMenuHandler([&calls](const P::MouseEventArgs& e) { calls.push_back(e.Location()); });
    auto* after = Add<Z::GLEventInteractivityOperation>();
    (void)after;
    bool relay = true;
    bool relayed = false;
    Event(Z::maMouseUp, At(30, 40, P::MouseButtons::Left), &relayed);
    Event(Z::maMouseUp, At(31, 41, P::MouseButtons::Right), &relay);
    EXPECT_EQ(calls, std::vector<P::Point>{P::Point(31, 41)});
    EXPECT_FALSE(relay);
    // Not claimed: the event operation after it still sees the release.
    EXPECT_EQ(a.events.size(), 2u);
}

TEST(InteractivitySerialization, EveryOperationComesBackWithItsPersistedFields) {
    Z::GLInteractivityOperationsCollection ops;
    ops.Add(std::make_unique<Z::GLEventInteractivityOperation>());
    auto tip = std::make_unique<Z::GLTooltipInteractivityOperation>();
    tip->SetAutoPopDelay(1234);
    tip->SetInitialDelay(56);
    tip->SetReshowDelay(7);
    ops.Add(std::move(tip));
    ops.Add(std::make_unique<Z::GLCursorChangeInteractivityOperation>());
    ops.Add(std::make_unique<Z::GLContextMenuInteractivityOperation>());
    ops.Add(std::make_unique<Z::GLOffsetDragOperation>());
    ops.Add(std::make_unique<Z::GLZoomDragOperation>());
    ops.Add(std::make_unique<Z::GLTrackballDragOperation>());
    ops.GetAt(2)->SetActive(false);
    ops.GetAt(6)->SetActive(false);
    P::SerializationInfo info;
    ops.GetObjectData(info);
    EXPECT_FALSE(info.GetRecord("Item2").GetBoolean("m_bActive"));
    EXPECT_EQ(info.GetRecord("Item1").GetInt32("m_nInitialDelay"), 56);

    Z::GLInteractivityOperationsCollection back;
    back.Load(P::SerializationInfo::FromJson(info.ToJson()));
    ASSERT_EQ(back.Count(), 7);
    for (int32_t i = 0; i < 7; ++i) {
        EXPECT_STREQ(back.GetAt(i)->GetTypeName(), ops.GetAt(i)->GetTypeName());
        EXPECT_EQ(back.GetAt(i)->GetActive(), ops.GetAt(i)->GetActive()) << i;
        EXPECT_EQ(back.GetAt(i)->GetParent(), &back);
    }
    auto* t = dynamic_cast<Z::GLTooltipInteractivityOperation*>(back.GetAt(1));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetAutoPopDelay(), 1234);
    EXPECT_EQ(t->GetInitialDelay(), 56);
    EXPECT_EQ(t->GetReshowDelay(), 7);

    // A bad record names its key and leaves the collection as it was.
    P::SerializationInfo bad = info;
    P::SerializationInfo item = info.GetRecord("Item3");
    item.AddValue("Type", "GLNoSuchOperation");
    bad.AddValue("Item3", item);
    try {
        back.Load(bad);
        ADD_FAILURE() << "an unknown type was accepted";
    } catch (const P::SerializationException& e) {
        EXPECT_EQ(e.GetKey(), "Item3.Type");
    }
    P::SerializationInfo noDelay = info;
    P::SerializationInfo tipItem = info.GetRecord("Item1");
    P::SerializationInfo stripped;
    stripped.AddValue("Type", tipItem.GetString("Type"));
    stripped.AddValue("m_bActive", true);
    noDelay.AddValue("Item1", stripped);
    try {
        back.Load(noDelay);
        ADD_FAILURE() << "a tooltip without delays was accepted";
    } catch (const P::SerializationException& e) {
        EXPECT_EQ(e.GetKey(), "Item1.m_nAutoPopDelay");
    }
    EXPECT_EQ(back.Count(), 7);
}

}  // namespace
}  // namespace ZARaziTest
