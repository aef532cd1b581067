// The pyramids and the pyramid and cone slices: device instances and level of detail, the
// worked measures, closed outward-wound solids on every path (recorded geometry and pixels),
// normals only where asked for, the array draws each path makes, slices that stack into the
// whole shape, and the outlines in one or two passes.
#include <ZARazi/GLBar.h>
#include <ZARazi/GLIntersectedPrimitives.h>
#include <ZARazi/GLPyramids.h>
#include <ZARazi/GLVertexArray.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "tests/RoundShapeTestSupport.h"

using namespace ZARaziTest;

namespace {

using DrawList = std::vector<std::pair<double, double>>;

// Lets SliceMeasures compare the slice's computed numbers directly, without drawing anything or
// going through recorded geometry.
class SliceProbe : public Z::GLIntersectedPyramid {
public:
    Z::GLIntersectedPyramidInfo Info() const {
        Z::GLIntersectedPyramidInfo p;
        // The same struct passes through both steps in this order, and the result carries the
        // heights and radii as well as edge positions such as fLowLeft and fHiBack.
        PrepareRenderInfo(p);
        PrepareCoordinates(p);
        return p;
    }
};

// The two cuts are absolute y coordinates, not offsets from the box centre. They may come in
// either order (the middle slice has the upper one first, the bottom slice the lower one) and may
// lie outside the box, where they count as its top or bottom.
struct Slice {
    const char* name;
    float fCoord1, fCoord2;
};

// Cuts of a box centred at y = 0.013 with height 1.97 (yb = −0.972, yt = 0.998).
const Slice c_arrSlices[] = {
    {"middle slice", 0.21f, -0.29f},       {"bottom slice", -2.0f, -0.31f}, {"top slice", 0.37f, 5.0f},
    {"whole shape", -9.0f, 9.0f},          {"thin slice", 0.1f, 0.12f},     {"zero height", 0.05f, 0.05f},
    {"both cuts below the box", -7.0f, -3.0f},
};

// The device's slice objects are reused from case to case, so all the fields that shape a slice
// are written here; the cone's level of detail is not and has to be set separately. The centre is
// off the origin and the three sizes differ, so a dropped offset or swapped axes would show. The
// limits −0.972 and 0.998 used by the tests hold only for this centre and a height of 1.97.
void Place(Z::GLIntersectedPrimitive& s, const Slice& c, bool bInverted, const Z::GLVector& dims = {2.03f, 1.97f, 1.49f}) {
    s.Center = {0.011f, 0.013f, -0.017f};
    s.Dimensions = dims;
    s.m_fIntersectCoord1 = c.fCoord1;
    s.m_fIntersectCoord2 = c.fCoord2;
    s.m_bInverted = bInverted;
}

class PyramidTest : public ::testing::Test {
protected:
    void SetUp() override {
        d.Init(true, nullptr, P::Size(64, 64), -1);
        // A failure here ends SetUp and GoogleTest then skips the test body, so no test runs its
        // GL calls without a current context. TearDown still runs.
        ASSERT_TRUE(d.SelectContext(true));
        va = d.GetVertexArray();
        white = WhitePicture();
        texture = MakeTexture(d, *white);
    }
    // The tests change the texture, the normals flag and the colour mask; a two-pass outline even
    // ends with colour writes off. The error check picks up a GL error left by any call of the
    // test, and it has to come before the context is released, because glGetError needs a current
    // one.
    void TearDown() override {
        d.SetTextureNF(nullptr, nullptr);
        d.m_bRenderNormals = true;
        gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        d.SelectContext(false);
    }
    // What one Render drew, the batched vertices included.
    std::vector<Poly> Drawn(Z::GLPrimitive& s) {
        // Empties the shared array before recording starts, so that vertices left over from
        // earlier calls are not counted as part of this shape.
        va->FlushArrays();
        // As in a lit polygon phase, OpenGL reads the normals while the device sends them.
        if (d.m_bRenderNormals) gl::EnableClientState(GL_NORMAL_ARRAY);
        gl::ScopedRecording rec;
        s.Render();
        // An untextured pyramid only appends to the shared array and makes no GL call itself, so
        // without this flush inside the recording its polygons would be missing.
        va->FlushArrays();
        // Switched off whether or not it was switched on above, so the next call starts from the
        // same state and an unlit drawing records no normals.
        gl::DisableClientState(GL_NORMAL_ARRAY);
        return DrawnPolygons(rec.Log());
    }
    // The two pyramids are different types, and the conditional operator needs one common type for
    // both arms, hence the casts to the shared base. The reference is to the device's own
    // instance, so centre and dimensions set through it stay until they are overwritten.
    Z::GLAxisParallelPrimitive& PyramidOf(bool bInverted) {
        return bInverted ? static_cast<Z::GLAxisParallelPrimitive&>(*d.InvertedPyramid)
                         : static_cast<Z::GLAxisParallelPrimitive&>(*d.Pyramid);
    }

