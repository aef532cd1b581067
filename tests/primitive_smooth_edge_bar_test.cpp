// The smooth-edge bar: settings, its measures for every kind of rim, the pieces each shape
// draws, arc sampling, outward winding and closed solids on screen at several levels of
// detail, the textured path's projections, and what it leaves alone (the shared array, the
// line masks).
#include "tests/SolidTestSupport.h"

#include <ZARazi/GLBar.h>
#include <ZARazi/GLSmoothEdgeBar.h>
#include <ZARazi/GLSphere.h>
#include <ZARazi/GLTexture.h>
#include <ZARazi/GLTextureMapper.h>
#include <ZARazi/GLVertexArray.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>

using namespace ZARaziTest;

namespace {

constexpr float cPi = 3.14159274f;

class ProbeBar : public Z::GLSmoothEdgeBar {
public:
    Z::GLSmoothBarRenderInfo Info() const {
        Z::GLSmoothBarRenderInfo r;
        InitRenderInfo(r);
        return r;
    }
};

// A bar's settings.
struct Shape {
    const char* name;
    Z::GLVector center, dims;
    int32_t nPercent;
    bool bTop, bBottom;
};

void Apply(Z::GLSmoothEdgeBar& bar, const Shape& s, int32_t nLevel = 16) {
    bar.Center = s.center;
    bar.Dimensions = s.dims;
    bar.SetEdgePercent(s.nPercent);
    bar.m_bHasTopEdge = s.bTop;
    bar.m_bHasBottomEdge = s.bBottom;
    bar.SetLevelOfDetail(nLevel);
}

// Every kind of bar: rounded and flat rims, with and without a straight part between them.
const Shape c_arrShapes[] = {
    {"both rims rounded", {0.2f, -0.3f, 0.1f}, {1.6f, 2.2f, 1.2f}, 25, true, true},
    {"both rims flat", {0, 0, 0}, {1.6f, 2.2f, 1.2f}, 30, false, false},
    {"top rounded", {0, 0.1f, 0}, {1.2f, 2.0f, 1.6f}, 40, true, false},
    {"bottom rounded", {0, 0, -0.2f}, {1.8f, 1.5f, 1.4f}, 20, false, true},
    {"rims meet in the middle", {0, 0, 0}, {2.0f, 0.6f, 1.6f}, 50, true, true},
    {"one rim takes the whole height", {0, 0, 0}, {2.0f, 0.5f, 2.0f}, 25, true, false},
    {"round plan", {0, 0, 0}, {1.8f, 2.0f, 1.8f}, 50, true, false},
    {"no rounding", {0.1f, 0, 0}, {1.6f, 2.0f, 1.2f}, 0, true, true},
};

class SmoothEdgeBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        d.Init(true, nullptr, P::Size(64, 64), -1);
        ASSERT_TRUE(d.SelectContext(true));
        bar.Init(&d);
    }
    void TearDown() override { d.SelectContext(false); }

    TestDevice d;
    ProbeBar bar;
};

// A picture of four colours, one per quadrant: red top left, green top right, blue bottom left,
// white bottom right.
std::unique_ptr<P::Bitmap> QuadrantPicture() {
    auto bmp = std::make_unique<P::Bitmap>(2, 2, P::PixelFormat::Format24bppRgb);
    bmp->SetPixel(0, 0, P::Color::FromArgb(255, 0, 0));
    bmp->SetPixel(1, 0, P::Color::FromArgb(0, 255, 0));
    bmp->SetPixel(0, 1, P::Color::FromArgb(0, 0, 255));
    bmp->SetPixel(1, 1, P::Color::FromArgb(255, 255, 255));
    return bmp;
}

