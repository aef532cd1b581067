// Flat polygons: the quad's split and facet normals, triangles, the double-sided forms under
// back-face culling, the floor rim and the surface brackets and colours.
#include "tests/PrimitiveTestSupport.h"

#include <ZARazi/GLFlatPolygons.h>
#include <ZARazi/GLVertexArray.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>

using namespace ZARaziTest;

namespace {

// The polygons of the immediate-mode geometry in a recording, strips unfolded into triangles
// wound as OpenGL draws them, each with the normal current at its first vertex.
std::vector<Face> Polygons(const gl::CallLog& log) {
    // The log is replayed as a small state machine: glNormal3f changes the current normal, glBegin
    // starts an empty vertex list, glVertex3f appends to it and glEnd turns it into faces. The
    // normal lives outside the loop and glBegin does not reset it, because in OpenGL it stays
    // current from one primitive to the next.
    std::vector<Face> out;
    Z::GLVector normal;
    GLenum mode = 0;
    // Storing the normal with each vertex lets a normal changed inside a primitive affect just the
    // vertices sent after it.
    std::vector<std::pair<Z::GLVector, Z::GLVector>> pending;  // vertex, normal
    for (const auto& c : log.Calls()) {
        const std::string name = c.name;
        if (name == "glNormal3f") {
            normal = Z::GLVector(float(c.args[0]), float(c.args[1]), float(c.args[2]));
        } else if (name == "glBegin") {
            mode = GLenum(c.args[0]);
            pending.clear();
        } else if (name == "glVertex3f") {
            pending.emplace_back(Z::GLVector(float(c.args[0]), float(c.args[1]), float(c.args[2])), normal);
        } else if (name == "glEnd") {
            // The face keeps the winding of the index order and takes its normal from the first
            // index listed. There is no bounds check here; the loop conditions below keep the
            // indices under pending.size().
            const auto add = [&](std::initializer_list<std::size_t> idx) {
                Face f;
                for (std::size_t i : idx) f.v.push_back(pending[i].first);
                f.n = pending[*idx.begin()].second;
                out.push_back(f);
            };
            // Leftover vertices that do not fill a polygon are dropped, and other modes such as
            // GL_LINES or GL_TRIANGLE_FAN yield no face. Callers therefore assert that the result
            // is not empty or has the expected size.
            if (mode == GL_TRIANGLES)
                for (std::size_t i = 0; i + 3 <= pending.size(); i += 3) add({i, i + 1, i + 2});
            else if (mode == GL_QUADS)
                for (std::size_t i = 0; i + 4 <= pending.size(); i += 4) add({i, i + 1, i + 2, i + 3});
            else if (mode == GL_TRIANGLE_STRIP)
                for (std::size_t i = 0; i + 3 <= pending.size(); ++i) {
                    // Odd strip triangles swap their first two vertices so that they wind like the
                    // even ones. Vertices 0 to 3 give (0, 1, 2) and then, for i = 1, (2, 1, 3),
                    // whose normal comes from vertex 2.
                    if (i % 2 == 0)
                        add({i, i + 1, i + 2});
                    else
                        add({i + 1, i, i + 2});
                }
        }
    }
    return out;
}

struct Corners {
    const char* name;
    // Assigned in order to v1 to v4. New entries must keep the counter-clockwise order, since a
    // face counts as front when the z of its winding normal is positive.
    Z::GLVector v[4];
};

// Counter-clockwise seen from +z; the second is not planar.
const Corners c_arrQuads[] = {
    {"unit square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
    {"bent", {{0, 0, 0}, {2, 0, 0}, {2, 2, 1}, {0, 2, -0.5f}}},
    {"skewed", {{-3, -1, 2}, {4, -2, 2}, {5, 3, 2.5f}, {-1, 2, 1.5f}}},
};

// GoogleTest builds a new fixture for each test, so flags set on the device need no restoring at
// the end of a test. A failed context selection in SetUp skips the test body, while TearDown still
// runs.
class FlatTest : public ::testing::Test {
protected:
    void SetUp() override {
        d.Init(true, nullptr, P::Size(32, 32), -1);
        ASSERT_TRUE(d.SelectContext(true));
    }
    void TearDown() override { d.SelectContext(false); }

    // Taking the quad by its base type lets the double-sided quad be filled by the same code.
    void SetQuad(Z::GLQuad& q, const Corners& c) {
        q.v1 = c.v[0];
        q.v2 = c.v[1];
        q.v3 = c.v[2];
        q.v4 = c.v[3];
    }

    TestDevice d;
};

}  // namespace

TEST_F(FlatTest, QuadSplitsAlongTheSecondDiagonal) {
    // With normals on, the square is expected as triangles (v1, v2, v4) and (v4, v2, v3), sharing
    // the diagonal from v2 to v4.
    SetQuad(*d.Quad, c_arrQuads[0]);
    {
        d.m_bRenderNormals = true;
        gl::ScopedRecording rec;
        d.Quad->Render();
        // The exact sequence pins one normal ahead of each triangle's three vertices, both
        // triangles inside a single glBegin and glEnd pair.
        const std::vector<std::string> calls = {"glBegin",    "glNormal3f", "glVertex3f", "glVertex3f", "glVertex3f",
                                                "glNormal3f", "glVertex3f", "glVertex3f", "glVertex3f", "glEnd"};
        EXPECT_EQ(rec->Names(), calls);
        EXPECT_EQ(Begins(rec.Log(), GL_TRIANGLES), 1);
        const auto v = Vectors(rec.Log(), "glVertex3f");
        const std::vector<Z::GLVector> expected = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(Near(v[i], expected[i])) << i;
        for (const auto& n : Vectors(rec.Log(), "glNormal3f")) EXPECT_TRUE(Near(n, {0, 0, 1})) << Text(n);
    }
    {
        // Without normals four strip vertices v1, v2, v4, v3 replace the six. Unfolded they give
        // (v1, v2, v4) and (v4, v2, v3), the same split and winding as the lit path, so a bent
        // quad keeps its shape when lighting is switched off.
        d.m_bRenderNormals = false;
        gl::ScopedRecording rec;
        d.Quad->Render();
        EXPECT_EQ(Begins(rec.Log(), GL_TRIANGLE_STRIP), 1);
        EXPECT_EQ(rec->Count("glNormal3f"), 0u);
        const auto v = Vectors(rec.Log(), "glVertex3f");
        const std::vector<Z::GLVector> expected = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        ASSERT_EQ(v.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(Near(v[i], expected[i])) << i;
    }
}

// Whatever path a shape takes, every polygon it emits is wound to face the front and, when
// normals are sent, agrees with its normal; the double-sided forms add the same polygons wound
// the other way with the opposite normal.
TEST_F(FlatTest, EveryPolygonFacesItsNormalAndDoubleSidedOnesFaceBothWays) {
    struct Shape {
        const char* name;
        // Decides the expected number of back faces: as many as front faces if true, none if
        // false.
        bool bTwoSided;
        std::function<void(const Corners&)> render;
    };
    const Shape arrShapes[] = {
        {"quad", false, [&](const Corners& c) { SetQuad(*d.Quad, c); d.Quad->Render(); }},
        {"2-sided quad", true, [&](const Corners& c) { SetQuad(*d.Quad2S, c); d.Quad2S->Render(); }},
        {"triangle", false,
         [&](const Corners& c) {
             // A triangle takes the first three corners and ignores the fourth, which still leaves
             // a counter-clockwise outline.
             d.Triangle->v1 = c.v[0];
             d.Triangle->v2 = c.v[1];
             d.Triangle->v3 = c.v[2];
             d.Triangle->Render();
         }},
        {"2-sided triangle", true,
         [&](const Corners& c) {
             d.Triangle2S->v1 = c.v[0];
             d.Triangle2S->v2 = c.v[1];
             d.Triangle2S->v3 = c.v[2];
             d.Triangle2S->Render();
         }},
    };
    for (const Shape& shape : arrShapes)
        for (const Corners& corners : c_arrQuads)
            for (bool bNormals : {true, false}) {
                SCOPED_TRACE(std::string(shape.name) + ", " + corners.name + (bNormals ? ", lit" : ", unlit"));
                d.m_bRenderNormals = bNormals;
                gl::ScopedRecording rec;
                shape.render(corners);
                // With no normals sent, the n of each face means nothing, so the unlit runs check
                // the winding alone.
                if (!bNormals) {
                    EXPECT_EQ(rec->Count("glNormal3f"), 0u);
                }
                const std::vector<Face> polys = Polygons(rec.Log());
                ASSERT_FALSE(polys.empty());
                int nFront = 0, nBack = 0;
                for (const Face& p : polys) {
                    const Z::GLVector w = WindingNormal(p.v);
                    // All the test corners run counter-clockwise seen from +z.
                    (w.z > 0 ? nFront : nBack)++;
                    // The bent quad makes this check strict: its halves have winding directions
                    // (0, 1, 4) and (-3, -2, 4) before scaling, so one normal shared by both
                    // triangles would fail.
                    if (bNormals) {
                        EXPECT_TRUE(Near(w, p.n, 1e-4f)) << "winding " << Text(w) << " normal " << Text(p.n);
                    }
                }
                EXPECT_GT(nFront, 0);
                // Equal counts mean that each front polygon has a reverse counterpart; for
                // single-sided shapes even one reversed polygon fails.
                EXPECT_EQ(nBack, shape.bTwoSided ? nFront : 0);
            }
}

TEST_F(FlatTest, DegenerateQuadSendsZeroNormals) {
    // With all corners equal the edge vectors and their cross product are zero. Scaling that to
    // unit length would divide by zero and give NaN, so the test demands plain zero normals.
    const Corners point = {"point", {{2, 3, 4}, {2, 3, 4}, {2, 3, 4}, {2, 3, 4}}};
    d.m_bRenderNormals = true;
    for (Z::GLQuad* q : {d.Quad.get(), static_cast<Z::GLQuad*>(d.Quad2S.get())}) {
        SetQuad(*q, point);
        gl::ScopedRecording rec;
        q->Render();
        const auto normals = Vectors(rec.Log(), "glNormal3f");
        // Without this the loop below would pass on an empty list.
        ASSERT_FALSE(normals.empty());
        for (const auto& n : normals) EXPECT_TRUE(Near(n, {0, 0, 0})) << Text(n);
        for (const auto& v : Vectors(rec.Log(), "glVertex3f")) EXPECT_TRUE(Near(v, {2, 3, 4}));
    }
}

// With back faces culled a single-sided polygon shows only from the front; a double-sided one
// from both sides, lit path or not.
TEST(FlatPixels, DoubleSidedPolygonsSurviveCullingFromBehind) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(32, 32), -1);
    struct Case {
        const char* name;
        bool bTwoSided;
        std::function<void(TestDevice&)> render;
    };
    const Corners square = {"square", {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}};
    const auto quad = [&](Z::GLQuad& q) {
        q.v1 = square.v[0];
        q.v2 = square.v[1];
        q.v3 = square.v[2];
        q.v4 = square.v[3];
        q.Render();
    };
    // Uses the corners v1, v2 and v4 of the square, the first half of the quad's split, so one
    // sample point lies inside both shapes.
    const auto tri = [&](Z::GLTriangle& t) {
        t.v1 = square.v[0];
        t.v2 = square.v[1];
        t.v3 = square.v[3];
        t.Render();
    };
    const Case arrCases[] = {
        {"quad", false, [&](TestDevice& dev) { quad(*dev.Quad); }},
        {"2-sided quad", true, [&](TestDevice& dev) { quad(*dev.Quad2S); }},
        {"triangle", false, [&](TestDevice& dev) { tri(*dev.Triangle); }},
        {"2-sided triangle", true, [&](TestDevice& dev) { tri(*dev.Triangle2S); }},
    };
    for (const Case& c : arrCases)
        for (float fTurn : {0.0f, 180.0f})
            for (bool bNormals : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + (fTurn != 0 ? " from behind" : " from the front") +
                             (bNormals ? ", lit path" : ", unlit path"));
                // The lambda refers to the loop variables by reference, so it must run within the
                // same iteration, as it does through the Render call below.
                d.scene = [&](TestDevice& dev) {
                    ClearTo(0, 0, 0);
                    CenteredOrtho(dev, 2.0f);
                    // Half a turn about y brings the back into view and mirrors x, which is why
                    // the sample column moves from 12 to 32 - 12 = 20 while the row stays at 20.
                    gl::Rotatef(fTurn, 0, 1, 0);
                    dev.ActivatePolygonRendering();
                    dev.m_bRenderNormals = bNormals;
                    gl::Color4f(1, 1, 1, 1);
                    c.render(dev);
                    dev.DeactivatePolygonRendering();
                };
                d.Render();
                // Inside the triangle (v1, v2, v4) of both shapes, a quarter unit off the corner.
                const int x = fTurn != 0 ? 32 - 12 : 12;
                const bool bVisible = fTurn == 0 || c.bTwoSided;
                // White on a black clear makes red 255 where the polygon is drawn and 0 where it
                // was culled. Sending normals must not alter that white.
                EXPECT_EQ(d.Output().GetPixel(x, 20).R, bVisible ? 255 : 0);
            }
}