    TestDevice d;
    Z::GLVertexArray* va = nullptr;
    std::unique_ptr<P::Bitmap> white;
    std::unique_ptr<Z::GLTexture> texture;
    Z::GLTextureMapper mapper;
};

// Takes its argument by value because Normalize works in place; the caller's vector stays as it
// was.
Z::GLVector Unit(Z::GLVector v) {
    v.Normalize();
    return v;
}

}  // namespace

TEST(PyramidShapes, DeviceInstancesAndConeSliceLevelOfDetail) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(8, 8), -1);
    ASSERT_NE(d.Pyramid, nullptr);
    ASSERT_NE(d.InvertedPyramid, nullptr);
    ASSERT_NE(d.IntersectedPyramid, nullptr);
    ASSERT_NE(d.IntersectedCone, nullptr);
    EXPECT_EQ(d.IntersectedCone->GetDevice(), &d);
    EXPECT_FALSE(d.IntersectedPyramid->m_bInverted);
    EXPECT_EQ(d.IntersectedCone->GetLevelOfDetail(), 17);
    // Pairs of requested and kept level: values below 1 become 1, values above 170 become 170, and
    // both ends of the int32_t range are included. At 170 the cone slice's largest draw has 6 ×
    // 170 = 1020 vertices, which SliceDrawsAndSideNormals checks.
    const std::pair<int32_t, int32_t> arrCases[] = {{0, 1},     {-5, 1},    {INT32_MIN, 1}, {1, 1},
                                                    {170, 170}, {171, 170}, {500, 170},     {INT32_MAX, 170}};
    for (const auto& [nIn, nOut] : arrCases) {
        d.IntersectedCone->SetLevelOfDetail(nIn);
        EXPECT_EQ(d.IntersectedCone->GetLevelOfDetail(), nOut) << nIn;
    }
}

// A unit box at the origin: base corners at y = −0.5 and the apex at (0, 0.5, 0); the front
// normal is the unit vector of (0, 0.5, 1), the inverted pyramid's of (0, −0.5, 1).
TEST_F(PyramidTest, UnitPyramidsCornersAndNormals) {
    for (bool bInverted : {false, true}) {
        SCOPED_TRACE(bInverted ? "inverted" : "upright");
        Z::GLAxisParallelPrimitive& s = PyramidOf(bInverted);
        s.Center = {0, 0, 0};
        s.Dimensions = {1, 1, 1};
        // Starts from an empty array, so the pyramid's vertices begin at index 0 and the count
        // below is its own.
        va->FlushArrays();
        gl::ScopedRecording rec;
        s.Render();
        // No GL call yet: the 18 vertices wait in the shared array, four sides of 3 vertices
        // followed by the base as two triangles of 3.
        EXPECT_TRUE(rec->Calls().empty());
        ASSERT_EQ(va->GetCount(), 18);
        EXPECT_EQ(va->GetMode(), uint32_t(GL_TRIANGLES));
        const Z::GLInternalVector* v = va->GetVertices();
        const Z::GLInternalVector* n = va->GetNormals();
        // The base lies at the bottom of the upright pyramid and at the top of the inverted one;
        // the apex is at the opposite height, −yBase. Among the first 12 vertices it is the third
        // of each triangle, at indices 2, 5, 8 and 11.
        const float yBase = bInverted ? 0.5f : -0.5f;
        for (int i = 0; i < 18; ++i) {
            if (i < 12 && i % 3 == 2) {
                EXPECT_TRUE(Near({v[i].x, v[i].y, v[i].z}, {0, -yBase, 0})) << i;
            } else {
                EXPECT_EQ(v[i].y, yBase) << i;
                EXPECT_EQ(std::fabs(v[i].x), 0.5f) << i;
                EXPECT_EQ(std::fabs(v[i].z), 0.5f) << i;
            }
        }
        // The upright front side climbs from (y, z) = (−0.5, 0.5) to (0.5, 0), a direction of (1,
        // −0.5). The vector (0.5, 1) is perpendicular to it, since 0.5 × 1 − 1 × 0.5 = 0, and
        // points outward. Inverting the shape flips the sign of y.
        const Z::GLVector front = Unit({0, bInverted ? -0.5f : 0.5f, 1});
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(Near({n[i].x, n[i].y, n[i].z}, front)) << Text({n[i].x, n[i].y, n[i].z});
        for (int i = 12; i < 18; ++i) EXPECT_TRUE(Near({n[i].x, n[i].y, n[i].z}, {0, bInverted ? 1.0f : -1.0f, 0}));
        va->FlushArrays();
    }
}

