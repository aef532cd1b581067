// The device: lifecycle, default states, the frame sequence with and without jittering.
#include "tests/TestSupport.h"

#include <ZARazi/GLException.h>
#include <ZARazi/GLVertexArray.h>
#include <ZARazi/Platform/DeviceContext.h>
#include <ZARazi/Platform/Exceptions.h>

#include "device/GLCalls.h"
#include "platform/OffscreenRenderer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

using namespace ZARaziTest;
namespace gl = Vevoror::Chart::ZARazi::gl;

// The constructor already creates the vertex array at its full size but no render surface. Without
// one, SelectContext reports false and Render returns before it reaches the scene or issues a GL
// call.
TEST(DeviceLifecycle, NothingHappensBeforeInit) {
    TestDevice d;
    EXPECT_FALSE(d.SelectContext(true));
    gl::ScopedRecording rec;
    d.Render();
    EXPECT_EQ(d.renders, 0);
    EXPECT_TRUE(rec->Calls().empty());
    EXPECT_FALSE(d.IsBitmapRenderSurface());
    EXPECT_EQ(d.GetCachedGraphicsObject(), nullptr);
    // ASSERT rather than EXPECT, because the next check dereferences the pointer.
    ASSERT_NE(d.GetVertexArray(), nullptr);
    EXPECT_EQ(d.GetVertexArray()->GetMaxSize(), Z::GLDevice::cVertexArraySize);
}

TEST(DeviceLifecycle, InitQueriesLimitsAndSetsDefaultStates) {
    TestDevice d;
    gl::ScopedRecording rec;
    d.Init(true, nullptr, P::Size(64, 48), -1);
    EXPECT_TRUE(d.IsBitmapRenderSurface());
    EXPECT_GE(d.GetMaxTextureSize(), 1024);
    EXPECT_GE(d.GetMaxLightsCount(), 8);
    const std::vector<std::string> expected = {
        "glGetIntegerv", "glGetIntegerv", "glClearDepth", "glEnable", "glDepthFunc", "glFrontFace",
        "glCullFace", "glHint", "glHint", "glBlendFunc", "glEnableClientState", "glEnable", "glEnable", "glFinish"};
    EXPECT_EQ(rec->Names(), expected);
    // The context is released after Init; look at what Mesa holds inside a bracket.
    EXPECT_EQ(P::GetCurrentContext(), nullptr);
    ASSERT_TRUE(d.SelectContext(true));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_LINE));
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    GLint v = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &v);
    EXPECT_EQ(v, GL_LEQUAL);
    glGetIntegerv(GL_BLEND_SRC, &v);
    EXPECT_EQ(v, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST, &v);
    EXPECT_EQ(v, GL_ONE_MINUS_SRC_ALPHA);
    glGetIntegerv(GL_DEPTH_BITS, &v);
    EXPECT_GE(v, 24);
    // An accumulation buffer where the off-screen back end has one (OSMesa; EGL has none).
    glGetIntegerv(GL_ACCUM_RED_BITS, &v);
    EXPECT_EQ(v > 0, P::Internal::OffscreenHasAccumulation());
    d.SelectContext(false);
    d.Dispose();
}

TEST(DeviceLifecycle, ReinitReplacesSurfaceAndDisposeTwiceIsHarmless) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(32, 32), -1);
    Z::GLRenderSurface* first = d.GetRenderSurface();
    // The second Init on a live device must bring a surface with the new size and depth; 32 bits
    // per pixel show up as Format32bppRgb in the output bitmap.
    d.Init(true, nullptr, P::Size(50, 40), 32);
    ASSERT_NE(d.GetRenderSurface(), nullptr);
    EXPECT_EQ(d.GetRenderSurface()->GetSurfaceDimensions(), P::Size(50, 40));
    EXPECT_EQ(d.Output().GetPixelFormat(), P::PixelFormat::Format32bppRgb);
    (void)first;

    d.scene = [](TestDevice&) { ClearTo(0.0f, 1.0f, 0.0f); };
    d.Render();
    // Color takes alpha first, so this is opaque green, the colour the scene cleared to. It proves
    // that the replaced surface can be drawn on and read back.
    EXPECT_EQ(d.Output().GetPixel(10, 10), P::Color(255, 0, 255, 0));

    // A surface like the current one.
    d.RecreateRenderSurface();
    EXPECT_EQ(d.GetRenderSurface()->GetSurfaceDimensions(), P::Size(50, 40));
    EXPECT_EQ(d.GetRenderSurface()->GetBitsPerPixelOfSurface(), 32);

    // Dispose drops the surface and shrinks the vertex array to 0, yet GetVertexArray still
    // returns an object. The second Dispose, Render and SelectContext must therefore cope with a
    // device that has no surface.
    d.Dispose();
    EXPECT_EQ(d.GetRenderSurface(), nullptr);
    EXPECT_EQ(d.GetVertexArray()->GetMaxSize(), 0);
    d.Dispose();
    d.Render();
    EXPECT_FALSE(d.SelectContext(true));
}