TEST_F(FlatTest, FloorRimSlopesInwardAndStopsAtTheLowerLevel) {
    struct Case {
        // The inner level is the higher of y1 and 5 - 0.18 = 4.82: a y1 of 4.9 is used as it is,
        // while 0 and -100 both end at 4.82.
        float y1, yInner;
    };
    for (const Case& c : {Case{4.9f, 4.9f}, Case{0.0f, 4.82f}, Case{-100.0f, 4.82f}}) {
        SCOPED_TRACE(c.y1);
        gl::ScopedRecording rec;
        d.Quad->FloorSpecialRender(0, 10, 0, 10, 5, c.y1);
        const auto offsets = rec->Of("glPolygonOffset");
        ASSERT_EQ(offsets.size(), 1u);
        EXPECT_FLOAT_EQ(float(offsets[0].args[0]), 0.8f);
        EXPECT_FLOAT_EQ(float(offsets[0].args[1]), 1.0f);
        const auto normals = Vectors(rec.Log(), "glNormal3f");
        // A single upward normal serves the sloped rim parts as well as the inner floor.
        ASSERT_EQ(normals.size(), 1u);
        EXPECT_TRUE(Near(normals[0], {0, 1, 0}));
        EXPECT_EQ(Begins(rec.Log(), GL_QUADS), 1);

        const std::vector<Face> quads = Polygons(rec.Log());
        ASSERT_EQ(quads.size(), 5u);
        for (std::size_t q = 0; q < 5; ++q) {
            // Every part faces up, the way the normal says.
            EXPECT_GT(WindingNormal(quads[q].v).y, 0.0f) << q;
            for (const auto& p : quads[q].v) {
                // Exact comparison works because the outer level 5 is passed in unchanged and the
                // inner levels, 4.9 and 4.82, are clearly below it.
                const bool bOuter = p.y == 5.0f;
                if (bOuter) {
                    EXPECT_TRUE((p.x == 0 || p.x == 10) && (p.z == 0 || p.z == 10)) << Text(p);
                } else {
                    EXPECT_FLOAT_EQ(p.y, c.yInner);
                    // The inner corners are inset by 0.1 from the 0 to 10 square, at 0.1 and 9.9,
                    // with a tolerance for float rounding.
                    EXPECT_TRUE((std::fabs(p.x - 0.1f) < 1e-5f || std::fabs(p.x - 9.9f) < 1e-5f) &&
                                (std::fabs(p.z - 0.1f) < 1e-5f || std::fabs(p.z - 9.9f) < 1e-5f))
                        << Text(p);
                }
            }
        }
        // The last one is the inner floor.
        for (const auto& p : quads[4].v) EXPECT_FLOAT_EQ(p.y, c.yInner);
    }
    // Read back after the calls: the polygon offset values stay set when the floor is done, so
    // later drawing inherits them.
    GLfloat fFactor = 0, fUnits = 0;
    gl::GetFloatv(GL_POLYGON_OFFSET_FACTOR, &fFactor);
    gl::GetFloatv(GL_POLYGON_OFFSET_UNITS, &fUnits);
    EXPECT_FLOAT_EQ(fFactor, 0.8f);
    EXPECT_FLOAT_EQ(fUnits, 1.0f);
}

