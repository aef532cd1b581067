// The sphere and the ellipsoid patch: the subdivided mesh at every level, its one build, memory
// failure, drawing from its own buffer into the box, the textured path, closed outward-wound
// solids on screen, and the patch's slices and strips.
#include "tests/SolidTestSupport.h"

#include <ZARazi/GLBar.h>
#include <ZARazi/GLSphere.h>
#include <ZARazi/GLTexture.h>
#include <ZARazi/GLTextureMapper.h>
#include <ZARazi/GLVertexArray.h>
#include <ZARazi/Platform/Exceptions.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <limits>

using namespace ZARaziTest;

namespace {

constexpr float cPi = 3.14159274f;

// Opens the mesh to the tests and can be told to find no memory.
class ProbeSphere : public Z::GLSphere {
public:
    // Set before Init; AllocateVertices then hands back null, as if memory had run out.
    bool bFailAllocation = false;
    // Null while no mesh exists, both before a successful Init and after Dispose. The sphere keeps
    // ownership.
    const Z::GLInternalVector* Mesh() const { return m_pArrVertex.get(); }

protected:
    // Returns null instead of throwing, so turning the failure into an exception is left to Init.
    std::unique_ptr<Z::GLInternalVector[]> AllocateVertices(int32_t nVertices) override {
        if (bFailAllocation) return nullptr;
        return GLSphere::AllocateVertices(nVertices);
    }
};

// Copies the vertex array out as separate triangles, three vertices at a time. Each normal is
// computed from the corners, not taken from the mesh, so the outward check judges the vertex order
// that OpenGL sees.
std::vector<Face> MeshTriangles(const ProbeSphere& s) {
    std::vector<Face> faces;
    for (int32_t i = 0; i < s.GetVertexCount(); i += 3) {
        Face f;
        for (int k = 0; k < 3; ++k) f.v.emplace_back(s.Mesh()[i + k].x, s.Mesh()[i + k].y, s.Mesh()[i + k].z);
        f.n = WindingNormal(f.v);
        faces.push_back(f);
    }
    return faces;
}

class SphereTest : public ::testing::Test {
protected:
    // Init must come before SelectContext. The context then stays current for the whole test,
    // because the tests make OpenGL calls of their own. A failed ASSERT here keeps the test body
    // from running.
    void SetUp() override {
        d.Init(true, nullptr, P::Size(64, 64), -1);
        ASSERT_TRUE(d.SelectContext(true));
    }
    void TearDown() override { d.SelectContext(false); }

    TestDevice d;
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

}  // namespace

// ---- the mesh ----

TEST_F(SphereTest, MeshAtEveryLevelIsAClosedOutwardWoundUnitSphere) {
    // Pairs of the level asked for and the level expected. Requests below 1 become 1 and requests
    // above 4 become 4, so INT32_MIN must not upset the clamping.
    const std::pair<int32_t, int32_t> arrLevels[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4},         {0, 1},
                                                     {-3, 1}, {9, 4}, {10000, 4}, {INT32_MIN, 1}};
    for (const auto& [nAsked, nLevel] : arrLevels) {
        SCOPED_TRACE("level " + std::to_string(nAsked));
        ProbeSphere s;
        s.Init(&d, nAsked);
        EXPECT_EQ(s.GetLevelOfDetail(), nLevel);
        // Level 1 has 20 triangles, hence 60 vertices, and each further level splits every
        // triangle into four. Level 3 gives 60 * (1 << 4) = 960.
        ASSERT_EQ(s.GetVertexCount(), 60 * (1 << (2 * (nLevel - 1))));
        // A radius of 1 matters beyond the shape: the sphere passes the same mesh as normals.
        // ASSERT stops at the first bad vertex instead of reporting thousands.
        for (int32_t i = 0; i < s.GetVertexCount(); ++i) ASSERT_NEAR(s.Mesh()[i].GetLength(), 1.0f, 1e-6f) << i;
        ExpectClosedAndOutward(MeshTriangles(s), {0, 0, 0});
    }
    EXPECT_EQ(d.Sphere->GetVertexCount(), 3840);
}

