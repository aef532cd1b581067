// The display's timers and the tooltip component on a real X server: the tip appears after the
// pointer rests for the initial delay, goes after the auto-pop delay, on a press and when the
// pointer leaves, and a new text while one is up comes after the reshow delay; and the tooltip
// operation over a chart on either surface kind.
#include "tests/WindowTestSupport.h"

#include "scenes/Scenes.h"

#include <ZARazi/GLDevice.h>
#include <ZARazi/GLInteractivityOperation.h>
#include <ZARazi/Platform/ToolTip.h>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace ZARaziTest {
namespace {

namespace T = Vevoror::Chart::ZARazi::Platform::Testing;
using Clock = std::chrono::steady_clock;

int ElapsedMs(Clock::time_point since) {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

using X11TimerTest = X11Fixture;

TEST_F(X11TimerTest, TimersFireOnceInOrderOfTheirTimeAndCanBeKilled) {
    std::vector<int> fired;
    display->SetTimer(60, [&] { fired.push_back(2); });
    const int killed = display->SetTimer(30, [&] { fired.push_back(99); });
    display->SetTimer(20, [&] {
        fired.push_back(1);
        // A timer may set another.
        display->SetTimer(0, [&] { fired.push_back(3); });
    });
    display->KillTimer(killed);
    display->KillTimer(12345);  // unknown: ignored
    const auto start = Clock::now();
    ASSERT_TRUE(PumpUntil(*display, [&] { return fired.size() >= 3; }, 5000));
    EXPECT_EQ(fired, (std::vector<int>{1, 3, 2}));
    EXPECT_GE(ElapsedMs(start), 55);
    // The loop waits for the next timer instead of its whole time-out.
    const auto t0 = Clock::now();
    display->SetTimer(30, [&] { fired.push_back(4); });
    while (fired.size() < 4 && ElapsedMs(t0) < 5000) display->ProcessEvent(5000);
    EXPECT_LT(ElapsedMs(t0), 2000);
}

TEST_F(X11TimerTest, TooltipFollowsTheDelays) {
    if (!T::HasXTest(*display)) GTEST_SKIP() << "the X server offers no XTEST";
    P::NativeWindow* w = control->GetNativeWindow();
    P::ToolTip tip;
    tip.SetInitialDelay(150);
    tip.SetAutoPopDelay(300);
    tip.SetReshowDelay(10);
    tip.SetToolTip(control.get(), "Sales: 12 units");
    EXPECT_EQ(tip.GetToolTip(control.get()), "Sales: 12 units");
    const auto start = Clock::now();
    T::MovePointerTo(*w, 50, 50);
    T::MovePointerTo(*w, 52, 50);
    ASSERT_TRUE(PumpUntil(*display, [&] { return tip.IsShown(); }, 5000));
    EXPECT_GE(ElapsedMs(start), 140);
    EXPECT_EQ(tip.GetShownText(), "Sales: 12 units");
    EXPECT_TRUE(T::IsWindowViewable(*display, tip.GetWindowHandle()));
    // The tip lies below the pointer and shows dark text on the tooltip colour.
    const P::Rectangle pointer = T::GetScreenBounds(*display, w->GetHandle());
    const P::Rectangle bounds = T::GetScreenBounds(*display, tip.GetWindowHandle());
    EXPECT_GT(bounds.Y, pointer.Y + 50);
    EXPECT_GT(bounds.Width, 40);
    auto shot = T::CaptureScreen(*display, bounds);
    ASSERT_NE(shot, nullptr);
    int tipPixels = 0, darkPixels = 0;
    for (int y = 0; y < shot->GetHeight(); ++y)
        for (int x = 0; x < shot->GetWidth(); ++x) {
            const P::Color c = shot->GetPixel(x, y);
            if (c.R == 255 && c.G == 255 && c.B == 225) ++tipPixels;
            if (c.R < 100 && c.G < 100 && c.B < 100) ++darkPixels;
        }
    EXPECT_GT(tipPixels, bounds.Width * bounds.Height / 2);
    EXPECT_GT(darkPixels, 2 * (bounds.Width + bounds.Height));  // more than the border alone

    // A new text while it is up: hidden at once, back after the short reshow delay.
    tip.SetToolTip(control.get(), "Sales: 13 units");
    EXPECT_FALSE(tip.IsShown());
    T::MovePointerTo(*w, 54, 50);
    ASSERT_TRUE(PumpUntil(*display, [&] { return tip.IsShown(); }, 5000));
    EXPECT_EQ(tip.GetShownText(), "Sales: 13 units");
    // Auto-pop: gone by itself, and no new tip while the pointer stays.
    ASSERT_TRUE(PumpUntil(*display, [&] { return !tip.IsShown(); }, 5000));
    T::MovePointerTo(*w, 56, 50);
    PumpUntil(*display, [&] { return tip.IsShown(); }, 400);
    EXPECT_FALSE(tip.IsShown());

    // A press hides it; a move with the button held does not bring it back.
    control->MouseLeave.Raise(*control, P::EventArgs());
    T::MovePointerTo(*w, 58, 50);
    ASSERT_TRUE(PumpUntil(*display, [&] { return tip.IsShown(); }, 5000));
    T::FakeButton(*display, 1, true);
    display->ProcessPendingEvents();
    EXPECT_FALSE(tip.IsShown());
    T::MovePointerTo(*w, 60, 52);
    PumpUntil(*display, [&] { return tip.IsShown(); }, 400);
    EXPECT_FALSE(tip.IsShown());
    T::FakeButton(*display, 1, false);

    // RemoveAll forgets the control: its moves no longer reach the component.
    const size_t handlers = control->MouseMove.Count();
    tip.RemoveAll();
    EXPECT_EQ(control->MouseMove.Count(), handlers - 1);
    EXPECT_EQ(tip.GetToolTip(control.get()), "");
}

// A pie chart in the control with the tooltip operation alone, on the window surface (true:
// bitmap surface). The window surface passes a move on to the control after the operations
// have seen it; the bitmap surface hears the move from the control itself, and the tip, which
// subscribes to the control while the operation handles that move, must hear it as well.
class TooltipWindowTest : public X11Fixture, public ::testing::WithParamInterface<bool> {};

TEST_P(TooltipWindowTest, OneMoveOntoAnObjectAndARestShowItsTip) {
    if (!T::HasXTest(*display)) GTEST_SKIP() << "the X server offers no XTEST";
    P::NativeWindow* w = control->GetNativeWindow();
    T::MovePointerTo(*w, 300, 250);  // clear of the control
    auto device = ZARaziRender::FindScene("pie")->create(ZARaziRender::CameraOptions());
    device->Init(GetParam(), control.get(), control->GetClientSize(), -1);
    Z::GLInteractivityOperationsCollection ops;
    auto op = std::make_unique<Z::GLTooltipInteractivityOperation>();
    op->SetInitialDelay(150);
    Z::GLTooltipInteractivityOperation* tooltip = op.get();
    ops.Add(std::move(op));
    device->AttachInteractivity(&ops);
    auto* surface = dynamic_cast<Z::GLWindowRenderSurface*>(device->GetRenderSurface());
    ASSERT_TRUE(PumpUntil(*display, [&] {
        return surface ? surface->GetInnerHWND()->GetSwapCount() > 0 : control->GetPaintCount() > 0;
    }));

    const auto start = Clock::now();
    T::MovePointerTo(*w, 100, 75);
    const auto shown = [&] { return tooltip->GetTooltip() && tooltip->GetTooltip()->IsShown(); };
    EXPECT_TRUE(PumpUntil(*display, shown, 3000)) << "after one move, the tooltip text is \"" << tooltip->GetTooltipText() << '"';
    if (shown()) {
        EXPECT_GE(ElapsedMs(start), 140);
        EXPECT_FALSE(tooltip->GetTooltipText().empty());
        EXPECT_EQ(tooltip->GetTooltip()->GetShownText(), tooltip->GetTooltipText());
        EXPECT_TRUE(T::IsWindowViewable(*display, tooltip->GetTooltip()->GetWindowHandle()));
    }
    ops.Clear();
    device->Dispose();
}

INSTANTIATE_TEST_SUITE_P(Surfaces, TooltipWindowTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Bitmap" : "Window"; });

}  // namespace
}  // namespace ZARaziTest
