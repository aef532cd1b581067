// The cone, the inverted cone and the cylinder: level-of-detail limits against the shared
// array, the draws each path makes, closed outward-wound solids, side normals, texture planes,
// and the rim outlines in one or two passes.
#include <ZARazi/GLBar.h>
#include <ZARazi/GLCones.h>
#include <ZARazi/GLVertexArray.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "tests/RoundShapeTestSupport.h"

using namespace ZARaziTest;

namespace {

using DrawList = std::vector<std::pair<double, double>>;

// Polygons of nCount vertices that the shared array holds from entry nFirst, drawn in mode.
std::vector<Poly> ArrayPolys(const Z::GLVertexArray& va, GLenum mode, int nFirst, int nCount) {
    const auto vertex = [&](int i) {
        const Z::GLInternalVector& p = va.GetVertices()[nFirst + i];
        return Z::GLVector(p.x, p.y, p.z);
    };
    const auto normal = [&](int i) {
        const Z::GLInternalVector& n = va.GetNormals()[nFirst + i];
        return Z::GLVector(n.x, n.y, n.z);
    };
    std::vector<Poly> out;
    const auto take = [&](int a, int b, int c) {
        out.push_back({{vertex(a), vertex(b), vertex(c)}, {normal(a), normal(b), normal(c)}});
    };
    if (mode == GL_TRIANGLES)
        for (int i = 0; i + 2 < nCount; i += 3) take(i, i + 1, i + 2);
    else if (mode == GL_TRIANGLE_STRIP)
        for (int i = 0; i + 2 < nCount; ++i) i % 2 == 0 ? take(i, i + 1, i + 2) : take(i + 1, i, i + 2);
    else if (mode == GL_TRIANGLE_FAN)
        for (int i = 1; i + 1 < nCount; ++i) take(0, i, i + 1);
    return out;
}

// Where a point lies on the box's elliptical section: 1 on the rim.
float SectionRadius(const Z::GLAxisParallelPrimitive& s, const Z::GLInternalVector& p) {
    const float u = (p.x - s.Center.x) / (s.Dimensions.x * 0.5f);
    const float w = (p.z - s.Center.z) / (s.Dimensions.z * 0.5f);
    return std::sqrt(u * u + w * w);
}

// The two cones side by side in tables.
struct ConeKind {
    const char* name;
    bool bInverted;
    Z::GLAxisParallelPrimitive* (*shape)(TestDevice&);
    void (*setLevel)(TestDevice&, int32_t);
    int32_t (*level)(TestDevice&);
};

const ConeKind c_arrCones[] = {
    {"cone", false, [](TestDevice& d) -> Z::GLAxisParallelPrimitive* { return d.Cone.get(); },
     [](TestDevice& d, int32_t n) { d.Cone->SetLevelOfDetail(n); },
     [](TestDevice& d) { return d.Cone->GetLevelOfDetail(); }},
    {"inverted cone", true, [](TestDevice& d) -> Z::GLAxisParallelPrimitive* { return d.InvertedCone.get(); },
     [](TestDevice& d, int32_t n) { d.InvertedCone->SetLevelOfDetail(n); },
     [](TestDevice& d) { return d.InvertedCone->GetLevelOfDetail(); }},
};

// Exposes the texture-face steps.
class ConeProbe : public Z::GLCone {
public:
    using GLCone::SetBaseTextureFace;
    using GLCone::SetConeTextureFace;
};
class InvertedConeProbe : public Z::GLInvertedCone {
public:
    using GLInvertedCone::SetBaseTextureFace;
    using GLInvertedCone::SetConeTextureFace;
};

class ConeTest : public ::testing::Test {
protected:
    void SetUp() override {
        d.Init(true, nullptr, P::Size(64, 64), -1);
        ASSERT_TRUE(d.SelectContext(true));
        va = d.GetVertexArray();
        white = WhitePicture();
        texture = MakeTexture(d, *white);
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
};

}  // namespace

TEST(ConeShapes, DeviceInstancesAndLevelOfDetailLimits) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(8, 8), -1);
    ASSERT_NE(d.Cone, nullptr);
    ASSERT_NE(d.InvertedCone, nullptr);
    ASSERT_NE(d.Cylinder, nullptr);
    EXPECT_EQ(d.Cone->GetDevice(), &d);
    EXPECT_EQ(d.Cone->GetLevelOfDetail(), 17);
    EXPECT_EQ(d.InvertedCone->GetLevelOfDetail(), 16);
    EXPECT_EQ(d.Cylinder->GetLevelOfDetail(), 16);
    EXPECT_TRUE(d.Cylinder->m_bDrawTaps);

    struct Case {
        int32_t nIn, nCone, nCylinder;
    };
    const Case arrCases[] = {{0, 1, 1},      {-5, 1, 1},       {INT32_MIN, 1, 1},   {1, 1, 1},
                             {85, 85, 85},   {86, 85, 86},     {100, 85, 100},      {255, 85, 255},
                             {300, 85, 255}, {10000, 85, 255}, {INT32_MAX, 85, 255}};
    for (const Case& c : arrCases) {
        SCOPED_TRACE(c.nIn);
        d.Cone->SetLevelOfDetail(c.nIn);
        d.InvertedCone->SetLevelOfDetail(c.nIn);
        d.Cylinder->SetLevelOfDetail(c.nIn);
        EXPECT_EQ(d.Cone->GetLevelOfDetail(), c.nCone);
        EXPECT_EQ(d.InvertedCone->GetLevelOfDetail(), c.nCone);
        EXPECT_EQ(d.Cylinder->GetLevelOfDetail(), c.nCylinder);
    }
}

