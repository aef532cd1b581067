// The flat markers: settings and the device's instances, the worked figures (the cut-corner
// rectangle's cut, the overlay triangle's apex, the ellipse's loop), batching, the line passes
// of the scene markers against the single pass of the overlay ones, both sides of the scene
// markers on screen, and the overlay markers upright in pixel space.
#include <ZARazi/GLMarkers.h>
#include <ZARazi/GLVertexArray.h>
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "tests/RoundShapeTestSupport.h"

using namespace ZARaziTest;

namespace {

using DrawList = std::vector<std::pair<double, double>>;

class CutEdgeProbe : public Z::GLCutEdgeRect {
public:
    using GLCutEdgeRect::CalcEdgeSize;
};

class MarkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        d.Init(true, nullptr, P::Size(64, 64), -1);
        ASSERT_TRUE(d.SelectContext(true));
        va = d.GetVertexArray();
    }
    void TearDown() override {
        d.SetTextureNF(nullptr, nullptr);
        d.m_bRenderLinesOnTwoStages = true;
        gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl::DepthMask(GL_TRUE);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        d.SelectContext(false);
    }
    static void Box(Z::GLAxisParallelPrimitive& m, Z::GLVector c, Z::GLVector dims) {
        m.Center = c;
        m.Dimensions = dims;
    }
    // The points a recording drew from arrays, draw by draw.
    static std::vector<std::vector<Z::GLVector>> ArrayPoints(const gl::CallLog& log) {
        std::vector<std::vector<Z::GLVector>> out;
        for (const auto& a : log.m_arrArrays) {
            out.emplace_back();
            for (std::size_t i = 0; i + 2 < a.vertices.size(); i += 3)
                out.back().emplace_back(a.vertices[i], a.vertices[i + 1], a.vertices[i + 2]);
        }
        return out;
    }

    TestDevice d;
    Z::GLVertexArray* va = nullptr;
};

}  // namespace

TEST(Markers, DefaultsClampsAndDeviceInstances) {
    Z::GLEllipse ellipse;
    EXPECT_EQ(ellipse.GetLevelOfDetail(), 32);
    const std::pair<int32_t, int32_t> arrEllipse[] = {{0, 1}, {-4, 1}, {1000, 512}, {512, 512}, {INT32_MAX, 512}};
    for (const auto& [nIn, nOut] : arrEllipse) {
        ellipse.SetLevelOfDetail(nIn);
        EXPECT_EQ(ellipse.GetLevelOfDetail(), nOut) << nIn;
    }
    Z::GLSmoothEdgeRect2D rounded;
    EXPECT_EQ(rounded.GetLevelOfDetail(), 32);
    EXPECT_EQ(rounded.GetEdgePercent(), 25.0f);
    rounded.SetLevelOfDetail(65);
    EXPECT_EQ(rounded.GetLevelOfDetail(), 64);
    rounded.SetLevelOfDetail(0);
    EXPECT_EQ(rounded.GetLevelOfDetail(), 1);
    // The cut is taken as it is.
    rounded.SetEdgePercent(-7.5f);
    EXPECT_EQ(rounded.GetEdgePercent(), -7.5f);

    TestDevice d;
    d.Init(true, nullptr, P::Size(8, 8), -1);
    const Z::GLPrimitive* arrInstances[] = {d.Diamond2D.get(), d.Triangle2D.get(), d.InvertedTriangle2D.get(),
                                            d.Rectangle.get(), d.Rectangle2D.get(), d.Ellipse.get(),
                                            d.Ellipse2D.get(), d.CutEdgeRect.get(), d.CutEdgeRect2D.get(),
                                            d.SmoothEdgeRect2D.get(), d.Star.get(), d.Cross.get(),
                                            d.DiagonalCross.get()};
    for (const Z::GLPrimitive* p : arrInstances) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetDevice(), &d);
    }
}

