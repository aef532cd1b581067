// Tests of the geometry value types: vectors, colour blending, planes, matrices and GLUtils.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

#include <ZARazi/GLColor.h>
#include <ZARazi/GLMatrix.h>
#include <ZARazi/GLPlane.h>
#include <ZARazi/GLUtils.h>
#include <ZARazi/GLVector.h>

using namespace Vevoror::Chart::ZARazi;

namespace {

// NaN compares unequal even to itself, so results are checked with std::isnan and not with
// EXPECT_EQ.
constexpr float cNaN = std::numeric_limits<float>::quiet_NaN();

// With the default tolerance of 0 EXPECT_NEAR demands equal values, though it accepts -0 for 0. A
// NaN component fails with any tolerance. Tests that involve rounding must pass a tolerance.
void ExpectVector(const GLVector& v, float x, float y, float z, float fTol = 0) {
    EXPECT_NEAR(v.x, x, fTol);
    EXPECT_NEAR(v.y, y, fTol);
    EXPECT_NEAR(v.z, z, fTol);
}

void ExpectVector(const GLInternalVector& v, float x, float y, float z, float fTol = 0) {
    EXPECT_NEAR(v.x, x, fTol);
    EXPECT_NEAR(v.y, y, fTol);
    EXPECT_NEAR(v.z, z, fTol);
}

void ExpectColor(const GLInternalColor& c, float r, float g, float b, float a, float fTol = 0) {
    EXPECT_NEAR(c.r, r, fTol);
    EXPECT_NEAR(c.g, g, fTol);
    EXPECT_NEAR(c.b, b, fTol);
    EXPECT_NEAR(c.a, a, fTol);
}

}  // namespace

// ---- GLVector ----------------------------------------------------------------------------

TEST(GLVectorTest, CrossProductIsRightHanded) {
    // x × y = z, and swapping the operands flips the sign.
    GLVector vX(1, 0, 0), vY(0, 1, 0);
    ExpectVector(vX.CrossProduct(vY), 0, 0, 1);
    ExpectVector(vY.CrossProduct(vX), 0, 0, -1);

    GLVector v;
    // The result goes into the receiver: (2·6 − 3·5, 3·4 − 1·6, 1·5 − 2·4) = (-3, 6, -3).
    v.CrossProductOf(GLVector(1, 2, 3), GLVector(4, 5, 6));
    ExpectVector(v, -3, 6, -3);
}

TEST(GLVectorTest, CalculateNormalFollowsWindingAroundThirdPoint) {
    GLVector vOrigin(0, 0, 0), vX(1, 0, 0), vY(0, 1, 0);
    GLVector n;
    // The normal has the direction of (v1 − v3) × (v2 − v3): (0, -1, 0) × (1, -1, 0) = (0, 0, 1).
    // Exchanging the first two points turns it round, as the next call shows.
    n.CalculateNormal(vOrigin, vX, vY);
    ExpectVector(n, 0, 0, 1);
    n.CalculateNormal(vX, vOrigin, vY);
    ExpectVector(n, 0, 0, -1);

    // Not normalised: twice the area of the triangle (0,0,0), (2,0,0), (0,3,0) seen from v3.
    n.CalculateNormalNN(GLVector(2, 0, 0), GLVector(0, 3, 0), vOrigin);
    // (2, 0, 0) × (0, 3, 0) has z = 2 · 3 = 6, and the triangle's area is 3.
    ExpectVector(n, 0, 0, 6);

    // The points lie on one line, so the cross product is zero; normalising it must leave zero and
    // not divide by a length of 0.
    n.CalculateNormal(GLVector(0, 0, 0), GLVector(1, 1, 1), GLVector(2, 2, 2));
    ExpectVector(n, 0, 0, 0);
}

TEST(GLVectorTest, NormalizeScalesToLengthAndKeepsZero) {
    GLVector v(3, 4, 0);
    // The vector already has length 5, so scaling it to 5 must give back the same values exactly.
    v.Normalize(5);
    ExpectVector(v, 3, 4, 0);

    v.Normalize();
    ExpectVector(v, 0.6f, 0.8f, 0, 1e-7f);

    GLVector vZero;
    vZero.Normalize();
    ExpectVector(vZero, 0, 0, 0);
    // Dividing 0 by a length of 0 would give NaN, which would then spread through every later
    // calculation.
    EXPECT_FALSE(std::isnan(vZero.x));

    // No tolerance: a tiny vector is blown up to unit length.
    GLVector vTiny(1e-15f, 0, 0);
    // The square of 1e-15 is 1e-30, which a float can still hold, so the length does not come out
    // as 0. A threshold that treats short vectors as zero would break this.
    vTiny.Normalize();
    ExpectVector(vTiny, 1, 0, 0, 1e-6f);
}

