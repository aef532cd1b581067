// The shape framework and the bar: the device's instances, batching in the shared array, the
// textured per-face path, normals, the closed outward-wound solid, the two-stage outline and
// level-of-detail clamping.
#include "tests/PrimitiveTestSupport.h"

#include <ZARazi/GLBar.h>
#include <ZARazi/GLFlatPolygons.h>
#include <ZARazi/GLLines.h>
#include <ZARazi/GLTexture.h>
#include <ZARazi/GLTextureMapper.h>
#include <ZARazi/GLVertexArray.h>
#include <ZARazi/Platform/Exceptions.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace ZARaziTest;

namespace {

// The box's faces as the batched path left them in the shared array, from entry nFirst on.
std::vector<Face> BatchedFaces(const Z::GLVertexArray& va, int nFirst) {
    std::vector<Face> faces;
    for (int f = 0; f < 6; ++f) {
        Face face;
        for (int k = 0; k < 4; ++k) {
            const Z::GLInternalVector& p = va.GetVertices()[nFirst + f * 4 + k];
            face.v.emplace_back(p.x, p.y, p.z);
        }
        const Z::GLInternalVector& n = va.GetNormals()[nFirst + f * 4];
        face.n = Z::GLVector(n.x, n.y, n.z);
        faces.push_back(face);
    }
    return faces;
}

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

}  // namespace

// ---- the device's instances ----

TEST(DevicePrimitives, CreatedByFirstInitKeptByLaterInitsBuffersReleasedByDispose) {
    TestDevice d;
    EXPECT_EQ(d.Bar, nullptr);
    EXPECT_EQ(d.LineArray, nullptr);
    d.Init(true, nullptr, P::Size(8, 8), -1);
    const Z::GLPrimitive* arrAll[] = {d.Bar.get(),    d.Quad.get(),      d.Line.get(),      d.Triangle.get(),
                                      d.Quad2S.get(), d.Triangle2S.get(), d.LineArray.get(), d.LineStrip.get(),
                                      d.Point.get(),  d.SurfacePolygon.get()};
    for (const Z::GLPrimitive* p : arrAll) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetDevice(), &d);
    }
    EXPECT_EQ(d.LineArray->GetMaxLines(), 64);
    EXPECT_EQ(d.LineStrip->GetMaxVertices(), 64);

    const Z::GLBar* pBar = d.Bar.get();
    d.Init(true, nullptr, P::Size(16, 16), -1);
    EXPECT_EQ(d.Bar.get(), pBar);

    d.Dispose();
    EXPECT_EQ(d.LineArray, nullptr);
    EXPECT_EQ(d.LineStrip, nullptr);
    EXPECT_NE(d.Bar, nullptr);
    d.Dispose();
}

// ---- the bar ----

class BarTest : public ::testing::Test {
protected:
    void SetUp() override {
        d.Init(true, nullptr, P::Size(64, 64), -1);
        ASSERT_TRUE(d.SelectContext(true));
        va = d.GetVertexArray();
        bar = d.Bar.get();
    }
    void TearDown() override { d.SelectContext(false); }

    TestDevice d;
    Z::GLVertexArray* va = nullptr;
    Z::GLBar* bar = nullptr;
};

TEST_F(BarTest, CornersFacesAndNormals) {
    struct Case {
        Z::GLVector center, dims;
        Z::GLVector face0[4];  // the front quad
        Z::GLVector rightFace2;  // third vertex of the right face: corner 5
    };
    const Case arrCases[] = {
        {{0, 0, 0}, {2, 4, 6}, {{-1, -2, 3}, {1, -2, 3}, {1, 2, 3}, {-1, 2, 3}}, {1, 2, -3}},
        {{10, -5, 1}, {1, 1, 2}, {{9.5f, -5.5f, 2}, {10.5f, -5.5f, 2}, {10.5f, -4.5f, 2}, {9.5f, -4.5f, 2}},
         {10.5f, -4.5f, 0}},
        // A bar of no size still takes its 24 vertices, all at the centre.
        {{3, 4, 5}, {0, 0, 0}, {{3, 4, 5}, {3, 4, 5}, {3, 4, 5}, {3, 4, 5}}, {3, 4, 5}},
    };
    const Z::GLVector arrNormals[6] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (const Case& c : arrCases) {
        SCOPED_TRACE(Text(c.center) + " " + Text(c.dims));
        va->FlushArrays();
        bar->Center = c.center;
        bar->Dimensions = c.dims;
        bar->Render();
        ASSERT_EQ(va->GetCount(), 24);
        ASSERT_EQ(va->GetMode(), uint32_t(GL_QUADS));
        const std::vector<Face> faces = BatchedFaces(*va, 0);
        for (int k = 0; k < 4; ++k) EXPECT_TRUE(Near(faces[0].v[k], c.face0[k])) << k << ": " << Text(faces[0].v[k]);
        EXPECT_TRUE(Near(faces[1].v[2], c.rightFace2)) << Text(faces[1].v[2]);
        for (int f = 0; f < 6; ++f)
            for (int k = 0; k < 4; ++k) {
                const Z::GLInternalVector& n = va->GetNormals()[f * 4 + k];
                EXPECT_TRUE(Near(Z::GLVector(n.x, n.y, n.z), arrNormals[f])) << "face " << f;
            }
        // The fields are inputs only.
        EXPECT_TRUE(Near(bar->Center, c.center));
        EXPECT_TRUE(Near(bar->Dimensions, c.dims));
    }
}