// Unlit, the untextured pyramids leave the normal entries alone and share one draw; the
// textured ones send the cap's normal only.
TEST_F(PyramidTest, NormalsOnlyWhileLit) {
    d.m_bRenderNormals = false;
    va->FlushArrays();
    // 7 cannot be a component of a unit normal, so an entry that still holds it was not written.
    // 36 entries cover both pyramids at 18 vertices each.
    for (int i = 0; i < 36; ++i) va->GetNormals()[i].SetXYZ(7, 7, 7);
    gl::ScopedRecording rec;
    for (bool bInverted : {false, true}) {
        Z::GLAxisParallelPrimitive& s = PyramidOf(bInverted);
        s.Center = {0, 0, 0};
        s.Dimensions = {1, 2, 1};
        s.Render();
    }
    // Has to be read before the flush, while the entries still belong to the pending batch.
    for (int i = 0; i < 36; ++i) EXPECT_EQ(va->GetNormals()[i].x, 7.0f) << i;
    va->FlushArrays();
    // Recording began before the first pyramid, so a flush between the two would appear here as
    // two draws of 18 instead of one of 36.
    EXPECT_EQ(Draws(rec.Log()), (DrawList{{GL_TRIANGLES, 36}}));

    d.SetTextureNF(texture.get(), &mapper);
    for (bool bInverted : {false, true}) {
        SCOPED_TRACE(bInverted ? "inverted" : "upright");
        gl::ScopedRecording textured;
        PyramidOf(bInverted).Render();
        const auto normals = Vectors(textured.Log(), "glNormal3f");
        // Lighting is still off, so the four side triangles send no normal and the single one
        // recorded belongs to the base quad: downward for the upright pyramid, upward for the
        // inverted one.
        ASSERT_EQ(normals.size(), 1u);
        EXPECT_TRUE(Near(normals[0], {0, bInverted ? 1.0f : -1.0f, 0}));
        EXPECT_EQ(Begins(textured.Log(), GL_TRIANGLES), 4);
        EXPECT_EQ(Begins(textured.Log(), GL_QUADS), 1);
        // The textured path works in immediate mode, and the flush above left nothing pending that
        // it would have to send first.
        EXPECT_EQ(textured->Count("glDrawArrays"), 0u);
    }
}

