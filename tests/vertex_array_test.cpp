// The batching buffer, observed through the recording GL layer with a real context current.
#include "tests/TestSupport.h"

#include <ZARazi/GLVertexArray.h>
#include <ZARazi/Platform/Exceptions.h>

#include "device/GLCalls.h"

#include <gtest/gtest.h>

using namespace ZARaziTest;
namespace gl = Vevoror::Chart::ZARazi::gl;

// Gives each test its own 8 x 8 device with its context current for the whole body, so that
// flushes reach real GL while a ScopedRecording logs them. The tests share the helpers: Reserve
// fills a request with recognisable vertices, and Draws reduces a log to what was drawn.
class VertexArrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        d.Init(true, nullptr, P::Size(8, 8), -1);
        // A failure here is fatal, so the test body is skipped and never uses the null va.
        ASSERT_TRUE(d.SelectContext(true));
        va = d.GetVertexArray();
    }
    // Ends the selection while d still exists; the device member is destroyed only after this.
    void TearDown() override { d.SelectContext(false); }

    // Reserves n vertices and marks them so that a test can see where they landed.
    Z::GLInternalVector* Reserve(uint32_t mode, int n, float mark) {
        Z::GLInternalVector* v = nullptr;
        Z::GLInternalVector* nrm = nullptr;
        va->GetVertexSpace(mode, n, v, nrm);
        for (int i = 0; i < n; ++i) {
            // x names the request and y the place within it: Reserve(GL_LINES, 2, 7.0f) writes (7,
            // 0, 0) and (7, 1, 0).
            v[i].SetXYZ(mark, float(i), 0.0f);
            nrm[i].SetXYZ(0.0f, 0.0f, 1.0f);
        }
        return v;
    }
    // (mode, count) of every glDrawArrays recorded.
    static std::vector<std::pair<double, double>> Draws(const gl::CallLog& log) {
        // glDrawArrays takes mode, first and count, so arguments 0 and 2 are kept and the first
        // index is left out.
        std::vector<std::pair<double, double>> out;
        for (const auto& c : log.Of("glDrawArrays")) out.emplace_back(c.args[0], c.args[2]);
        return out;
    }

    TestDevice d;
    Z::GLVertexArray* va = nullptr;
};

TEST_F(VertexArrayTest, SameModeRequestsShareOneDraw) {
    gl::ScopedRecording rec;
    Reserve(GL_QUADS, 24, 1.0f);
    Reserve(GL_QUADS, 24, 2.0f);
    EXPECT_EQ(rec->Count("glDrawArrays"), 0u);
    EXPECT_EQ(va->GetCount(), 48);
    va->FlushArrays();
    EXPECT_EQ(Draws(rec.Log()), (std::vector<std::pair<double, double>>{{GL_QUADS, 48}}));
    // Every flush points all three arrays at the buffer again before drawing.
    const auto names = rec->Names();
    EXPECT_EQ(names, (std::vector<std::string>{"glVertexPointer", "glNormalPointer", "glTexCoordPointer", "glDrawArrays"}));
    // A flush empties the buffer but keeps its mode, so a following request in the same mode
    // causes no switch.
    EXPECT_EQ(va->GetCount(), 0);
    EXPECT_EQ(va->GetMode(), uint32_t(GL_QUADS));
}

// The capacity is 1024. With 1010 vertices pending, 24 more would make 1034, so the 1010 are drawn
// first and the new request begins at the start of the array.
TEST_F(VertexArrayTest, OverflowDrawsPendingAndStartsAtZero) {
    Reserve(GL_QUADS, 1010, 1.0f);
    gl::ScopedRecording rec;
    Z::GLInternalVector* v = Reserve(GL_QUADS, 24, 2.0f);
    EXPECT_EQ(v, va->GetVertices());
    EXPECT_EQ(Draws(rec.Log()), (std::vector<std::pair<double, double>>{{GL_QUADS, 1010}}));
    EXPECT_EQ(va->GetCount(), 24);
    // Exactly full is not an overflow.
    va->FlushArrays();
    Reserve(GL_QUADS, 1000, 1.0f);
    // Drops the draws logged so far, so the count below concerns only the request that fills the
    // buffer to 1000 + 24 = 1024.
    rec->Clear();
    Reserve(GL_QUADS, 24, 1.0f);
    EXPECT_EQ(rec->Count("glDrawArrays"), 0u);
    EXPECT_EQ(va->GetCount(), 1024);
}