TEST_F(BarTest, BatchedBarIsClosedAndWoundOutward) {
    bar->Center = {1, -2, 0.5f};
    bar->Dimensions = {2, 3, 5};
    bar->Render();
    ExpectClosedAndOutward(BatchedFaces(*va, 0), bar->Center);
}

TEST_F(BarTest, FortyTwoBarsMakeOneDrawAndTheNextStartsANewBatch) {
    bar->Dimensions = {1, 1, 1};
    gl::ScopedRecording rec;
    for (int i = 0; i < 42; ++i) {
        bar->Center = {float(i), 0, 0};
        bar->Render();
    }
    // Writing a bar costs no GL call at all.
    EXPECT_TRUE(rec->Calls().empty());
    EXPECT_EQ(va->GetCount(), 1008);
    bar->Center = {42, 0, 0};
    bar->Render();
    EXPECT_EQ(Draws(rec.Log()), (std::vector<std::pair<double, double>>{{GL_QUADS, 1008}}));
    EXPECT_EQ(va->GetCount(), 24);
    // The new batch starts at the beginning of the array with the forty-third bar.
    EXPECT_FLOAT_EQ(va->GetVertices()[0].x, 41.5f);
    va->FlushArrays();
    EXPECT_EQ(Draws(rec.Log()).back(), (std::pair<double, double>{GL_QUADS, 24}));
}

TEST_F(BarTest, NormalsAreWrittenOnlyWhileRendered) {
    bar->Dimensions = {1, 1, 1};
    for (bool bNormals : {false, true}) {
        SCOPED_TRACE(bNormals ? "lit" : "unlit");
        va->FlushArrays();
        for (int i = 0; i < 24; ++i) va->GetNormals()[i].SetXYZ(7, 7, 7);
        d.m_bRenderNormals = bNormals;
        bar->Render();
        const Z::GLInternalVector& n = va->GetNormals()[0];
        if (bNormals)
            EXPECT_TRUE(Near(Z::GLVector(n.x, n.y, n.z), {0, 0, 1}));
        else
            for (int i = 0; i < 24; ++i) EXPECT_EQ(va->GetNormals()[i].x, 7.0f) << i;
    }
}

