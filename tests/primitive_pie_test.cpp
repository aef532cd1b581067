// The pie slice and the smooth-edge pie slice: defaults and limits, the polygons each draws,
// closed outward-wound slices, normals while unlit, texture planes and their order, the
// rounded rims' radii, the restored centre, the slice outline and sweeps that never end.
#include <ZARazi/GLBar.h>
#include <ZARazi/GLPies.h>
#include <ZARazi/GLVertexArray.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

#include "tests/RoundShapeTestSupport.h"

using namespace ZARaziTest;

namespace {

constexpr float c_fPi = 3.14159274f;

using DrawList = std::vector<std::pair<double, double>>;

class PieProbe : public Z::GLPie {
public:
    using GLPie::SetOuterSidesTextureFace;
    using GLPie::SetPieTextureFace;
    float Begin() const { return m_fBeginAngle; }
    float End() const { return m_fEndAngle; }
};

class SmoothPieProbe : public Z::GLSmoothEdgePie {
public:
    float Begin() const { return m_fBeginAngle; }
    float End() const { return m_fEndAngle; }
    float ElevationBegin() const { return m_fElevationAngleBegin; }
    float ElevationEnd() const { return m_fElevationAngleEnd; }
};

class PieTest : public ::testing::Test {
protected:
    void SetUp() override {
        d.Init(true, nullptr, P::Size(64, 64), -1);
        ASSERT_TRUE(d.SelectContext(true));
        va = d.GetVertexArray();
        white = WhitePicture();
        texture = MakeTexture(d, *white);
        pie.Init(&d);
        smooth.Init(&d);
    }
    void TearDown() override {
        d.SetTextureNF(nullptr, nullptr);
        d.SelectContext(false);
    }

    TestDevice d;
    Z::GLVertexArray* va = nullptr;
    std::unique_ptr<P::Bitmap> white;
    std::unique_ptr<Z::GLTexture> texture;
    Z::GLTextureMapper mapper;
    PieProbe pie;
    SmoothPieProbe smooth;
};

// Vertices between each glBegin and its glEnd, with the block's mode.
std::vector<std::pair<GLenum, int>> Blocks(const gl::CallLog& log) {
    std::vector<std::pair<GLenum, int>> out;
    for (const auto& c : log.Calls()) {
        const std::string name = c.name;
        if (name == "glBegin") out.emplace_back(GLenum(c.args[0]), 0);
        if (name == "glVertex3f") ++out.back().second;
    }
    return out;
}

// The order of draws, plane settings and immediate-mode blocks of a recording, repeats of
// planes and of one kind of block merged.
std::vector<std::string> Order(const gl::CallLog& log) {
    std::vector<std::string> order;
    for (const auto& c : log.Calls()) {
        const std::string name = c.name;
        std::string item;
        if (name == "glDrawArrays") item = "draw";
        if (name == "glTexGenfv") item = "planes";
        if (name == "glBegin") {
            switch (GLenum(c.args[0])) {
                case GL_TRIANGLE_FAN:
                    item = "fan";
                    break;
                case GL_QUAD_STRIP:
                    item = "strip";
                    break;
                case GL_QUADS:
                    item = "quads";
                    break;
                case GL_TRIANGLES:
                    item = "cap";
                    break;
                default:
                    item = "other";
            }
        }
        if (!item.empty() && (order.empty() || order.back() != item)) order.push_back(item);
    }
    return order;
}

}  // namespace