// Every path of every shape, at the smallest, the default, the largest and an absurd level:
// the draws are those the shapes promise, none exceeds the array, and no request throws.
TEST_F(ConeTest, DrawsAtEveryLevelFitTheArray) {
    for (int32_t nAsked : {1, 16, 17, 85, 255, 10000}) {
        SCOPED_TRACE("level " + std::to_string(nAsked));
        for (const ConeKind& k : c_arrCones) {
            SCOPED_TRACE(k.name);
            k.setLevel(d, nAsked);
            const double n = k.level(d);
            Z::GLAxisParallelPrimitive* s = k.shape(d);
            s->Dimensions = {2, 3, 1};
            va->FlushArrays();
            {
                gl::ScopedRecording rec;
                EXPECT_NO_THROW(s->Render());
                // Batched: no GL call until the batch is drawn.
                EXPECT_TRUE(rec->Calls().empty());
                va->FlushArrays();
                EXPECT_EQ(Draws(rec.Log()), (DrawList{{GL_TRIANGLES, 12 * n}}));
                EXPECT_LE(LargestDraw(rec.Log()), Z::GLDevice::cVertexArraySize);
            }
            {
                d.SetTextureNF(texture.get(), &mapper);
                gl::ScopedRecording rec;
                EXPECT_NO_THROW(s->Render());
                EXPECT_EQ(Draws(rec.Log()), (DrawList{{GL_TRIANGLES, 6 * n}}));
                EXPECT_EQ(va->GetCount(), 6 * n);
                va->FlushArrays();
                d.SetTextureNF(nullptr, nullptr);
            }
            for (bool bTwoStages : {false, true}) {
                d.m_bRenderLinesOnTwoStages = bTwoStages;
                gl::ScopedRecording rec;
                EXPECT_NO_THROW(s->RenderBorder());
                va->FlushArrays();
                DrawList expected(bTwoStages ? 2 : 1, {GL_LINES, 4 * n});
                EXPECT_EQ(Draws(rec.Log()), expected);
            }
        }

        d.Cylinder->SetLevelOfDetail(nAsked);
        const double n = d.Cylinder->GetLevelOfDetail();
        d.Cylinder->Dimensions = {2, 3, 1};
        for (bool bTextured : {false, true})
            for (bool bTaps : {true, false}) {
                SCOPED_TRACE(std::string("cylinder") + (bTextured ? ", textured" : "") + (bTaps ? "" : ", no caps"));
                d.SetTextureNF(bTextured ? texture.get() : nullptr, &mapper);
                d.Cylinder->m_bDrawTaps = bTaps;
                gl::ScopedRecording rec;
                EXPECT_NO_THROW(d.Cylinder->Render());
                DrawList expected = {{GL_TRIANGLE_STRIP, 4 * n + 2}};
                if (bTaps) {
                    expected.push_back({GL_TRIANGLE_FAN, 2 * n + 2});
                    expected.push_back({GL_TRIANGLE_FAN, 2 * n + 2});
                }
                EXPECT_EQ(Draws(rec.Log()), expected);
                EXPECT_LE(LargestDraw(rec.Log()), Z::GLDevice::cVertexArraySize);
                EXPECT_EQ(va->GetCount(), 0);
            }
        d.SetTextureNF(nullptr, nullptr);
        d.Cylinder->m_bDrawTaps = true;
    }
}