TEST(GLVectorTest, ArithmeticAndLengths) {
    GLVector v1(1, 2, 3), v2(4, -6, 8), v;
    // Add, Subtract and Multiply overwrite the receiver and leave their operands alone; v1 and v2
    // are used again below.
    v.Add(v1, v2);
    ExpectVector(v, 5, -4, 11);
    v.Subtract(v1, v2);
    ExpectVector(v, -3, 8, -5);
    v.Multiply(v1, -2);
    ExpectVector(v, -2, -4, -6);
    // Invert negates each component in place: (-2, -4, -6) becomes (2, 4, 6). It does not form
    // reciprocals.
    v.Invert();
    ExpectVector(v, 2, 4, 6);

    EXPECT_FLOAT_EQ(v1.DotProduct(v2), 4 - 12 + 24);
    // 4 + 9 + 36 = 49, whose root is 7.
    EXPECT_FLOAT_EQ(GLVector(2, 3, 6).GetLength(), 7);
    EXPECT_FLOAT_EQ(GLVector(2, 3, 6).GetLengthSquare(), 49);

    v.SetX(7);
    v.SetY(8);
    v.SetZ(9);
    EXPECT_EQ(v.GetX(), 7);
    EXPECT_EQ(v.GetY(), 8);
    EXPECT_EQ(v.GetZ(), 9);
}

// Divide multiplies by the reciprocal, which differs from a true division in the last bit
// for 5 / 3 (1.66666675 against 1.66666663).
TEST(GLVectorTest, DivisionMultipliesByReciprocal) {
    const float fByReciprocal = 5.0f * (1.0f / 3.0f);
    // Makes sure the two ways of dividing really give different floats here. If they agreed, the
    // exact comparisons below could not tell which one the code uses.
    ASSERT_NE(fByReciprocal, 5.0f / 3.0f);

    GLVector v;
    v.Divide(GLVector(5, 5, 5), 3);
    ExpectVector(v, fByReciprocal, fByReciprocal, fByReciprocal);

    // The division operators of the internal vector and colour must round the same way as
    // GLVector::Divide.
    GLInternalVector vi = GLInternalVector{5, 5, 5} / 3;
    ExpectVector(vi, fByReciprocal, fByReciprocal, fByReciprocal);

    GLInternalColor c = GLInternalColor(5, 5, 5, 5) / 3;
    ExpectColor(c, fByReciprocal, fByReciprocal, fByReciprocal, fByReciprocal);
}

// ---- GLInternalVector --------------------------------------------------------------------

TEST(GLInternalVectorTest, SettersAndOperators) {
    GLInternalVector v{1, 2, 3};
    // SetXY leaves z as it was, here 3.
    v.SetXY(7, 8);
    ExpectVector(v, 7, 8, 3);
    v.InitFromVector(GLVector(-1, -2, -3));
    ExpectVector(v, -1, -2, -3);
    v.SetZero();
    ExpectVector(v, 0, 0, 0);

    GLInternalVector a{1, 2, 3}, b{10, 20, 30};
    ExpectVector(a + b, 11, 22, 33);
    ExpectVector(b - a, 9, 18, 27);
    ExpectVector(a * 2, 2, 4, 6);

    // The compound operators return the vector itself, so they chain.
    (a += b) *= 2;
    // (1 + 10) · 2 = 22. If += returned a copy, the doubling would be lost and a would stay at
    // (11, 22, 33).
    ExpectVector(a, 22, 44, 66);
}

TEST(GLInternalVectorTest, NormalsAndLength) {
    GLInternalVector v{0, 3, 4};
    EXPECT_FLOAT_EQ(v.GetLength(), 5);
    // The argument is the wanted length, not a factor: length 5 becomes 10, so each component
    // doubles.
    v.Normalize(10);
    ExpectVector(v, 0, 6, 8, 1e-6f);

    GLInternalVector n, vZero{0, 0, 0};
    // The same winding rule as GLVector::CalculateNormal, so the two types can be exchanged
    // without flipping normals.
    n.CalculateNormal(GLInternalVector{0, 0, 0}, GLInternalVector{1, 0, 0}, GLInternalVector{0, 1, 0});
    ExpectVector(n, 0, 0, 1);
    vZero.Normalize();
    ExpectVector(vZero, 0, 0, 0);

    n.CrossProductOf(GLInternalVector{0, 1, 0}, GLInternalVector{0, 0, 1});
    ExpectVector(n, 1, 0, 0);
}

