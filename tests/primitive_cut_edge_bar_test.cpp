// The cut-edge bar: defaults, its measures, closed outward-wound solids for every kind of rim
// textured and untextured (in the recorded geometry and on screen), normals only where they
// are asked for, the textured path's projections, and what it leaves alone.
#include <ZARazi/GLBar.h>
#include <ZARazi/GLCutEdgeBar.h>
#include <ZARazi/GLSmoothEdgeBar.h>
#include <ZARazi/GLTexture.h>
#include <ZARazi/GLTextureMapper.h>
#include <ZARazi/GLVertexArray.h>
#include <gtest/gtest.h>

#include "tests/RoundShapeTestSupport.h"

using namespace ZARaziTest;

namespace {

class ProbeCutBar : public Z::GLCutEdgeBar {
public:
    Z::GLEdgeBarRenderInfo Info() const {
        Z::GLEdgeBarRenderInfo r;
        InitRenderInfo(r);
        return r;
    }
};

class ProbeSmoothBar : public Z::GLSmoothEdgeBar {
public:
    Z::GLSmoothBarRenderInfo Info() const {
        Z::GLSmoothBarRenderInfo r;
        InitRenderInfo(r);
        return r;
    }
};

struct Shape {
    const char* name;
    Z::GLVector center, dims;
    int32_t nPercent;
    bool bTop, bBottom;
};

template <class Bar>
void Apply(Bar& bar, const Shape& s) {
    bar.Center = s.center;
    bar.Dimensions = s.dims;
    bar.SetEdgePercent(s.nPercent);
    bar.m_bHasTopEdge = s.bTop;
    bar.m_bHasBottomEdge = s.bBottom;
}

// Every kind of bar: bevelled and flat rims, with and without a straight part, no cut and the
// largest cut. Sizes keep silhouettes off pixel centres.
const Shape c_arrShapes[] = {
    {"both rims bevelled", {0.013f, -0.021f, 0.017f}, {1.61f, 2.23f, 1.19f}, 25, true, true},
    {"both rims flat", {0.013f, 0.011f, -0.007f}, {1.63f, 2.21f, 1.21f}, 30, false, false},
    {"top bevelled", {0.009f, 0.1f, 0.013f}, {1.21f, 2.03f, 1.63f}, 40, true, false},
    {"bottom bevelled", {0.011f, 0.007f, -0.19f}, {1.83f, 1.49f, 1.41f}, 20, false, true},
    {"rims meet in the middle", {0.007f, 0.013f, 0.009f}, {2.03f, 0.61f, 1.63f}, 50, true, true},
    {"one rim takes half the height", {0.011f, 0.009f, 0.013f}, {2.01f, 0.49f, 1.97f}, 25, true, false},
    {"diamond plan", {0.013f, 0.011f, 0.007f}, {1.79f, 2.03f, 1.79f}, 50, true, false},
    {"no cut", {0.11f, 0.013f, 0.009f}, {1.61f, 2.01f, 1.23f}, 0, true, true},
};

class CutEdgeBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        d.Init(true, nullptr, P::Size(64, 64), -1);
        ASSERT_TRUE(d.SelectContext(true));
        bar.Init(&d);
        white = WhitePicture();
        texture = MakeTexture(d, *white);
    }
    void TearDown() override {
        d.SetTextureNF(nullptr, nullptr);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        d.SelectContext(false);
    }

    TestDevice d;
    ProbeCutBar bar;
    std::unique_ptr<P::Bitmap> white;
    std::unique_ptr<Z::GLTexture> texture;
    Z::GLTextureMapper mapper;
};

}  // namespace

TEST(CutEdgeBar, DefaultsAndDeviceInstance) {
    Z::GLCutEdgeBar bar;
    EXPECT_EQ(bar.GetEdgePercent(), 25);
    EXPECT_TRUE(bar.m_bHasTopEdge);
    EXPECT_TRUE(bar.m_bHasBottomEdge);
    bar.SetEdgePercent(-3);
    EXPECT_EQ(bar.GetEdgePercent(), 0);
    bar.SetEdgePercent(75);
    EXPECT_EQ(bar.GetEdgePercent(), 50);

    TestDevice d;
    d.Init(true, nullptr, P::Size(8, 8), -1);
    ASSERT_NE(d.CutEdgeBar, nullptr);
    EXPECT_EQ(d.CutEdgeBar->GetDevice(), &d);
}

// The measures are those of the smooth-edge bar of the same settings; the cut heights follow
// the rule for rims that do not fit.
TEST_F(CutEdgeBarTest, MeasuresAreThoseOfTheSmoothBar) {
    ProbeSmoothBar smooth;
    struct Case {
        Shape shape;
        float fEdge, fTopEdge, fBottomEdge;
    };
    const Case arrCases[] = {
        {{"plain box", {0, 0, 0}, {2, 3, 1}, 0, true, true}, 0, 0, 0},
        {{"square base at 50", {0, 0, 0}, {2, 3, 2}, 50, true, true}, 1, 1, 1},
        {{"both edges, low bar", {0, 1, 0}, {2, 0.6f, 2}, 25, true, true}, 0.5f, 0.3f, 0.3f},
        {{"top edge taller than the bar", {0, 0, 0}, {4, 0.5f, 2}, 40, true, false}, 0.8f, 0.25f, 0},
        {{"bottom edge only", {1, 2, 3}, {1, 4, 3}, 30, false, true}, 0.3f, 0, 0.3f},
    };
    for (const Case& c : arrCases) {
        SCOPED_TRACE(c.shape.name);
        Apply(bar, c.shape);
        Apply(smooth, c.shape);
        const Z::GLEdgeBarRenderInfo r = bar.Info();
        const Z::GLSmoothBarRenderInfo s = smooth.Info();
        EXPECT_FLOAT_EQ(r.fEdge, c.fEdge);
        EXPECT_FLOAT_EQ(r.fTopEdge, c.fTopEdge);
        EXPECT_FLOAT_EQ(r.fBottomEdge, c.fBottomEdge);
        const float* pr = &r.fLeft;
        const float* ps = &s.fLeft;
        for (int i = 0; i < 15; ++i) EXPECT_EQ(pr[i], ps[i]) << "field " << i;
        EXPECT_FLOAT_EQ(r.fLeftInner, r.fLeft + c.fEdge);
        EXPECT_FLOAT_EQ(r.fBackInner, r.fBack + c.fEdge);
        EXPECT_FLOAT_EQ(r.fTopInner, r.fTop - c.fTopEdge);
    }
}