TEST(PieShapes, DefaultsAndLimits) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(8, 8), -1);
    ASSERT_NE(d.Pie, nullptr);
    ASSERT_NE(d.SmoothEdgePie, nullptr);
    EXPECT_EQ(d.Pie->GetDevice(), &d);
    EXPECT_EQ(d.SmoothEdgePie->GetDevice(), &d);

    PieProbe pie;
    EXPECT_EQ(pie.m_fRadius, 1.0f);
    EXPECT_EQ(pie.m_fDepth, 1.0f);
    EXPECT_EQ(pie.GetLevelOfDetail(), 34);
    EXPECT_EQ(pie.Begin(), 0.0f);
    EXPECT_EQ(pie.End(), 3.1415927f);
    SmoothPieProbe smooth;
    EXPECT_EQ(smooth.m_fRadius, 1.0f);
    EXPECT_EQ(smooth.m_fDepth, 1.0f);
    EXPECT_EQ(smooth.GetEdgePercent(), 25);
    EXPECT_EQ(smooth.GetLevelOfDetail(), 34);
    EXPECT_EQ(smooth.Begin(), 0.0f);
    EXPECT_EQ(smooth.End(), 6.2831855f);

    const std::pair<int32_t, int32_t> arrLevels[] = {{0, 1},     {-3, 1},    {INT32_MIN, 1}, {7, 7},
                                                     {200, 200}, {201, 200}, {10000, 200},   {INT32_MAX, 200}};
    for (const auto& [nIn, nOut] : arrLevels) {
        pie.SetLevelOfDetail(nIn);
        smooth.SetLevelOfDetail(nIn);
        EXPECT_EQ(pie.GetLevelOfDetail(), nOut) << nIn;
        EXPECT_EQ(smooth.GetLevelOfDetail(), nOut) << nIn;
    }
    const std::pair<int32_t, int32_t> arrPercents[] = {{-5, 0}, {80, 50}, {0, 0}, {50, 50}, {17, 17}, {INT32_MIN, 0}};
    for (const auto& [nIn, nOut] : arrPercents) {
        smooth.SetEdgePercent(nIn);
        EXPECT_EQ(smooth.GetEdgePercent(), nOut) << nIn;
    }
}

// The polygons of a slice whose steps come out exactly: front and back fans, band, two cut
// faces; with normals off the band and the cut faces go without, the fans keep theirs.
TEST_F(PieTest, PieDrawsFansBandAndCutFaces) {
    struct Case {
        const char* name;
        int32_t nLevel;
        float fBegin, fEnd;
        int nRim;  // rim points of each arc
    };
    const Case arrCases[] = {
        {"quarter in eighths", 4, 0, c_fPi / 2, 3},
        {"half in one step", 1, 0, c_fPi, 2},
        {"sweep shorter than a step", 4, 0, 0.1f, 2},
    };
    for (const Case& c : arrCases)
        for (bool bNormals : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (bNormals ? ", lit" : ", unlit"));
            d.m_bRenderNormals = bNormals;
            pie.SetLevelOfDetail(c.nLevel);
            pie.SetAngles(c.fBegin, c.fEnd);
            d.Bar->Render();
            gl::ScopedRecording rec;
            pie.Render();
            // Untextured, the pie leaves the shared array alone.
            EXPECT_TRUE(Draws(rec.Log()).empty());
            EXPECT_EQ(va->GetCount(), 24);
            const std::vector<std::pair<GLenum, int>> expected = {{GL_TRIANGLE_FAN, 1 + c.nRim},
                                                                  {GL_TRIANGLE_FAN, 1 + c.nRim},
                                                                  {GL_QUAD_STRIP, 2 * c.nRim},
                                                                  {GL_QUADS, 4},
                                                                  {GL_QUADS, 4}};
            EXPECT_EQ(Blocks(rec.Log()), expected);
            const auto normals = Vectors(rec.Log(), "glNormal3f");
            ASSERT_EQ(normals.size(), std::size_t(bNormals ? 2 + c.nRim + 2 : 2));
            EXPECT_TRUE(Near(normals.front(), {0, 0, 1}));
            if (!bNormals) {
                EXPECT_TRUE(Near(normals[1], {0, 0, -1}));
            }
            va->FlushArrays();
        }
    d.m_bRenderNormals = true;
}