TEST(GLInternalVectorTest, RotateZIsCounterClockwiseAndKeepsZ) {
    GLInternalVector v{1, 0, 7};
    v.RotateZ(fRad90);
    // The tolerance is needed because fRad90 is only the float nearest to π/2, so its cosine is
    // not exactly 0.
    ExpectVector(v, 0, 1, 7, 1e-6f);

    GLInternalVector vFrom{2, 1, -5}, vTo{9, 9, 9};
    // This overload reads the source and overwrites the whole target, z included: the 9 becomes
    // -5. The source stays unchanged, which the last check confirms.
    vTo.RotateZ(vFrom, fRad180);
    ExpectVector(vTo, -2, -1, -5, 1e-6f);
    ExpectVector(vFrom, 2, 1, -5);

    // The in-place rotation must use the old x for the new y.
    GLInternalVector w{3, 4, 0};
    w.RotateZ(fRad90);
    // x becomes -4 and y becomes the old x, 3. Had y been computed from the new x, it would come
    // out as -4.
    ExpectVector(w, -4, 3, 0, 1e-6f);
}

// ---- GLInternalColor ---------------------------------------------------------------------

TEST(GLInternalColorTest, ConstructionAndSum) {
    ExpectColor(GLInternalColor(), 0, 0, 0, 0);
    GLInternalColor c(1, 2, 3, 4);
    ExpectColor(c, 1, 2, 3, 4);
    ExpectColor(c + GLInternalColor(10, 20, 30, 40), 11, 22, 33, 44);
    c.Init();
    ExpectColor(c, 0, 0, 0, 0);
}

TEST(GLInternalColorTest, ClampValueLimitsToByteRangeAndPassesNaN) {
    EXPECT_EQ(GLInternalColor::ClampValue(-0.5f), 0);
    EXPECT_EQ(GLInternalColor::ClampValue(0), 0);
    EXPECT_EQ(GLInternalColor::ClampValue(127.25f), 127.25f);
    EXPECT_EQ(GLInternalColor::ClampValue(255), 255);
    EXPECT_EQ(GLInternalColor::ClampValue(300), 255);
    // Both limit comparisons are false for NaN, so it falls through unchanged. Rewriting the clamp
    // with std::min and std::max can turn NaN into a limit, depending on the order of the
    // arguments.
    EXPECT_TRUE(std::isnan(GLInternalColor::ClampValue(cNaN)));
}

TEST(GLInternalColorTest, MergeColorSourceOver) {
    const GLInternalColor red(255, 0, 0, 255), blue(0, 0, 255, 255);
    // The result is source · alpha + destination · (1 − alpha), with alpha taken as source alpha /
    // 255. An opaque source hides the destination completely, and one with alpha 0, next, leaves
    // it as it was.
    ExpectColor(GLInternalColor::MergeColor(red, blue, csfSourceAlpha, csfOneMinusSourceAlpha), 255, 0, 0, 255);

    const GLInternalColor clearRed(255, 0, 0, 0);
    ExpectColor(GLInternalColor::MergeColor(clearRed, blue, csfSourceAlpha, csfOneMinusSourceAlpha), 0, 0, 255, 255);

    const GLInternalColor halfRed(255, 0, 0, 51);  // alpha 0.2
    // Red is 255 · 0.2 = 51 and blue 255 · 0.8 = 204. Alpha is blended by the same rule as the
    // colours: 51 · 0.2 + 255 · 0.8 = 214.2.
    ExpectColor(GLInternalColor::MergeColor(halfRed, blue, csfSourceAlpha, csfOneMinusSourceAlpha), 51, 0, 204,
                10.2f + 204, 1e-3f);
}

TEST(GLInternalColorTest, MergeColorClampsResult) {
    // 200 + 100 = 300, 255 + 1 = 256 and 128 + 128 = 256 are all cut to 255, while 10 + 10 = 20
    // stays.
    ExpectColor(GLInternalColor::MergeColor(GLInternalColor(200, 10, 255, 128), GLInternalColor(100, 10, 1, 128),
                                            csfOne, csfOne),
                255, 20, 255, 255);
    // The limit applies to the sum and not to the operands: -40 + 10 = -30 gives 0, whereas
    // raising -40 to 0 first would give 10.
    ExpectColor(GLInternalColor::MergeColor(GLInternalColor(-40, 10, 0, 0), GLInternalColor(10, -30, 0, 0), csfOne,
                                            csfOne),
                0, 0, 0, 0);
}

// Every factor once as source factor (destination factor zero) and once as destination factor
// (source factor zero). Channels are multiples of 51 so that the factors are fifths.
struct MergeFactorCase {
    // The factor under test; the two colours below are the results expected when it scales the
    // source or the destination.
    GLColorScaleFactor nFactor;
    GLInternalColor asSource;  // S × factor
    GLInternalColor asDest;    // D × factor
};

class MergeColorFactorTest : public testing::TestWithParam<MergeFactorCase> {
protected:
    // S factors per channel: colour (1, .4, .2, .6), alpha .6.
    // D factors per channel: colour (0, .8, .6, .8), alpha .8; 255 − D alpha = 51 < S alpha.
    const GLInternalColor m_S{255, 102, 51, 153};
    const GLInternalColor m_D{0, 204, 153, 204};
};

