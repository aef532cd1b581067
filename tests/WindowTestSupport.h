// Helpers for tests that need an X server: a fixture that skips without one, event pumping,
// and an operation that records what reaches it.
#pragma once

#include "tests/TestSupport.h"

#include "platform/testing/X11Testing.h"

#include <ZARazi/GLInteractivityOperation.h>
#include <ZARazi/GLWindowRenderSurface.h>
#include <ZARazi/Platform/Window.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ZARaziTest {

// Handles events until pred holds or the time is up; returns pred's last answer.
// Generous: it returns as soon as the condition holds, and a loaded machine (sanitizers, parallel
// tests) can take seconds to deliver an exposure.
inline bool PumpUntil(P::X11Display& display, const std::function<bool()>& pred, int nTimeoutMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    display.ProcessPendingEvents();
    while (!pred() && std::chrono::steady_clock::now() < end) display.ProcessEvent(20);
    return pred();
}

// A connection to the display of DISPLAY, or null (with the reason in sError). A busy server
// now and then turns a connection away; a few more tries get one.
inline std::unique_ptr<P::X11Display> OpenDisplay(std::string& sError) {
    for (int i = 0; i < 5; ++i) {
        auto display = std::make_unique<P::X11Display>();
        if (display->Open()) return display;
        sError = display->GetError();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return nullptr;
}

// Records every mouse notice and answers with a fixed exclusive flag and relay.
class RecordingOperation : public Z::GLInteractivityOperation {
public:
    struct Notice {
        Z::MouseAction action;
        P::MouseEventArgs e;
    };
    std::vector<Notice>* pLog = nullptr;
    bool bExclusive = true;
    bool bRelay = false;

    std::unique_ptr<Z::GLInteractivityOperation> Clone() const override { return std::make_unique<RecordingOperation>(*this); }
    bool OnMouseDown(const P::MouseEventArgs* e, Z::GLEventSinkDescription*, bool& r) override { return Note(Z::maMouseDown, e, r); }
    bool OnMouseUp(const P::MouseEventArgs* e, Z::GLEventSinkDescription*, bool& r) override { return Note(Z::maMouseUp, e, r); }
    bool OnMouseMove(const P::MouseEventArgs* e, Z::GLEventSinkDescription*, bool& r) override { return Note(Z::maMouseMove, e, r); }
    bool OnMouseWheel(const P::MouseEventArgs* e, Z::GLEventSinkDescription*, bool& r) override { return Note(Z::maMouseWheel, e, r); }
    bool OnMouseLeave(const P::EventArgs*, bool& r) override { return Note(Z::maMouseLeave, nullptr, r); }
    bool OnMouseEnter(const P::EventArgs*, bool& r) override { return Note(Z::maMouseEnter, nullptr, r); }
    bool OnMouseHover(const P::EventArgs*, bool& r) override { return Note(Z::maMouseHover, nullptr, r); }

private:
    bool Note(Z::MouseAction a, const P::MouseEventArgs* e, bool& r) {
        if (pLog) pLog->push_back(Notice{a, e ? *e : P::MouseEventArgs()});
        r = bRelay;
        return bExclusive;
    }
};

// An X11 control shown on the display; skips the test when there is no display.
class X11Fixture : public ::testing::Test {
protected:
    void SetUp() override {
        const char* env = std::getenv("DISPLAY");
        if (!env || !*env) GTEST_SKIP() << "DISPLAY is not set: no X server to show a window on";
        Vevoror::Chart::ZARazi::Platform::Testing::KeepGLDriverLoaded();
        std::string error;
        display = OpenDisplay(error);
        if (!display) GTEST_SKIP() << error;
        control = std::make_unique<P::X11Control>(*display, P::Size(200, 150));
        ASSERT_TRUE(control->Show());
    }

    std::unique_ptr<P::X11Display> display;
    std::unique_ptr<P::X11Control> control;
};

}  // namespace ZARaziTest
