// Devices on many threads at once, and devices nested on one thread: each thread's binding is its
// own, and an activation gives back the binding it replaced.
#include "tests/TestSupport.h"

#include "scenes/Scenes.h"

#include <ZARazi/Platform/DeviceContext.h>
#include <ZARazi/Platform/Font.h>
#include <ZARazi/Platform/Graphics.h>

#include "device/GLCalls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace ZARaziTest;
namespace gl = Vevoror::Chart::ZARazi::gl;

namespace {

// Both the lone and the threaded renders use this one size, so their pixel vectors have equal
// length: 200 x 150 pixels at three bytes each is 90,000 bytes.
const P::Size cSize(200, 150);

// Copies Width * 3 bytes from the start of each row, so the bitmap must hold three bytes per
// pixel; for a 200 pixel row that is 600 bytes. Going through GetRow keeps padding at the end of a
// row out of the comparison.
std::vector<uint8_t> PixelsOf(const P::Bitmap& bmp) {
    std::vector<uint8_t> out;
    for (int y = 0; y < bmp.GetHeight(); ++y) {
        const uint8_t* row = bmp.GetRow(y);
        out.insert(out.end(), row, row + size_t(bmp.GetWidth()) * 3);
    }
    return out;
}

// Takes one device through its whole life on the calling thread. The pixels are copied out before
// Dispose, because the bitmap is reached through the device's surface.
std::vector<uint8_t> RenderScene(const std::string& name) {
    auto device = ZARaziRender::FindScene(name)->create(ZARaziRender::CameraOptions());
    device->Init(true, nullptr, cSize, -1);
    device->Render();
    // The cast is unchecked: it relies on the true passed to Init, which selects the bitmap
    // surface.
    auto pixels = PixelsOf(*static_cast<Z::GLBitmapRenderSurface*>(device->GetRenderSurface())->GetOutputBitmap());
    device->Dispose();
    return pixels;
}

// A label in several scripts, drawn with a font made for it: most characters come from the
// fallback fonts the new font finds.
std::vector<uint8_t> DrawMixedLabel(float em) {
    const P::Font font("DejaVu Sans", em);
    P::Bitmap bmp(cSize.Width, 40, P::PixelFormat::Format24bppRgb);
    auto pGraphics = P::Graphics::FromImage(bmp);
    pGraphics->Clear(P::Color::FromArgb(255, 255, 255));
    pGraphics->DrawString("AV \xCE\xA9\xD0\x96 \xE6\x9D\xB1\xE4\xBA\xAC \xEC\x84\x9C \xF0\x9F\x98\x80", font,
                          P::SolidBrush(P::Color::FromArgb(0, 0, 0)), 4, 4, P::StringFormat::GenericTypographic());
    return PixelsOf(bmp);
}

// The colour of pixel (x, y) of a device's output.
P::Color PixelOf(TestDevice& d, int x, int y) { return d.Output().GetPixel(x, y); }

}  // namespace

// Each scene is first rendered alone on the main thread, and those pixels are the reference that
// every later frame must match byte for byte.
TEST(Threads, EightDevicesRenderDifferentScenesAtOnceAsTheyDoAlone) {
    const auto& scenes = ZARaziRender::Scenes();
    constexpr int cThreads = 8;
    constexpr int cFrames = 50;
    std::vector<std::string> names;
    // The modulo wraps round when there are fewer scenes than threads: with five scenes, thread 5
    // draws scene 0 again on a device of its own. The list must not be empty.
    for (int i = 0; i < cThreads; ++i) names.push_back(scenes[size_t(i) % scenes.size()].name);
    std::vector<std::vector<uint8_t>> alone;
    for (const auto& n : names) alone.push_back(RenderScene(n));

    // Each thread writes only its own element, so no lock is needed. The threads just count, and
    // the main thread does the asserting after the joins.
    std::vector<int> mismatches(cThreads, 0);
    // A start gate: each thread adds one and then yields until the count reaches cThreads. The
    // number of threads started must equal cThreads, or the waiting never ends.
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < cThreads; ++t)
        threads.emplace_back([&, t] {
            auto device = ZARaziRender::FindScene(names[size_t(t)])->create(ZARaziRender::CameraOptions());
            device->Init(true, nullptr, cSize, -1);
            // Start together so that the frames overlap.
            ready.fetch_add(1);
            while (ready.load() < cThreads) std::this_thread::yield();
            // Fetched once for all frames, so the surface has to keep the same bitmap from one
            // Render to the next.
            const P::Bitmap& out = *static_cast<Z::GLBitmapRenderSurface*>(device->GetRenderSurface())->GetOutputBitmap();
            for (int f = 0; f < cFrames; ++f) {
                device->Render();
                if (PixelsOf(out) != alone[size_t(t)]) ++mismatches[size_t(t)];
            }
            device->Dispose();
        });
    // The joins come before the counts are read and before the locals captured by reference go out
    // of scope.
    for (auto& th : threads) th.join();
    for (int t = 0; t < cThreads; ++t) EXPECT_EQ(mismatches[size_t(t)], 0) << names[size_t(t)] << " on thread " << t;
}