TEST_P(MergeColorFactorTest, ScalesOperandChannelByChannel) {
    const MergeFactorCase& tc = GetParam();
    const GLInternalColor& s = tc.asSource;
    const GLInternalColor& d = tc.asDest;
    // A destination factor of zero leaves only source × factor in the sum; the next line swaps the
    // roles. The tolerance is there because fifths have no exact float.
    ExpectColor(GLInternalColor::MergeColor(m_S, m_D, tc.nFactor, csfZero), s.r, s.g, s.b, s.a, 1e-3f);
    ExpectColor(GLInternalColor::MergeColor(m_S, m_D, csfZero, tc.nFactor), d.r, d.g, d.b, d.a, 1e-3f);
}

// Example for csfSourceColor: the source's green gives 102 · 0.4 = 40.8, the destination's 204 ·
// 0.4 = 81.6. In the saturate row the factor is min(0.6, 0.2) = 0.2, so it equals the row for
// csfOneMinusDestAlpha. Test names carry the row index, so inserting a row renames those after it.
INSTANTIATE_TEST_SUITE_P(
    AllFactors, MergeColorFactorTest,
    testing::Values(
        MergeFactorCase{csfZero, {0, 0, 0, 0}, {0, 0, 0, 0}},
        MergeFactorCase{csfOne, {255, 102, 51, 153}, {0, 204, 153, 204}},
        MergeFactorCase{csfSourceColor, {255, 40.8f, 10.2f, 91.8f}, {0, 81.6f, 30.6f, 122.4f}},
        MergeFactorCase{csfOneMinusSourceColor, {0, 61.2f, 40.8f, 61.2f}, {0, 122.4f, 122.4f, 81.6f}},
        MergeFactorCase{csfDestColor, {0, 81.6f, 30.6f, 122.4f}, {0, 163.2f, 91.8f, 163.2f}},
        MergeFactorCase{csfOneMinusDestColor, {255, 20.4f, 20.4f, 30.6f}, {0, 40.8f, 61.2f, 40.8f}},
        MergeFactorCase{csfSourceAlpha, {153, 61.2f, 30.6f, 91.8f}, {0, 122.4f, 91.8f, 122.4f}},
        MergeFactorCase{csfOneMinusSourceAlpha, {102, 40.8f, 20.4f, 61.2f}, {0, 81.6f, 61.2f, 81.6f}},
        MergeFactorCase{csfDestAlpha, {204, 81.6f, 40.8f, 122.4f}, {0, 163.2f, 122.4f, 163.2f}},
        MergeFactorCase{csfOneMinusDestAlpha, {51, 20.4f, 10.2f, 30.6f}, {0, 40.8f, 30.6f, 40.8f}},
        MergeFactorCase{csfSourceAlphaSaturate, {51, 20.4f, 10.2f, 30.6f}, {0, 40.8f, 30.6f, 40.8f}}),
    [](const testing::TestParamInfo<MergeFactorCase>& info) { return "Factor" + std::to_string(info.index); });

TEST(GLInternalColorTest, SourceAlphaSaturateTakesSmallerOfTheTwoAlphas) {
    // Source alpha 51 is below 255 − destination alpha (255), so the factor is 51 / 255.
    const GLInternalColor s(255, 255, 255, 51), d(0, 0, 0, 0);
    // The parameter table covers the case where the destination term is the smaller one; this
    // covers the other. The factor 0.2 scales alpha too: 51 · 0.2 = 10.2.
    ExpectColor(GLInternalColor::MergeColor(s, d, csfSourceAlphaSaturate, csfZero), 51, 51, 51, 10.2f, 1e-3f);
}

// ---- GLPlane -----------------------------------------------------------------------------

TEST(GLPlaneTest, DefinePlaneKeepsNormalAndPassesThroughPoint) {
    const GLVector vNormal(0, 2, 0), vPoint(5, 3, -7);
    GLPlane plane;
    // d is minus the dot product of normal and point, -(2 · 3) = -6. The normal keeps its length
    // 2, so a·x + b·y + c·z + d is not a distance in plain units.
    plane.DefinePlane(vNormal, vPoint);

    // The fifth element is a marker: FillVector must write exactly four floats, and the 9 behind
    // them must survive.
    float arr[5] = {9, 9, 9, 9, 9};
    plane.FillVector(arr);
    EXPECT_EQ(arr[0], 0);
    EXPECT_EQ(arr[1], 2);
    EXPECT_EQ(arr[2], 0);
    EXPECT_EQ(arr[3], -6);
    EXPECT_EQ(arr[4], 9);

    GLPlane tilted;
    const GLVector vN(1, -2, 3), vP(4, 5, 6);
    tilted.DefinePlane(vN, vP);
    EXPECT_FLOAT_EQ(tilted.a * vP.x + tilted.b * vP.y + tilted.c * vP.z + tilted.d, 0);
    // 1·4 − 2·5 + 3·6 = 12, hence d = -12.
    EXPECT_FLOAT_EQ(tilted.d, -12);
}