// The batched triangles of either cone close the solid, face outwards, and carry normals on
// the outer side of each triangle; the ring is the box's ellipse and the apex its far centre.
TEST_F(ConeTest, BatchedConesAreClosedSolidsWithOutwardNormals) {
    struct Box {
        Z::GLVector center, dims;
    };
    const Box arrBoxes[] = {{{0, 0, 0}, {2, 2, 2}}, {{1, -2, 3}, {4, 1, 1.5f}}, {{-3, 5, 0.5f}, {0.5f, 6, 2}}};
    for (const ConeKind& k : c_arrCones)
        for (int32_t nLevel : {2, 17, 85})
            for (const Box& b : arrBoxes) {
                SCOPED_TRACE(std::string(k.name) + ", level " + std::to_string(nLevel) + ", box " + Text(b.center) +
                             " " + Text(b.dims));
                Z::GLAxisParallelPrimitive* s = k.shape(d);
                k.setLevel(d, nLevel);
                s->Center = b.center;
                s->Dimensions = b.dims;
                va->FlushArrays();
                s->Render();
                ASSERT_EQ(va->GetCount(), 12 * nLevel);
                const std::vector<Poly> polys = ArrayPolys(*va, GL_TRIANGLES, 0, 12 * nLevel);
                ExpectClosedSurface(polys);
                ExpectNormalsFollowWinding(polys);

                const float yb = b.center.y - b.dims.y * 0.5f, yt = b.center.y + b.dims.y * 0.5f;
                const float yRing = k.bInverted ? yt : yb, yApex = k.bInverted ? yb : yt;
                for (int i = 0; i < 12 * nLevel; ++i) {
                    const Z::GLInternalVector& p = va->GetVertices()[i];
                    const Z::GLInternalVector& nv = va->GetNormals()[i];
                    EXPECT_NEAR(std::sqrt(nv.x * nv.x + nv.y * nv.y + nv.z * nv.z), 1.0f, 1e-5f) << i;
                    // Vertex 0 of each triangle is the apex or the base centre.
                    if (i % 3 == 0) {
                        EXPECT_FLOAT_EQ(p.x, b.center.x);
                        EXPECT_FLOAT_EQ(p.z, b.center.z);
                        EXPECT_FLOAT_EQ(p.y, (i / 3) % 2 == 0 ? yApex : yRing);
                    } else {
                        EXPECT_FLOAT_EQ(p.y, yRing);
                        EXPECT_NEAR(SectionRadius(*s, p), 1.0f, 1e-5f) << i;
                    }
                }
            }
}

// On a circular cone the side normal is square to the slant line from the ring to the apex,
// and tilts towards the apex's end.
TEST_F(ConeTest, SideNormalsAreSquareToTheSlantOfACircularCone) {
    for (const ConeKind& k : c_arrCones) {
        SCOPED_TRACE(k.name);
        Z::GLAxisParallelPrimitive* s = k.shape(d);
        k.setLevel(d, 8);
        s->Center = {0.5f, 1, -1};
        s->Dimensions = {2, 3, 2};
        va->FlushArrays();
        s->Render();
        const Z::GLInternalVector* v = va->GetVertices();
        const Z::GLInternalVector* n = va->GetNormals();
        for (int t = 0; t < 12 * 8; t += 6) {
            const Z::GLInternalVector& apex = v[t];
            for (int i = t + 1; i < t + 3; ++i) {
                const Z::GLVector slant(apex.x - v[i].x, apex.y - v[i].y, apex.z - v[i].z);
                const Z::GLVector normal(n[i].x, n[i].y, n[i].z);
                EXPECT_NEAR(normal.DotProduct(slant), 0.0f, 1e-5f) << i;
                EXPECT_GT(normal.y * (k.bInverted ? -1.0f : 1.0f), 0.0f) << i;
            }
        }
    }
}