TEST_F(BarTest, TexturedBarFlushesThenDrawsSixFacesEachAfterItsPlanes) {
    auto picture = QuadrantPicture();
    Z::GLTexture texture(&d);
    texture.CreateFromBitmap(*picture, false, P::Color(), P::InterpolationMode::NearestNeighbor);
    Z::GLTextureMapper mapper;
    bar->Dimensions = {2, 2, 2};
    // An untextured bar left pending under the texture, so that the flush shows.
    bar->Render();
    d.SetTextureNF(&texture, &mapper);

    for (bool bNormals : {true, false}) {
        SCOPED_TRACE(bNormals ? "lit" : "unlit");
        d.m_bRenderNormals = bNormals;
        gl::ScopedRecording rec;
        bar->Render();
        const auto names = rec->Names();
        ASSERT_FALSE(names.empty());
        std::size_t nQuads = 0, nPlanes = 0;
        bool bPlanesSinceLastFace = false;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == "glTexGenfv") {
                ++nPlanes;
                bPlanesSinceLastFace = true;
            } else if (names[i] == "glBegin") {
                ++nQuads;
                EXPECT_TRUE(bPlanesSinceLastFace) << "face " << nQuads << " drawn without its own planes";
                bPlanesSinceLastFace = false;
            }
        }
        EXPECT_EQ(Begins(rec.Log(), GL_QUADS), 6);
        EXPECT_EQ(nQuads, 6u);
        EXPECT_GE(nPlanes, 6u);
        // Only the pending batch is drawn from the array, and before any plane is set.
        if (bNormals) {
            EXPECT_EQ(Draws(rec.Log()), (std::vector<std::pair<double, double>>{{GL_QUADS, 24}}));
            EXPECT_EQ(names.front(), "glVertexPointer");
        } else {
            EXPECT_TRUE(Draws(rec.Log()).empty());
        }
        EXPECT_EQ(va->GetCount(), 0);

        // One normal per face, sent lit or not; the faces close the box.
        const auto normals = Vectors(rec.Log(), "glNormal3f");
        const auto vertices = Vectors(rec.Log(), "glVertex3f");
        ASSERT_EQ(normals.size(), 6u);
        ASSERT_EQ(vertices.size(), 24u);
        std::vector<Face> faces;
        for (int f = 0; f < 6; ++f)
            faces.push_back({{vertices.begin() + f * 4, vertices.begin() + f * 4 + 4}, normals[f]});
        ExpectClosedAndOutward(faces, bar->Center);
    }
    d.SetTexture(nullptr, nullptr);
}

// Each side face shows the picture upright, seen from the front of that face.
TEST(BarPixels, TexturedSideFacesShowThePictureUpright) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(64, 64), -1);
    auto picture = QuadrantPicture();
    Z::GLTexture texture(&d);
    Z::GLTextureMapper mapper;
    ASSERT_TRUE(d.SelectContext(true));
    texture.CreateFromBitmap(*picture, false, P::Color(), P::InterpolationMode::NearestNeighbor);
    d.SelectContext(false);

    // Turning the bar by these angles about y brings its front, right, back and left face
    // towards the viewer.
    for (float fAngle : {0.0f, -90.0f, -180.0f, -270.0f}) {
        SCOPED_TRACE("turned by " + std::to_string(fAngle));
        d.scene = [&](TestDevice& dev) {
            ClearTo(0, 0, 0);
            CenteredOrtho(dev, 2.0f);
            gl::Rotatef(fAngle, 0, 1, 0);
            dev.ActivatePolygonRendering();
            dev.SetTexture(&texture, &mapper);
            gl::Color4f(1, 1, 1, 1);
            dev.Bar->Center = {0, 0, 0};
            dev.Bar->Dimensions = {2, 2, 2};
            dev.Bar->Render();
            dev.SetTexture(nullptr, nullptr);
            dev.DeactivatePolygonRendering();
        };
        d.Render();
        // Quadrant centres, half a unit (8 pixels) from the middle.
        EXPECT_EQ(d.Output().GetPixel(24, 24), P::Color::FromArgb(255, 0, 0));
        EXPECT_EQ(d.Output().GetPixel(40, 24), P::Color::FromArgb(0, 255, 0));
        EXPECT_EQ(d.Output().GetPixel(24, 40), P::Color::FromArgb(0, 0, 255));
        EXPECT_EQ(d.Output().GetPixel(40, 40), P::Color::FromArgb(255, 255, 255));
    }
}

// With back faces culled the bar shows no hole from any side, whichever way it is turned.
TEST(BarPixels, CulledBarHasNoHoleFromAnyAngle) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(48, 48), -1);
    const float arrTurns[][3] = {{0, 0, 0}, {90, 0, 0}, {-90, 0, 0}, {35, 0, 0}, {0, 90, 0}, {0, 180, 0},
                                 {0, -120, 0}, {30, 45, 0}, {-50, 200, 0}, {180, 0, 0}};
    for (const auto& t : arrTurns) {
        SCOPED_TRACE("x " + std::to_string(t[0]) + ", y " + std::to_string(t[1]));
        d.scene = [&](TestDevice& dev) {
            ClearTo(0, 0, 0);
            CenteredOrtho(dev, 3.0f);
            gl::Rotatef(t[0], 1, 0, 0);
            gl::Rotatef(t[1], 0, 1, 0);
            dev.ActivatePolygonRendering();
            gl::Color4f(1, 1, 1, 1);
            dev.Bar->Center = {0, 0, 0};
            dev.Bar->Dimensions = {1.5f, 1.0f, 2.0f};
            dev.Bar->Render();
            dev.DeactivatePolygonRendering();
        };
        d.Render();
        // The bar's inscribed sphere (radius 0.5, 4 pixels) covers the middle of the picture from
        // every side.
        int nHoles = 0;
        for (int y = 21; y < 27; ++y)
            for (int x = 21; x < 27; ++x)
                if (d.Output().GetPixel(x, y).R != 255) ++nHoles;
        EXPECT_EQ(nHoles, 0);
    }
}