TEST_F(FlatTest, SurfaceBracketsAndColours) {
    Z::GLSurfacePolygon& s = *d.SurfacePolygon;
    // Grid lines in the antialiased line phase turn both writes back on after an outline's
    // depth pass turned colour writes off; outside it they change no mask.
    for (bool bTwoStages : {true, false}) {
        SCOPED_TRACE(bTwoStages ? "two stages" : "one stage");
        d.m_bRenderLinesOnTwoStages = bTwoStages;
        // Stands in for the outline's depth pass. It comes before the recording starts, so it is
        // not among the mask calls counted below.
        gl::ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        gl::ScopedRecording rec;
        s.BeginLines();
        gl::Vertex3f(0, 0, 0);
        gl::Vertex3f(1, 1, 0);
        s.End();
        EXPECT_EQ(Begins(rec.Log(), GL_LINES), 1);
        // The sum of 2 covers one colour and one depth mask call; the read-back below confirms the
        // resulting colour mask.
        EXPECT_EQ(rec->Count("glColorMask") + rec->Count("glDepthMask"), bTwoStages ? 2u : 0u);
        GLboolean color[4] = {};
        gl::GetBooleanv(GL_COLOR_WRITEMASK, color);
        for (GLboolean c : color) EXPECT_EQ(c, bTwoStages ? GL_TRUE : GL_FALSE);
    }
    // The one-stage pass runs last and leaves colour writes off, so they are restored here.
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    {
        gl::ScopedRecording rec;
        Z::GLSurfacePolygon::BeginTriangles();
        Z::GLSurfacePolygon::End();
        Z::GLSurfacePolygon::BeginFan();
        Z::GLSurfacePolygon::End();
        EXPECT_EQ(Begins(rec.Log(), GL_TRIANGLES), 1);
        EXPECT_EQ(Begins(rec.Log(), GL_TRIANGLE_FAN), 1);
    }

    // The colours neither flush pending vertices nor heed the render mode.
    Z::GLInternalVector* pV = nullptr;
    Z::GLInternalVector* pN = nullptr;
    // Reserves four quad vertices and leaves them pending, so that a flush caused by a colour call
    // would show as a count other than 4.
    d.GetVertexArray()->GetVertexSpace(GL_QUADS, 4, pV, pN);
    d.SetRenderMode(Z::rmSelection);
    // Alpha comes first: 51 / 255 = 0.2 is the colour's own alpha, followed by red 255 (1.0),
    // green 102 (0.4) and blue 0. An explicit alpha of 0.75 replaces the 0.2.
    const P::Color c(51, 255, 102, 0);
    const struct {
        bool bExplicitAlpha;
        std::array<float, 4> expected;
    } arrCases[] = {{true, {1.0f, 0.4f, 0.0f, 0.75f}}, {false, {1.0f, 0.4f, 0.0f, 0.2f}}};
    for (const auto& k : arrCases) {
        if (k.bExplicitAlpha)
            Z::GLSurfacePolygon::Color(c, 0.75f);
        else
            Z::GLSurfacePolygon::Color(c);
        std::array<float, 4> now{};
        gl::GetFloatv(GL_CURRENT_COLOR, now.data());
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(now[i], k.expected[i], 1e-6f) << i;
    }
    EXPECT_EQ(d.GetVertexArray()->GetCount(), 4);
    // Leaves selection mode first, then empties the array while the context is still selected,
    // before TearDown lets go of it.
    d.SetRenderMode(Z::rmImage);
    d.FlushArrays();
}
