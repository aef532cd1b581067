// Tests of the anti-aliasing sample positions returned by GLJitterOffsetManager.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include <ZARazi/GLJitterOffsetManager.h>

using Vevoror::Chart::ZARazi::GLJitterOffsetManager;

namespace {

std::pair<float, float> Jitter(int nTotal, int nCurrent) {
    // Pre-filled so that a call that writes nothing shows up.
    float fX = -9, fY = -9;
    GLJitterOffsetManager::GetJitterXY(nTotal, nCurrent, fX, fY);
    return {fX, fY};
}

struct JitterCase {
    int nTotal;
    int nCurrent;
    float fX;
    float fY;
};

}  // namespace

// First and last pair of every base table, and the passes the frame loop is known to rely on.
class JitterValueTest : public testing::TestWithParam<JitterCase> {};

TEST_P(JitterValueTest, ReturnsTablePair) {
    const JitterCase& tc = GetParam();
    auto [fX, fY] = Jitter(tc.nTotal, tc.nCurrent);
    EXPECT_FLOAT_EQ(fX, tc.fX);
    EXPECT_FLOAT_EQ(fY, tc.fY);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, JitterValueTest,
    testing::Values(JitterCase{2, 0, 0.25f, 0.75f}, JitterCase{2, 1, 0.75f, 0.25f},
                    JitterCase{3, 0, 0.50339228f, 0.83179671f}, JitterCase{3, 2, 0.22618289f, 0.041315537f},
                    JitterCase{4, 0, 0.375f, 0.25f}, JitterCase{4, 3, 0.625f, 0.75f},
                    JitterCase{5, 0, 0.5f, 0.5f}, JitterCase{5, 4, 0.1f, 0.7f},
                    JitterCase{6, 0, 46 / 99.f, 46 / 99.f}, JitterCase{6, 5, 20 / 99.f, 20 / 99.f},
                    JitterCase{7, 6, 0.4375f, 0.0625f},
                    JitterCase{8, 0, 0.5625f, 0.4375f}, JitterCase{8, 7, 0.1875f, 0.3125f},
                    JitterCase{9, 0, 0.5f, 0.5f}, JitterCase{9, 3, 0.3f, 0.8333333f},
                    JitterCase{9, 8, 5 / 6.f, 1 / 18.f},
                    JitterCase{10, 9, 11 / 12.f, 0.375f}, JitterCase{11, 10, 1 / 12.f, 0.625f},
                    JitterCase{12, 0, 5 / 12.f, 0.625f}, JitterCase{12, 11, 7 / 12.f, 0.875f},
                    JitterCase{13, 12, 0.875f, 0.9375f}, JitterCase{15, 14, 0.125f, 0.3125f},
                    JitterCase{16, 0, 0.375f, 0.4375f}, JitterCase{16, 15, 0.625f, 0.8125f}));

TEST(JitterTest, ShorterTablesAreLeadingPairsOfLongerOnes) {
    const std::pair<int, int> derived[] = {{7, 8}, {10, 12}, {11, 12}, {13, 16}, {14, 16}, {15, 16}};
    for (auto [nShort, nLong] : derived)
        for (int i = 0; i < nShort; ++i) EXPECT_EQ(Jitter(nShort, i), Jitter(nLong, i)) << nShort << " pass " << i;
}

// Every table's samples lie inside the pixel and no two passes of one table coincide.
TEST(JitterTest, EveryTableHasDistinctSamplesInsideThePixel) {
    for (int nTotal = 2; nTotal <= 16; ++nTotal) {
        std::set<std::pair<float, float>> seen;
        for (int i = 0; i < nTotal; ++i) {
            auto p = Jitter(nTotal, i);
            EXPECT_GE(p.first, 0.0f);
            EXPECT_LT(p.first, 1.0f);
            EXPECT_GE(p.second, 0.0f);
            EXPECT_LT(p.second, 1.0f);
            EXPECT_TRUE(seen.insert(p).second) << nTotal << " steps repeat a sample at pass " << i;
        }
    }
}

TEST(JitterTest, StepCountsWithoutTableGiveOrigin) {
    for (int nTotal : {1, 0, -3, 17, 1000})
        for (int i : {0, 1, 5, 16}) EXPECT_EQ(Jitter(nTotal, i), std::make_pair(0.0f, 0.0f)) << nTotal << "/" << i;
}

// Passes outside the table are a caller error; they must not read past the table.
TEST(JitterTest, PassOutsideTableGivesOrigin) {
    for (int nTotal : {2, 7, 16})
        for (int i : {-1, nTotal, nTotal + 1, 1 << 30})
            EXPECT_EQ(Jitter(nTotal, i), std::make_pair(0.0f, 0.0f)) << nTotal << "/" << i;
}