// Every pyramid and every slice, textured or not, lit or not, is a closed solid wound
// counter-clockwise from outside, in the geometry it actually draws.
TEST_F(PyramidTest, ClosedOutwardSolidsOnEveryPath) {
    for (bool bTextured : {false, true})
        for (bool bNormals : {true, false})
            for (bool bInverted : {false, true}) {
                const std::string path = std::string(bTextured ? "textured" : "untextured") + (bNormals ? "" : ", unlit") +
                                         (bInverted ? ", inverted" : "");
                SCOPED_TRACE(path);
                d.SetTextureNF(bTextured ? texture.get() : nullptr, &mapper);
                d.m_bRenderNormals = bNormals;
                Z::GLAxisParallelPrimitive& p = PyramidOf(bInverted);
                p.Center = {0.3f, -0.2f, 0.1f};
                p.Dimensions = {1.5f, 2.0f, 0.8f};
                {
                    SCOPED_TRACE("pyramid");
                    // The box centre serves as the inner point: it lies on the axis at half
                    // height, inside the upright and the inverted pyramid alike.
                    ExpectClosedConvexSolid(Drawn(p), {0.3f, -0.2f, 0.1f}, bNormals);
                }
                for (const Slice& c : c_arrSlices) {
                    Place(*d.IntersectedPyramid, c, bInverted);
                    // Drawn before the check below, so the flat slices are still rendered here and
                    // an OpenGL error from them would surface in TearDown; only the solid test is
                    // skipped. In the cone loop they are skipped before drawing.
                    const std::vector<Poly> polys = Drawn(*d.IntersectedPyramid);
                    // A slice of no height has no inside; its caps face away from each other.
                    if (c.fCoord1 == c.fCoord2 || c.fCoord2 < -1.0f) continue;
                    SCOPED_TRACE(std::string("pyramid ") + c.name);
                    // Clamps the sorted cuts to the box to find a point inside the slice. For the
                    // bottom slice, −2 and −0.31 give lo = −0.972 and hi = −0.31, so the inner
                    // point is at y = −0.641; the unclamped middle, −1.155, would be below the
                    // solid.
                    const float lo = std::max(std::min(c.fCoord1, c.fCoord2), -0.972f);
                    const float hi = std::min(std::max(c.fCoord1, c.fCoord2), 0.998f);
                    ExpectClosedConvexSolid(polys, {0.011f, 0.5f * (lo + hi), -0.017f}, bNormals);
                }
                // Level n gives a section of 2n segments, so 1 is a degenerate line, 2 a
                // four-sided section, 17 the default and 170 the upper limit.
                for (int32_t nLevel : {1, 2, 3, 17, 170}) {
                    d.IntersectedCone->SetLevelOfDetail(nLevel);
                    for (const Slice& c : c_arrSlices) {
                        if (c.fCoord1 == c.fCoord2 || c.fCoord2 < -1.0f) continue;
                        SCOPED_TRACE(std::string("cone ") + c.name + ", level " + std::to_string(nLevel));
                        Place(*d.IntersectedCone, c, bInverted);
                        const float lo = std::max(std::min(c.fCoord1, c.fCoord2), -0.972f);
                        const float hi = std::min(std::max(c.fCoord1, c.fCoord2), 0.998f);
                        // At level 1 the section is a line: closed, but without an inside.
                        if (nLevel == 1)
                            ExpectClosedSurface(Drawn(*d.IntersectedCone));
                        else
                            ExpectClosedConvexSolid(Drawn(*d.IntersectedCone), {0.011f, 0.5f * (lo + hi), -0.017f},
                                                    bNormals);
                    }
                }
            }
}

TEST(PyramidPixels, OnlyFrontFacesFromEverySide) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(48, 48), -1);
    auto white = WhitePicture();
    auto texture = MakeTexture(d, *white);
    Z::GLTextureMapper mapper;
    for (bool bTextured : {false, true})
        for (bool bInverted : {false, true}) {
            const std::string path = std::string(bTextured ? "textured" : "untextured") + (bInverted ? ", inverted" : "");
            Z::GLTexture* pTexture = bTextured ? texture.get() : nullptr;
            {
                SCOPED_TRACE(path + " pyramid");
                // The drawing goes in as a callback taking the device, so position, size and cuts
                // are set again each time it is called rather than relying on what an earlier case
                // left behind.
                ExpectOnlyFrontFaces(
                    d,
                    [&](TestDevice& dev) {
                        Z::GLAxisParallelPrimitive& p = bInverted ? static_cast<Z::GLAxisParallelPrimitive&>(*dev.InvertedPyramid)
                                                                  : static_cast<Z::GLAxisParallelPrimitive&>(*dev.Pyramid);
                        p.Center = {0.013f, -0.021f, 0.017f};
                        p.Dimensions = {2.03f, 1.97f, 1.61f};
                        p.Render();
                    },
                    1.6f, pTexture, &mapper);
            }
            // Only the first four slices: the flat ones have no inside whose front faces could be
            // told from back faces.
            for (const Slice& c : {c_arrSlices[0], c_arrSlices[1], c_arrSlices[2], c_arrSlices[3]}) {
                SCOPED_TRACE(path + " pyramid " + c.name);
                ExpectOnlyFrontFaces(
                    d,
                    [&](TestDevice& dev) {
                        Place(*dev.IntersectedPyramid, c, bInverted);
                        dev.IntersectedPyramid->Render();
                    },
                    1.6f, pTexture, &mapper);
                // Level 1 is left out because its section is a line, so the solid has no volume to
                // look at.
                for (int32_t nLevel : {2, 17, 170}) {
                    SCOPED_TRACE("cone, level " + std::to_string(nLevel));
                    ExpectOnlyFrontFaces(
                        d,
                        [&](TestDevice& dev) {
                            dev.IntersectedCone->SetLevelOfDetail(nLevel);
                            Place(*dev.IntersectedCone, c, bInverted);
                            dev.IntersectedCone->Render();
                        },
                        1.6f, pTexture, &mapper);
                }
            }
        }
}