TEST_F(ConeTest, ConesShareOneDrawAndLeaveNormalsAloneWhileUnlit) {
    for (const ConeKind& k : c_arrCones) {
        SCOPED_TRACE(k.name);
        Z::GLAxisParallelPrimitive* s = k.shape(d);
        k.setLevel(d, 10);
        s->Dimensions = {1, 1, 1};
        va->FlushArrays();
        for (int i = 0; i < 240; ++i) va->GetNormals()[i].SetXYZ(7, 7, 7);
        d.m_bRenderNormals = false;
        gl::ScopedRecording rec;
        s->Center = {0, 0, 0};
        s->Render();
        s->Center = {2, 0, 0};
        s->Render();
        for (int i = 0; i < 240; ++i) EXPECT_EQ(va->GetNormals()[i].x, 7.0f) << i;
        va->FlushArrays();
        EXPECT_EQ(Draws(rec.Log()), (DrawList{{GL_TRIANGLES, 240}}));
        d.m_bRenderNormals = true;
    }
}

// Textured, a cone first draws what is pending, then its side under the side's planes, then
// sets the base's planes and leaves the base in the batch.
TEST_F(ConeTest, TexturedConeDrawsItsSideAndLeavesItsBasePending) {
    for (const ConeKind& k : c_arrCones) {
        SCOPED_TRACE(k.name);
        Z::GLAxisParallelPrimitive* s = k.shape(d);
        k.setLevel(d, 6);
        s->Center = {0, 1, 0};
        s->Dimensions = {2, 2, 2};
        va->FlushArrays();
        d.Bar->Dimensions = {1, 1, 1};
        d.Bar->Render();
        d.SetTextureNF(texture.get(), &mapper);
        gl::ScopedRecording rec;
        s->Render();
        std::vector<std::string> order;
        for (const auto& c : rec->Calls()) {
            const std::string name = c.name;
            if (name == "glDrawArrays")
                order.push_back("draw " + std::to_string(int(c.args[2])));
            else if (name == "glTexGenfv" && (order.empty() || order.back() != "planes"))
                order.push_back("planes");
        }
        EXPECT_EQ(order, (std::vector<std::string>{"draw 24", "planes", "draw 36", "planes"}));
        ASSERT_EQ(va->GetCount(), 36);
        EXPECT_EQ(va->GetMode(), uint32_t(GL_TRIANGLES));
        const float yRing = k.bInverted ? 2.0f : 0.0f;
        for (int i = 0; i < 36; ++i) {
            EXPECT_FLOAT_EQ(va->GetVertices()[i].y, yRing) << i;
            EXPECT_FLOAT_EQ(va->GetNormals()[i].y, k.bInverted ? 1.0f : -1.0f) << i;
        }
        va->FlushArrays();
        d.SetTextureNF(nullptr, nullptr);
    }
}

// The cones project the picture like the cylinder of the same box: the side along z, the base
// along y.
TEST_F(ConeTest, ConeTextureFacesAreThoseOfTheCylinder) {
    ConeProbe cone;
    cone.Init(&d);
    InvertedConeProbe inverted;
    inverted.Init(&d);
    const Z::GLVector center(0.5f, -1, 2), dims(3, 2, 1);
    cone.Center = inverted.Center = d.Cylinder->Center = center;
    cone.Dimensions = inverted.Dimensions = d.Cylinder->Dimensions = dims;
    d.SetTextureNF(texture.get(), &mapper);
    const auto planes = [] {
        std::vector<float> out(8);
        gl::GetTexGenfv(GL_S, GL_OBJECT_PLANE, out.data());
        gl::GetTexGenfv(GL_T, GL_OBJECT_PLANE, out.data() + 4);
        return out;
    };
    d.Cylinder->m_bDrawTaps = false;
    d.Cylinder->Render();
    const std::vector<float> side = planes();
    d.Cylinder->m_bDrawTaps = true;
    d.Cylinder->Render();
    const std::vector<float> caps = planes();
    EXPECT_NE(side, caps);

    cone.SetConeTextureFace();
    EXPECT_EQ(planes(), side);
    cone.SetBaseTextureFace();
    EXPECT_EQ(planes(), caps);
    inverted.SetConeTextureFace();
    EXPECT_EQ(planes(), side);
    inverted.SetBaseTextureFace();
    EXPECT_EQ(planes(), caps);
}