std::vector<std::string> PolygonTexts(const std::vector<Face>& polys) {
    std::vector<std::string> out;
    for (const Face& f : polys) {
        std::string s = Text(f.n) + ":";
        for (const auto& v : f.v) s += Text(v);
        out.push_back(s);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// ---- settings ----

TEST(SmoothEdgeBar, DefaultsAndLevelOfDetailClamping) {
    Z::GLSmoothEdgeBar bar;
    EXPECT_EQ(bar.GetEdgePercent(), 25);
    EXPECT_EQ(bar.GetLevelOfDetail(), 16);
    EXPECT_TRUE(bar.m_bHasTopEdge);
    EXPECT_TRUE(bar.m_bHasBottomEdge);
    const std::pair<int32_t, int32_t> arrCases[] = {{0, 1},   {-5, 1},   {INT32_MIN, 1}, {1, 1},
                                                    {63, 63}, {64, 64}, {100, 64},      {INT32_MAX, 64}};
    for (const auto& [nIn, nOut] : arrCases) {
        bar.SetLevelOfDetail(nIn);
        EXPECT_EQ(bar.GetLevelOfDetail(), nOut) << nIn;
    }

    TestDevice d;
    d.Init(true, nullptr, P::Size(8, 8), -1);
    ASSERT_NE(d.SmoothEdgeBar, nullptr);
    EXPECT_EQ(d.SmoothEdgeBar->GetDevice(), &d);
    EXPECT_EQ(d.SmoothEdgeBar->GetLevelOfDetail(), 16);
}

// ---- measures ----

TEST_F(SmoothEdgeBarTest, MeasuresForEveryKindOfRim) {
    struct Case {
        Shape shape;
        // fLeft, fLeftInner, fRightInner, fRight, fBottom, fBottomInner, fTopInner, fTop,
        // fFront, fFrontInner, fBackInner, fBack, fEdge, fTopEdge, fBottomEdge
        std::array<float, 15> expected;
    };
    const Case arrCases[] = {
        // The smaller horizontal dimension sets the rounding.
        {{"both rims", {1, 2, -3}, {4, 6, 2}, 25, true, true},
         {-1, -0.5f, 2.5f, 3, -1, -0.5f, 4.5f, 5, -2, -2.5f, -3.5f, -4, 0.5f, 0.5f, 0.5f}},
        {{"narrow in x", {0, 0, 0}, {1, 10, 4}, 40, true, true},
         {-0.5f, -0.1f, 0.1f, 0.5f, -5, -4.6f, 4.6f, 5, 2, 1.6f, -1.6f, -2, 0.4f, 0.4f, 0.4f}},
        {{"bottom only", {0, 0, 0}, {2, 4, 2}, 25, false, true},
         {-1, -0.5f, 0.5f, 1, -2, -1.5f, 2, 2, 1, 0.5f, -0.5f, -1, 0.5f, 0, 0.5f}},
        {{"no rounding", {0, 0, 0}, {2, 2, 2}, 0, true, true},
         {-1, -1, 1, 1, -1, -1, 1, 1, 1, 1, -1, -1, 0, 0, 0}},
        // A round plan: the inner planes meet in the middle.
        {{"fifty percent", {0, 0, 0}, {2, 3, 2}, 50, true, true},
         {-1, 0, 0, 1, -1.5f, -0.5f, 0.5f, 1.5f, 1, 0, 0, -1, 1, 1, 1}},
        // Rims too tall for the bar share its height and become elliptical.
        {{"rims meet", {0, 0, 0}, {2, 0.6f, 2}, 25, true, true},
         {-1, -0.5f, 0.5f, 1, -0.3f, 0, 0, 0.3f, 1, 0.5f, -0.5f, -1, 0.5f, 0.3f, 0.3f}},
        // A lone rim taller than the bar takes half its height, not all of it.
        {{"top taller than the bar", {0, 0, 0}, {4, 0.6f, 4}, 25, true, false},
         {-2, -1, 1, 2, -0.3f, -0.3f, 0, 0.3f, 2, 1, -1, -2, 1, 0.3f, 0}},
        // Exactly as tall as the bar: the rim fills it and nothing is straight.
        {{"top as tall as the bar", {0, 0, 0}, {2, 0.5f, 2}, 25, true, false},
         {-1, -0.5f, 0.5f, 1, -0.25f, -0.25f, -0.25f, 0.25f, 1, 0.5f, -0.5f, -1, 0.5f, 0.5f, 0}},
    };
    for (const Case& c : arrCases) {
        SCOPED_TRACE(c.shape.name);
        Apply(bar, c.shape);
        const Z::GLSmoothBarRenderInfo r = bar.Info();
        const float arrGot[15] = {r.fLeft,  r.fLeftInner,  r.fRightInner, r.fRight, r.fBottom,
                                  r.fBottomInner, r.fTopInner, r.fTop,   r.fFront, r.fFrontInner,
                                  r.fBackInner,   r.fBack,     r.fEdge,  r.fTopEdge, r.fBottomEdge};
        for (int i = 0; i < 15; ++i) EXPECT_NEAR(arrGot[i], c.expected[i], 1e-6f) << "field " << i;
        EXPECT_FLOAT_EQ(r.fIncrementAngle, cPi / 16);
    }
}

// ---- geometry ----

TEST_F(SmoothEdgeBarTest, PiecesOfEachShape) {
    struct Case {
        int nShape;
        int nQuads, nTubes, nFans;
        bool bCorners;
    };
    const Case arrCases[] = {
        // sides, top, bottom; 4 vertical and 8 rim tubes; 8 corner patches
        {0, 3, 12, 0, true},
        // sides, top and bottom each with their frame; 4 vertical tubes; 8 flat corners
        {1, 5, 4, 8, false},
        {2, 4, 8, 4, true},
        {3, 4, 8, 4, true},
        // no straight part: no sides, no vertical tubes
        {4, 2, 8, 0, true},
        {5, 3, 4, 4, true},
        // zero-width sides and frames are still drawn
        {6, 4, 8, 4, true},
        // a plain box, its tubes and corners collapsed but still drawn
        {7, 3, 12, 0, true},
    };
    for (const Case& c : arrCases) {
        SCOPED_TRACE(c_arrShapes[c.nShape].name);
        Apply(bar, c_arrShapes[c.nShape]);
        gl::ScopedRecording rec;
        bar.Render();
        EXPECT_EQ(Begins(rec.Log(), GL_QUADS), c.nQuads);
        EXPECT_EQ(Begins(rec.Log(), GL_TRIANGLE_STRIP), c.nTubes);
        EXPECT_EQ(Begins(rec.Log(), GL_TRIANGLE_FAN), c.nFans);
        EXPECT_EQ(Begins(rec.Log(), GL_QUAD_STRIP) > 0, c.bCorners);
        EXPECT_EQ(rec->Count("glBegin"), rec->Count("glEnd"));
        // Immediate mode only: nothing of the shared array is used.
        EXPECT_EQ(rec->Count("glDrawArrays"), 0u);
    }
}

// Level 3 cuts a quarter turn unevenly, so pieces that sample a shared arc from opposite ends
// would not meet.
TEST_F(SmoothEdgeBarTest, PiecesCloseTheSolidWoundOutwardWithTheirNormals) {
    for (const Shape& shape : c_arrShapes)
        for (int32_t nLevel : {1, 3, 16, 64}) {
            SCOPED_TRACE(std::string(shape.name) + ", level " + std::to_string(nLevel));
            Apply(bar, shape, nLevel);
            gl::ScopedRecording rec;
            bar.Render();
            const std::vector<Face> polys = ImmediatePolygons(rec.Log());
            EXPECT_GE(ExpectConvexWoundOutward(polys, shape.center), 6);
            ExpectClosedWithin(polys, 1e-5f);
        }
}

TEST_F(SmoothEdgeBarTest, ArcsTakeBothEndsAndTheAccumulatedSteps) {
    // Samples of the right-back edge (0 .. π/2), the first tube drawn.
    const std::pair<int32_t, std::size_t> arrCases[] = {{1, 2}, {2, 2}, {3, 3}, {5, 4}, {16, 10}, {64, 33}};
    for (const auto& [nLevel, nSamples] : arrCases) {
        SCOPED_TRACE("level " + std::to_string(nLevel));
        Apply(bar, c_arrShapes[0], nLevel);
        const Z::GLSmoothBarRenderInfo r = bar.Info();
        gl::ScopedRecording rec;
        bar.Render();
        const auto& calls = rec->Calls();
        auto it = std::find_if(calls.begin(), calls.end(), [](const gl::RecordedCall& c) {
            return std::string(c.name) == "glBegin" && c.args[0] == GL_TRIANGLE_STRIP;
        });
        ASSERT_NE(it, calls.end());
        std::vector<Z::GLVector> v;
        for (++it; std::string(it->name) != "glEnd"; ++it)
            if (std::string(it->name) == "glVertex3f") v.emplace_back(float(it->args[0]), float(it->args[1]), float(it->args[2]));
        ASSERT_EQ(v.size(), 2 * nSamples);
        EXPECT_TRUE(Near(v[0], {r.fRight, r.fTopInner, r.fBackInner})) << Text(v[0]);
        EXPECT_TRUE(Near(v[1], {r.fRight, r.fBottomInner, r.fBackInner})) << Text(v[1]);
        EXPECT_TRUE(Near(v.back(), {r.fRightInner, r.fBottomInner, r.fBack})) << Text(v.back());
    }
}

// Culling off and two-sided lighting: no back face shows from anywhere outside, so the pieces
// close the solid and face outwards.
TEST(SmoothEdgeBarPixels, ClosedAndWoundOutwardFromEveryAngle) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(48, 48), -1);
    for (const Shape& shape : c_arrShapes)
        for (int32_t nLevel : {1, 3, 16, 64})
            for (const auto& t : c_arrViewTurns) {
                SCOPED_TRACE(std::string(shape.name) + ", level " + std::to_string(nLevel) + ", turned " +
                             std::to_string(t[0]) + ", " + std::to_string(t[1]));
                const SideCounts c = CountSides(d, 1.55f, t[0], t[1], [&](TestDevice& dev) {
                    Apply(*dev.SmoothEdgeBar, shape, nLevel);
                    dev.SmoothEdgeBar->Render();
                });
                EXPECT_GT(c.nFront, 50);
                EXPECT_EQ(c.nBackInside, 0);
            }
}