// Textured or not, lit or not, every bar is a closed solid wound counter-clockwise from
// outside, and with normals on each polygon is lit from its outer side.
TEST_F(CutEdgeBarTest, ClosedOutwardSolidsOnEveryPath) {
    for (const Shape& shape : c_arrShapes)
        for (bool bTextured : {false, true})
            for (bool bNormals : {true, false}) {
                SCOPED_TRACE(std::string(shape.name) + (bTextured ? ", textured" : "") + (bNormals ? "" : ", unlit"));
                Apply(bar, shape);
                d.SetTextureNF(bTextured ? texture.get() : nullptr, &mapper);
                d.m_bRenderNormals = bNormals;
                gl::ScopedRecording rec;
                bar.Render();
                ExpectClosedConvexSolid(RecordedPolygons(rec.Log()), shape.center, bNormals);
                // Immediate mode only: nothing of the shared array is drawn.
                EXPECT_EQ(rec->Count("glDrawArrays"), 0u);
            }
    d.m_bRenderNormals = true;
}

TEST(CutEdgeBarPixels, OnlyFrontFacesFromEverySide) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(48, 48), -1);
    auto white = WhitePicture();
    auto texture = MakeTexture(d, *white);
    Z::GLTextureMapper mapper;
    for (const Shape& shape : c_arrShapes)
        for (bool bTextured : {false, true}) {
            SCOPED_TRACE(std::string(shape.name) + (bTextured ? ", textured" : ""));
            ExpectOnlyFrontFaces(
                d,
                [&](TestDevice& dev) {
                    Apply(*dev.CutEdgeBar, shape);
                    dev.CutEdgeBar->Render();
                },
                1.6f, bTextured ? texture.get() : nullptr, &mapper);
        }
}

// The eight rim pieces always: without a texture all of them, flat where a rim has no edge;
// the flat faces and vertical bevels send their fixed normals even with normals off, the rim
// pieces then send none.
TEST_F(CutEdgeBarTest, RimPiecesAndTheirNormals) {
    const Shape& shape = c_arrShapes[0];
    Apply(bar, shape);
    for (bool bNormals : {true, false}) {
        SCOPED_TRACE(bNormals ? "lit" : "unlit");
        d.m_bRenderNormals = bNormals;
        gl::ScopedRecording rec;
        bar.Render();
        EXPECT_EQ(Begins(rec.Log(), GL_QUADS), 1 + 4);
        EXPECT_EQ(Begins(rec.Log(), GL_TRIANGLES), 4);
        // Six flat faces and four bevels, plus per rim piece three (front and back) or one.
        EXPECT_EQ(rec->Count("glNormal3f"), bNormals ? 10u + 4 * 3 + 4 : 10u);
        EXPECT_EQ(rec->Count("glVertex3f"), 40u + 4 * 12 + 4 * 4);
    }
    d.m_bRenderNormals = true;

    // No top edge: the top pieces lie at the top's height and face up.
    Shape flat = shape;
    flat.bTop = false;
    Apply(bar, flat);
    gl::ScopedRecording rec;
    bar.Render();
    const float fTop = flat.center.y + flat.dims.y * 0.5f;
    int nUp = 0;
    for (const Poly& p : RecordedPolygons(rec.Log())) {
        bool bAtTop = true;
        for (const auto& v : p.v) bAtTop = bAtTop && std::fabs(v.y - fTop) < 1e-6f;
        if (!bAtTop) continue;
        ++nUp;
        EXPECT_GT(AreaVector(p.v).y, 0.0f);
        EXPECT_NEAR(p.n[0].y, 1.0f, 1e-6f);
    }
    // The top face, the front and back pieces of four triangles each, and the two side quads.
    EXPECT_EQ(nUp, 1 + 2 * 4 + 2);
}

// With a texture the bar first draws what is pending, then sets three projections: the front,
// the right side and the top.
TEST_F(CutEdgeBarTest, TexturedBarFlushesFirstAndProjectsThreeWays) {
    Apply(bar, c_arrShapes[0]);
    d.Bar->Dimensions = {1, 1, 1};
    d.Bar->Render();
    d.SetTextureNF(texture.get(), &mapper);
    gl::ScopedRecording rec;
    bar.Render();
    std::vector<std::string> order;
    for (const auto& c : rec->Calls()) {
        const std::string name = c.name;
        if (name == "glDrawArrays")
            order.push_back("draw");
        else if (name == "glTexGenfv" && (order.empty() || order.back() != "planes"))
            order.push_back("planes");
        else if (name == "glBegin" && !order.empty() && order.back() != "faces")
            order.push_back("faces");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"draw", "planes", "faces", "planes", "faces", "planes", "faces"}));
    EXPECT_EQ(d.GetVertexArray()->GetCount(), 0);
}