// The worked cuts of a unit box at the origin.
TEST_F(PyramidTest, SliceMeasures) {
    SliceProbe s;
    // This probe is a separate object and not the device's own slice, so it has to be attached to
    // the device by hand.
    s.Init(&d);
    s.Center = {0, 0, 0};
    s.Dimensions = {1, 1, 1};
    struct Case {
        const char* name;
        float c1, c2;
        bool bInverted;
        float lo, hi, rHi, rLow;
    };
    // In a unit box at the origin the upright half-width at height y is (0.5 − y) / 2: 0.15 at y =
    // 0.2 and 0.4 at y = −0.3. Inverted it is (y + 0.5) / 2, giving 0.35 and 0.1 for the same
    // cuts. Cuts outside the box are first moved to ±0.5, so two cuts above it both land on the
    // apex with radius 0, and two below it on the base with radius 0.5.
    const Case arrCases[] = {
        {"0.2 and -0.3", 0.2f, -0.3f, false, -0.3f, 0.2f, 0.15f, 0.4f},
        {"the same inverted", -0.3f, 0.2f, true, -0.3f, 0.2f, 0.35f, 0.1f},
        {"upper cut above the box", -0.3f, 4.0f, false, -0.3f, 0.5f, 0.0f, 0.4f},
        {"both below the box", -3.0f, -2.0f, false, -0.5f, -0.5f, 0.5f, 0.5f},
        {"both above the box", 2.0f, 3.0f, false, 0.5f, 0.5f, 0.0f, 0.0f},
    };
    for (const Case& c : arrCases) {
        SCOPED_TRACE(c.name);
        s.m_fIntersectCoord1 = c.c1;
        s.m_fIntersectCoord2 = c.c2;
        s.m_bInverted = c.bInverted;
        const Z::GLIntersectedPyramidInfo p = s.Info();
        EXPECT_FLOAT_EQ(p.fLowY, c.lo);
        EXPECT_FLOAT_EQ(p.fHiY, c.hi);
        EXPECT_FLOAT_EQ(p.fHiRadiusX, c.rHi);
        EXPECT_FLOAT_EQ(p.fHiRadiusZ, c.rHi);
        EXPECT_FLOAT_EQ(p.fLowRadiusX, c.rLow);
        EXPECT_FLOAT_EQ(p.fLowRadiusZ, c.rLow);
        // With the centre at the origin an edge position is just the negated radius; a centre
        // elsewhere would be added to it.
        EXPECT_FLOAT_EQ(p.fLowLeft, -c.rLow);
        EXPECT_FLOAT_EQ(p.fHiBack, -c.rHi);
    }
    // A box without height: full size at the base side whatever the cuts.
    s.Dimensions = {2, 0, 4};
    // With no height, a ratio of cut to height would divide by zero, and a NaN would fail the
    // exact comparisons below. Half of 2 and half of 4 give the base radii 1 and 2, on the low
    // side when upright and on the high side when inverted, with 0 at the apex side.
    for (bool bInverted : {false, true}) {
        s.m_bInverted = bInverted;
        s.m_fIntersectCoord1 = 0.3f;
        const Z::GLIntersectedPyramidInfo p = s.Info();
        EXPECT_EQ(p.fLowRadiusX, bInverted ? 0.0f : 1.0f);
        EXPECT_EQ(p.fLowRadiusZ, bInverted ? 0.0f : 2.0f);
        EXPECT_EQ(p.fHiRadiusX, bInverted ? 1.0f : 0.0f);
        EXPECT_EQ(p.fHiRadiusZ, bInverted ? 2.0f : 0.0f);
    }
}

