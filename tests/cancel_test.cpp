// Cancelled frames: the device's cancel check stops a render between passes and at the vertex
// array's flushes, and the device renders its next frame as if nothing had happened.
#include "tests/TestSupport.h"

#include <ZARazi/GLException.h>
#include <ZARazi/GLSphere.h>
#include <ZARazi/GLVertexArray.h>
#include <ZARazi/Platform/DeviceContext.h>

#include "device/GLCalls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ZARaziTest;
namespace gl = Vevoror::Chart::ZARazi::gl;

namespace {

// A row of small quads, each drawn through the vertex array, inside a transform and the
// transparent phase, so that a frame cut short leaves a pushed matrix, an attribute group on
// its stack, the depth mask off and blending on.
void QuadsScene(TestDevice& d) {
    ClearTo(0.0f, 0.0f, 0.3f);
    PixelProjection(d);
    gl::PushAttrib(GL_ALL_ATTRIB_BITS);
    d.BeginTransform();
    d.ActivateAlphaRendering();
    Z::GLVertexArray& va = *d.GetVertexArray();
    for (int i = 0; i < 16; ++i) {
        gl::Color4f(1.0f, float(i) / 16.0f, 0.0f, 0.8f);
        Z::GLInternalVector *pV = nullptr, *pN = nullptr;
        va.GetVertexSpace(GL_QUADS, 4, pV, pN);
        const float x = float(i * 4), y = float(i * 3);
        const float corners[4][2] = {{x, y}, {x + 12, y}, {x + 12, y + 12}, {x, y + 12}};
        for (int k = 0; k < 4; ++k) {
            pV[k] = {corners[k][0], corners[k][1], 0.0f};
            pN[k] = {0.0f, 0.0f, 1.0f};
        }
        va.FlushArrays();
    }
    d.DeactivateAlphaRendering();
    d.EndTransform();
    gl::PopAttrib();
}

std::vector<uint8_t> Pixels(const P::Bitmap& b) {
    std::vector<uint8_t> out;
    for (int y = 0; y < b.GetHeight(); ++y)
        for (int x = 0; x < b.GetWidth(); ++x) {
            const P::Color c = b.GetPixel(x, y);
            out.insert(out.end(), {c.R, c.G, c.B});
        }
    return out;
}

// A check that asks to stop at its nth call (never with 0), and counts the calls.
struct StopAt {
    int n;
    int calls = 0;
    bool operator()() { return ++calls == n; }
};

}  // namespace

TEST(CancelledFrame, StopsAtAFlushAndLeavesTheDeviceAsBefore) {
    TestDevice fresh;
    fresh.Init(true, nullptr, P::Size(80, 64), -1);
    fresh.scene = QuadsScene;
    fresh.Render();
    const std::vector<uint8_t> expected = Pixels(fresh.Output());

    TestDevice d;
    d.Init(true, nullptr, P::Size(80, 64), -1);
    d.scene = QuadsScene;
    StopAt never{0};
    d.SetCancelCheck(std::ref(never));
    d.Render();
    EXPECT_GT(never.calls, 16) << "the pass and at least each quad's flush";
    EXPECT_EQ(Pixels(d.Output()), expected) << "a check that never stops changes nothing";
    // Stopped at every point of the scene in turn: the pass, then each of the flushes.
    for (int stop = 1; stop <= never.calls; ++stop) {
        StopAt check{stop};
        d.SetCancelCheck(std::ref(check));
        EXPECT_THROW(d.Render(), Z::GLRenderCancelled) << "stopped at call " << stop;
        EXPECT_EQ(check.calls, stop);
        EXPECT_EQ(P::GetCurrentContext(), nullptr) << "the context is released";
        EXPECT_EQ(d.GetVertexArray()->GetCount(), 0) << "pending vertices are dropped";
        EXPECT_FLOAT_EQ(d.GetJitterOffsetX(), 0.0f);
        {
            Z::GLDevice::ContextSelection selection(d);
            GLint depth = 0;
            glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
            EXPECT_EQ(depth, 1);
            glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depth);
            EXPECT_EQ(depth, 0);
            GLboolean mask = GL_FALSE;
            glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
            EXPECT_TRUE(mask);
            EXPECT_FALSE(glIsEnabled(GL_BLEND));
            EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        }
        // The next frame, with a check that never stops it, is the fresh device's.
        d.SetCancelCheck([] { return false; });
        d.Render();
        EXPECT_EQ(Pixels(d.Output()), expected) << "after a frame stopped at call " << stop;
    }
    d.SetCancelCheck(nullptr);
    d.Render();
    EXPECT_EQ(Pixels(d.Output()), expected);
}

