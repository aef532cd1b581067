// The torus segment: defaults and level-of-detail limits, the strips and caps it draws, closed
// outward-wound pieces, the texture planes of the tube and the caps, and sweeps that never end.
#include <ZARazi/GLBar.h>
#include <ZARazi/GLTorusSegment.h>
#include <ZARazi/GLVertexArray.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "tests/RoundShapeTestSupport.h"

using namespace ZARaziTest;

namespace {

constexpr float c_fPi = 3.14159274f;

using DrawList = std::vector<std::pair<double, double>>;

// Exposes the settings and steps that are not public.
class TorusProbe : public Z::GLTorusSegment {
public:
    using GLTorusSegment::SetTapTextureFace;
    using GLTorusSegment::SetTorusTextureFace;
    float Begin() const { return m_fBeginAngle; }
    float End() const { return m_fEndAngle; }
    float ElevationBegin() const { return m_fElevationAngleBegin; }
    float ElevationEnd() const { return m_fElevationAngleEnd; }
};

class TorusTest : public ::testing::Test {
protected:
    void SetUp() override {
        d.Init(true, nullptr, P::Size(64, 64), -1);
        ASSERT_TRUE(d.SelectContext(true));
        va = d.GetVertexArray();
        white = WhitePicture();
        texture = MakeTexture(d, *white);
        torus.Init(&d);
    }
    void TearDown() override {
        d.SetTextureNF(nullptr, nullptr);
        d.SelectContext(false);
    }

    // The s and t planes OpenGL holds now.
    static std::vector<float> CurrentPlanes() {
        std::vector<float> out(8);
        gl::GetTexGenfv(GL_S, GL_OBJECT_PLANE, out.data());
        gl::GetTexGenfv(GL_T, GL_OBJECT_PLANE, out.data() + 4);
        return out;
    }
    // The planes the texture makes of a face with these corners.
    std::vector<float> PlanesOf(const Z::GLVector& a, const Z::GLVector& b, const Z::GLVector& c) {
        texture->SetTextureGenerationPlanes(a, b, c);
        return CurrentPlanes();
    }

    TestDevice d;
    Z::GLVertexArray* va = nullptr;
    std::unique_ptr<P::Bitmap> white;
    std::unique_ptr<Z::GLTexture> texture;
    Z::GLTextureMapper mapper;
    TorusProbe torus;
};

void ExpectPlanesNear(const std::vector<float>& got, const std::vector<float>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << i;
}

}  // namespace

TEST(TorusShape, DefaultsAndLevelOfDetailLimits) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(8, 8), -1);
    ASSERT_NE(d.TorusSegment, nullptr);
    EXPECT_EQ(d.TorusSegment->GetDevice(), &d);
    EXPECT_EQ(d.TorusSegment->GetLevelOfDetail(), 34);

    TorusProbe t;
    EXPECT_EQ(t.m_fRadius1, 0.5f);
    EXPECT_EQ(t.m_fRadius2, 0.5f);
    EXPECT_EQ(t.Begin(), 0.0f);
    EXPECT_EQ(t.End(), 6.2831855f);
    EXPECT_EQ(t.ElevationBegin(), 0.0f);
    EXPECT_EQ(t.ElevationEnd(), 6.2831855f);
    t.SetElevationAngles(4.712389f, 6.2831855f);
    EXPECT_EQ(t.ElevationBegin(), 4.712389f);

    const std::pair<int32_t, int32_t> arrCases[] = {{0, 1},     {-5, 1},    {INT32_MIN, 1}, {1, 1},
                                                    {200, 200}, {500, 200}, {10000, 200},   {INT32_MAX, 200}};
    for (const auto& [nIn, nOut] : arrCases) {
        t.SetLevelOfDetail(nIn);
        EXPECT_EQ(t.GetLevelOfDetail(), nOut) << nIn;
    }
}

