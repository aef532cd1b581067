// Line work: one or two passes for every outline, the line list and line strip with their
// capacities and buffers, the overlapping line's depth range and points.
#include "tests/PrimitiveTestSupport.h"

#include <ZARazi/GLException.h>
#include <ZARazi/GLFlatPolygons.h>
#include <ZARazi/GLLines.h>
#include <ZARazi/Platform/Exceptions.h>

#include <gtest/gtest.h>

#include <climits>
#include <functional>

using namespace ZARaziTest;

namespace {

class LinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        d.Init(true, nullptr, P::Size(32, 32), -1);
        ASSERT_TRUE(d.SelectContext(true));
        // One pass, so that each draw shows once; the two-pass case has a test of its own.
        d.m_bRenderLinesOnTwoStages = false;
    }
    void TearDown() override {
        gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl::DepthMask(GL_TRUE);
        d.SelectContext(false);
    }

    TestDevice d;
};

// The colour and depth mask calls of a recording, as "glDepthMask-" (off) or "glColorMask+" (on).
std::vector<std::string> Masks(const gl::CallLog& log) {
    std::vector<std::string> out;
    for (const auto& c : log.Calls()) {
        const std::string name = c.name;
        if (name == "glColorMask" || name == "glDepthMask") out.push_back(name + (c.args[0] != 0 ? "+" : "-"));
    }
    return out;
}

// Draws of any kind: immediate-mode brackets and array draws.
std::size_t DrawCount(const gl::CallLog& log) { return log.Count("glBegin") + log.Count("glDrawArrays"); }

void ExpectWriteMasks(bool bColor, bool bDepth) {
    GLboolean color[4] = {};
    GLboolean depth = GL_FALSE;
    gl::GetBooleanv(GL_COLOR_WRITEMASK, color);
    gl::GetBooleanv(GL_DEPTH_WRITEMASK, &depth);
    for (GLboolean c : color) EXPECT_EQ(c, bColor ? GL_TRUE : GL_FALSE);
    EXPECT_EQ(depth, bDepth ? GL_TRUE : GL_FALSE);
}

// Pixel columns in which some pixel is not black.
std::vector<bool> LitColumns(const P::Bitmap& bmp) {
    std::vector<bool> lit(bmp.GetWidth(), false);
    for (int y = 0; y < bmp.GetHeight(); ++y)
        for (int x = 0; x < bmp.GetWidth(); ++x)
            if (bmp.GetPixel(x, y).R > 100) lit[x] = true;
    return lit;
}

}  // namespace

// In the antialiased line phase an outline is drawn in a colour pass and a depth pass and
// leaves colour writes off; outside it, once and without touching the masks. Points and the
// single-pass line keep to one draw.
TEST_F(LinesTest, OutlinesDrawInOneOrTwoPasses) {
    enum Passes { pTwoStage, pSingle, pColorAndDepth };
    struct Case {
        const char* name;
        Passes passes;
        std::function<void()> draw;
    };
    const Case arrCases[] = {
        {"quad outline", pTwoStage, [&] { d.Quad->RenderBorder(); }},
        {"triangle outline", pTwoStage, [&] { d.Triangle->RenderBorder(); }},
        {"2-sided quad outline", pTwoStage, [&] { d.Quad2S->RenderBorder(); }},
        {"line", pTwoStage, [&] { d.Line->RenderBorder(); }},
        {"overlapping line", pTwoStage, [&] { d.Line->RenderBorderOverlap(); }},
        {"line list", pTwoStage,
         [&] {
             d.LineArray->AddLine(0, 0, 0, 1, 1, 1);
             d.LineArray->RenderBorder();
         }},
        {"line strip", pTwoStage,
         [&] {
             d.LineStrip->AddPoint(0, 0, 0);
             d.LineStrip->AddPoint(1, 0, 0);
             d.LineStrip->AddPoint(1, 1, 0);
             d.LineStrip->RenderBorder();
         }},
        {"single-pass line", pSingle, [&] { d.Line->RenderBorderSinglePass(); }},
        {"point", pColorAndDepth, [&] { d.Point->RenderBorder(); }},
        {"point stream", pColorAndDepth,
         [&] {
             d.Point->BeginPoints(2.0f);
             gl::Vertex3f(0, 0, 0);
             d.Point->EndPoints();
         }},
    };
    for (const Case& c : arrCases)
        for (bool bTwoStages : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (bTwoStages ? ", two stages" : ", one stage"));
            d.m_bRenderLinesOnTwoStages = bTwoStages;
            // Colour writes start off so that a pass that turns them on shows.
            gl::ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            gl::DepthMask(GL_TRUE);
            gl::ScopedRecording rec;
            c.draw();
            if (!bTwoStages || c.passes == pSingle) {
                EXPECT_EQ(DrawCount(rec.Log()), 1u);
                EXPECT_TRUE(Masks(rec.Log()).empty());
                ExpectWriteMasks(false, true);
            } else if (c.passes == pColorAndDepth) {
                EXPECT_EQ(DrawCount(rec.Log()), 1u);
                EXPECT_EQ(Masks(rec.Log()), (std::vector<std::string>{"glDepthMask+", "glColorMask+"}));
                ExpectWriteMasks(true, true);
            } else {
                EXPECT_EQ(DrawCount(rec.Log()), 2u);
                EXPECT_EQ(Masks(rec.Log()),
                          (std::vector<std::string>{"glDepthMask-", "glColorMask+", "glDepthMask+", "glColorMask-"}));
                ExpectWriteMasks(false, true);
                // Both passes draw the same thing.
                const auto vertices = Vectors(rec.Log(), "glVertex3f");
                ASSERT_EQ(vertices.size() % 2, 0u);
                for (std::size_t i = 0; i < vertices.size() / 2; ++i)
                    EXPECT_TRUE(Near(vertices[i], vertices[i + vertices.size() / 2])) << i;
                const auto draws = Draws(rec.Log());
                if (!draws.empty()) {
                    EXPECT_EQ(draws.front(), draws.back());
                }
            }
        }
}