// 100 × 40 at 25 percent: the cut is 10 and the loop starts 10 below the top-left corner; at
// 60 percent the cut would be 24 and is held at 20, so the short sides shrink to points.
TEST_F(MarkerTest, CutCornerRectangleFigures) {
    CutEdgeProbe probe;
    Box(probe, {0, 0, 0}, {100, 40, 0});
    EXPECT_FLOAT_EQ(probe.CalcEdgeSize(), 10.0f);
    probe.SetEdgePercent(60);
    EXPECT_FLOAT_EQ(probe.CalcEdgeSize(), 20.0f);
    // A tall marker cuts by its width.
    Box(probe, {0, 0, 0}, {30, 80, 0});
    probe.SetEdgePercent(25);
    EXPECT_FLOAT_EQ(probe.CalcEdgeSize(), 7.5f);

    for (bool bOverlay : {false, true}) {
        SCOPED_TRACE(bOverlay ? "2D" : "3D");
        Z::GLCutEdgeRect& m = bOverlay ? static_cast<Z::GLCutEdgeRect&>(*d.CutEdgeRect2D) : *d.CutEdgeRect;
        Box(m, {50, 20, 0.5f}, {100, 40, 0});
        m.SetEdgePercent(25);
        {
            gl::ScopedRecording rec;
            m.RenderBorder();
            va->FlushArrays();
            const auto loops = ArrayPoints(rec.Log());
            ASSERT_EQ(loops.size(), bOverlay ? 1u : 2u);
            const std::vector<Z::GLVector> expected = {{0, 10, 0.5f},  {10, 0, 0.5f},  {90, 0, 0.5f},  {100, 10, 0.5f},
                                                       {100, 30, 0.5f}, {90, 40, 0.5f}, {10, 40, 0.5f}, {0, 30, 0.5f}};
            // The loop as its eight segments, each from a corner to the next.
            ASSERT_EQ(loops[0].size(), 16u);
            for (std::size_t i = 0; i < 8; ++i) {
                EXPECT_TRUE(Near(loops[0][2 * i], expected[i])) << i << Text(loops[0][2 * i]);
                EXPECT_TRUE(Near(loops[0][2 * i + 1], expected[(i + 1) % 8])) << i;
            }
            EXPECT_EQ(Draws(rec.Log()), DrawList(bOverlay ? 1 : 2, {GL_LINES, 16}));
        }
        m.SetEdgePercent(60);
        gl::ScopedRecording rec;
        m.Render();
        // The strip's first two vertices (the left side) meet half-way down.
        const auto strips = ArrayPoints(rec.Log());
        ASSERT_EQ(strips.size(), bOverlay ? 1u : 2u);
        EXPECT_TRUE(Near(strips[0][0], {0, 20, 0.5f}));
        EXPECT_TRUE(Near(strips[0][1], {0, 20, 0.5f}));
        EXPECT_TRUE(Near(strips[0][6], {100, 20, 0.5f}));
        EXPECT_EQ(Draws(rec.Log()), DrawList(bOverlay ? 1 : 2, {GL_TRIANGLE_STRIP, 8}));
    }
}