// ---- textures ----

TEST_F(SmoothEdgeBarTest, TexturedBarDrawsTheSamePiecesUnderThreeProjections) {
    auto picture = QuadrantPicture();
    Z::GLTexture texture(&d);
    texture.CreateFromBitmap(*picture, false, P::Color(), P::InterpolationMode::NearestNeighbor);
    Z::GLTextureMapper mapper;
    for (const Shape& shape : c_arrShapes) {
        SCOPED_TRACE(shape.name);
        Apply(bar, shape);
        std::vector<Face> plain;
        {
            gl::ScopedRecording rec;
            bar.Render();
            plain = ImmediatePolygons(rec.Log());
        }
        // A bar left pending in the shared array under the texture.
        d.Bar->Dimensions = {1, 1, 1};
        d.Bar->Render();
        d.SetTextureNF(&texture, &mapper);
        gl::ScopedRecording rec;
        bar.Render();
        const std::vector<Face> textured = ImmediatePolygons(rec.Log());
        EXPECT_EQ(PolygonTexts(textured), PolygonTexts(plain));

        // The pending batch goes first, then three projections, each before the pieces it maps.
        const auto& calls = rec->Calls();
        std::vector<std::string> seq;
        for (const auto& c : calls) {
            const std::string name = c.name;
            if (name == "glDrawArrays") seq.push_back("draw");
            if (name == "glTexParameteri" && c.args[1] == GL_TEXTURE_MAG_FILTER) seq.push_back("planes");
            if (name == "glBegin" && (seq.empty() || seq.back() != "pieces")) seq.push_back("pieces");
        }
        EXPECT_EQ(seq, (std::vector<std::string>{"draw", "planes", "pieces", "planes", "pieces", "planes", "pieces"}));
        EXPECT_EQ(d.GetVertexArray()->GetCount(), 0);

        // The top and bottom are mapped over the whole outer top rectangle.
        const Z::GLSmoothBarRenderInfo r = bar.Info();
        GLfloat got[2][4] = {}, expected[2][4] = {};
        gl::GetTexGenfv(GL_S, GL_OBJECT_PLANE, got[0]);
        gl::GetTexGenfv(GL_T, GL_OBJECT_PLANE, got[1]);
        texture.SetTextureGenerationPlanes(Z::GLVector(r.fLeft, r.fTop, r.fFront), Z::GLVector(r.fLeft, r.fTop, r.fBack),
                                           Z::GLVector(r.fRight, r.fTop, r.fFront));
        gl::GetTexGenfv(GL_S, GL_OBJECT_PLANE, expected[0]);
        gl::GetTexGenfv(GL_T, GL_OBJECT_PLANE, expected[1]);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(got[0][i], expected[0][i]) << i;
            EXPECT_EQ(got[1][i], expected[1][i]) << i;
        }

        // A flat bottom is drawn once, not once per projection.
        if (!shape.bBottom) {
            const int nBottomFaces = int(std::count_if(textured.begin(), textured.end(), [&](const Face& f) {
                return Near(f.n, {0, -1, 0}) && f.v.size() == 4 && Near(f.v[0], {r.fRightInner, r.fBottom, r.fFrontInner}) &&
                       Near(f.v[2], {r.fLeftInner, r.fBottom, r.fBackInner});
            }));
            EXPECT_EQ(nBottomFaces, 1);
        }
        d.SetTexture(nullptr, nullptr);
    }
}