// Immediate mode at any level: untextured the pending batch stays pending; textured only that
// batch is drawn from the shared array.
TEST_F(PieTest, SlicesDrawNothingOfTheirOwnFromTheSharedArrayAtAnyLevel) {
    for (int32_t nLevel : {1, 34, 200, 10000})
        for (bool bTextured : {false, true})
            for (bool bSmooth : {false, true}) {
                SCOPED_TRACE(std::to_string(nLevel) + (bTextured ? ", textured" : "") + (bSmooth ? ", smooth" : ""));
                pie.SetLevelOfDetail(nLevel);
                smooth.SetLevelOfDetail(nLevel);
                // An untextured batch left pending under the texture, so that the flush shows.
                d.SetTextureNF(nullptr, nullptr);
                d.Bar->Render();
                d.SetTextureNF(bTextured ? texture.get() : nullptr, &mapper);
                gl::ScopedRecording rec;
                EXPECT_NO_THROW(bSmooth ? smooth.Render() : pie.Render());
                const DrawList pending = {{GL_QUADS, 24}};
                EXPECT_EQ(Draws(rec.Log()), bTextured ? pending : DrawList());
                EXPECT_EQ(va->GetCount(), bTextured ? 0 : 24);
                va->FlushArrays();
            }
    d.SetTextureNF(nullptr, nullptr);
}

// Narrow, half, wide and full slices are closed solids lit on the outside.
TEST_F(PieTest, SlicesAreClosedWithNormalsOnTheOutside) {
    struct Case {
        const char* name;
        float fBegin, fEnd;
        int32_t nLevel;
    };
    const Case arrCases[] = {
        {"default half", 0, 3.1415927f, 34}, {"narrow", 0.4f, 1.3f, 34},  {"wide", -0.5f, 4.5f, 20},
        {"full", 0, 6.2831855f, 12},         {"coarse", 0, c_fPi / 2, 1}, {"thin", 2.0f, 2.01f, 34},
    };
    for (const Case& c : arrCases) {
        SCOPED_TRACE(c.name);
        pie.Center = {1, -2, 0.5f};
        pie.m_fRadius = 1.5f;
        pie.m_fDepth = 0.7f;
        pie.SetAngles(c.fBegin, c.fEnd);
        pie.SetLevelOfDetail(c.nLevel);
        gl::ScopedRecording rec;
        pie.Render();
        const std::vector<Poly> polys = RecordedPolygons(rec.Log());
        ExpectClosedSurface(polys);
        ExpectNormalsFollowWinding(polys);
        for (const Poly& p : polys)
            for (const auto& v : p.v) {
                EXPECT_LE(std::hypot(v.x - 1, v.y + 2), 1.5f + 1e-5f);
                EXPECT_NEAR(std::fabs(v.z - 0.5f), 0.35f, 1e-5f);
            }
    }
}

TEST_F(PieTest, SmoothEdgeSlicesAreClosedWithNormalsOnTheOutside) {
    struct Case {
        const char* name;
        int32_t nPercent;
        float fRadius, fDepth, fBegin, fEnd;
    };
    const Case arrCases[] = {
        {"default rounding", 25, 1.5f, 0.8f, 0.3f, 2.1f},
        {"full circle", 25, 1.5f, 0.8f, 0, 6.2831855f},
        {"wide", 30, 1.0f, 1.2f, 1.0f, 5.0f},
        // No rounding: the rims and their caps shrink to nothing.
        {"no rounding", 0, 1.5f, 0.8f, 0.3f, 2.1f},
        // Half the depth: the straight band has no height and the rim is one half tube.
        {"half tube rim", 50, 1.5f, 0.8f, 0.3f, 2.1f},
        {"deeper than wide", 50, 0.6f, 2.0f, 0.3f, 2.1f},
    };
    for (const Case& c : arrCases) {
        SCOPED_TRACE(c.name);
        smooth.Center = {1, -2, 0.5f};
        smooth.m_fRadius = c.fRadius;
        smooth.m_fDepth = c.fDepth;
        smooth.SetEdgePercent(c.nPercent);
        smooth.SetAngles(c.fBegin, c.fEnd);
        smooth.SetLevelOfDetail(16);
        gl::ScopedRecording rec;
        smooth.Render();
        const std::vector<Poly> polys = RecordedPolygons(rec.Log());
        ExpectClosedSurface(polys);
        ExpectNormalsFollowWinding(polys);
        for (const Poly& p : polys)
            for (const auto& v : p.v) {
                EXPECT_LE(std::hypot(v.x - 1, v.y + 2), c.fRadius + 1e-5f);
                EXPECT_LE(std::fabs(v.z - 0.5f), c.fDepth * 0.5f + 1e-5f);
            }
    }
}