// A 10 × 10 overlay triangle centred at (50, 50) has its apex at (50, 45), the top of the
// overlay, and its base on y = 55; the inverted one the other way round. The diamond runs
// through the midpoints of the sides.
TEST_F(MarkerTest, OverlayTriangleApexAndDiamond) {
    struct Case {
        Z::GLAxisParallelPrimitive* m;
        GLenum mode;
        std::vector<Z::GLVector> corners;
    };
    const Case arrCases[] = {
        {d.Triangle2D.get(), GL_TRIANGLES, {{50, 45, 0}, {45, 55, 0}, {55, 55, 0}}},
        {d.InvertedTriangle2D.get(), GL_TRIANGLES, {{50, 55, 0}, {55, 45, 0}, {45, 45, 0}}},
        {d.Diamond2D.get(), GL_QUADS, {{50, 45, 0}, {45, 50, 0}, {50, 55, 0}, {55, 50, 0}}},
    };
    for (const Case& c : arrCases) {
        Box(*c.m, {50, 50, 0}, {10, 10, 0});
        va->FlushArrays();
        gl::ScopedRecording rec;
        c.m->Render();
        EXPECT_TRUE(rec->Calls().empty());
        ASSERT_EQ(va->GetCount(), int32_t(c.corners.size()));
        EXPECT_EQ(va->GetMode(), uint32_t(c.mode));
        for (std::size_t i = 0; i < c.corners.size(); ++i) {
            const Z::GLInternalVector& v = va->GetVertices()[i];
            EXPECT_TRUE(Near({v.x, v.y, v.z}, c.corners[i])) << i;
        }
        // The outline closes on its first corner: segments round to the apex, or a loop.
        c.m->RenderBorder();
        va->FlushArrays();
        const auto outline = ArrayPoints(rec.Log());
        ASSERT_EQ(outline.size(), 2u);
        EXPECT_EQ(outline[0].size(), c.corners.size());
        ASSERT_EQ(outline[1].size(), 2 * (c.mode == GL_TRIANGLES ? 3u : 4u));
        EXPECT_TRUE(Near(outline[1][0], c.corners[0]));
        EXPECT_TRUE(Near(outline[1].back(), c.corners[0]));
        EXPECT_EQ(rec->Count("glNormal3f"), 0u);
        EXPECT_EQ(va->GetCount(), 0);
    }
}

// The ellipse's loop has 2 × LevelOfDetail points, as many segments; at 512 they take the
// array twice over. The fan starts at angle 0 and ends on the rim at exactly 2π.
TEST_F(MarkerTest, EllipseLoopAndFan) {
    struct Case {
        int32_t nLevel;
        DrawList draws;
    };
    const Case arrCases[] = {{1, DrawList(2, {GL_LINES, 4})},
                             {32, DrawList(2, {GL_LINES, 128})},
                             {512, DrawList(4, {GL_LINES, 1024})}};
    for (const auto& [nLevel, draws] : arrCases) {
        SCOPED_TRACE(nLevel);
        d.Ellipse->SetLevelOfDetail(nLevel);
        Box(*d.Ellipse, {1, 2, 3}, {4, 2, 0});
        gl::ScopedRecording rec;
        EXPECT_NO_THROW(d.Ellipse->RenderBorder());
        va->FlushArrays();
        EXPECT_EQ(Draws(rec.Log()), draws);
        rec->Clear();
        d.Ellipse->Render();
        const auto v = Vectors(rec.Log(), "glVertex3f");
        ASSERT_GE(v.size(), std::size_t(2 * nLevel + 2));
        EXPECT_TRUE(Near(v[0], {1, 2, 3}));
        EXPECT_TRUE(Near(v[1], {3, 2, 3}));
        EXPECT_TRUE(Near(v.back(), {3, 2, 3}));
        for (std::size_t i = 1; i < v.size(); ++i) {
            const float u = (v[i].x - 1) / 2, w = v[i].y - 2;
            EXPECT_NEAR(u * u + w * w, 1.0f, 1e-5f) << i;
        }
        // One normal for the whole fan.
        const auto normals = Vectors(rec.Log(), "glNormal3f");
        ASSERT_EQ(normals.size(), 1u);
        EXPECT_TRUE(Near(normals[0], {0, 0, 1}));
    }
}