// The tube's normals go out from the axis whether or not normals are rendered, and its vertices
// alternate between the top and the bottom rim.
TEST_F(ConeTest, CylinderTubeAlwaysCarriesItsNormals) {
    d.Cylinder->SetLevelOfDetail(12);
    d.Cylinder->Center = {1, 2, 3};
    d.Cylinder->Dimensions = {2, 4, 2};
    d.Cylinder->m_bDrawTaps = false;
    for (bool bNormals : {false, true}) {
        SCOPED_TRACE(bNormals ? "lit" : "unlit");
        d.m_bRenderNormals = bNormals;
        for (int i = 0; i < 50; ++i) va->GetNormals()[i].SetXYZ(7, 7, 7);
        d.Cylinder->Render();
        const std::vector<Poly> tube = ArrayPolys(*va, GL_TRIANGLE_STRIP, 0, 50);
        for (int i = 0; i < 50; ++i) {
            const Z::GLInternalVector& p = va->GetVertices()[i];
            const Z::GLInternalVector& n = va->GetNormals()[i];
            EXPECT_FLOAT_EQ(p.y, i % 2 == 0 ? 4.0f : 0.0f) << i;
            EXPECT_NEAR(n.x, p.x - 1.0f, 1e-5f) << i;
            EXPECT_EQ(n.y, 0.0f) << i;
            EXPECT_NEAR(n.z, p.z - 3.0f, 1e-5f) << i;
        }
        // Each strip triangle faces the way its normals point.
        ExpectNormalsFollowWinding(tube);
    }
    d.Cylinder->m_bDrawTaps = true;
}

// Culling off, two-sided lighting, front faces red and back faces green: from any side only red
// shows, so each solid is closed and wound counter-clockwise from outside, textured or not.
TEST(ConePixels, SolidsShowOnlyFrontFacesFromEverySide) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(48, 48), -1);
    auto white = WhitePicture();
    auto texture = MakeTexture(d, *white);
    Z::GLTextureMapper mapper;
    struct Case {
        const char* name;
        bool bTextured;
        std::function<void(TestDevice&)> draw;
    };
    // Sizes and an offset that keep silhouettes off pixel centres, where a front face and the
    // back face behind it meet at the same depth.
    const auto box = [](Z::GLAxisParallelPrimitive& s, Z::GLVector dims) {
        s.Center = {0.013f, -0.021f, 0.017f};
        s.Dimensions = dims;
        s.Render();
    };
    const Case arrCases[] = {
        {"cone", false,
         [&](TestDevice& dev) {
             box(*dev.Cone, {2.03f, 1.97f, 2.01f});
         }},
        {"elliptical cone", false,
         [&](TestDevice& dev) {
             box(*dev.Cone, {2.47f, 1.53f, 1.07f});
         }},
        {"inverted cone", false,
         [&](TestDevice& dev) {
             box(*dev.InvertedCone, {2.03f, 1.97f, 2.01f});
         }},
        {"elliptical inverted cone", false,
         [&](TestDevice& dev) {
             box(*dev.InvertedCone, {1.07f, 2.47f, 1.93f});
         }},
        {"cylinder", false,
         [&](TestDevice& dev) {
             box(*dev.Cylinder, {2.03f, 1.97f, 2.01f});
         }},
        {"elliptical cylinder", false,
         [&](TestDevice& dev) {
             box(*dev.Cylinder, {2.47f, 1.07f, 1.23f});
         }},
        {"textured cone", true,
         [&](TestDevice& dev) {
             box(*dev.Cone, {2.03f, 1.97f, 2.01f});
         }},
        {"textured inverted cone", true,
         [&](TestDevice& dev) {
             box(*dev.InvertedCone, {2.03f, 1.97f, 2.01f});
         }},
        {"textured cylinder", true,
         [&](TestDevice& dev) {
             box(*dev.Cylinder, {2.03f, 1.97f, 2.01f});
         }},
    };
    for (const Case& c : arrCases) {
        SCOPED_TRACE(c.name);
        ExpectOnlyFrontFaces(d, c.draw, 2.05f, c.bTextured ? texture.get() : nullptr, &mapper);
    }

    // Without its caps the tube is open: from above its inside shows.
    d.Cylinder->m_bDrawTaps = false;
    const Sides open = RenderSides(
        d,
        [&](TestDevice& dev) {
            box(*dev.Cylinder, {2.03f, 1.97f, 2.01f});
        },
        60, 0, 2.05f);
    EXPECT_GT(open.nBackInside, 100);
    d.Cylinder->m_bDrawTaps = true;
}