// The rounding radius is the percentage of the smaller of radius and depth; the tube circle
// lies that far inside the rim. The centre comes back as it was, textured or not, and the back
// rim's elevations stay behind.
TEST_F(PieTest, SmoothEdgePieWritesItsRadiiAndRestoresItsCentre) {
    struct Case {
        int32_t nPercent;
        float fRadius, fDepth, r2;
    };
    const Case arrCases[] = {
        {25, 2.0f, 0.8f, 0.2f}, {25, 0.8f, 2.0f, 0.2f}, {50, 1.0f, 1.0f, 0.5f}, {0, 1.0f, 1.0f, 0.0f}};
    for (const Case& c : arrCases)
        for (bool bTextured : {false, true}) {
            SCOPED_TRACE(std::to_string(c.nPercent) + "% of " + std::to_string(c.fRadius) + " / " +
                         std::to_string(c.fDepth) + (bTextured ? ", textured" : ""));
            d.SetTextureNF(bTextured ? texture.get() : nullptr, &mapper);
            smooth.Center = {0.25f, 0.5f, -0.375f};
            smooth.m_fRadius1 = smooth.m_fRadius2 = 9;
            smooth.m_fRadius = c.fRadius;
            smooth.m_fDepth = c.fDepth;
            smooth.SetEdgePercent(c.nPercent);
            smooth.SetAngles(0.5f, 2.0f);
            smooth.Render();
            EXPECT_FLOAT_EQ(smooth.m_fRadius2, c.r2);
            EXPECT_FLOAT_EQ(smooth.m_fRadius1, c.fRadius - c.r2);
            EXPECT_EQ(smooth.Center.x, 0.25f);
            EXPECT_EQ(smooth.Center.y, 0.5f);
            EXPECT_EQ(smooth.Center.z, -0.375f);
            EXPECT_EQ(smooth.ElevationBegin(), 0.0f);
            EXPECT_EQ(smooth.ElevationEnd(), 1.5707964f);
        }
}

// Textured, the pie flushes the pending batch, then sets planes for the faces, the band and
// each cut face; the smooth-edge pie draws its rims under the faces' planes, and the caps of
// each cut face under that face's planes.
TEST_F(PieTest, TexturedSlicesSetPlanesBeforeEachGroupOfFaces) {
    pie.SetLevelOfDetail(8);
    pie.SetAngles(0.2f, 2.0f);
    smooth.SetLevelOfDetail(8);
    smooth.SetAngles(0.2f, 2.0f);
    for (bool bSmooth : {false, true}) {
        SCOPED_TRACE(bSmooth ? "smooth-edge pie" : "pie");
        d.Bar->Render();
        d.SetTextureNF(texture.get(), &mapper);
        gl::ScopedRecording rec;
        bSmooth ? smooth.Render() : pie.Render();
        const std::vector<std::string> expected =
            bSmooth ? std::vector<std::string>{"draw",   "planes", "strip", "fan",    "planes", "strip",
                                               "planes", "quads",  "cap",   "planes", "quads",  "cap"}
                    : std::vector<std::string>{"draw",   "planes", "fan",    "planes", "strip",
                                               "planes", "quads",  "planes", "quads"};
        EXPECT_EQ(Order(rec.Log()), expected);
        EXPECT_EQ(va->GetCount(), 0);
        d.SetTextureNF(nullptr, nullptr);
    }
}