TEST_F(SphereTest, FirstTriangleIsTheTablesFirstFaceTurnedRound) {
    ProbeSphere s;
    s.Init(&d, 1);
    const float X = Z::GLSphere::cX, Zc = Z::GLSphere::cZ;
    // Counter-clockwise seen from outside: the cross product of the edges is (0, 2X(Zc-X), 2X*Zc),
    // and its dot product with the first corner is 2X*Zc*Zc, positive for a positive X.
    const Z::GLVector expected[3] = {{-X, 0, Zc}, {X, 0, Zc}, {0, Zc, X}};
    for (int k = 0; k < 3; ++k) {
        const Z::GLInternalVector& v = s.Mesh()[k];
        // The tolerance is 0, so level 1 has to deliver the table's values without any rounding
        // from a renormalisation.
        EXPECT_TRUE(Near({v.x, v.y, v.z}, expected[k], 0)) << k << ": " << Text({v.x, v.y, v.z});
    }
}

TEST_F(SphereTest, FirstInitFixesTheMeshDisposeReleasesIt) {
    ProbeSphere s;
    s.Init(&d, 1);
    const Z::GLInternalVector* pMesh = s.Mesh();
    // Never initialised; only its address is used, to show which device the sphere holds.
    TestDevice other;
    // A second Init takes over the device but ignores the level while a mesh exists, so the array
    // stays at the same address.
    s.Init(&other, 4);
    EXPECT_EQ(s.GetDevice(), &other);
    EXPECT_EQ(s.GetLevelOfDetail(), 1);
    EXPECT_EQ(s.GetVertexCount(), 60);
    EXPECT_EQ(s.Mesh(), pMesh);

    s.Init(&d, 1);
    s.Dispose();
    EXPECT_EQ(s.Mesh(), nullptr);
    EXPECT_EQ(s.GetVertexCount(), 0);
    // Disposing twice must do no harm.
    s.Dispose();
    {
        // A sphere without a mesh draws nothing at all.
        gl::ScopedRecording rec;
        s.Render();
        EXPECT_TRUE(rec->Calls().empty());
    }
    // With the mesh gone, Init obeys the level again: 60 * 4 = 240 vertices.
    s.Init(&d, 2);
    EXPECT_EQ(s.GetVertexCount(), 240);
}

TEST_F(SphereTest, OutOfMemoryNamesTheOperationAndLeavesNoMesh) {
    ProbeSphere s;
    s.bFailAllocation = true;
    // Caught by hand rather than with EXPECT_THROW so that the message can be compared. Reaching
    // ADD_FAILURE means that Init returned normally.
    try {
        s.Init(&d, 4);
        ADD_FAILURE() << "no exception";
    } catch (const P::OutOfMemoryException& e) {
        EXPECT_STREQ(e.what(), "Cannot allocate vertex memory in GLSphere::Init");
    }
    EXPECT_EQ(s.Mesh(), nullptr);
    EXPECT_EQ(s.GetVertexCount(), 0);
    // The level must not be left at the 4 asked for; 0 goes with having no mesh.
    EXPECT_EQ(s.GetLevelOfDetail(), 0);
    {
        gl::ScopedRecording rec;
        s.Render();
        EXPECT_TRUE(rec->Calls().empty());
    }
    // Memory found later builds the mesh.
    s.bFailAllocation = false;
    // The failed Init left nothing behind that would count as a mesh, so this one builds: 60 * 16
    // = 960 vertices.
    s.Init(&d, 3);
    EXPECT_EQ(s.GetVertexCount(), 960);
}

// ---- drawing ----