// Selection is counted on the surface: the first activation binds the context, further ones only
// raise the count, and the context is unbound when the count falls back to 0. Here it goes 1, 2,
// stays 2 after the frame, then 1 and 0.
TEST(DeviceLifecycle, NestedSelectionBindsOnlyOnce) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(16, 16), -1);
    Z::GLRenderSurface* s = d.GetRenderSurface();
    ASSERT_TRUE(d.SelectContext(true));
    P::GLContext* ctx = P::GetCurrentContext();
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx, s->GetGLContext());
    ASSERT_TRUE(d.SelectContext(true));
    EXPECT_EQ(s->GetActivateCount(), 2);
    // A frame inside an open bracket keeps the context.
    d.Render();
    EXPECT_EQ(P::GetCurrentContext(), ctx);
    d.SelectContext(false);
    EXPECT_EQ(P::GetCurrentContext(), ctx);
    d.SelectContext(false);
    EXPECT_EQ(P::GetCurrentContext(), nullptr);
    // One deactivation too many does not unbalance the next bracket.
    d.SelectContext(false);
    // The count stops at 0. At -1 the next selection would only bring it back to 0, and the
    // brackets would stay off by one.
    EXPECT_EQ(s->GetActivateCount(), 0);
    d.SelectContext(true);
    EXPECT_EQ(P::GetCurrentContext(), ctx);
    d.SelectContext(false);
}

TEST(DeviceLifecycle, ExceptionFromSceneReleasesContextAndOffsets) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(16, 16), -1);
    // With four steps the first pass runs at offset (-0.125, -0.25). The scene thus throws while
    // the offsets are not zero, and the zero checks below prove a real reset.
    d.SetEnableJittering(true);
    d.SetJitteringSteps(4);
    d.scene = [](TestDevice&) { throw std::runtime_error("scene failed"); };
    EXPECT_THROW(d.Render(), std::runtime_error);
    EXPECT_EQ(P::GetCurrentContext(), nullptr);
    // The exception has to leave through the same deactivation as a normal frame; a count left at
    // 1 would keep the context bound after later brackets.
    EXPECT_EQ(d.GetRenderSurface()->GetActivateCount(), 0);
    EXPECT_EQ(d.GetJitterOffsetX(), 0.0f);
    EXPECT_EQ(d.GetJitterOffsetY(), 0.0f);
}

TEST(DeviceLifecycle, WindowSurfaceRequestIsRefusedClearly) {
    TestDevice d;
    // Passing false asks for a window surface. Init throws only after the new surface is in place,
    // which is why the checks below still find one.
    EXPECT_THROW(d.Init(false, nullptr, P::Size(16, 16), -1), Z::GLException);
    // The new surface stays, without a context, and renders nothing.
    ASSERT_NE(d.GetRenderSurface(), nullptr);
    EXPECT_EQ(d.GetRenderSurface()->GetGLContext(), nullptr);
    d.Render();
    EXPECT_EQ(d.renders, 0);
}

TEST(DeviceSettings, DefaultsAndSelectionCache) {
    TestDevice d;
    EXPECT_TRUE(d.GetCacheSelectionRendering());
    EXPECT_FALSE(d.GetRenderLargeBitmapsOnPortions());
    EXPECT_FALSE(d.GetMaxBitmapSizeEqualsScreen());
    EXPECT_TRUE(d.GetEnableAntialiasing());
    EXPECT_FALSE(d.GetEnableJittering());
    EXPECT_EQ(d.GetJitteringSteps(), 2);
    EXPECT_EQ(d.GetJitteringDeviation(), 1.0f);
    EXPECT_EQ(d.GetMaxBitmapWidth(), 1024);
    EXPECT_EQ(d.GetMaxBitmapHeight(), 1024);
    EXPECT_EQ(d.GetRenderMode(), Z::rmImage);
    EXPECT_EQ(d.GetScale2DObjects(), 1.0f);
    EXPECT_EQ(d.GetCoordinatesRatio(), 1.0f);
    EXPECT_EQ(d.GetCameraViewportMargin(), P::RectangleF());
    // The device takes ownership of each brush through the unique_ptr. The second call replaces
    // the first brush, and Dispose releases the last one, after which the getter returns null.
    d.SetTextBrush(std::make_unique<P::SolidBrush>(P::Color::FromArgb(1, 2, 3)));
    d.SetTextBrush(std::make_unique<P::SolidBrush>(P::Color::FromArgb(4, 5, 6)));
    // The cast is valid only because the brush set just above is a SolidBrush.
    EXPECT_EQ(static_cast<P::SolidBrush*>(d.GetTextBrush())->GetColor(), P::Color::FromArgb(4, 5, 6));
    d.Dispose();
    EXPECT_EQ(d.GetTextBrush(), nullptr);
}