// The faces take the slice rectangle along the bisector (the corners are left in the
// out-parameters); the band takes it stood on its side across the depth.
TEST_F(PieTest, PieTextureRectangle) {
    d.SetTextureNF(texture.get(), &mapper);
    pie.Center = {1, 2, 3};
    pie.m_fRadius = 2;
    pie.m_fDepth = 0.5f;
    struct Case {
        const char* name;
        float fBegin, fEnd;
        Z::GLVector a, b, c;
    };
    const float r2 = std::sqrt(2.0f);
    const Case arrCases[] = {
        // A quarter from 0: along the bisector at 45° from the centre side to the arc, as wide
        // as the chord from (3, 2) to (1, 4).
        {"quarter", 0, c_fPi / 2, {2 + r2, 1 + r2, 3}, {2, 1, 3}, {r2, 3 + r2, 3}},
        // Exactly a half turn in single precision counts as not below one: the rectangle runs
        // from the diameter to the top of the arc, 2 × R wide.
        {"half", 0, c_fPi, {3, 4, 3}, {3, 2, 3}, {-1, 4, 3}},
        // Three quarters: the bisector at 135°, the upper edge the chord behind the centre.
        {"three quarters", 0, 3 * c_fPi / 2, {1, 2 + 2 * r2, 3}, {2 + r2, 1 + r2, 3}, {1 - 2 * r2, 2, 3}},
    };
    for (const Case& c : arrCases) {
        SCOPED_TRACE(c.name);
        pie.SetAngles(c.fBegin, c.fEnd);
        Z::GLInternalVector a, b, e;
        pie.SetPieTextureFace(a, b, e);
        EXPECT_TRUE(Near({a.x, a.y, a.z}, c.a, 1e-5f)) << Text({a.x, a.y, a.z});
        EXPECT_TRUE(Near({b.x, b.y, b.z}, c.b, 1e-5f)) << Text({b.x, b.y, b.z});
        EXPECT_TRUE(Near({e.x, e.y, e.z}, c.c, 1e-5f)) << Text({e.x, e.y, e.z});
        pie.SetOuterSidesTextureFace(a, b, e);
        EXPECT_TRUE(Near({a.x, a.y, a.z}, {c.a.x, c.a.y, 2.75f}, 1e-5f));
        EXPECT_TRUE(Near({b.x, b.y, b.z}, {c.a.x, c.a.y, 3.25f}, 1e-5f));
        EXPECT_TRUE(Near({e.x, e.y, e.z}, {c.c.x, c.c.y, 2.75f}, 1e-5f));
    }
}

// In the antialiased line phase the outline is drawn twice, colour pass first; otherwise once.
// Its segments are the slice's edges: the axis, both cut faces' radii and rims, and each arc.
TEST_F(PieTest, OutlineDrawsEveryEdgeInOneOrTwoPasses) {
    pie.Center = {0, 0, 0};
    pie.m_fRadius = 1;
    pie.m_fDepth = 2;
    pie.SetLevelOfDetail(4);
    pie.SetAngles(0, c_fPi / 2);
    const float s = std::sin(c_fPi / 4);
    const Z::GLVector cf(0, 0, 1), cb(0, 0, -1), p0f(1, 0, 1), p0b(1, 0, -1), p1f(s, s, 1), p1b(s, s, -1), p2f(0, 1, 1),
        p2b(0, 1, -1);
    const std::vector<std::pair<Z::GLVector, Z::GLVector>> edges = {{cf, cb},   {p0f, p0b}, {cf, p0f},  {cb, p0b},
                                                                    {p0f, p1f}, {p0b, p1b}, {p1f, p2f}, {p1b, p2b},
                                                                    {p2f, p2b}, {cf, p2f},  {cb, p2b}};
    for (bool bTwoStages : {true, false}) {
        SCOPED_TRACE(bTwoStages ? "two stages" : "one stage");
        d.m_bRenderLinesOnTwoStages = bTwoStages;
        d.Bar->Render();
        gl::ScopedRecording rec;
        pie.RenderBorder();
        // The bar's pending faces are drawn first; the outline waits in the batch.
        EXPECT_EQ(Draws(rec.Log()), (DrawList{{GL_QUADS, 24}}));
        va->FlushArrays();
        const std::vector<std::string> twoPassMasks = {"glDepthMask-", "glColorMask+", "glDepthMask+", "glColorMask-"};
        EXPECT_EQ(MaskCalls(rec.Log()), bTwoStages ? twoPassMasks : std::vector<std::string>());
        DrawList expected(bTwoStages ? 3 : 2, {GL_LINES, 22});
        expected[0] = {GL_QUADS, 24};
        EXPECT_EQ(Draws(rec.Log()), expected);
        EXPECT_EQ(Blocks(rec.Log()).size(), 0u);
        const Z::GLInternalVector* pV = va->GetVertices();
        const auto at = [&](int i) { return Z::GLVector(pV[i].x, pV[i].y, pV[i].z); };
        for (int i = 0; i < 22; i += 2) {
            const bool bMatches = Near(at(i), edges[size_t(i / 2)].first) && Near(at(i + 1), edges[size_t(i / 2)].second);
            EXPECT_TRUE(bMatches) << "segment " << i / 2 << ": " << Text(at(i)) << " - " << Text(at(i + 1));
        }
    }
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    gl::ScopedRecording rec;
    d.SmoothEdgePie->RenderBorder();
    EXPECT_TRUE(rec->Calls().empty());
}