// The outlines of a run of bars collect in the batch and are drawn together, in one draw per
// pass, when the batch is flushed.
TEST_F(BarTest, OutlineDrawsTheTwelveEdgesInOneOrTwoPasses) {
    bar->Center = {0, 0, 0};
    bar->Dimensions = {2, 4, 6};
    for (bool bTwoStages : {true, false}) {
        SCOPED_TRACE(bTwoStages ? "two stages" : "one stage");
        d.m_bRenderLinesOnTwoStages = bTwoStages;
        gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl::DepthMask(GL_TRUE);
        bar->Render();  // a pending batch that the outline must not swallow
        gl::ScopedRecording rec;
        bar->RenderBorder();
        EXPECT_EQ(Draws(rec.Log()), (std::vector<std::pair<double, double>>{{GL_QUADS, 24}}));
        bar->RenderBorder();
        EXPECT_EQ(va->GetCount(), 48);
        va->FlushArrays();
        std::vector<std::pair<double, double>> expected = {{GL_QUADS, 24}, {GL_LINES, 48}};
        if (bTwoStages) expected.push_back({GL_LINES, 48});
        EXPECT_EQ(Draws(rec.Log()), expected);
        EXPECT_EQ(va->GetCount(), 0);

        std::vector<std::string> masks;
        for (const auto& c : rec->Calls())
            if (std::string(c.name) == "glColorMask" || std::string(c.name) == "glDepthMask")
                masks.push_back(std::string(c.name) + (c.args[0] != 0 ? "+" : "-"));
        if (bTwoStages)
            EXPECT_EQ(masks,
                      (std::vector<std::string>{"glDepthMask-", "glColorMask+", "glDepthMask+", "glColorMask-"}));
        else
            EXPECT_TRUE(masks.empty());
        GLboolean color[4] = {};
        GLboolean depth = GL_FALSE;
        gl::GetBooleanv(GL_COLOR_WRITEMASK, color);
        gl::GetBooleanv(GL_DEPTH_WRITEMASK, &depth);
        for (GLboolean c : color) EXPECT_EQ(c, bTwoStages ? GL_FALSE : GL_TRUE);
        EXPECT_EQ(depth, GL_TRUE);

        // Twelve different segments, each joining two corners that differ along one axis only.
        std::map<std::pair<std::string, std::string>, int> edges;
        for (int i = 0; i < 24; i += 2) {
            const Z::GLInternalVector& a = va->GetVertices()[i];
            const Z::GLInternalVector& b = va->GetVertices()[i + 1];
            const int nDiffer = (a.x != b.x) + (a.y != b.y) + (a.z != b.z);
            EXPECT_EQ(nDiffer, 1) << i;
            for (const auto* p : {&a, &b}) {
                EXPECT_EQ(std::fabs(p->x), 1.0f);
                EXPECT_EQ(std::fabs(p->y), 2.0f);
                EXPECT_EQ(std::fabs(p->z), 3.0f);
            }
            std::string sa = Text({a.x, a.y, a.z}), sb = Text({b.x, b.y, b.z});
            ++edges[sa < sb ? std::make_pair(sa, sb) : std::make_pair(sb, sa)];
        }
        EXPECT_EQ(edges.size(), 12u);
    }
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// In the antialiased line phase the outline's colour reaches the picture and its depth hides a
// face drawn behind it afterwards.
TEST(BarPixels, TwoStageOutlineShowsAndHidesWhatLiesBehind) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(64, 64), -1);
    d.scene = [](TestDevice& dev) {
        ClearTo(0, 0, 0);
        CenteredOrtho(dev, 2.0f);
        dev.ActivateLineRendering();
        ASSERT_TRUE(dev.m_bRenderLinesOnTwoStages);
        dev.SetLineProperties(3.0f, 0xFFFF, 1);
        gl::Color4f(1, 0, 0, 1);
        dev.Bar->Center = {0, 0, 0};
        dev.Bar->Dimensions = {2, 2, 2};
        dev.Bar->RenderBorder();
        dev.DeactivateLineRendering();
        // A blue wall behind the bar's front face.
        dev.ActivatePolygonRendering();
        gl::Color4f(0, 0, 1, 1);
        dev.Quad->v1 = {-2, -2, -0.5f};
        dev.Quad->v2 = {2, -2, -0.5f};
        dev.Quad->v3 = {2, 2, -0.5f};
        dev.Quad->v4 = {-2, 2, -0.5f};
        dev.Quad->Render();
        dev.DeactivatePolygonRendering();
    };
    d.Render();
    // The front face's left edge runs down x = -1 (pixel column 16); its middle stays red.
    const P::Color onLine = d.Output().GetPixel(16, 32);
    EXPECT_GT(onLine.R, 200);
    EXPECT_LT(onLine.B, 50);
    EXPECT_EQ(d.Output().GetPixel(32, 32), P::Color::FromArgb(0, 0, 255));
}