// Both slices flush what is pending and leave nothing behind; a cap is drawn only where its
// cross-section has an area. The inverted slices' sides lean downward.
TEST_F(PyramidTest, SliceDrawsAndSideNormals) {
    // The recording holds normals for an array draw only while this client state is on, and the
    // checks below read them from there.
    gl::EnableClientState(GL_NORMAL_ARRAY);
    for (bool bInverted : {false, true}) {
        SCOPED_TRACE(bInverted ? "inverted" : "upright");
        for (const Slice& c : {c_arrSlices[0], c_arrSlices[2]}) {
            SCOPED_TRACE(c.name);
            // The top slice reaches the upright shape's apex, where there is no cap.
            const bool bApexCut = std::string(c.name) == "top slice" && !bInverted;
            Place(*d.IntersectedPyramid, c, bInverted);
            Place(*d.IntersectedCone, c, bInverted);
            d.IntersectedCone->SetLevelOfDetail(9);
            // Leaves 24 vertices pending before recording starts, so the slice's own flush shows
            // up as the first recorded draw.
            d.Bar->Render();
            gl::ScopedRecording rec;
            d.IntersectedPyramid->Render();
            // The pending bar, then four sides of 4 vertices, then up to two caps of 4. The cap at
            // the upper cut is dropped when that cut is the upright apex.
            DrawList expected = {{GL_QUADS, 24}, {GL_QUADS, 16}};
            if (!bApexCut) expected.push_back({GL_QUADS, 4});
            expected.push_back({GL_QUADS, 4});
            EXPECT_EQ(Draws(rec.Log()), expected);
            EXPECT_EQ(va->GetCount(), 0);
            ASSERT_EQ(rec->m_arrArrays.size(), expected.size());
            // Entry 0 is the flushed bar, so the sides are entry 1: 16 vertices with 3 floats each
            // make 48.
            const auto& sides = rec->m_arrArrays[1].normals;
            ASSERT_EQ(sides.size(), 48u);
            for (int i = 0; i < 4; ++i) {
                // A side takes 4 vertices or 12 floats, so 12 × i + 1 is the y component of the
                // normal at its first vertex; for i = 2 that is float 25.
                const float ny = sides[size_t(12 * i + 1)];
                EXPECT_GT(bInverted ? -ny : ny, 0.0f) << i;
            }

            // Clears the pyramid's draws so that the cone's side becomes entry 0. Nothing is
            // pending now, so no flush comes before it.
            rec->Clear();
            d.IntersectedCone->Render();
            // Level 9 means 18 segments. The side strip has 19 pairs, the first repeated to close
            // it, which makes 38; the upper cap is a centre plus 19 rim points, 20; the lower cap
            // is 18 separate triangles, 54.
            expected = {{GL_TRIANGLE_STRIP, 38}};
            if (!bApexCut) expected.push_back({GL_TRIANGLE_FAN, 20});
            expected.push_back({GL_TRIANGLES, 54});
            EXPECT_EQ(Draws(rec.Log()), expected);
            EXPECT_EQ(va->GetCount(), 0);
            ASSERT_FALSE(rec->m_arrArrays.empty());
            const auto& side = rec->m_arrArrays[0].normals;
            ASSERT_EQ(side.size(), 38u * 3);
            for (std::size_t i = 1; i < side.size(); i += 3) EXPECT_GT(bInverted ? -side[i] : side[i], 0.0f) << i;
        }
    }
    // The largest level fills the array exactly as far as it may.
    d.IntersectedCone->SetLevelOfDetail(10000);
    Place(*d.IntersectedCone, c_arrSlices[0], false);
    for (bool bTextured : {false, true}) {
        d.SetTextureNF(bTextured ? texture.get() : nullptr, &mapper);
        gl::ScopedRecording rec;
        EXPECT_NO_THROW(d.IntersectedCone->Render());
        // 10000 is cut to 170, and the largest draw is the cap of separate triangles: 2 × 170 × 3
        // = 1020. The side strip needs only 2 × 341 = 682.
        EXPECT_EQ(LargestDraw(rec.Log()), 1020);
    }
    gl::DisableClientState(GL_NORMAL_ARRAY);
}

// Slices of one box whose cuts adjoin make up the whole shape: the caps between them cancel,
// and what is left is closed.
TEST_F(PyramidTest, AdjoiningSlicesStackIntoTheWholeShape) {
    // Five cuts make four slices from the bottom of the box to its top. Neighbours use the very
    // same float for the cut they share, so their caps there have matching corners and opposite
    // winding.
    const float arrCuts[] = {-0.972f, -0.6f, -0.1f, 0.45f, 0.998f};
    for (bool bInverted : {false, true})
        for (int nShape = 0; nShape < 2; ++nShape) {
            SCOPED_TRACE(std::string(nShape == 0 ? "pyramid" : "cone") + (bInverted ? ", inverted" : ""));
            Z::GLIntersectedPrimitive& s = nShape == 0 ? static_cast<Z::GLIntersectedPrimitive&>(*d.IntersectedPyramid)
                                                       : static_cast<Z::GLIntersectedPrimitive&>(*d.IntersectedCone);
            // One level for all the slices, since rings with different numbers of points would not
            // match where two cones meet.
            d.IntersectedCone->SetLevelOfDetail(7);
            std::vector<Poly> all;
            for (int i = 0; i + 1 < 5; ++i) {
                Place(s, {"", arrCuts[i], arrCuts[i + 1]}, bInverted);
                const std::vector<Poly> slice = Drawn(s);
                all.insert(all.end(), slice.begin(), slice.end());
            }
            // The surface test is used because the inner caps are still in the list; they cancel
            // in pairs, but they are not faces of one convex solid.
            ExpectClosedSurface(all);
        }
}