TEST_F(SphereTest, DrawsItsOwnBufferIntoTheBoxAndRestoresTheState) {
    Z::GLVertexArray* va = d.GetVertexArray();
    // A bar left pending: the untextured sphere neither flushes it nor adds to it.
    d.Bar->Dimensions = {1, 1, 1};
    d.Bar->Render();
    GLfloat before[16] = {};
    // A modelview matrix other than the identity, so that a Render which reset the matrix instead
    // of popping it would be noticed.
    gl::MatrixMode(GL_MODELVIEW);
    gl::Translatef(1, 2, 3);
    gl::GetFloatv(GL_MODELVIEW_MATRIX, before);

    Z::GLSphere& s = *d.Sphere;
    s.Center = {1, -2, 3};
    s.Dimensions = {2, 4, 6};
    // Recording starts after the setup, so the list below holds just the calls made by the
    // sphere's Render.
    gl::ScopedRecording rec;
    s.Render();
    EXPECT_EQ(rec->Names(), (std::vector<std::string>{"glEnable", "glPushMatrix", "glTranslatef", "glScalef",
                                                       "glVertexPointer", "glNormalPointer", "glDrawArrays",
                                                       "glPopMatrix", "glDisable"}));
    // The scale below differs per axis and would change the length of the normals; GL_NORMALIZE
    // brings them back to unit length for lighting.
    EXPECT_EQ(rec->Of("glEnable")[0].args[0], GL_NORMALIZE);
    EXPECT_EQ(rec->Of("glTranslatef")[0].args, (std::vector<double>{1, -2, 3}));
    // The mesh has radius 1, so the scale is half the dimensions: {2, 4, 6} becomes {1, 2, 3}.
    EXPECT_EQ(rec->Of("glScalef")[0].args, (std::vector<double>{1, 2, 3}));
    // The mesh's one draw; nothing is asked of the shared array.
    EXPECT_EQ(Draws(rec.Log()), (std::vector<std::pair<double, double>>{{GL_TRIANGLES, 3840}}));
    // The bar's six faces of four vertices each are still waiting, in the mode the bar chose.
    EXPECT_EQ(va->GetCount(), 24);
    EXPECT_EQ(va->GetMode(), uint32_t(GL_QUADS));

    EXPECT_EQ(gl::IsEnabled(GL_NORMALIZE), GL_FALSE);
    GLfloat after[16] = {};
    gl::GetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[i]) << i;
    // Clears the test's own translation, then empties the shared array of the pending bar.
    gl::LoadIdentity();
    va->FlushArrays();
}

TEST_F(SphereTest, TexturedSphereDrawsThePendingBatchBeforeItsPlanes) {
    auto picture = QuadrantPicture();
    Z::GLTexture texture(&d);
    texture.CreateFromBitmap(*picture, false, P::Color(), P::InterpolationMode::NearestNeighbor);
    Z::GLTextureMapper mapper;
    d.Bar->Dimensions = {1, 1, 1};
    d.Bar->Render();
    // The bar is still pending after this call, which is why its draw turns up in the recording
    // below.
    d.SetTextureNF(&texture, &mapper);
    gl::ScopedRecording rec;
    d.Sphere->Render();
    const auto names = rec->Names();
    // Gives the index of a call's first appearance. A missing call yields the list's size, so if
    // glTexGenfv were absent the second comparison below would fail.
    const auto first = [&](const std::string& name) {
        return std::find(names.begin(), names.end(), name) - names.begin();
    };
    EXPECT_EQ(Draws(rec.Log()), (std::vector<std::pair<double, double>>{{GL_QUADS, 24}, {GL_TRIANGLES, 3840}}));
    // Texture planes are OpenGL state that takes effect at draw time. If they changed first, the
    // waiting bar would be drawn with the sphere's planes.
    EXPECT_LT(first("glDrawArrays"), first("glTexGenfv"));
    EXPECT_LT(first("glTexGenfv"), first("glPushMatrix"));
    EXPECT_EQ(d.GetVertexArray()->GetCount(), 0);
    // The texture and mapper are locals and die before the fixture's device, so the device must
    // let go of them here.
    d.SetTexture(nullptr, nullptr);
}