// The cylinder's side shows the picture upright from the front, its top cap upright from above
// (with −z at the top of the view).
TEST(ConePixels, TexturedCylinderShowsThePictureUprightOnSideAndTop) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(64, 64), -1);
    auto picture = QuadrantsPicture();
    auto texture = MakeTexture(d, *picture);
    Z::GLTextureMapper mapper;
    for (float fTurn : {0.0f, 90.0f}) {
        SCOPED_TRACE(fTurn == 0 ? "from the front" : "from above");
        d.scene = [&](TestDevice& dev) {
            ClearTo(0, 0, 0);
            CenteredOrtho(dev, 2.0f);
            gl::Rotatef(fTurn, 1, 0, 0);
            dev.ActivatePolygonRendering();
            dev.SetTexture(texture.get(), &mapper);
            gl::Color4f(1, 1, 1, 1);
            dev.Cylinder->Center = {0, 0, 0};
            dev.Cylinder->Dimensions = {2, 2, 2};
            dev.Cylinder->Render();
            dev.SetTexture(nullptr, nullptr);
            dev.DeactivatePolygonRendering();
        };
        d.Render();
        EXPECT_EQ(d.Output().GetPixel(24, 24), P::Color::FromArgb(255, 0, 0));
        EXPECT_EQ(d.Output().GetPixel(40, 24), P::Color::FromArgb(0, 255, 0));
        EXPECT_EQ(d.Output().GetPixel(24, 40), P::Color::FromArgb(0, 0, 255));
        EXPECT_EQ(d.Output().GetPixel(40, 40), P::Color::FromArgb(255, 255, 255));
    }
}

// Lit from straight above and seen from a little above: the cone's side, tilted up, catches
// light; the inverted cone's side, tilted down, stays dark below its bright cap.
TEST(ConePixels, SidesAreLitByTheirTilt) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(64, 64), -1);
    const auto brightness = [&](bool bInverted, int x, int y) {
        d.scene = [&](TestDevice& dev) {
            ClearTo(0, 0, 0);
            CenteredOrtho(dev, 2.0f);
            gl::Rotatef(30, 1, 0, 0);
            const GLfloat black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1}, up[4] = {0, 1, 0, 0};
            gl::LightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
            gl::Enable(GL_LIGHT0);
            gl::Lightfv(GL_LIGHT0, GL_POSITION, up);
            gl::Lightfv(GL_LIGHT0, GL_DIFFUSE, white);
            gl::Lightfv(GL_LIGHT0, GL_AMBIENT, black);
            gl::Lightfv(GL_LIGHT0, GL_SPECULAR, black);
            dev.m_bLightsEnabled = true;
            dev.ActivatePolygonRendering();
            gl::Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
            gl::Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
            gl::Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
            gl::Materialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
            Z::GLAxisParallelPrimitive& s = bInverted ? static_cast<Z::GLAxisParallelPrimitive&>(*dev.InvertedCone)
                                                      : static_cast<Z::GLAxisParallelPrimitive&>(*dev.Cone);
            s.Center = {0, 0, 0};
            s.Dimensions = {2, 2, 2};
            s.Render();
            dev.DeactivatePolygonRendering();
            gl::Disable(GL_LIGHT0);
        };
        d.Render();
        return int(d.Output().GetPixel(x, y).R);
    };
    // Pixel (32, 40) is on the front of the side half-way down, (32, 18) on the inverted cone's
    // cap.
    const int nConeSide = brightness(false, 32, 40);
    const int nInvertedSide = brightness(true, 32, 40);
    const int nInvertedCap = brightness(true, 32, 18);
    EXPECT_GT(nConeSide, 80);
    EXPECT_LT(nInvertedSide, 10);
    EXPECT_GT(nInvertedCap, 240);
}