TEST(DeviceSettings, Scale2DObjectsSelectsContextOnlyOnChange) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(8, 8), -1);
    gl::ScopedRecording rec;
    // 1.0 is already the default, so nothing changes and no context bracket is opened; the
    // glFinish count serves as the trace of such a bracket.
    d.SetScale2DObjects(1.0f);
    EXPECT_EQ(rec->Count("glFinish"), 0u);
    d.SetScale2DObjects(2.0f);
    EXPECT_EQ(d.GetScale2DObjects(), 2.0f);
    // The bracket ends with the surface's finishing deactivation.
    EXPECT_EQ(rec->Count("glFinish"), 1u);
    EXPECT_EQ(P::GetCurrentContext(), nullptr);
}

// ---- frames ----

struct PassRecord {
    // The jitter offsets the device held while the scene of this pass ran.
    float x, y;
    // The light flag as the pass found it, read before the scene sets it.
    bool lightsEnabledBefore;
};

// Gives each test an initialised 32 × 32 bitmap device whose scene logs one PassRecord per call
// and fills the picture with one colour. Records pile up over several frames, so a test that
// renders more than once must clear passes itself.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        d.Init(true, nullptr, P::Size(32, 32), -1);
        d.scene = [this](TestDevice& dev) {
            // The record must be taken before the flag is set to true below. A device that did not
            // reset the flag for each pass would then show true from the second pass on.
            passes.push_back({dev.GetJitterOffsetX(), dev.GetJitterOffsetY(), dev.m_bLightsEnabled});
            dev.m_bLightsEnabled = true;  // as a light model would
            ClearTo(0.25f, 0.5f, 0.75f);
        };
    }
    TestDevice d;
    std::vector<PassRecord> passes;
};

TEST_F(FrameTest, FourJitteredPassesAccumulateQuarterWeights) {
    d.SetEnableJittering(true);
    d.SetJitteringSteps(4);
    gl::ScopedRecording rec;
    d.Render();
    ASSERT_EQ(passes.size(), 4u);
    const float expected[4][2] = {{-0.125f, -0.25f}, {-0.375f, 0.25f}, {0.375f, -0.25f}, {0.125f, 0.25f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(passes[i].x, expected[i][0]) << "pass " << i;
        EXPECT_FLOAT_EQ(passes[i].y, expected[i][1]) << "pass " << i;
        EXPECT_FALSE(passes[i].lightsEnabledBefore) << "pass " << i;
    }
    EXPECT_EQ(d.GetJitterOffsetX(), 0.0f);
    EXPECT_EQ(d.GetJitterOffsetY(), 0.0f);

    const auto accum = rec->Of("glAccum");
    if (P::Internal::OffscreenHasAccumulation()) {
        ASSERT_EQ(accum.size(), 5u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(accum[i].args[0], GL_ACCUM);
            EXPECT_FLOAT_EQ(float(accum[i].args[1]), 0.25f);
        }
        EXPECT_EQ(accum[4].args[0], GL_RETURN);
        EXPECT_EQ(accum[4].args[1], 1.0);
        // The accumulation buffer is cleared before the first pass.
        EXPECT_EQ(rec->Of("glClear").front().args[0], GL_ACCUM_BUFFER_BIT);
    } else {
        // Without an accumulation buffer each pass is read back whole and the mean is drawn
        // into the colour buffer once, at the frame's corner.
        EXPECT_TRUE(accum.empty());
        const auto reads = rec->Of("glReadPixels");
        ASSERT_EQ(reads.size(), 4u);
        for (const auto& r : reads) {
            EXPECT_EQ(r.args[0], 0);
            EXPECT_EQ(r.args[1], 0);
            EXPECT_EQ(r.args[2], d.Output().GetWidth());
            EXPECT_EQ(r.args[3], d.Output().GetHeight());
            EXPECT_EQ(r.args[4], GL_BGRA);
        }
        const auto draws = rec->Of("glDrawPixels");
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].args[0], d.Output().GetWidth());
        EXPECT_EQ(draws[0].args[1], d.Output().GetHeight());
        for (const auto& c : rec->Of("glClear")) EXPECT_EQ(unsigned(c.args[0]) & GL_ACCUM_BUFFER_BIT, 0u);
    }
    // Every pass ends finished.
    EXPECT_EQ(rec->Count("glFlush"), 1u);
    // Four passes, the frame's own, and the surface's deactivation.
    EXPECT_EQ(rec->Count("glFinish"), 6u);
    // The accumulated picture is the cleared colour.
    const P::Color c = d.Output().GetPixel(5, 5);
    EXPECT_NEAR(c.R, 64, 1);
    EXPECT_NEAR(c.G, 128, 1);
    EXPECT_NEAR(c.B, 191, 1);
}