// One draw call has a single mode, so the six pending vertices must go out as triangles before the
// eight for quads are stored.
TEST_F(VertexArrayTest, ModeChangeDrawsPendingInOldMode) {
    gl::ScopedRecording rec;
    Reserve(GL_TRIANGLES, 6, 1.0f);
    Reserve(GL_QUADS, 8, 2.0f);
    EXPECT_EQ(Draws(rec.Log()), (std::vector<std::pair<double, double>>{{GL_TRIANGLES, 6}}));
    EXPECT_EQ(va->GetCount(), 8);
    va->FlushArrays();
    rec->Clear();
    // Nothing pending: the switch alone draws nothing.
    Reserve(GL_TRIANGLES, 3, 1.0f);
    EXPECT_EQ(rec->Count("glDrawArrays"), 0u);
    EXPECT_EQ(va->GetMode(), uint32_t(GL_TRIANGLES));
}

// FlushArrays makes no GL call when nothing is pending, whereas FlushArraysNC issues its draw even
// with a count of 0. The mode logged is the one a new buffer starts with.
TEST_F(VertexArrayTest, EmptyFlushes) {
    gl::ScopedRecording rec;
    va->FlushArrays();
    EXPECT_TRUE(rec->Calls().empty());
    va->FlushArraysNC();
    EXPECT_EQ(Draws(rec.Log()), (std::vector<std::pair<double, double>>{{GL_TRIANGLES, 0}}));
}

// The first stage draws the ten vertices and keeps them, and the second draws the same ten again
// and empties the buffer. Neither stage sets a normal or texture coordinate pointer.
TEST_F(VertexArrayTest, TwoStageLineFlush) {
    Z::GLInternalVector* v = nullptr;
    va->OccupyArray(GL_LINES, 10, v);
    gl::ScopedRecording rec;
    va->LineStage1Flush();
    EXPECT_EQ(va->GetCount(), 10);
    va->LineStage2Flush();
    EXPECT_EQ(va->GetCount(), 0);
    EXPECT_EQ(rec->Names(), (std::vector<std::string>{"glVertexPointer", "glDrawArrays", "glVertexPointer", "glDrawArrays"}));
    EXPECT_EQ(Draws(rec.Log()), (std::vector<std::pair<double, double>>{{GL_LINES, 10}, {GL_LINES, 10}}));
}

TEST_F(VertexArrayTest, OccupyArraySetsCountOutright) {
    Reserve(GL_QUADS, 100, 1.0f);
    // The batch has to be drawn before the arrays are occupied; debug builds stop on OccupyArray
    // with vertices pending.
    va->FlushArrays();
    Z::GLInternalVector* v = nullptr;
    Z::GLInternalVector* n = nullptr;
    va->OccupyArray(GL_TRIANGLE_STRIP, 12, v, n);
    EXPECT_EQ(va->GetCount(), 12);
    EXPECT_EQ(va->GetMode(), uint32_t(GL_TRIANGLE_STRIP));
    EXPECT_EQ(v, va->GetVertices());
    EXPECT_EQ(n, va->GetNormals());
}