// ---- GLMatrix ----------------------------------------------------------------------------

class GLMatrixTest : public testing::Test {
protected:
    // Fills a matrix so that element (r, c) = 10·(r + 1) + (c + 1), e.g. (1, 2) = 23.
    static GLMatrix Numbered(int32_t nWidth, int32_t nHeight) {
        // The constructor takes width before height, while SetElement and GetElement take row
        // before column. Mixing these up goes unnoticed on square matrices, so many tests use
        // other shapes.
        GLMatrix m(nWidth, nHeight);
        for (int32_t r = 0; r < nHeight; ++r)
            for (int32_t c = 0; c < nWidth; ++c) m.SetElement(r, c, float(10 * (r + 1) + (c + 1)));
        return m;
    }

    static void ExpectElements(const GLMatrix& m, int32_t nWidth, int32_t nHeight,
                               std::initializer_list<float> rowMajor) {
        // An ASSERT in this helper leaves only the helper, not the calling test. It still protects
        // the loop below, which would otherwise run past the end of the list or read elements the
        // matrix does not have.
        ASSERT_EQ(m.GetWidth(), nWidth);
        ASSERT_EQ(m.GetHeight(), nHeight);
        ASSERT_EQ(rowMajor.size(), size_t(nWidth * nHeight));
        auto it = rowMajor.begin();
        for (int32_t r = 0; r < nHeight; ++r)
            for (int32_t c = 0; c < nWidth; ++c, ++it) EXPECT_EQ(m.GetElement(r, c), *it) << "at " << r << "," << c;
    }
};

TEST_F(GLMatrixTest, EmptyMatrixHasNoStorage) {
    GLMatrix m;
    EXPECT_EQ(m.GetWidth(), 0);
    EXPECT_EQ(m.GetHeight(), 0);
    EXPECT_EQ(m.GetSize(), 0);
    EXPECT_EQ(m.GetData(), nullptr);
}

TEST_F(GLMatrixTest, StorageIsColumnMajor) {
    // Width 3, height 2: element (r, c) lives at c × 2 + r.
    GLMatrix m = Numbered(3, 2);
    EXPECT_EQ(m.GetSize(), 6);
    const float* p = m.GetData();
    // Read column by column: (11, 21), (12, 22), (13, 23). Element (1, 2) = 23 lies at 2 · 2 + 1 =
    // 5. OpenGL expects its matrices in this order as well.
    const float expected[] = {11, 21, 12, 22, 13, 23};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p[i], expected[i]) << "index " << i;
}

TEST_F(GLMatrixTest, SetDimensionsZeroesAndReallocatesOnlyOnSizeChange) {
    GLMatrix m = Numbered(4, 4);
    const float* pBefore = m.GetData();
    // Setting the same size keeps the buffer, so a pointer from GetData stays usable, but the
    // contents are zeroed all the same.
    m.SetDimensions(4, 4);
    EXPECT_EQ(m.GetData(), pBefore);
    ExpectElements(m, 4, 4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});

    // A new width or height does not carry old elements over; the matrix starts again from zeros
    // in its new shape.
    m.SetWidth(2);
    ExpectElements(m, 2, 4, {0, 0, 0, 0, 0, 0, 0, 0});
    m.SetHeight(1);
    ExpectElements(m, 2, 1, {0, 0});

    m.SetDimensions(0, 3);
    // A width of 0 leaves no elements and so no storage, yet the height of 3 is remembered.
    EXPECT_EQ(m.GetData(), nullptr);
    EXPECT_EQ(m.GetHeight(), 3);
}

TEST_F(GLMatrixTest, SetValueAndIdentity) {
    GLMatrix m(3, 3);
    m.SetValue(2.5f);
    ExpectElements(m, 3, 3, {2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f});
    m.SetIdentity();
    ExpectElements(m, 3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    m.SetZero();
    ExpectElements(m, 3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0});

    // A matrix that is not square has no identity. SetIdentity clears it and sets no partial
    // diagonal.
    GLMatrix wide = Numbered(3, 2);
    wide.SetIdentity();
    ExpectElements(wide, 3, 2, {0, 0, 0, 0, 0, 0});
}