// Strips and caps for sweeps and elevation ranges whose steps come out exactly.
TEST_F(TorusTest, StripsAndCapsFollowTheSampledAngles) {
    struct Case {
        const char* name;
        int32_t nLevel;
        float fBegin, fEnd, fElevBegin, fElevEnd;
        int nStrips, nStripVertices, nCapTriangles;
    };
    const Case arrCases[] = {
        {"half ring in quarter steps", 2, 0, c_fPi, 0, 2 * c_fPi, 2, 10, 4},
        {"full ring in half turns", 1, 0, 2 * c_fPi, 0, 2 * c_fPi, 2, 6, 2},
        {"quarter tube", 2, 0, c_fPi / 2, 3 * c_fPi / 2, 2 * c_fPi, 1, 4, 1},
        // An empty elevation range leaves each strip its closing pair and each cap one
        // triangle.
        {"empty elevation range", 2, 0, c_fPi, 1, 1, 2, 2, 1},
        // A reversed sweep is one strip from the begin to the end angle.
        {"reversed sweep", 4, 1, 0.5f, 0, c_fPi, 1, 10, 4},
    };
    for (const Case& c : arrCases) {
        SCOPED_TRACE(c.name);
        torus.SetLevelOfDetail(c.nLevel);
        torus.SetAngles(c.fBegin, c.fEnd);
        torus.SetElevationAngles(c.fElevBegin, c.fElevEnd);
        gl::ScopedRecording rec;
        torus.Render();
        EXPECT_EQ(Begins(rec.Log(), GL_QUAD_STRIP), c.nStrips);
        EXPECT_EQ(Begins(rec.Log(), GL_TRIANGLES), 2);
        // Vertices between each glBegin and its glEnd, in order.
        std::vector<int> counts;
        for (const auto& call : rec->Calls()) {
            const std::string name = call.name;
            if (name == "glBegin") counts.push_back(0);
            if (name == "glVertex3f") ++counts.back();
        }
        std::vector<int> expected(c.nStrips, c.nStripVertices);
        expected.push_back(3 * c.nCapTriangles);
        expected.push_back(3 * c.nCapTriangles);
        EXPECT_EQ(counts, expected);
        // A normal with every tube vertex, one per cap.
        EXPECT_EQ(rec->Count("glNormal3f"), std::size_t(c.nStrips * c.nStripVertices + 2));
    }
}

// Immediate mode throughout, at any level: untextured the pending batch stays pending; textured
// only that batch is drawn from the shared array.
TEST_F(TorusTest, DrawsNothingOfItsOwnFromTheSharedArrayAtAnyLevel) {
    for (int32_t nLevel : {1, 34, 200, 10000})
        for (bool bTextured : {false, true}) {
            SCOPED_TRACE(std::to_string(nLevel) + (bTextured ? ", textured" : ""));
            torus.SetLevelOfDetail(nLevel);
            torus.SetAngles(0, 6.2831855f);
            torus.SetElevationAngles(0, 6.2831855f);
            // An untextured batch left pending under the texture, so that the flush shows.
            d.SetTextureNF(nullptr, nullptr);
            d.Bar->Render();
            d.SetTextureNF(bTextured ? texture.get() : nullptr, &mapper);
            gl::ScopedRecording rec;
            EXPECT_NO_THROW(torus.Render());
            const DrawList pending = {{GL_QUADS, 24}};
            EXPECT_EQ(Draws(rec.Log()), bTextured ? pending : DrawList());
            EXPECT_EQ(va->GetCount(), bTextured ? 0 : 24);
            // The full sweep in 2 × level pieces, one more when the last step leaves a sliver.
            const int n = 2 * torus.GetLevelOfDetail();
            EXPECT_GE(Begins(rec.Log(), GL_QUAD_STRIP), n);
            EXPECT_LE(Begins(rec.Log(), GL_QUAD_STRIP), n + 1);
            va->FlushArrays();
        }
    d.SetTextureNF(nullptr, nullptr);
}

// Every piece with the full cross-section is a closed solid whose normals agree with the
// winding; a quarter tube is open but lit the same way.
TEST_F(TorusTest, PiecesAreClosedWithNormalsOnTheOutside) {
    struct Case {
        const char* name;
        float r1, r2, fBegin, fEnd, fElevBegin, fElevEnd;
        int32_t nLevel;
        bool bClosed;
    };
    const Case arrCases[] = {
        {"default ring", 0.5f, 0.5f, 0, 6.2831855f, 0, 6.2831855f, 34, true},
        {"thick ring", 1.0f, 0.3f, 0, 6.2831855f, 0, 6.2831855f, 12, true},
        {"segment", 1.0f, 0.4f, 0.3f, 2.2f, 0, 6.2831855f, 20, true},
        {"wide segment", 0.8f, 0.3f, -1.0f, 3.9f, 0, 6.2831855f, 7, true},
        {"single piece", 1.0f, 0.4f, 0.2f, 0.25f, 0, 6.2831855f, 16, true},
        {"front quarter tube", 1.0f, 0.4f, 0.3f, 2.2f, 4.712389f, 6.2831855f, 20, false},
        {"back quarter tube", 1.0f, 0.4f, 0.3f, 2.2f, 0, 1.5707964f, 20, false},
    };
    for (const Case& c : arrCases) {
        SCOPED_TRACE(c.name);
        torus.Center = {0.5f, -1, 2};
        torus.m_fRadius1 = c.r1;
        torus.m_fRadius2 = c.r2;
        torus.SetAngles(c.fBegin, c.fEnd);
        torus.SetElevationAngles(c.fElevBegin, c.fElevEnd);
        torus.SetLevelOfDetail(c.nLevel);
        gl::ScopedRecording rec;
        torus.Render();
        const std::vector<Poly> polys = RecordedPolygons(rec.Log());
        if (c.bClosed) ExpectClosedSurface(polys);
        ExpectNormalsFollowWinding(polys);
        // Every tube vertex lies on the tube.
        for (const Poly& p : polys)
            for (const auto& v : p.v) {
                const float rho = std::hypot(v.x - 0.5f, v.y + 1);
                const float dist = std::hypot(rho - c.r1, v.z - 2);
                EXPECT_LE(dist, c.r2 + 1e-5f);
            }
    }
}