#ifndef NDEBUG
// The batching rules are checked in debug builds.
TEST_F(VertexArrayTest, DebugBuildsRefuseToBreakTheBatchingRules) {
    // This style runs the death test in a newly started process instead of carrying on in a fork
    // of this one, which already has a GL context and may have driver threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Z::GLInternalVector* v = nullptr;
    // Strips cannot be batched: two of them in one draw would be joined by extra triangles.
    EXPECT_DEATH(va->GetVertexSpace(GL_TRIANGLE_STRIP, 4, v), "OccupyArray for strips");
    Reserve(GL_QUADS, 4, 1.0f);
    EXPECT_DEATH(va->OccupyArray(GL_LINE_STRIP, 4, v), "flush the batch first");
}
#endif

// The size is checked before anything else happens. Otherwise the request for 2000 triangle
// vertices would already have drawn the ten pending quad vertices because of its other mode.
TEST_F(VertexArrayTest, RequestsBeyondCapacityAreRefused) {
    Reserve(GL_QUADS, 10, 1.0f);
    Z::GLInternalVector* v = nullptr;
    Z::GLInternalVector* n = nullptr;
    Z::GLInternal2DVector* t = nullptr;
    gl::ScopedRecording rec;
    EXPECT_THROW(va->GetVertexSpace(GL_QUADS, 1025, v, n), P::ArgumentException);
    EXPECT_THROW(va->GetVertexSpace(GL_QUADS, -1, v, t), P::ArgumentException);
    EXPECT_THROW(va->GetVertexSpace(GL_TRIANGLES, 2000, v), P::ArgumentException);
    // Ten vertices are still pending here, so the exception also shows that the range check comes
    // before the debug check for an unflushed batch.
    EXPECT_THROW(va->OccupyArray(GL_LINES, 1025, v, n), P::ArgumentException);
    EXPECT_THROW(va->OccupyArray(GL_LINES, -5, v), P::ArgumentException);
    // The refused requests changed nothing.
    EXPECT_TRUE(rec->Calls().empty());
    EXPECT_EQ(va->GetCount(), 10);
    EXPECT_EQ(va->GetMode(), uint32_t(GL_QUADS));
    // The whole capacity is a legal request.
    va->FlushArrays();
    va->OccupyArray(GL_LINES, 1024, v);
    EXPECT_EQ(va->GetCount(), 1024);
}

// Needs no device, since nothing here is drawn: the three vertices fit in the capacity of 16, and
// the second Init discards them.
TEST(VertexArray, InitAgainReplacesArrays) {
    Z::GLVertexArray va;
    EXPECT_EQ(va.GetMode(), uint32_t(GL_TRIANGLES));
    EXPECT_EQ(va.GetMaxSize(), 0);
    va.Init(16);
    Z::GLInternalVector* v = nullptr;
    va.GetVertexSpace(GL_TRIANGLES, 3, v);
    v[0].SetXYZ(1, 2, 3);
    // The old arrays are released (the sanitizer build sees a leak otherwise) and the new ones
    // start empty and zeroed.
    va.Init(2048);
    EXPECT_EQ(va.GetMaxSize(), 2048);
    EXPECT_EQ(va.GetCount(), 0);
    EXPECT_EQ(va.GetVertices()[0].x, 0.0f);
    // The last element of the new array, so the zeroing must cover the full 2048 entries.
    EXPECT_EQ(va.GetTexCoords()[2047].y, 0.0f);
    EXPECT_THROW(va.Init(-1), P::ArgumentException);
}