// Angles that adding steps could never reach still end after a bounded number of vertices.
TEST_F(PieTest, EndlessSweepsStillEnd) {
    pie.SetLevelOfDetail(200);
    smooth.SetLevelOfDetail(200);
    for (float fEnd : {INFINITY, 1e30f}) {
        SCOPED_TRACE(fEnd);
        pie.SetAngles(0, fEnd);
        smooth.SetAngles(0, fEnd);
        gl::ScopedRecording rec;
        pie.Render();
        pie.RenderBorder();
        smooth.Render();
        EXPECT_LE(rec->Count("glVertex3f"), 200000u);
    }
}

// Culling off, two-sided lighting, front red and back green: only red from every side.
TEST(PiePixels, SlicesShowOnlyFrontFaces) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(48, 48), -1);
    auto white = WhitePicture();
    auto texture = MakeTexture(d, *white);
    Z::GLTextureMapper mapper;
    struct Case {
        const char* name;
        bool bSmooth, bTextured;
        int32_t nPercent;
        float fBegin, fEnd;
    };
    const Case arrCases[] = {
        {"pie", false, false, 0, 0.31f, 2.27f},
        {"wide pie", false, false, 0, -0.53f, 4.49f},
        {"full pie", false, false, 0, 0, 6.2831855f},
        {"textured pie", false, true, 0, 0.31f, 2.27f},
        {"smooth-edge pie", true, false, 25, 0.31f, 2.27f},
        {"wide smooth-edge pie", true, false, 40, -0.53f, 4.49f},
        {"full smooth-edge pie", true, false, 25, 0, 6.2831855f},
        {"textured smooth-edge pie", true, true, 25, 0.31f, 2.27f},
    };
    for (const Case& c : arrCases) {
        SCOPED_TRACE(c.name);
        const auto draw = [&](TestDevice& dev) {
            if (c.bSmooth) {
                Z::GLSmoothEdgePie& p = *dev.SmoothEdgePie;
                p.Center = {0.013f, -0.021f, 0.017f};
                p.m_fRadius = 1.63f;
                p.m_fDepth = 0.97f;
                p.SetEdgePercent(c.nPercent);
                p.SetAngles(c.fBegin, c.fEnd);
                p.Render();
            } else {
                Z::GLPie& p = *dev.Pie;
                p.Center = {0.013f, -0.021f, 0.017f};
                p.m_fRadius = 1.63f;
                p.m_fDepth = 0.97f;
                p.SetAngles(c.fBegin, c.fEnd);
                p.Render();
            }
        };
        ExpectOnlyFrontFaces(d, draw, 2.05f, c.bTextured ? texture.get() : nullptr, &mapper);
    }
}