// The outlines: the cones' rim loop at the ring's height, the cylinder's two rims, as segments
// batched until the next flush; in the antialiased line phase the batch is drawn twice, colour
// pass first, leaving depth writes on and colour writes off; otherwise once without touching
// the masks.
TEST_F(ConeTest, OutlinesAreTheRimsInOneOrTwoPasses) {
    const Z::GLVector center(1, 0, -1), dims(2, 2, 4);
    for (bool bTwoStages : {true, false}) {
        SCOPED_TRACE(bTwoStages ? "two stages" : "one stage");
        d.m_bRenderLinesOnTwoStages = bTwoStages;
        const std::vector<std::string> expectedMasks =
            bTwoStages ? std::vector<std::string>{"glDepthMask-", "glColorMask+", "glDepthMask+", "glColorMask-"}
                       : std::vector<std::string>{};

        for (const ConeKind& k : c_arrCones) {
            SCOPED_TRACE(k.name);
            Z::GLAxisParallelPrimitive* s = k.shape(d);
            k.setLevel(d, 9);
            s->Center = center;
            s->Dimensions = dims;
            s->Render();  // a pending batch that the outline draws first rather than overwrite
            gl::ScopedRecording rec;
            s->RenderBorder();
            va->FlushArrays();
            DrawList expected = {{GL_TRIANGLES, 108}, {GL_LINES, 36}};
            if (bTwoStages) expected.push_back({GL_LINES, 36});
            EXPECT_EQ(Draws(rec.Log()), expected);
            EXPECT_EQ(MaskCalls(rec.Log()), expectedMasks);
            // A closed loop: each segment starts where the one before it ended.
            const Z::GLInternalVector* pV = va->GetVertices();
            for (int i = 0; i < 36; ++i) {
                EXPECT_FLOAT_EQ(pV[i].y, k.bInverted ? 1.0f : -1.0f);
                EXPECT_NEAR(SectionRadius(*s, pV[i]), 1.0f, 1e-5f);
                const Z::GLInternalVector& next = pV[(i + 1) % 36];
                if (i % 2 == 1) {
                    EXPECT_TRUE(pV[i].x == next.x && pV[i].y == next.y && pV[i].z == next.z) << i;
                }
            }
            EXPECT_EQ(va->GetCount(), 0);
        }

        d.Cylinder->SetLevelOfDetail(9);
        d.Cylinder->Center = center;
        d.Cylinder->Dimensions = dims;
        gl::ScopedRecording rec;
        d.Cylinder->RenderBorder();
        const std::size_t nPass = std::size_t(va->GetCount());
        va->FlushArrays();
        EXPECT_EQ(MaskCalls(rec.Log()), expectedMasks);
        EXPECT_EQ(Draws(rec.Log()), DrawList(bTwoStages ? 2 : 1, {GL_LINES, double(nPass)}));
        const Z::GLInternalVector* v = va->GetVertices();
        // Two rims of 18 segments each (a last sliver of a step may add one more per rim), every
        // segment on one rim.
        EXPECT_GE(nPass, 72u);
        EXPECT_LE(nPass, 76u);
        for (std::size_t i = 0; i + 1 < nPass; i += 2) {
            EXPECT_EQ(v[i].y, v[i + 1].y) << i;
            EXPECT_TRUE(v[i].y == 1.0f || v[i].y == -1.0f) << i;
            for (const auto& p : {v[i], v[i + 1]}) {
                Z::GLInternalVector q{p.x, p.y, p.z};
                EXPECT_NEAR(SectionRadius(*d.Cylinder, q), 1.0f, 1e-5f);
            }
        }
    }
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}