// ---- framework details ----

TEST(EdgeBar, EdgePercentIsClampedToZeroToFifty) {
    const std::pair<int32_t, int32_t> arrCases[] = {{-3, 0},   {75, 50},        {0, 0},        {50, 50},
                                                    {17, 17}, {INT32_MIN, 0}, {INT32_MAX, 50}};
    Z::GLEdgeBar bar;
    EXPECT_EQ(bar.GetEdgePercent(), 0);
    EXPECT_FALSE(bar.m_bHasTopEdge);
    EXPECT_FALSE(bar.m_bHasBottomEdge);
    for (const auto& [nIn, nOut] : arrCases) {
        bar.SetEdgePercent(nIn);
        EXPECT_EQ(bar.GetEdgePercent(), nOut) << nIn;
    }
}

namespace {
// A curved shape as the later shapes build them: a flat disc of 2 × level steps, each step two
// triangles (6 vertices), reserved in one request, with a maximum level of 85.
class DiscProbe : public Z::GLPrimitive {
public:
    static constexpr int32_t cMaxLevelOfDetail = 85;
    void SetLevelOfDetail(int32_t n) { m_nLevelOfDetail = ClampLevelOfDetail(n, cMaxLevelOfDetail); }
    int32_t GetLevelOfDetail() const { return m_nLevelOfDetail; }
    float Increment() const { return GetIncrementAngleFromLOD(m_nLevelOfDetail); }
    void Render() override {
        const int32_t nSteps = 2 * m_nLevelOfDetail;
        Z::GLInternalVector* pV = nullptr;
        Z::GLInternalVector* pN = nullptr;
        m_pArray->GetVertexSpace(GL_TRIANGLES, nSteps * 6, pV, pN);
        const float fStep = Increment();
        for (int32_t i = 0; i < nSteps; ++i) {
            const float a0 = fStep * float(i), a1 = fStep * float(i + 1);
            for (int k = 0; k < 2; ++k) {
                pV[0].SetXYZ(0, 0, 0);
                pV[1].SetXYZ(std::cos(a0), std::sin(a0), 0);
                pV[2].SetXYZ(std::cos(a1), std::sin(a1), 0);
                pV += 3;
            }
        }
    }

private:
    int32_t m_nLevelOfDetail = 16;
};
}  // namespace

TEST_F(BarTest, LevelOfDetailClampingKeepsTheLargestRequestInTheArray) {
    DiscProbe disc;
    disc.Init(&d);
    const std::pair<int32_t, int32_t> arrCases[] = {{INT32_MAX, 85}, {86, 85}, {85, 85}, {16, 16},
                                                    {1, 1},          {0, 1},   {-7, 1},  {INT32_MIN, 1}};
    for (const auto& [nIn, nOut] : arrCases) {
        SCOPED_TRACE(nIn);
        disc.SetLevelOfDetail(nIn);
        EXPECT_EQ(disc.GetLevelOfDetail(), nOut);
        // A full turn in 2 × level steps.
        EXPECT_NEAR(disc.Increment() * float(2 * nOut), 2 * 3.14159265f, 1e-4f);
        va->FlushArrays();
        EXPECT_NO_THROW(disc.Render());
        EXPECT_EQ(va->GetCount(), 12 * nOut);
    }
    EXPECT_LE(12 * DiscProbe::cMaxLevelOfDetail, Z::GLDevice::cVertexArraySize);
    EXPECT_FLOAT_EQ(disc.Increment(), 3.14159274f);
}
