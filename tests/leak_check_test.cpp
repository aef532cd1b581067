// The sanitizer build's leak check sees OpenGL contexts and devices left behind, with the
// suppressions of the renderer's own allocations in force: each case runs in a child process of
// its own, which must end with a leak report when it leaves something behind and cleanly when it
// does not.
#include "TestSupport.h"

#include "platform/OffscreenRenderer.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define ZARAZI_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARAZI_LEAK_CHECKED 1
#endif
#endif

namespace {

using namespace ZARaziTest;

struct LeakCase {
    const char* name;
    bool leaves;
    std::function<void()> run;
};

// A device that has drawn a frame, as a host's would.
std::unique_ptr<TestDevice> RenderedDevice() {
    auto device = std::make_unique<TestDevice>();
    device->scene = [](TestDevice&) { ClearTo(0.2f, 0.4f, 0.6f); };
    device->Init(true, nullptr, P::Size(16, 16), -1);
    device->Render();
    return device;
}

namespace I = Vevoror::Chart::ZARazi::Platform::Internal;

// An off-screen context of the renderer's back end that has drawn into a buffer.
I::OffscreenContext* DrawnContext(uint32_t* pixels) {
    I::OffscreenContext* context = I::CreateOffscreenContext();
    I::FrameMemory frame;
    frame.pPixels = reinterpret_cast<uint8_t*>(pixels);
    frame.nWidth = frame.nHeight = 4;
    I::OffscreenDrawablePtr drawable;
    I::BindOffscreen(context, drawable, frame, I::TakeIn::Zeros);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    I::ReleaseOffscreen(frame);
    return context;
}

TEST(LeakCheck, ContextsAndDevicesLeftBehindFailTheCheck) {
    static uint32_t pixels[16];
    const LeakCase cases[] = {
        {"an off-screen context never destroyed", true, [] { DrawnContext(pixels); }},
        {"a device never disposed nor deleted", true, [] { static_cast<void>(RenderedDevice().release()); }},
        {"a device disposed and deleted", false, [] { RenderedDevice()->Dispose(); }},
        {"an off-screen context destroyed", false, [] { I::DestroyOffscreenContext(DrawnContext(pixels)); }},
    };
#ifndef ZARAZI_LEAK_CHECKED
    GTEST_SKIP() << "the leak check runs in the sanitizer build";
#endif
    // Each child starts afresh, and runs its case on a thread of its own that ends before the
    // check, so that no stale copy of a pointer on a stack keeps what it left reachable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const LeakCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto child = [&c] {
            std::thread(c.run).join();
            std::exit(0);
        };
        if (c.leaves)
            EXPECT_EXIT(child(), [](int status) { return status != 0; }, "LeakSanitizer: detected memory leaks");
        else
            EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
    }
}

}  // namespace