// A recording keeps each draw whole, from arrays or between glBegin and glEnd, with the state
// it was drawn in, so that plain GL can draw the frame again.
TEST_F(VertexArrayTest, RecordingKeepsEachDrawWithItsState) {
    const GLfloat diffuse[] = {0.25f, 0.5f, 0.75f, 1.0f};
    // All this state is set before the recording starts, so the first batch is right only if the
    // recorder also picks up earlier state.
    gl::MatrixMode(GL_MODELVIEW);
    gl::LoadIdentity();
    gl::Translatef(1.0f, 2.0f, 3.0f);
    gl::Enable(GL_LIGHTING);
    gl::Enable(GL_LIGHT0);
    gl::Enable(GL_LIGHT1);
    gl::Disable(GL_COLOR_MATERIAL);
    gl::Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    gl::Normal3f(0.0f, 1.0f, 0.0f);
    gl::ScopedRecording rec;
    gl::Begin(GL_TRIANGLES);
    // Set once and still current for the later vertices, so all three are expected to carry (0.5,
    // 0.25).
    gl::TexCoord2f(0.5f, 0.25f);
    gl::Vertex3f(0, 0, 0);
    // Applies from the second vertex on; the first keeps the normal (0, 1, 0) set before the
    // recording.
    gl::Normal3f(1.0f, 0.0f, 0.0f);
    gl::Color4f(1, 0, 0, 1);  // lit without colour material: the material shows
    gl::Vertex3f(1, 0, 0);
    gl::Vertex3f(0, 1, 0);
    gl::End();
    gl::Vertex3f(5, 5, 5);  // outside glBegin/glEnd: no vertex of any draw

    gl::Disable(GL_LIGHTING);
    gl::DepthMask(GL_FALSE);
    gl::LineWidth(3.0f);
    gl::Color4f(0.0f, 1.0f, 0.0f, 0.5f);
    Reserve(GL_LINES, 2, 7.0f);
    va->FlushArrays();
    // Restored only after the flush: the batch must hold the mask as it was at the draw, so false
    // is still expected below.
    gl::DepthMask(GL_TRUE);

    ASSERT_EQ(rec->m_arrBatches.size(), 2u);
    ASSERT_EQ(rec->m_arrArrays.size(), 1u);  // the array draws alone, as before
    const gl::RecordedBatch& imm = rec->m_arrBatches[0];
    EXPECT_EQ(imm.nCall, 0u);
    EXPECT_EQ(imm.nMode, GLenum(GL_TRIANGLES));
    EXPECT_EQ(imm.vertices, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(imm.normals, (std::vector<float>{0, 1, 0, 1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(imm.texCoords, (std::vector<float>{0.5f, 0.25f, 0.5f, 0.25f, 0.5f, 0.25f}));
    // Colours take four floats per vertex, so vertex 1 has elements 4 to 7. Each must equal the
    // diffuse material and not the red given to glColor4f.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::vector<float>(imm.colors.begin() + 4 * i, imm.colors.begin() + 4 * i + 4),
                  std::vector<float>(diffuse, diffuse + 4));
    EXPECT_TRUE(imm.bLighting);
    EXPECT_EQ(imm.nLights, 2);
    // GL matrices are stored by column, so the translation (1, 2, 3) lies in elements 12, 13 and
    // 14.
    EXPECT_EQ(imm.arrModelView[12], 1.0f);
    EXPECT_EQ(imm.arrModelView[14], 3.0f);
    EXPECT_TRUE(imm.bDepthMask);

    const gl::RecordedBatch& arr = rec->m_arrBatches[1];
    // An array draw is kept in both lists, and the equal nCall ties the two entries together.
    EXPECT_EQ(arr.nCall, rec->m_arrArrays[0].nCall);
    EXPECT_EQ(arr.nMode, GLenum(GL_LINES));
    EXPECT_EQ(arr.vertices, rec->m_arrArrays[0].vertices);
    EXPECT_EQ(arr.vertices, (std::vector<float>{7, 0, 0, 7, 1, 0}));
    // With lighting off the current colour counts; it was set once but is stored for each of the
    // two vertices.
    EXPECT_EQ(arr.colors, (std::vector<float>{0, 1, 0, 0.5f, 0, 1, 0, 0.5f}));
    EXPECT_FALSE(arr.bLighting);
    EXPECT_FALSE(arr.bDepthMask);
    EXPECT_EQ(arr.fLineWidth, 3.0f);
}