TEST_F(GLMatrixTest, MultiplyNonSquare) {
    // (2 rows × 3 columns) × (3 rows × 2 columns) = 2 × 2.
    GLMatrix a = Numbered(3, 2), b = Numbered(2, 3), result(2, 2);
    // The product goes into the caller's matrix, and the returned reference is that same matrix.
    // Element (0, 0) is 121 + 252 + 403 = 776.
    GLMatrix& rReturned = a.Multiply(b, result);
    EXPECT_EQ(&rReturned, &result);
    // Row 0 of a = (11, 12, 13); columns of b = (11, 21, 31), (12, 22, 32).
    ExpectElements(result, 2, 2,
                   {11 * 11 + 12 * 21 + 13 * 31, 11 * 12 + 12 * 22 + 13 * 32, 21 * 11 + 22 * 21 + 23 * 31,
                    21 * 12 + 22 * 22 + 23 * 32});

    // Swapping the operands changes the shape: 3 rows × 2 columns times 2 rows × 3 columns is 3 ×
    // 3, and element (0, 0) is now 121 + 252 = 373.
    ExpectElements(b * a, 3, 3,
                   {11 * 11 + 12 * 21, 11 * 12 + 12 * 22, 11 * 13 + 12 * 23, 21 * 11 + 22 * 21, 21 * 12 + 22 * 22,
                    21 * 13 + 22 * 23, 31 * 11 + 32 * 21, 31 * 12 + 32 * 22, 31 * 13 + 32 * 23});
}

TEST_F(GLMatrixTest, RotationTimesColumnVectorRotatesPoint) {
    const float fCos = float(std::cos(double(fRad90))), fSin = float(std::sin(double(fRad90)));
    GLMatrix rot(3, 3);
    rot.SetIdentity();
    rot.SetElement(0, 0, fCos);
    rot.SetElement(0, 1, -fSin);
    rot.SetElement(1, 0, fSin);
    rot.SetElement(1, 1, fCos);

    // A point is a matrix of width 1 and height 3, with 1 as its last coordinate. It stands to the
    // right of the rotation.
    GLMatrix point(1, 3);
    point.SetElement(0, 0, 2);
    point.SetElement(1, 0, 1);
    point.SetElement(2, 0, 1);

    GLMatrix rotated = rot * point;
    ASSERT_EQ(rotated.GetWidth(), 1);
    ASSERT_EQ(rotated.GetHeight(), 3);
    // (2, 1) turned by 90° counter-clockwise is (-1, 2). The third coordinate is compared exactly,
    // because the last row of the rotation is still (0, 0, 1).
    EXPECT_NEAR(rotated.GetElement(0, 0), -1, 1e-6f);
    EXPECT_NEAR(rotated.GetElement(1, 0), 2, 1e-6f);
    EXPECT_EQ(rotated.GetElement(2, 0), 1);
}

TEST_F(GLMatrixTest, MultiplyWithMismatchedInnerSizeLeavesResult) {
    GLMatrix a = Numbered(3, 3), b = Numbered(2, 2), result(2, 3);
    // The 7s are a marker: the width of a is 3 and the height of b is 2, so Multiply must return
    // without writing anything.
    result.SetValue(7);
    a.Multiply(b, result);
    ExpectElements(result, 2, 3, {7, 7, 7, 7, 7, 7});

    // The operator yields a zero matrix of rWith's width and this height.
    ExpectElements(a * b, 2, 3, {0, 0, 0, 0, 0, 0});
}

TEST_F(GLMatrixTest, MultiplyIntoOperandUsesOriginalValues) {
    GLMatrix a = Numbered(2, 2), b = Numbered(2, 2);
    // Computed before the in-place call, which destroys a.
    const GLMatrix expected = a * b;
    // The result is also the left operand. Written straight into a, element (0, 0) would become
    // 373 before the calculation of (0, 1) reads it, where 11 is needed. The product therefore has
    // to be finished before a is overwritten.
    a.Multiply(b, a);
    ExpectElements(a, 2, 2,
                   {expected.GetElement(0, 0), expected.GetElement(0, 1), expected.GetElement(1, 0),
                    expected.GetElement(1, 1)});
}

TEST_F(GLMatrixTest, MultiplyIntoTooSmallResultLeavesIt) {
    // The product would be 2 wide and 3 high, but the result has only two rows. Multiply neither
    // enlarges it nor fills the part that fits.
    GLMatrix a = Numbered(2, 3), b = Numbered(2, 2), result(2, 2);
    result.SetValue(7);
    a.Multiply(b, result);
    ExpectElements(result, 2, 2, {7, 7, 7, 7});
}

TEST_F(GLMatrixTest, SumAndDifference) {
    GLMatrix a = Numbered(3, 2), b(3, 2);
    b.SetValue(1);
    ExpectElements(a + b, 3, 2, {12, 13, 14, 22, 23, 24});
    ExpectElements(a - b, 3, 2, {10, 11, 12, 20, 21, 22});
    ExpectElements(b - a, 3, 2, {-10, -11, -12, -20, -21, -22});

    // Same element count, different shape: empty result.
    GLMatrix c(2, 3);
    // a is 3 × 2 and c is 2 × 3, both with six elements, so comparing GetSize alone would let them
    // through. Width and height must each match.
    for (const GLMatrix& m : {a + c, a - c}) {
        EXPECT_EQ(m.GetWidth(), 0);
        EXPECT_EQ(m.GetHeight(), 0);
        EXPECT_EQ(m.GetData(), nullptr);
    }
}