TEST_F(FrameTest, SelectionAndMaskModesRenderOnePassWithoutAccumulation) {
    // Jittering is requested with eight steps on purpose: the single pass seen below shows that
    // these modes override the setting. Blended samples would mix the colours of neighbouring
    // objects.
    d.SetEnableJittering(true);
    d.SetJitteringSteps(8);
    for (auto mode : {Z::rmSelection, Z::rmMask}) {
        passes.clear();
        d.SetRenderMode(mode);
        // A fresh recorder for each mode, so that calls[0] is the first call of this frame.
        gl::ScopedRecording rec;
        d.Render();
        EXPECT_EQ(passes.size(), 1u);
        EXPECT_EQ(rec->Count("glAccum"), 0u);
        EXPECT_FALSE(d.m_bRenderNormals);
        EXPECT_FALSE(d.m_bRenderLinesOnTwoStages);
        // Texturing, lighting, normals and blending are switched off before the scene.
        const auto calls = rec->Calls();
        // Guards the four index accesses that follow.
        ASSERT_GE(calls.size(), 4u);
        EXPECT_STREQ(calls[0].name, "glDisable");
        EXPECT_EQ(calls[0].args[0], GL_TEXTURE_2D);
        EXPECT_STREQ(calls[1].name, "glDisable");
        EXPECT_EQ(calls[1].args[0], GL_LIGHTING);
        EXPECT_STREQ(calls[2].name, "glDisableClientState");
        EXPECT_EQ(calls[2].args[0], GL_NORMAL_ARRAY);
        EXPECT_STREQ(calls[3].name, "glDisable");
        EXPECT_EQ(calls[3].args[0], GL_BLEND);
    }
}

TEST_F(FrameTest, UnusualStepCounts) {
    d.SetEnableJittering(true);
    d.SetJitteringDeviation(2.0f);
    // Outside the tables: that many passes, each at (-deviation/2, -deviation/2).
    d.SetJitteringSteps(17);
    d.Render();
    ASSERT_EQ(passes.size(), 17u);
    for (const auto& p : passes) {
        // The deviation is 2, so the fallback offset is -2 / 2 = -1 on both axes.
        EXPECT_EQ(p.x, -1.0f);
        EXPECT_EQ(p.y, -1.0f);
    }
    // No steps at all: rendered once unjittered instead of a black frame, and no division by 0.
    for (int steps : {0, -3}) {
        // The records of the earlier frames are still in the vector and would spoil the count.
        passes.clear();
        d.SetJitteringSteps(steps);
        gl::ScopedRecording rec;
        d.Render();
        ASSERT_EQ(passes.size(), 1u) << steps;
        // 0 and not -1: without steps the fallback offset for large step counts must not be
        // applied either.
        EXPECT_EQ(passes[0].x, 0.0f);
        EXPECT_EQ(rec->Count("glAccum"), 0u);
        const P::Color c = d.Output().GetPixel(3, 3);
        EXPECT_NEAR(c.B, 191, 1) << steps;
    }
}

TEST_F(FrameTest, PlainFrameIsOnePassUnshifted) {
    gl::ScopedRecording rec;
    d.Render();
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].x, 0.0f);
    EXPECT_FALSE(passes[0].lightsEnabledBefore);
    EXPECT_EQ(rec->Count("glAccum"), 0u);
    // The switching-off of states belongs to the selection and mask modes; an image frame must
    // leave the default states alone.
    EXPECT_EQ(rec->Count("glDisable"), 0u);
}