// Textured, the segment draws what is pending, then sets the tube's planes, draws the strips,
// and sets each cap's planes just before that cap.
TEST_F(TorusTest, TexturedSegmentSetsPlanesForTheTubeAndEachCap) {
    torus.SetLevelOfDetail(4);
    torus.SetAngles(0, 1.5f);
    d.Bar->Render();
    d.SetTextureNF(texture.get(), &mapper);
    gl::ScopedRecording rec;
    torus.Render();
    std::vector<std::string> order;
    for (const auto& c : rec->Calls()) {
        const std::string name = c.name;
        std::string item;
        if (name == "glDrawArrays") item = "draw";
        if (name == "glTexGenfv") item = "planes";
        if (name == "glBegin") item = c.args[0] == GL_QUAD_STRIP ? "strip" : "cap";
        if (!item.empty() && (item == "cap" || order.empty() || order.back() != item)) order.push_back(item);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"draw", "planes", "strip", "planes", "cap", "planes", "cap"}));
    EXPECT_EQ(va->GetCount(), 0);
}

// The tube takes the rectangle over the slice of radius R1 + R2 along its bisector: from the
// centre to the arc as wide as the chord when the sweep is under a half turn, else 2 × R wide
// from the chord behind the centre. Each cap takes the square around its cross-section.
TEST_F(TorusTest, TextureFacesOfTubeAndCaps) {
    d.SetTextureNF(texture.get(), &mapper);
    torus.Center = {0.5f, -1, 2};
    torus.m_fRadius1 = 1.2f;
    torus.m_fRadius2 = 0.3f;
    const double R = 1.5;
    struct Case {
        float fBegin, fEnd;
    };
    // Under a half turn, exactly a half turn in single precision (not below π), beyond it.
    for (const Case& c : {Case{0.3f, 1.5f}, Case{-1, 0.2f}, Case{0, c_fPi}, Case{0.5f, 0.5f + c_fPi}, Case{0.2f, 4.9f},
                          Case{0, 6.2831855f}}) {
        SCOPED_TRACE(std::to_string(c.fBegin) + " .. " + std::to_string(c.fEnd));
        torus.SetAngles(c.fBegin, c.fEnd);
        torus.SetTorusTextureFace();
        const std::vector<float> got = CurrentPlanes();

        // Built from the rim points at the two angles.
        const double b = c.fBegin, delta = double(c.fEnd) - double(c.fBegin);
        const double cx = 0.5, cy = -1, cz = 2;
        const double Bx = cx + R * std::cos(b), By = cy + R * std::sin(b);
        const double Ex = cx + R * std::cos(b + delta), Ey = cy + R * std::sin(b + delta);
        const double ux = R * std::cos(b + delta / 2), uy = R * std::sin(b + delta / 2);
        Z::GLVector pa, pb, pc;
        if (delta < 3.141592653589793) {
            pb = {float(cx - (Ex - Bx) / 2), float(cy - (Ey - By) / 2), float(cz)};
            pa = {float(pb.x + ux), float(pb.y + uy), float(cz)};
            pc = {float(pa.x + (Ex - Bx)), float(pa.y + (Ey - By)), float(cz)};
        } else {
            const double wx = R * std::cos(b + (delta - 3.141592653589793) / 2);
            const double wy = R * std::sin(b + (delta - 3.141592653589793) / 2);
            pa = {float(cx + ux + wx), float(cy + uy + wy), float(cz)};
            pb = {float(cx + wx + (Bx + Ex) / 2 - cx), float(cy + wy + (By + Ey) / 2 - cy), float(cz)};
            pc = {float(cx + ux - wx), float(cy + uy - wy), float(cz)};
        }
        ExpectPlanesNear(got, PlanesOf(pa, pb, pc));
    }

    for (float t : {0.0f, 1.0f, -2.5f}) {
        SCOPED_TRACE(t);
        torus.SetTapTextureFace(t);
        const std::vector<float> got = CurrentPlanes();
        const Z::GLVector a(0.5f + 0.9f * std::cos(t), -1 + 0.9f * std::sin(t), 1.7f);
        const Z::GLVector b(a.x, a.y, 2.3f);
        const Z::GLVector c(0.5f + 1.5f * std::cos(t), -1 + 1.5f * std::sin(t), 1.7f);
        ExpectPlanesNear(got, PlanesOf(a, b, c));
    }
}