TEST_F(GLMatrixTest, CopiesAreDeep) {
    GLMatrix a = Numbered(2, 3);
    GLMatrix copy(a);
    copy.SetElement(0, 0, -1);
    EXPECT_EQ(a.GetElement(0, 0), 11);
    // Separate buffers: changing one matrix must not show in the other, and each can release its
    // own.
    EXPECT_NE(copy.GetData(), a.GetData());
    ExpectElements(copy, 2, 3, {-1, 12, 21, 22, 31, 32});

    GLMatrix assigned(5, 5);
    // Assignment takes over the shape as well as the values; the 5 × 5 target becomes 2 wide and 3
    // high.
    assigned = a;
    ExpectElements(assigned, 2, 3, {11, 12, 21, 22, 31, 32});
    assigned.SetElement(2, 1, 0);
    EXPECT_EQ(a.GetElement(2, 1), 32);

    GLMatrix& rSelf = assigned;
    // Self-assignment must keep the contents. Releasing the old buffer before copying would lose
    // them. The 0 at the end is the element set just above.
    assigned = rSelf;
    ExpectElements(assigned, 2, 3, {11, 12, 21, 22, 31, 0});

    GLMatrix empty;
    assigned = empty;
    EXPECT_EQ(assigned.GetSize(), 0);
    EXPECT_EQ(assigned.GetData(), nullptr);
}

TEST_F(GLMatrixTest, MoveTransfersStorage) {
    GLMatrix a = Numbered(2, 2);
    const float* pData = a.GetData();
    GLMatrix moved(std::move(a));
    // The same pointer shows that the buffer was handed over and not copied.
    EXPECT_EQ(moved.GetData(), pData);
    // The source must give up its pointer, or two matrices would release the same buffer. It is
    // left as an empty matrix.
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(a.GetSize(), 0);

    GLMatrix target(3, 3);
    // Move assignment replaces the target's own 3 × 3 contents and takes over the 2 × 2 shape
    // along with the buffer.
    target = std::move(moved);
    EXPECT_EQ(target.GetData(), pData);
    ExpectElements(target, 2, 2, {11, 12, 21, 22});
    EXPECT_EQ(moved.GetData(), nullptr);
}

TEST_F(GLMatrixTest, SetDataAdoptsAndDeleteContentsEmpties) {
    GLMatrix m(2, 1);
    float* pNew = new float[2]{4, 5};
    // The matrix takes the array over, so the test does not delete it. SetData receives no size:
    // the array must hold width × height floats, here 2 · 1.
    m.SetData(pNew);
    EXPECT_EQ(m.GetData(), pNew);
    ExpectElements(m, 2, 1, {4, 5});

    m.DeleteContents();
    EXPECT_EQ(m.GetData(), nullptr);
    EXPECT_EQ(m.GetWidth(), 0);
    EXPECT_EQ(m.GetHeight(), 0);
}

// ---- GLUtils and angle constants ---------------------------------------------------------

TEST(GLUtilsTest, AngleConstantsAndConversions) {
    EXPECT_EQ(fRad0, 0.0f);
    // Compared exactly: each constant must be the float nearest to its multiple of π/2.
    EXPECT_EQ(fRad90, 1.5707964f);
    EXPECT_EQ(fRad180, 3.1415927f);
    EXPECT_EQ(fRad270, 4.712389f);
    EXPECT_EQ(fRad360, 6.2831855f);

    EXPECT_EQ(GLUtils::Degree2Rad(180), 3.1415927f);
    // Converting 90 degrees must give the very bits of fRad90, so that angles from either source
    // compare equal. The later checks use EXPECT_FLOAT_EQ, which allows a few units in the last
    // place.
    EXPECT_EQ(GLUtils::Degree2Rad(90), fRad90);
    EXPECT_EQ(GLUtils::Degree2Rad(0), 0.0f);
    EXPECT_FLOAT_EQ(GLUtils::Degree2Rad(-45), -fRad90 / 2);
    EXPECT_FLOAT_EQ(GLUtils::Rad2Degree(fRad90), 90);
    EXPECT_FLOAT_EQ(GLUtils::Rad2Degree(fRad360), 360);
    EXPECT_FLOAT_EQ(GLUtils::Rad2Degree(GLUtils::Degree2Rad(37.5f)), 37.5f);
}

TEST(GLUtilsTest, ClampValueInt) {
    struct Case {
        int nIn, nOut;
    };
    for (Case tc : {Case{15, 10}, Case{-3, 0}, Case{0, 0}, Case{10, 10}, Case{4, 4}}) {
        // ClampValueInt changes its third argument in place, so the case is copied and its input
        // stays available for the message.
        int n = tc.nIn;
        GLUtils::ClampValueInt(0, 10, n);
        EXPECT_EQ(n, tc.nOut) << "input " << tc.nIn;
    }
}