TEST(Threads, FontsFindTheirFallbacksOnEightThreadsAtOnceAsAlone) {
    constexpr int cThreads = 8;
    // Gives 12, 15, 18 and 21 and then repeats, so threads 0 and 4 both work at 12: equal and
    // different sizes are in use at once.
    const auto em = [](int t) { return 12.0f + float(t % 4) * 3.0f; };
    std::vector<std::vector<uint8_t>> alone;
    for (int t = 0; t < cThreads; ++t) alone.push_back(DrawMixedLabel(em(t)));
    std::vector<int> mismatches(cThreads, 0);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < cThreads; ++t)
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < cThreads) std::this_thread::yield();
            for (int i = 0; i < 10; ++i)
                if (DrawMixedLabel(em(t)) != alone[size_t(t)]) ++mismatches[size_t(t)];
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < cThreads; ++t) EXPECT_EQ(mismatches[size_t(t)], 0) << "thread " << t;
}

TEST(Threads, RecordingSeesOnlyItsOwnThreadsCalls) {
    TestDevice other;
    other.scene = [](TestDevice&) { ClearTo(1, 0, 0); };
    other.Init(true, nullptr, P::Size(8, 8), -1);
    gl::ScopedRecording rec;
    // Joined at once, so the other thread's frame is complete before the recording is checked.
    std::thread([&] { other.Render(); }).join();
    EXPECT_TRUE(rec->Calls().empty());
    other.Render();
    // The same device rendered on this thread is recorded, which shows that the empty log above
    // was not due to a recorder that was off.
    EXPECT_EQ(rec->Count("glClear"), 1u);
    other.Dispose();
}

TEST(NestedDevices, AnInnerFrameGivesTheOuterDeviceItsBindingBack) {
    for (int depth : {24, 32}) {
        TestDevice a, b;
        b.scene = [](TestDevice&) { ClearTo(0, 0, 1); };
        a.Init(true, nullptr, P::Size(8, 8), depth);
        b.Init(true, nullptr, P::Size(8, 8), depth);
        ASSERT_TRUE(a.SelectContext(true));
        ClearTo(1, 0, 0);
        b.Render();
        EXPECT_EQ(P::GetCurrentContext(), a.GetRenderSurface()->GetGLContext());
        // A's next clear lands in A, and what A drew before B's frame is kept.
        gl::Enable(GL_SCISSOR_TEST);
        // Limits the clear to x 0 to 3 over the full height: pixel (1, 1) turns green while (6, 1)
        // keeps the red of the first clear.
        gl::Scissor(0, 0, 4, 8);
        ClearTo(0, 1, 0);
        gl::Disable(GL_SCISSOR_TEST);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        a.SelectContext(false);
        EXPECT_EQ(P::GetCurrentContext(), nullptr);
        EXPECT_EQ(PixelOf(a, 1, 1).ToArgb(), P::Color::FromArgb(0, 255, 0).ToArgb()) << depth;
        EXPECT_EQ(PixelOf(a, 6, 1).ToArgb(), P::Color::FromArgb(255, 0, 0).ToArgb()) << depth;
        EXPECT_EQ(PixelOf(b, 1, 1).ToArgb(), P::Color::FromArgb(0, 0, 255).ToArgb()) << depth;
        a.Dispose();
        b.Dispose();
    }
}

// Selections need not end in reverse order. With A, B and C selected in turn, ending B leaves A
// and C, so C's end goes straight back to A.
TEST(NestedDevices, OuterSelectionEndingFirstLeavesTheInnerCurrentAndRestoresTheOriginal) {
    TestDevice a, b, c;
    for (TestDevice* d : {&a, &b, &c}) d->Init(true, nullptr, P::Size(4, 4), -1);
    ASSERT_TRUE(a.SelectContext(true));
    ASSERT_TRUE(b.SelectContext(true));
    ASSERT_TRUE(c.SelectContext(true));
    // B ends while C is current: C stays current, and C's end brings back A.
    b.SelectContext(false);
    EXPECT_EQ(P::GetCurrentContext(), c.GetRenderSurface()->GetGLContext());
    c.SelectContext(false);
    EXPECT_EQ(P::GetCurrentContext(), a.GetRenderSurface()->GetGLContext());
    // A device disposed while suspended is not brought back.
    ASSERT_TRUE(b.SelectContext(true));
    a.Dispose();
    b.SelectContext(false);
    EXPECT_EQ(P::GetCurrentContext(), nullptr);
    b.Dispose();
    c.Dispose();
}

TEST(NestedDevices, ADeviceDisposedWhileSelectedRestoresWhatItReplaced) {
    TestDevice a, b;
    a.Init(true, nullptr, P::Size(4, 4), -1);
    b.Init(true, nullptr, P::Size(4, 4), -1);
    ASSERT_TRUE(a.SelectContext(true));
    ASSERT_TRUE(b.SelectContext(true));
    // Dispose stands in for SelectContext(false) here: it has to end B's selection as well.
    b.Dispose();
    EXPECT_EQ(P::GetCurrentContext(), a.GetRenderSurface()->GetGLContext());
    a.SelectContext(false);
    EXPECT_EQ(P::GetCurrentContext(), nullptr);
    a.Dispose();
}