// The texture's planes are set in the unit sphere's own coordinates, so the picture covers the
// sphere's front view wherever the sphere stands and whatever its size.
TEST(SpherePixels, TextureCoversTheFrontViewOfTheSphere) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(64, 64), -1);
    auto picture = QuadrantPicture();
    Z::GLTexture texture(&d);
    Z::GLTextureMapper mapper;
    // Creating the texture needs a current context; it is released again before d.Render().
    ASSERT_TRUE(d.SelectContext(true));
    texture.CreateFromBitmap(*picture, false, P::Color(), P::InterpolationMode::NearestNeighbor);
    d.SelectContext(false);
    d.scene = [&](TestDevice& dev) {
        ClearTo(0, 0, 0);
        // The view spans 4 units over 64 pixels, 16 pixels per unit. The centre (0.5, 0.5) lands
        // at 32 + 8 = 40 across and 32 - 8 = 24 down, and the radius of 1.2 covers about 19
        // pixels.
        CenteredOrtho(dev, 2.0f);
        dev.ActivatePolygonRendering();
        dev.SetTexture(&texture, &mapper);
        gl::Color4f(1, 1, 1, 1);
        dev.Sphere->Center = {0.5f, 0.5f, 0};
        dev.Sphere->Dimensions = {2.4f, 2.4f, 2.4f};
        dev.Sphere->Render();
        dev.SetTexture(nullptr, nullptr);
        dev.DeactivatePolygonRendering();
    };
    d.Render();
    // Half a radius from the sphere's centre (pixel 40, 24) in each direction.
    EXPECT_EQ(d.Output().GetPixel(30, 14), P::Color::FromArgb(255, 0, 0));
    EXPECT_EQ(d.Output().GetPixel(50, 14), P::Color::FromArgb(0, 255, 0));
    EXPECT_EQ(d.Output().GetPixel(30, 34), P::Color::FromArgb(0, 0, 255));
    EXPECT_EQ(d.Output().GetPixel(50, 34), P::Color::FromArgb(255, 255, 255));
}

TEST(SpherePixels, ClosedAndWoundOutwardFromEveryAngle) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(48, 48), -1);
    // A true sphere and an ellipsoid with three different axes, so uneven scaling is covered too.
    const Z::GLVector arrDims[] = {{2, 2, 2}, {2.5f, 1, 1.5f}};
    for (const Z::GLVector& dims : arrDims)
        for (const auto& t : c_arrViewTurns) {
            SCOPED_TRACE(Text(dims) + " turned " + std::to_string(t[0]) + ", " + std::to_string(t[1]));
            const SideCounts c = CountSides(d, 1.55f, t[0], t[1], [&](TestDevice& dev) {
                // Off the origin, yet the surface stays within about 1.25 + 0.245 = 1.495 of it at
                // every turn, below the 1.55 given to CountSides.
                dev.Sphere->Center = {0.1f, -0.1f, 0.2f};
                dev.Sphere->Dimensions = dims;
                dev.Sphere->Render();
            });
            // Guards the next check, which an empty picture would pass as well.
            EXPECT_GT(c.nFront, 100);
            EXPECT_EQ(c.nBackInside, 0);
        }
}

// ---- the ellipsoid patch ----

namespace {

// Positions and normals in parallel: n[i] is the normal in force when v[i] was issued.
struct Strip {
    std::vector<Z::GLVector> v, n;
};

// The quad strips of a recording.
std::vector<Strip> QuadStrips(const gl::CallLog& log) {
    std::vector<Strip> out;
    // Kept across vertices and strips, as OpenGL keeps its current normal, so one glNormal3f may
    // serve several vertices.
    Z::GLVector normal;
    for (const auto& c : log.Calls()) {
        const std::string name = c.name;
        if (name == "glBegin") {
            EXPECT_EQ(c.args[0], GL_QUAD_STRIP);
            out.emplace_back();
        } else if (name == "glNormal3f") {
            normal = Z::GLVector(float(c.args[0]), float(c.args[1]), float(c.args[2]));
        } else if (name == "glVertex3f") {
            out.back().v.emplace_back(float(c.args[0]), float(c.args[1]), float(c.args[2]));
            out.back().n.push_back(normal);
        }
    }
    return out;
}

// Unit direction for elevation fAlpha and azimuth fBeta. The azimuth turns from +x towards +y, and
// a positive elevation leads towards -z: Direction(0, π/2) is about (0, 1, 0), Direction(π/2, any)
// about (0, 0, -1).
Z::GLVector Direction(float fAlpha, float fBeta) {
    return {std::cos(fBeta) * std::cos(fAlpha), std::sin(fBeta) * std::cos(fAlpha), -std::sin(fAlpha)};
}

// Centre and radii differ on each axis, so a mixed-up axis shows in the positions.
Z::GLSphereSegment Patch(float fStartXY, float fEndXY, float fStartYZ, float fEndYZ) {
    Z::GLSphereSegment s;
    s.m_vecCenter.SetXYZ(1, 2, 3);
    s.m_vecRadius.SetXYZ(0.5f, 2, 1);
    s.SetAnglesXY(fStartXY, fEndXY);
    s.SetAnglesYZ(fStartYZ, fEndYZ);
    return s;
}

}  // namespace