// Angles that could never be reached by adding steps still end: the sweep and the cross-section
// are cut into at most a full turn of steps and then go straight to their end angle.
TEST_F(TorusTest, EndlessAnglesStillEnd) {
    struct Case {
        const char* name;
        float fBegin, fEnd, fElevBegin, fElevEnd;
    };
    const Case arrCases[] = {
        {"infinite sweep", 0, INFINITY, 0, 6.2831855f},
        {"enormous sweep", 0, 1e30f, 0, 6.2831855f},
        {"sweep from minus infinity", -INFINITY, 0, 0, 6.2831855f},
        {"infinite cross-section", 0, 1, 0, INFINITY},
        {"enormous start", 1e9f, 2e9f, 0, 6.2831855f},
    };
    torus.SetLevelOfDetail(200);
    for (const Case& c : arrCases) {
        SCOPED_TRACE(c.name);
        torus.SetAngles(c.fBegin, c.fEnd);
        torus.SetElevationAngles(c.fElevBegin, c.fElevEnd);
        gl::ScopedRecording rec;
        torus.Render();
        // At most 404 pieces of at most 405 elevations each, and the caps.
        EXPECT_LE(rec->Count("glVertex3f"), std::size_t(404 * 2 * 405 + 2 * 3 * 404));
    }
    // A sweep of two turns draws the first turn and a closing piece.
    torus.SetLevelOfDetail(8);
    torus.SetAngles(0, 4 * c_fPi);
    torus.SetElevationAngles(0, 6.2831855f);
    gl::ScopedRecording rec;
    torus.Render();
    EXPECT_GE(Begins(rec.Log(), GL_QUAD_STRIP), 16);
    EXPECT_LE(Begins(rec.Log(), GL_QUAD_STRIP), 20);
}

// Culling off, two-sided lighting, front red and back green: only red from every side.
TEST(TorusPixels, ClosedPiecesShowOnlyFrontFaces) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(48, 48), -1);
    auto white = WhitePicture();
    auto texture = MakeTexture(d, *white);
    Z::GLTextureMapper mapper;
    struct Case {
        const char* name;
        float r1, r2, fBegin, fEnd;
        bool bTextured;
    };
    const Case arrCases[] = {
        {"default ring", 0.7f, 0.7f, 0, 6.2831855f, false},    {"thick ring", 1.1f, 0.43f, 0, 6.2831855f, false},
        {"segment", 1.1f, 0.43f, 0.31f, 2.23f, false},         {"wide segment", 1.1f, 0.43f, -1.03f, 3.91f, false},
        {"textured segment", 1.1f, 0.43f, 0.31f, 2.23f, true},
    };
    for (const Case& c : arrCases) {
        SCOPED_TRACE(c.name);
        const auto draw = [&](TestDevice& dev) {
            Z::GLTorusSegment& t = *dev.TorusSegment;
            t.Center = {0.013f, -0.021f, 0.017f};
            t.m_fRadius1 = c.r1;
            t.m_fRadius2 = c.r2;
            t.SetAngles(c.fBegin, c.fEnd);
            t.SetElevationAngles(0, 6.2831855f);
            t.Render();
        };
        ExpectOnlyFrontFaces(d, draw, 2.05f, c.bTextured ? texture.get() : nullptr, &mapper);
    }
}

TEST_F(TorusTest, HasNoOutline) {
    gl::ScopedRecording rec;
    d.TorusSegment->RenderBorder();
    EXPECT_TRUE(rec->Calls().empty());
}