// Ten scene rectangles wait in the shared array and are drawn in one call of 80 vertices, front
// and back with their normals.
TEST_F(MarkerTest, RectanglesBatchWithBothSides) {
    va->FlushArrays();
    gl::ScopedRecording rec;
    for (int i = 0; i < 10; ++i) {
        Box(*d.Rectangle, {float(i), 0, 0.5f}, {0.8f, 2, 0});
        d.Rectangle->Render();
    }
    EXPECT_TRUE(rec->Calls().empty());
    ASSERT_EQ(va->GetCount(), 80);
    for (int i = 0; i < 80; ++i) EXPECT_EQ(va->GetNormals()[i].z, (i % 8) < 4 ? 1.0f : -1.0f) << i;
    gl::EnableClientState(GL_NORMAL_ARRAY);
    va->FlushArrays();
    gl::DisableClientState(GL_NORMAL_ARRAY);
    EXPECT_EQ(Draws(rec.Log()), (DrawList{{GL_QUADS, 80}}));
    const std::vector<Poly> polys = DrawnPolygons(rec.Log());
    ASSERT_EQ(polys.size(), 20u);
    // Each face winds towards its own normal, the front to +z and the back to −z.
    ExpectNormalsFollowWinding(polys);
    // A rectangle is closed as a sheet of two faces.
    ExpectClosedSurface({polys[0], polys[1]});
}

// Outlines wait in the batch as independent segments. Scene outlines take the colour and the
// depth pass when two-stage lines are on and leave the masks alone otherwise; overlay outlines
// are drawn once and never touch the masks. With a stipple, loops and strips are drawn at once
// as loops and strips, so that the pattern runs on round the corners.
TEST_F(MarkerTest, OutlinePasses) {
    struct Case {
        const char* name;
        Z::GLAxisParallelPrimitive* m;
        bool bOverlay;
        GLenum mode;
        double nVertices;
    };
    d.Ellipse->SetLevelOfDetail(8);
    d.Ellipse2D->SetLevelOfDetail(8);
    const Case arrCases[] = {
        {"rectangle", d.Rectangle.get(), false, GL_LINE_LOOP, 4},
        {"ellipse", d.Ellipse.get(), false, GL_LINE_LOOP, 16},
        {"cut-corner rectangle", d.CutEdgeRect.get(), false, GL_LINE_LOOP, 8},
        {"star", d.Star.get(), false, GL_LINES, 8},
        {"cross", d.Cross.get(), false, GL_LINES, 4},
        {"diagonal cross", d.DiagonalCross.get(), false, GL_LINES, 4},
        {"2D rectangle", d.Rectangle2D.get(), true, GL_LINE_LOOP, 4},
        {"2D ellipse", d.Ellipse2D.get(), true, GL_LINE_LOOP, 16},
        {"2D cut-corner rectangle", d.CutEdgeRect2D.get(), true, GL_LINE_LOOP, 8},
        {"2D triangle", d.Triangle2D.get(), true, GL_LINE_STRIP, 4},
        {"2D inverted triangle", d.InvertedTriangle2D.get(), true, GL_LINE_STRIP, 4},
        {"2D diamond", d.Diamond2D.get(), true, GL_LINE_LOOP, 4},
    };
    const std::vector<std::string> twoPasses = {"glDepthMask-", "glColorMask+", "glDepthMask+", "glColorMask-"};
    for (bool bStippled : {false, true})
        for (bool bTwoStages : {true, false}) {
            d.m_bRenderLinesOnTwoStages = bTwoStages;
            d.SetLinePropertiesNF(1.0f, bStippled ? 0x0F0F : 0xFFFF, 1);
            for (const Case& c : arrCases) {
                SCOPED_TRACE(std::string(c.name) + (bTwoStages ? ", two stages" : "") + (bStippled ? ", stippled" : ""));
                Box(*c.m, {5, 6, 0.5f}, {4, 2, 0});
                const bool bTwice = bTwoStages && !c.bOverlay;
                const bool bWhole = bStippled && c.mode != GL_LINES;
                gl::ScopedRecording rec;
                c.m->RenderBorder();
                if (!bWhole) {
                    EXPECT_TRUE(Draws(rec.Log()).empty());
                    c.m->RenderBorder();  // a second outline joins the first
                    va->FlushArrays();
                }
                const double nSegments = c.mode == GL_LINES ? c.nVertices / 2
                                         : c.mode == GL_LINE_STRIP ? c.nVertices - 1
                                                                   : c.nVertices;
                const DrawList expected = bWhole ? DrawList(bTwice ? 2 : 1, {c.mode, c.nVertices})
                                                 : DrawList(bTwice ? 2 : 1, {GL_LINES, 4 * nSegments});
                EXPECT_EQ(Draws(rec.Log()), expected);
                EXPECT_EQ(MaskCalls(rec.Log()), bTwice ? twoPasses : std::vector<std::string>());
                EXPECT_EQ(va->GetCount(), 0);
                gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            }
        }
    d.SetLinePropertiesNF(1.0f, 0xFFFF, 1);
    // The star's strokes: across, up and both diagonals, all through the centre.
    d.m_bRenderLinesOnTwoStages = false;
    Box(*d.Star, {5, 6, 0.5f}, {4, 2, 0});
    gl::ScopedRecording rec;
    d.Star->RenderBorder();
    va->FlushArrays();
    const auto strokes = ArrayPoints(rec.Log());
    ASSERT_EQ(strokes.size(), 1u);
    for (std::size_t i = 0; i < 8; i += 2) {
        Z::GLVector mid;
        mid.Add(strokes[0][i], strokes[0][i + 1]);
        mid.Multiply(mid, 0.5f);
        EXPECT_TRUE(Near(mid, {5, 6, 0.5f})) << i;
    }
    // The rounded rectangle's outline is one immediate loop, drawn after the outlines batched
    // before it; the 3D one draws nothing at all.
    d.Rectangle2D->RenderBorder();
    rec->Clear();
    d.SmoothEdgeRect2D->RenderBorder();
    EXPECT_EQ(Draws(rec.Log()), (DrawList{{GL_LINES, 8}}));
    EXPECT_EQ(Begins(rec.Log(), GL_LINE_LOOP), 1);
    EXPECT_TRUE(MaskCalls(rec.Log()).empty());
    rec->Clear();
    Z::GLSmoothEdgeRect sheet;
    sheet.Init(&d);
    sheet.Render();
    sheet.RenderBorder();
    EXPECT_TRUE(rec->Calls().empty());
}