TEST_F(LinesTest, OverlappingLineRestoresTheDepthRange) {
    gl::ScopedRecording rec;
    d.Line->RenderBorderOverlap();
    const auto ranges = rec->Of("glDepthRange");
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].args, (std::vector<double>{0.0, 0.999}));
    EXPECT_EQ(ranges[1].args, (std::vector<double>{0.0, 1.0}));
    // The compressed range is in effect for the draws and only for them.
    const auto names = rec->Names();
    EXPECT_EQ(names.front(), "glDepthRange");
    EXPECT_EQ(names.back(), "glDepthRange");
    GLdouble range[2] = {-1, -1};
    gl::GetDoublev(GL_DEPTH_RANGE, range);
    EXPECT_EQ(range[0], 0.0);
    EXPECT_EQ(range[1], 1.0);
}

TEST_F(LinesTest, FullLineListDrawsItselfAndKeepsTheNewLine) {
    Z::GLLineArray& list = *d.LineArray;
    gl::ScopedRecording rec;
    for (int i = 0; i < 64; ++i) list.AddLine(float(i), 0, 0, float(i), 1, 0);
    EXPECT_EQ(DrawCount(rec.Log()), 0u);
    EXPECT_EQ(list.GetLinesCount(), 64);
    list.AddLine(Z::GLVector(64, 0, 0), Z::GLVector(64, 1, 0));
    EXPECT_EQ(Draws(rec.Log()), (std::vector<std::pair<double, double>>{{GL_LINES, 128}}));
    EXPECT_EQ(list.GetLinesCount(), 1);
    list.RenderBorder();
    EXPECT_EQ(Draws(rec.Log()).back(), (std::pair<double, double>{GL_LINES, 2}));
    EXPECT_EQ(list.GetLinesCount(), 0);
    // Nothing pending still issues a draw, of nothing.
    list.RenderBorder();
    EXPECT_EQ(Draws(rec.Log()).back(), (std::pair<double, double>{GL_LINES, 0}));
}

TEST_F(LinesTest, FullLineStripDrawsItselfAndGoesOnFromItsLastVertex) {
    Z::GLLineStrip& strip = *d.LineStrip;
    gl::ScopedRecording rec;
    for (int i = 0; i < 64; ++i) strip.AddPoint(float(i), 0, 0);
    EXPECT_EQ(DrawCount(rec.Log()), 0u);
    strip.AddPoint(Z::GLVector(64, 0, 0));
    EXPECT_EQ(Draws(rec.Log()), (std::vector<std::pair<double, double>>{{GL_LINE_STRIP, 64}}));
    EXPECT_EQ(strip.GetVertexCount(), 2);
    strip.RenderBorder();
    EXPECT_EQ(Draws(rec.Log()).back(), (std::pair<double, double>{GL_LINE_STRIP, 2}));
    EXPECT_EQ(strip.GetVertexCount(), 0);
    // RenderBorder ended the strip: the next one starts afresh.
    strip.AddPoint(5, 5, 0);
    EXPECT_EQ(strip.GetVertexCount(), 1);
    strip.RenderBorder();
}

// The lines really reach the picture: 65 short lines through the 64-line list, and a 65-vertex
// strip whose two parts join without a gap.
TEST(LinesPixels, OverflowingListAndStripLeaveNoGap) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(140, 8), -1);
    d.SetEnableAntialiasing(false);
    for (bool bStrip : {false, true}) {
        SCOPED_TRACE(bStrip ? "strip" : "list");
        d.scene = [&](TestDevice& dev) {
            ClearTo(0, 0, 0);
            PixelProjection(dev);
            dev.ActivateLineRendering();
            gl::Color4f(1, 1, 1, 1);
            for (int i = 0; i < 65; ++i) {
                const float x = 2.5f + 2.0f * float(i);
                if (bStrip)
                    dev.LineStrip->AddPoint(x - 0.5f, 4.5f, 0);
                else
                    dev.LineArray->AddLine(x, 1, 0, x, 7, 0);
            }
            if (bStrip)
                dev.LineStrip->RenderBorder();
            else
                dev.LineArray->RenderBorder();
            dev.DeactivateLineRendering();
        };
        d.Render();
        const std::vector<bool> lit = LitColumns(d.Output());
        if (bStrip) {
            // From the first vertex at x = 2 to the last at x = 130; the join lies at x = 128.
            for (int x = 3; x < 130; ++x) EXPECT_TRUE(lit[x]) << "column " << x;
        } else {
            for (int i = 0; i < 65; ++i) EXPECT_TRUE(lit[2 + 2 * i]) << "line " << i;
            EXPECT_FALSE(lit[3]);
        }
    }
}