TEST_F(SphereTest, PatchSlicesAndStrips) {
    // One patch with the angles its strips should sample. An azimuth range gives at least one
    // slice, even when empty or reversed, while such an elevation range gives just its end angle.
    struct Case {
        const char* name;
        float fStartXY, fEndXY, fStartYZ, fEndYZ, fIncrement;
        std::vector<float> betas;    // slice boundaries
        std::vector<float> alphas;   // elevations of every strip
    };
    const float q = cPi / 2;
    // In the last case neighbouring floats near 3e7 are 2 apart, so adding 0.5 returns the same
    // angle and the patch must jump to its end in one slice.
    const Case arrCases[] = {
        {"two quarter slices", 0, q, 0, q, cPi / 4, {0, cPi / 4, q}, {0, cPi / 4, q}},
        {"last slice narrower", 0, 1, -0.5f, 0.3f, 0.4f, {0, 0.4f, 0.8f, 1}, {-0.5f, -0.1f, 0.3f}},
        {"range within one step", 0.2f, 0.3f, 0.1f, 0.2f, 1, {0.2f, 0.3f}, {0.1f, 0.2f}},
        {"start equals end", 0.7f, 0.7f, 0.4f, 0.4f, 0.1f, {0.7f, 0.7f}, {0.4f}},
        {"reversed ranges", 1, 0, 1, 0, 0.1f, {1, 0}, {0}},
        // A step that does not move the angle on would never reach the end.
        {"zero step", 0, 1, 0, 1, 0, {0, 1}, {0, 1}},
        {"negative step", 0, 1, 0, 1, -0.25f, {0, 1}, {0, 1}},
        {"step lost in a large angle", 3e7f, 3e7f + 64, 3e7f, 3e7f + 64, 0.5f, {3e7f, 3e7f + 64}, {3e7f, 3e7f + 64}},
    };
    for (const Case& c : arrCases) {
        SCOPED_TRACE(c.name);
        const Z::GLSphereSegment s = Patch(c.fStartXY, c.fEndXY, c.fStartYZ, c.fEndYZ);
        gl::ScopedRecording rec;
        s.Render(c.fIncrement);
        EXPECT_EQ(rec->Count("glBegin"), rec->Count("glEnd"));
        const std::vector<Strip> strips = QuadStrips(rec.Log());
        // Slices lie between boundaries: {0, 0.4, 0.8, 1} makes three strips, the last 0.2 wide.
        ASSERT_EQ(strips.size(), c.betas.size() - 1);
        for (std::size_t k = 0; k < strips.size(); ++k) {
            SCOPED_TRACE("slice " + std::to_string(k));
            ASSERT_EQ(strips[k].v.size(), 2 * c.alphas.size());
            for (std::size_t i = 0; i < c.alphas.size(); ++i)
                for (int j = 0; j < 2; ++j) {
                    // Each pair starts on the slice's far azimuth.
                    const float fBeta = c.betas[k + 1 - j];
                    // The expected normal is the unit sphere's direction, not the true normal of
                    // the stretched ellipsoid.
                    const Z::GLVector n = Direction(c.alphas[i], fBeta);
                    const Z::GLVector p(1 + 0.5f * n.x, 2 + 2 * n.y, 3 + n.z);
                    EXPECT_TRUE(Near(strips[k].n[2 * i + j], n, 1e-5f)) << i << "/" << j;
                    EXPECT_TRUE(Near(strips[k].v[2 * i + j], p, 1e-5f))
                        << i << "/" << j << ": " << Text(strips[k].v[2 * i + j]) << " vs " << Text(p);
                }
        }
    }
}

// An endless range (a host's division by zero, say) is cut at a full turn and a little more,
// then goes straight to its end.
TEST_F(SphereTest, PatchStopsSteppingAfterAFullTurn) {
    const float inf = std::numeric_limits<float>::infinity();
    // Endless in azimuth, in elevation, and in both from minus infinity, where adding a step never
    // moves the angle. Sines of infinite angles are not numbers, so the checks below count
    // vertices and ignore positions.
    const Z::GLSphereSegment arrPatches[] = {Patch(0, inf, 0, 1), Patch(0, 1, 0, inf), Patch(-inf, inf, -inf, inf)};
    for (const Z::GLSphereSegment& s : arrPatches) {
        gl::ScopedRecording rec;
        s.Render(cPi / 4);
        // At most 8 + 2 steps of π/4 along either range, then straight to the end: 11 slices,
        // each a strip of at most 11 + 1 pairs.
        EXPECT_LE(rec->Count("glBegin"), 11u);
        for (const Strip& strip : QuadStrips(rec.Log())) EXPECT_LE(strip.v.size(), 24u);
    }
}