// The outlines: the pyramids' eight edges from the array; the slices' side edges and cut
// outlines in immediate mode, the apex-side outline left out where it has shrunk to a point.
// In the antialiased line phase each is drawn twice, colour pass first.
TEST_F(PyramidTest, OutlinesInOneOrTwoPasses) {
    for (bool bTwoStages : {true, false}) {
        SCOPED_TRACE(bTwoStages ? "two stages" : "one stage");
        d.m_bRenderLinesOnTwoStages = bTwoStages;
        const std::vector<std::string> expectedMasks =
            bTwoStages ? std::vector<std::string>{"glDepthMask-", "glColorMask+", "glDepthMask+", "glColorMask-"}
                       : std::vector<std::string>{};
        const std::size_t nPasses = bTwoStages ? 2 : 1;
        for (bool bInverted : {false, true}) {
            SCOPED_TRACE(bInverted ? "inverted" : "upright");
            Z::GLAxisParallelPrimitive& p = PyramidOf(bInverted);
            p.Center = {0, 0, 0};
            p.Dimensions = {1, 1, 1};
            {
                gl::ScopedRecording rec;
                p.RenderBorder();
                EXPECT_TRUE(Draws(rec.Log()).empty());
                va->FlushArrays();
                EXPECT_EQ(Draws(rec.Log()), DrawList(nPasses, {GL_LINES, 16}));
                EXPECT_EQ(MaskCalls(rec.Log()), expectedMasks);
                ASSERT_EQ(rec->m_arrArrays.size(), nPasses);
                const auto& v = rec->m_arrArrays[0].vertices;
                // The base ring, then every corner to the apex.
                for (int i = 8; i < 16; i += 2) EXPECT_EQ(v[size_t(3 * (i + 1) + 1)], bInverted ? -0.5f : 0.5f);
                EXPECT_EQ(va->GetCount(), 0);
            }
            for (const Slice& c : {c_arrSlices[0], c_arrSlices[2], c_arrSlices[1]}) {
                SCOPED_TRACE(c.name);
                // The slice that reaches the apex has a point for its outline there.
                const bool bSkip = std::string(c.name) == (bInverted ? "bottom slice" : "top slice");
                Place(*d.IntersectedPyramid, c, bInverted);
                gl::ScopedRecording rec;
                d.IntersectedPyramid->RenderBorder();
                EXPECT_EQ(MaskCalls(rec.Log()), expectedMasks);
                EXPECT_EQ(std::size_t(Begins(rec.Log(), GL_LINES)), nPasses);
                EXPECT_EQ(std::size_t(Begins(rec.Log(), GL_LINE_LOOP)), nPasses * (bSkip ? 1 : 2));
                EXPECT_EQ(rec->Count("glVertex3f"), nPasses * (8 + (bSkip ? 4 : 8)));
                EXPECT_EQ(rec->Count("glDrawArrays"), 0u);

                d.IntersectedCone->SetLevelOfDetail(6);
                Place(*d.IntersectedCone, c, bInverted);
                gl::ScopedRecording cone;
                d.IntersectedCone->RenderBorder();
                EXPECT_EQ(MaskCalls(cone.Log()), expectedMasks);
                EXPECT_EQ(std::size_t(Begins(cone.Log(), GL_LINE_LOOP)), nPasses * (bSkip ? 1 : 2));
                EXPECT_EQ(std::size_t(Begins(cone.Log(), GL_LINES)), 0u);
                const std::size_t nPoints = cone->Count("glVertex3f") / (nPasses * (bSkip ? 1 : 2));
                EXPECT_GE(nPoints, 12u);
                EXPECT_LE(nPoints, 13u);
            }
        }
    }
}