TEST(CancelledFrame, JitteredPassesStopBetweenPasses) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(32, 32), -1);
    d.SetEnableJittering(true);
    d.SetJitteringSteps(8);
    d.scene = [](TestDevice&) { ClearTo(0.5f, 0.5f, 0.5f); };
    // The scene draws nothing through the vertex array: each pass asks once.
    StopAt check{4};
    d.SetCancelCheck(std::ref(check));
    EXPECT_THROW(d.Render(), Z::GLRenderCancelled);
    EXPECT_EQ(d.renders, 3);
    EXPECT_EQ(P::GetCurrentContext(), nullptr);
    // Without a check a frame makes exactly the calls of a device that never had one: none to
    // record or restore state.
    d.SetCancelCheck(nullptr);
    TestDevice plain;
    plain.Init(true, nullptr, P::Size(32, 32), -1);
    plain.SetEnableJittering(true);
    plain.SetJitteringSteps(8);
    plain.scene = d.scene;
    std::vector<std::string> cleared, never;
    {
        gl::ScopedRecording rec;
        d.Render();
        cleared = rec->Names();
    }
    {
        gl::ScopedRecording rec;
        plain.Render();
        never = rec->Names();
    }
    EXPECT_EQ(d.renders, 11);
    EXPECT_EQ(cleared, never);
}

TEST(CancelledFrame, BitmapOutputKeepsTheDevicesSurface) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(40, 30), -1);
    Z::GLRenderSurface* surface = d.GetRenderSurface();
    d.scene = QuadsScene;
    d.SetCancelCheck([] { return true; });
    P::Bitmap target(120, 90, P::PixelFormat::Format24bppRgb);
    EXPECT_THROW(d.RenderToBitmap(&target), Z::GLRenderCancelled);
    EXPECT_EQ(d.GetRenderSurface(), surface);
    EXPECT_EQ(P::GetCurrentContext(), nullptr);
    d.SetCancelCheck(nullptr);
    d.RenderToBitmap(&target);
    const P::Color corner = target.GetPixel(2, 88);
    EXPECT_GT(corner.R, 150) << "the first quad, at the bottom left";
    EXPECT_LT(corner.G, 50);
}

TEST(CancelledFrame, SpheresAskBeforeEachAsTheyDrawFromArraysOfTheirOwn) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(32, 32), -1);
    d.scene = [](TestDevice& t) {
        ClearTo(0.0f, 0.0f, 0.0f);
        PixelProjection(t);
        for (int i = 0; i < 5; ++i) {
            t.Sphere->Center = {4.0f + 5.0f * float(i), 16.0f, 0.0f};
            t.Sphere->Dimensions = {4.0f, 4.0f, 4.0f};
            t.Sphere->Render();
        }
    };
    // The pass asks once, then each sphere: the fourth sphere is not drawn.
    StopAt check{5};
    d.SetCancelCheck(std::ref(check));
    EXPECT_THROW(d.Render(), Z::GLRenderCancelled);
    EXPECT_EQ(check.calls, 5);
    Z::GLDevice::ContextSelection selection(d);
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    EXPECT_FALSE(glIsEnabled(GL_NORMALIZE));
}