TEST_F(SphereTest, EightOctantPatchesCloseAnEllipsoidWoundOutward) {
    // The eight octants of an ellipsoid, as rounded corners use them; π/7 cuts a quarter
    // unevenly.
    const float q = cPi / 2;
    // A quarter turn is 8 steps of π/16, 3.5 steps of π/7 (three full slices and a half one), or
    // less than one step of π.
    for (float fIncrement : {cPi / 16, cPi / 7, cPi}) {
        SCOPED_TRACE("step " + std::to_string(fIncrement));
        gl::ScopedRecording rec;
        for (int nOctant = 0; nOctant < 8; ++nOctant) {
            // The remainder picks the quarter around the z axis. Octants 0 to 3 take elevations
            // from -π/2 to 0, the +z half, and 4 to 7 the other half.
            const float fStartXY = q * float(nOctant % 4);
            const float fStartYZ = nOctant < 4 ? -q : 0;
            Patch(fStartXY, fStartXY + q, fStartYZ, fStartYZ + q).Render(fIncrement);
        }
        const std::vector<Face> polys = ImmediatePolygons(rec.Log());
        // At step π each octant is a single quad, eight altogether, hence the bound.
        EXPECT_GT(ExpectConvexWoundOutward(polys, {1, 2, 3}), 7);
        // Edges shared by two octants are computed from different angles: octant 3 ends at 4 * q,
        // whose sine is not exactly 0, where octant 0 starts at 0. The seam therefore matches only
        // within a tolerance.
        ExpectClosedWithin(polys, 1e-5f);
    }
}

TEST(SpherePixels, EightOctantPatchesCloseAnEllipsoid) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(48, 48), -1);
    const float q = cPi / 2;
    for (float fIncrement : {cPi / 16, cPi / 5, cPi})
        for (const auto& t : c_arrViewTurns) {
            SCOPED_TRACE("step " + std::to_string(fIncrement) + ", turned " + std::to_string(t[0]) + ", " +
                         std::to_string(t[1]));
            // The patch draws without a device, so the callback ignores its argument.
            const SideCounts c = CountSides(d, 1.55f, t[0], t[1], [&](TestDevice&) {
                for (int nOctant = 0; nOctant < 8; ++nOctant) {
                    const float fStartXY = q * float(nOctant % 4);
                    const float fStartYZ = nOctant < 4 ? -q : 0;
                    Z::GLSphereSegment s;
                    s.m_vecCenter.SetXYZ(0, 0, 0);
                    s.m_vecRadius.SetXYZ(1.2f, 0.8f, 1.0f);
                    s.SetAnglesXY(fStartXY, fStartXY + q);
                    s.SetAnglesYZ(fStartYZ, fStartYZ + q);
                    s.Render(fIncrement);
                }
            });
            EXPECT_GT(c.nFront, 100);
            EXPECT_EQ(c.nBackInside, 0);
        }
}

// ---- the device's sphere ----

TEST(DeviceSphere, CreatedAtLevelFourByTheFirstInitReleasedByDispose) {
    TestDevice d;
    EXPECT_EQ(d.Sphere, nullptr);
    d.Init(true, nullptr, P::Size(8, 8), -1);
    ASSERT_NE(d.Sphere, nullptr);
    EXPECT_EQ(d.Sphere->GetDevice(), &d);
    EXPECT_EQ(d.Sphere->GetLevelOfDetail(), 4);
    // Kept for comparing addresses: a later Init at another size must keep the same sphere rather
    // than build a new one.
    const Z::GLSphere* pSphere = d.Sphere.get();
    d.Init(true, nullptr, P::Size(16, 16), -1);
    EXPECT_EQ(d.Sphere.get(), pSphere);
    d.Dispose();
    EXPECT_EQ(d.Sphere, nullptr);
    // A second Dispose finds the sphere already gone and must cope with that.
    d.Dispose();
}