TEST_F(LinesTest, BuffersAreCheckedAndReleased) {
    // Capacities that cannot work are refused: a strip must keep its last vertex when it is
    // full, so it needs two.
    {
        Z::GLLineArray list;
        EXPECT_THROW(list.Init(&d, 0), P::ArgumentException);
        EXPECT_THROW(list.Init(&d, -5), P::ArgumentException);
        Z::GLLineStrip strip;
        EXPECT_THROW(strip.Init(&d, 1), P::ArgumentException);
        EXPECT_THROW(strip.Init(&d, INT32_MIN), P::ArgumentException);
    }
    // Buffers that cannot be had report the operation.
    const struct {
        const char* message;
        std::function<void()> init;
    } arrTooLarge[] = {
        {"Cannot allocate vertex memory in GLLineArray::Init", [&] { Z::GLLineArray().Init(&d, INT32_MAX); }},
        {"Cannot allocate vertex memory in GLLineArray::Init", [&] { Z::GLLineArray().Init(&d, 0x7FFFFFFF / 24 + 1); }},
        {"Cannot allocate vertex memory in GLLineStrip::Init", [&] { Z::GLLineStrip().Init(&d, INT32_MAX); }},
    };
    for (const auto& c : arrTooLarge) {
        try {
            c.init();
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const P::OutOfMemoryException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }

    // A small list and strip at work, then without their buffers.
    Z::GLLineArray list;
    list.Init(&d, 3);
    Z::GLLineStrip strip;
    strip.Init(&d, 2);
    {
        gl::ScopedRecording rec;
        for (int i = 0; i < 4; ++i) list.AddLine(0, 0, 0, 1, 1, 1);
        EXPECT_EQ(Draws(rec.Log()), (std::vector<std::pair<double, double>>{{GL_LINES, 6}}));
        for (int i = 0; i < 3; ++i) strip.AddPoint(float(i), 0, 0);
        EXPECT_EQ(Draws(rec.Log()).back(), (std::pair<double, double>{GL_LINE_STRIP, 2}));
        EXPECT_EQ(strip.GetVertexCount(), 2);
    }
    // A failed Init leaves no buffer behind, and neither does Dispose (twice is harmless).
    EXPECT_THROW(list.Init(&d, INT32_MAX), P::OutOfMemoryException);
    EXPECT_EQ(list.GetMaxLines(), 0);
    EXPECT_EQ(list.GetLinesCount(), 0);
    EXPECT_THROW(list.AddLine(0, 0, 0, 1, 1, 1), Z::GLException);
    strip.Dispose();
    strip.Dispose();
    EXPECT_EQ(strip.GetMaxVertices(), 0);
    EXPECT_THROW(strip.AddPoint(0, 0, 0), Z::GLException);
    {
        gl::ScopedRecording rec;
        list.RenderBorder();
        strip.RenderBorder();
        EXPECT_EQ(Draws(rec.Log()), (std::vector<std::pair<double, double>>{{GL_LINES, 0}, {GL_LINE_STRIP, 0}}));
    }
    // Init again gives a fresh buffer.
    strip.Init(&d, 4);
    strip.AddPoint(1, 2, 3);
    EXPECT_EQ(strip.GetVertexCount(), 1);
}

TEST_F(LinesTest, PointSizeIsPassedOnAsItIs) {
    Z::GLPoint& point = *d.Point;
    EXPECT_EQ(point.GetPointSize(), 1.0f);
    point.v = {1, 2, 3};
    for (float fSize : {3.5f, 0.0f, -2.0f}) {
        SCOPED_TRACE(fSize);
        point.SetPointSize(fSize);
        EXPECT_EQ(point.GetPointSize(), fSize);
        gl::ScopedRecording rec;
        point.RenderBorder();
        const auto sizes = rec->Of("glPointSize");
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_EQ(float(sizes[0].args[0]), fSize);
        EXPECT_EQ(Begins(rec.Log(), GL_POINTS), 1);
        const auto v = Vectors(rec.Log(), "glVertex3f");
        ASSERT_EQ(v.size(), 1u);
        EXPECT_TRUE(Near(v[0], {1, 2, 3}));
    }
    // Sizes of 0 and below are OpenGL's to refuse, which it reports on purpose here.
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_VALUE));
    // A size OpenGL accepts stays set afterwards.
    point.SetPointSize(3.5f);
    point.RenderBorder();
    point.BeginPoints(2.5f);
    point.EndPoints();
    GLfloat fNow = 0;
    gl::GetFloatv(GL_POINT_SIZE, &fNow);
    EXPECT_EQ(fNow, 2.5f);
    EXPECT_EQ(point.GetPointSize(), 3.5f);
}