// With back faces culled, every scene marker still shows from behind as well as from the front.
TEST(MarkerPixels, SceneMarkersShowFromBothSides) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(48, 48), -1);
    const std::function<void(TestDevice&)> arrDraws[] = {
        [](TestDevice& dev) { dev.Rectangle->Render(); },
        [](TestDevice& dev) { dev.Ellipse->Render(); },
        [](TestDevice& dev) { dev.CutEdgeRect->Render(); },
    };
    Z::GLAxisParallelPrimitive* arrShapes[] = {d.Rectangle.get(), d.Ellipse.get(), d.CutEdgeRect.get()};
    for (int k = 0; k < 3; ++k)
        for (float fTurn : {0.0f, 180.0f}) {
            SCOPED_TRACE(std::to_string(k) + (fTurn != 0 ? " from behind" : ""));
            bool bCullingAfter = false;
            d.scene = [&](TestDevice& dev) {
                ClearTo(0, 0, 0);
                CenteredOrtho(dev, 2.0f);
                gl::Rotatef(fTurn, 0, 1, 0);
                dev.ActivatePolygonRendering();
                dev.EnableCulling();
                gl::Color4f(1, 1, 1, 1);
                arrShapes[k]->Center = {0.013f, -0.021f, 0.3f};
                arrShapes[k]->Dimensions = {2.5f, 1.5f, 0};
                arrDraws[k](dev);
                dev.FlushArrays();
                bCullingAfter = gl::IsEnabled(GL_CULL_FACE) == GL_TRUE;
                dev.DeactivatePolygonRendering();
                dev.DisableCulling();
            };
            d.Render();
            EXPECT_TRUE(bCullingAfter);
            int nLit = 0;
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 48; ++x) nLit += d.Output().GetPixel(x, y).R > 128 ? 1 : 0;
            // About 2.5 × 1.5 of 4 × 4 units of the picture, less the cut corners.
            EXPECT_GT(nLit, 400);
            EXPECT_LT(nLit, 560);
        }
}