// Seen from the front, the right and above, the picture stands upright over the whole outer
// face.
TEST(SmoothEdgeBarPixels, TexturedFacesShowThePictureUpright) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(64, 64), -1);
    auto picture = QuadrantPicture();
    Z::GLTexture texture(&d);
    Z::GLTextureMapper mapper;
    ASSERT_TRUE(d.SelectContext(true));
    texture.CreateFromBitmap(*picture, false, P::Color(), P::InterpolationMode::NearestNeighbor);
    d.SelectContext(false);

    struct View {
        const char* name;
        float fTurnX, fTurnY;
        // 1.2 units left of the middle, above and below: from the front and the right a
        // vertical edge, which takes the front projection; from above the flat rim.
        P::Color edgeUpper, edgeLower;
    };
    const P::Color red = P::Color::FromArgb(255, 0, 0), green = P::Color::FromArgb(0, 255, 0),
                   blue = P::Color::FromArgb(0, 0, 255), white = P::Color::FromArgb(255, 255, 255);
    const View arrViews[] = {{"front", 0, 0, red, blue}, {"right", 0, -90, green, white}, {"top", 90, 0, red, blue}};
    for (const View& view : arrViews) {
        SCOPED_TRACE(view.name);
        d.scene = [&](TestDevice& dev) {
            ClearTo(0, 0, 0);
            CenteredOrtho(dev, 2.0f);
            gl::Rotatef(view.fTurnX, 1, 0, 0);
            gl::Rotatef(view.fTurnY, 0, 1, 0);
            dev.ActivatePolygonRendering();
            dev.SetTexture(&texture, &mapper);
            gl::Color4f(1, 1, 1, 1);
            Z::GLSmoothEdgeBar& bar = *dev.SmoothEdgeBar;
            Apply(bar, {"", {0, 0, 0}, {3, 3, 3}, 25, false, true});
            bar.Render();
            dev.SetTexture(nullptr, nullptr);
            dev.DeactivatePolygonRendering();
        };
        d.Render();
        // The flat face's quadrants, half a unit (8 pixels) from the middle.
        EXPECT_EQ(d.Output().GetPixel(24, 24), red);
        EXPECT_EQ(d.Output().GetPixel(40, 24), green);
        EXPECT_EQ(d.Output().GetPixel(24, 40), blue);
        EXPECT_EQ(d.Output().GetPixel(40, 40), white);
        EXPECT_EQ(d.Output().GetPixel(13, 24), view.edgeUpper);
        EXPECT_EQ(d.Output().GetPixel(13, 40), view.edgeLower);
    }
}

// ---- what the bar leaves alone ----

TEST_F(SmoothEdgeBarTest, NeitherShapeUsesTheSharedArrayOrDrawsAnOutline) {
    Z::GLVertexArray* va = d.GetVertexArray();
    d.Bar->Dimensions = {1, 1, 1};
    d.Bar->Render();
    Apply(bar, c_arrShapes[0]);
    for (int32_t nLevel : {64, 10000}) {
        SCOPED_TRACE(nLevel);
        bar.SetLevelOfDetail(nLevel);
        gl::ScopedRecording rec;
        EXPECT_NO_THROW(bar.Render());
        EXPECT_EQ(rec->Count("glDrawArrays"), 0u);
        EXPECT_EQ(va->GetCount(), 24);
    }
    // Neither shape has an outline: in the antialiased line phase they draw nothing and leave
    // the masks alone.
    d.m_bRenderLinesOnTwoStages = true;
    gl::ScopedRecording rec;
    bar.RenderBorder();
    d.Sphere->RenderBorder();
    EXPECT_TRUE(rec->Calls().empty());
    va->FlushArrays();
}