TEST(GLUtilsTest, ClampValueFloatLeavesNaN) {
    struct Case {
        float fIn, fOut;
    };
    for (Case tc : {Case{-0.5f, 0}, Case{1.5f, 1}, Case{0.25f, 0.25f}, Case{-INFINITY, 0}, Case{INFINITY, 1}}) {
        float f = tc.fIn;
        GLUtils::ClampValueFloat(0, 1, f);
        EXPECT_EQ(f, tc.fOut) << "input " << tc.fIn;
    }
    // Infinities are pulled to the limits above, but NaN passes both comparisons and stays.
    // Callers cannot rely on a result between the limits if the input may be NaN.
    float fNaN = cNaN;
    GLUtils::ClampValueFloat(0, 1, fNaN);
    EXPECT_TRUE(std::isnan(fNaN));
}

TEST(GLUtilsTest, ColorToFloatsWritesRGBAScaledByByteReciprocal) {
    float arr[4];
    // The constructor takes A, R, G, B, while the array is filled as R, G, B, A: alpha 51 moves
    // from first to last place.
    GLUtils::Color2FloatArray(Platform::Color(51, 255, 0, 102), arr);
    EXPECT_EQ(arr[0], 1.0f);
    EXPECT_EQ(arr[1], 0.0f);
    // The constant is 1/255 rounded to float. The comparison is exact, so the code must multiply
    // by this value; dividing by 255 may differ in the last bit. For 255 the product must still be
    // exactly 1.
    EXPECT_EQ(arr[2], 102 * 0.003921568859368563f);
    EXPECT_EQ(arr[3], 51 * 0.003921568859368563f);
}

TEST(GLUtilsTest, FloatsToColorTruncates) {
    const float arr[4] = {0.5f, 0.999f, 0.0039f, 1.0f};  // R, G, B, A
    Platform::Color c = GLUtils::FloatArray2Color(arr);
    EXPECT_EQ(c.A, 255);
    // 0.5 · 255 = 127.5 becomes 127, 0.999 · 255 = 254.745 becomes 254 and 0.0039 · 255 = 0.9945
    // becomes 0; rounding would give one more in each case.
    EXPECT_EQ(c.R, 127);
    EXPECT_EQ(c.G, 254);
    EXPECT_EQ(c.B, 0);

    // Truncation toward zero: a slightly negative channel still gives 0.
    const float arrNearZero[4] = {-0.001f, 0, 0, 0};
    EXPECT_EQ(GLUtils::FloatArray2Color(arrNearZero).R, 0);
}

// Because FloatArray2Color truncates, a product that landed just below n would come back as n − 1.
// Trying all 256 values shows that the two scale factors fit together; change neither of them
// alone.
TEST(GLUtilsTest, ColorRoundTripsThroughFloatsForEveryByte) {
    for (int n = 0; n < 256; ++n) {
        const auto v = static_cast<uint8_t>(n);
        // Blue runs the opposite way, so exchanging it with another channel would be noticed.
        const Platform::Color c(v, v, static_cast<uint8_t>(255 - n), v);
        float arr[4];
        GLUtils::Color2FloatArray(c, arr);
        EXPECT_EQ(GLUtils::FloatArray2Color(arr), c) << "byte " << n;
    }
}

TEST(GLUtilsTest, FloatsOutsideUnitRangeAreRejected) {
    // NaN is in the list because it fails every comparison: a check written as "below 0 or above
    // the limit" would let it through.
    for (float fBad : {1.01f, -0.01f, 1e30f, -INFINITY, cNaN}) {
        for (int nChannel = 0; nChannel < 4; ++nChannel) {
            float arr[4] = {0.5f, 0.5f, 0.5f, 0.5f};
            // Just one channel is bad at a time, so each of the four, alpha included, must be
            // checked on its own.
            arr[nChannel] = fBad;
            EXPECT_THROW(GLUtils::FloatArray2Color(arr), std::invalid_argument)
                << "value " << fBad << " in channel " << nChannel;
        }
    }
}

TEST(GLUtilsTest, Vector2FloatArray4LeavesFourthElement) {
    // The last element starts as 1, not 0, so that a function clearing it would be caught. Callers
    // set it themselves, for example as the w of a position.
    float arr[4] = {0, 0, 0, 1};
    GLUtils::Vector2FloatArray4(GLVector(3, -4, 5), arr);
    EXPECT_EQ(arr[0], 3);
    EXPECT_EQ(arr[1], -4);
    EXPECT_EQ(arr[2], 5);
    EXPECT_EQ(arr[3], 1);
}