// In the overlay, pixels with y down: the triangle's apex is at the top, the inverted one's at
// the bottom; the rounded and cut rectangles leave their corners empty.
TEST(MarkerPixels, OverlayMarkersInPixelSpace) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(64, 64), -1);
    struct Case {
        const char* name;
        Z::GLAxisParallelPrimitive* m;
        std::vector<std::pair<int, int>> lit, dark;
    };
    const Case arrCases[] = {
        {"triangle", d.Triangle2D.get(), {{32, 16}, {14, 50}, {50, 50}}, {{14, 14}, {50, 14}}},
        {"inverted triangle", d.InvertedTriangle2D.get(), {{32, 48}, {14, 14}, {50, 14}}, {{14, 50}, {50, 50}}},
        {"diamond", d.Diamond2D.get(), {{32, 32}, {32, 14}, {14, 32}}, {{14, 14}, {50, 50}}},
        {"rounded rectangle", d.SmoothEdgeRect2D.get(), {{32, 32}, {32, 13}, {13, 32}}, {{12, 12}, {51, 51}}},
        {"cut-corner rectangle", d.CutEdgeRect2D.get(), {{32, 32}, {32, 13}, {13, 32}}, {{13, 13}, {50, 50}}},
        {"ellipse", d.Ellipse2D.get(), {{32, 32}, {32, 13}, {13, 32}}, {{14, 14}, {50, 50}}},
        {"rectangle", d.Rectangle2D.get(), {{32, 32}, {13, 13}, {50, 50}}, {{10, 32}, {32, 54}}},
    };
    for (const Case& c : arrCases) {
        SCOPED_TRACE(c.name);
        d.scene = [&](TestDevice& dev) {
            ClearTo(0, 0, 0);
            dev.GetRenderSurface()->SetViewport(0, 0, 64, 64);
            gl::MatrixMode(GL_PROJECTION);
            gl::LoadIdentity();
            gl::Ortho(0, 64, 64, 0, -1, 1);
            gl::MatrixMode(GL_MODELVIEW);
            gl::LoadIdentity();
            dev.Activate2DRendering();
            dev.Activate2DPolygons(false);
            gl::Color4f(1, 1, 1, 1);
            c.m->Center = {32, 32, 0.5f};
            c.m->Dimensions = {40, 40, 0};
            c.m->Render();
            dev.Deactivate2DPolygons();
            dev.Deactivate2DRendering();
        };
        d.Render();
        for (const auto& [x, y] : c.lit) EXPECT_GT(d.Output().GetPixel(x, y).R, 128) << x << ", " << y;
        for (const auto& [x, y] : c.dark) EXPECT_LT(d.Output().GetPixel(x, y).R, 64) << x << ", " << y;
    }
}

// A rectangle given directly is drawn at once as a strip from its bottom-left corner.
TEST_F(MarkerTest, OverlayRectangleGivenDirectly) {
    gl::ScopedRecording rec;
    d.Rectangle2D->Render(P::RectangleF(10, 20, 30, 5), 0.25f);
    EXPECT_EQ(Begins(rec.Log(), GL_TRIANGLE_STRIP), 1);
    const auto v = Vectors(rec.Log(), "glVertex3f");
    const std::vector<Z::GLVector> expected = {{10, 25, 0.25f}, {40, 25, 0.25f}, {10, 20, 0.25f}, {40, 20, 0.25f}};
    ASSERT_EQ(v.size(), expected.size());
    for (std::size_t i = 0; i < v.size(); ++i) EXPECT_TRUE(Near(v[i], expected[i])) << i;
    EXPECT_EQ(va->GetCount(), 0);
}
