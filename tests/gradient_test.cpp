// Linear gradients and patterns: the painted pixels of each style and design, the textures made
// from them and their caching.
#include "tests/BitmapTestSupport.h"
#include "tests/TestSupport.h"
#include "tests/TextureTestSupport.h"

#include <ZARazi/GLGradient.h>
#include <ZARazi/GLPattern.h>
#include <ZARazi/GLTextureCollection.h>
#include <ZARazi/Platform/Exceptions.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

using namespace ZARaziTest;
using P::Color;
using P::Size;
using Z::GradientStyle;
using Z::GradientVariant;

namespace {

// Color takes alpha first, then red, green and blue, so the leading 255 means opaque.
const Color kBlack(255, 0, 0, 0);
const Color kWhite(255, 255, 255, 255);
const Color kRed(255, 255, 0, 0);
const Color kBlue(255, 0, 0, 255);

// Uses a fresh creator for each call, so no picture depends on an earlier one. The caller owns the
// returned bitmap. c1 and c2 are passed on in that order, and the expected values below depend on
// it.
std::unique_ptr<P::Bitmap> Paint(GradientStyle nStyle, GradientVariant nVariant, Color c1, Color c2, Size size,
                                 bool bDither = false) {
    Z::GLGradientCreator creator;
    return creator.CreateGradient(Z::GLGradientDescription(nStyle, nVariant, c1, c2), size, bDither);
}

std::string Name(GradientStyle s, GradientVariant v) {
    return "style " + std::to_string(int(s)) + " variant " + std::to_string(int(v) + 1);
}

constexpr GradientStyle kStyles[] = {GradientStyle::Horizontal, GradientStyle::Vertical, GradientStyle::DiagonalUp,
                                     GradientStyle::DiagonalDown, GradientStyle::FromCorner, GradientStyle::FromCenter};
constexpr GradientVariant kVariants[] = {GradientVariant::Variant1, GradientVariant::Variant2,
                                         GradientVariant::Variant3, GradientVariant::Variant4};

}  // namespace

// A 256-row picture has steps 0 to 255, so its last row stops one step short of the ramp's end.
// Black to white gives 255 * 255 / 256 = 254 there, not 255.
TEST(GradientCreator, HorizontalRowsStepFromColourOneToColourTwo) {
    struct Case {
        Color c1, c2;
        int row;
        uint8_t gray;
    } cases[] = {{kBlack, kWhite, 0, 0}, {kBlack, kWhite, 128, 128}, {kBlack, kWhite, 255, 254},
                 {kWhite, kBlack, 0, 255}, {kWhite, kBlack, 1, 255}, {kWhite, kBlack, 128, 128},
                 {kWhite, kBlack, 255, 2}};
    for (const Case& c : cases) {
        // With 256 rows the row number is also the step number, so the table can name rows
        // directly.
        auto pBitmap = Paint(GradientStyle::Horizontal, GradientVariant::Variant1, c.c1, c.c2, Size(256, 256));
        ASSERT_EQ(pBitmap->GetPixelFormat(), P::PixelFormat::Format32bppArgb);
        // The whole row is compared, so a ramp running along x fails even if one of its columns
        // happens to match.
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(pBitmap->GetPixel(x, c.row), Color(255, c.gray, c.gray, c.gray))
                << "row " << c.row << " x " << x << " from " << Text(c.c1);
    }
}

TEST(GradientCreator, StepColourRoundsAndEndsAsTheSpecSays) {
    // Halfway between 0 and 255 is 127.5, and both directions must land on 128.
    EXPECT_EQ(Z::GLGradientCreator::GetColor(1, 2, kBlack, kWhite), Color(255, 128, 128, 128));
    EXPECT_EQ(Z::GLGradientCreator::GetColor(1, 2, kWhite, kBlack), Color(255, 128, 128, 128));
    // The two ends are not mirror images: at the full step count white to black stops at 1, while
    // black to white reaches 255 exactly. A formula made symmetrical would fail one of these two
    // lines.
    EXPECT_EQ(Z::GLGradientCreator::GetColor(256, 256, kWhite, kBlack), Color(255, 1, 1, 1));
    EXPECT_EQ(Z::GLGradientCreator::GetColor(256, 256, kBlack, kWhite), kWhite);
    // Transparent colours still paint opaque steps; a step count of 0 gives colour one.
    EXPECT_EQ(Z::GLGradientCreator::GetColor(3, 7, Color(0, 10, 20, 30), Color(9, 200, 100, 0)).A, 255);
    EXPECT_EQ(Z::GLGradientCreator::GetColor(0, 0, kRed, kBlue), kRed);
}

// Every style and variant covers the whole square with opaque pixels, at an even and an odd
// side, also from transparent colours.
TEST(GradientCreator, EveryStyleAndVariantFillsTheSquareOpaquely) {
    for (int n : {64, 33}) {
        for (GradientStyle s : kStyles) {
            for (GradientVariant v : kVariants) {
                auto pBitmap = Paint(s, v, Color(0, 255, 0, 0), Color(40, 0, 0, 255), Size(n, n));
                // Counting first and checking once gives a single failure per style and variant,
                // with the size of the gap, instead of one message for each bad pixel.
                int nTransparent = 0;
                for (int y = 0; y < n; ++y)
                    for (int x = 0; x < n; ++x) nTransparent += pBitmap->GetPixel(x, y).A != 255;
                EXPECT_EQ(nTransparent, 0) << Name(s, v) << " at " << n;
            }
        }
    }
}

// The bands are exact: each pixel's colour depends only on its band, for the downward diagonal
// x - y, for the corner style the L around the corner and for the centre style the square ring.
// (The upward diagonal's second half runs from (j, n - 1) to (n, j), a little off the
// diagonal, so its bands are not exact.)
TEST(GradientCreator, BandsFollowTheStyleShapeExactly) {
    const int n = 64;
    struct Case {
        GradientStyle style;
        GradientVariant variant;
        // Returns a key that is equal for pixels of the same band. Only equality matters, so the
        // test does not prove that neighbouring bands differ. The literals 63 and 64 in the
        // functions belong to n = 64 and must change with it. FromCenter doubles the coordinates
        // because the centre lies at 31.5: x = 31 and x = 32 both give 1, the edge gives 63.
        int (*band)(int x, int y);
    } cases[] = {
        {GradientStyle::DiagonalDown, GradientVariant::Variant2, [](int x, int y) { return x - y; }},
        {GradientStyle::FromCorner, GradientVariant::Variant1, [](int x, int y) { return std::max(x, y); }},
        {GradientStyle::FromCorner, GradientVariant::Variant2, [](int x, int y) { return std::max(64 - x, y); }},
        {GradientStyle::FromCorner, GradientVariant::Variant3, [](int x, int y) { return std::max(x, 64 - y); }},
        {GradientStyle::FromCorner, GradientVariant::Variant4, [](int x, int y) { return std::max(63 - x, 63 - y); }},
        {GradientStyle::FromCenter, GradientVariant::Variant1,
         [](int x, int y) { return std::max(std::abs(2 * x - 63), std::abs(2 * y - 63)); }},
    };
    for (const Case& c : cases) {
        // The 64 in corner variants 2 and 3 makes the corner band wider than one pixel: for
        // Variant2, (63, 0) and (63, 1) both give max(1, y) = 1. Variant4 uses 63 on both axes, so
        // (63, 63) is alone in band 0.
        auto pBitmap = Paint(c.style, c.variant, kBlack, kWhite, Size(n, n));
        std::map<int, Color> bandColor;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // emplace stores the colour of the first pixel met in a band and leaves an
                // existing entry alone, so later pixels of that band are compared with the first
                // one.
                const auto [it, bNew] = bandColor.emplace(c.band(x, y), pBitmap->GetPixel(x, y));
                ASSERT_TRUE(bNew || it->second == pBitmap->GetPixel(x, y))
                    << Name(c.style, c.variant) << " pixel " << x << "," << y;
            }
    }
}

TEST(GradientCreator, DiagonalAndCornerVariantsPutColourOneWhereTheyShould) {
    const int n = 64, e = n - 1;
    struct Case {
        GradientStyle style;
        GradientVariant variant;
        int x, y;  // a pixel that holds (nearly) colour one
    } cases[] = {
        {GradientStyle::DiagonalUp, GradientVariant::Variant1, 0, 0},
        {GradientStyle::DiagonalUp, GradientVariant::Variant2, e, e},
        {GradientStyle::DiagonalDown, GradientVariant::Variant1, e, 0},
        {GradientStyle::DiagonalDown, GradientVariant::Variant2, 0, e},
        {GradientStyle::FromCorner, GradientVariant::Variant1, 0, 0},
        {GradientStyle::FromCorner, GradientVariant::Variant2, e, 0},
        {GradientStyle::FromCorner, GradientVariant::Variant3, 0, e},
        {GradientStyle::FromCorner, GradientVariant::Variant4, e, e},
        {GradientStyle::FromCenter, GradientVariant::Variant1, n / 2, n / 2},
        {GradientStyle::FromCenter, GradientVariant::Variant2, 0, 0},
        {GradientStyle::FromCenter, GradientVariant::Variant3, 0, 0},
        {GradientStyle::FromCenter, GradientVariant::Variant3, n / 2, n / 2},
        {GradientStyle::FromCenter, GradientVariant::Variant4, n / 4, n / 2},
    };
    // The limits 235 and 20 allow a drift of 20 from pure red. FromCenter has 32 rings at this
    // size, and variants 3 and 4 run a full ramp in about 16 of them, or roughly 255 / 16 = 16 per
    // step. One step passes, two would not.
    for (const Case& c : cases) {
        const Color p = Paint(c.style, c.variant, kRed, kBlue, Size(n, n))->GetPixel(c.x, c.y);
        // The centre square of FromCenter is one step out from the centre colour.
        EXPECT_GE(p.R, 235) << Name(c.style, c.variant) << " " << Text(p);
        EXPECT_LE(p.B, 20) << Name(c.style, c.variant) << " " << Text(p);
    }
}

TEST(GradientCreator, OtherSizesAndDitherAreResampledFromTheSquare) {
    auto pSquare = Paint(GradientStyle::Vertical, GradientVariant::Variant3, kRed, kBlue, Size(200, 200));
    auto pWide = Paint(GradientStyle::Vertical, GradientVariant::Variant3, kRed, kBlue, Size(200, 100));
    ASSERT_EQ(pWide->GetSize(), Size(200, 100));
    // The expected picture is the square of the longer side, 200, squeezed by the same
    // CloneStretched. An exact comparison is therefore possible, but a change in the resampling
    // itself goes unnoticed here.
    auto pExpected = pSquare->CloneStretched(Size(200, 100), P::PixelFormat::Format32bppArgb);
    auto pDithered = Paint(GradientStyle::Vertical, GradientVariant::Variant3, kRed, kBlue, Size(200, 200), true);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) ASSERT_EQ(pWide->GetPixel(x, y), pExpected->GetPixel(x, y)) << x << "," << y;
    // Dithering at the square's own size must change no pixel. Rows 0, 7, up to 196 are sampled,
    // 29 in all, each over its full width.
    for (int y = 0; y < 200; y += 7)
        for (int x = 0; x < 200; ++x) ASSERT_EQ(pDithered->GetPixel(x, y), pSquare->GetPixel(x, y));
}

// An unknown style still yields a bitmap of the requested size with its pixels at the default
// colour. The pattern creator differs: it throws for an unknown type.
TEST(GradientCreator, StyleOutsideTheSixPaintsNothing) {
    auto pBitmap = Paint(GradientStyle(17), GradientVariant::Variant1, kRed, kBlue, Size(8, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(pBitmap->GetPixel(x, y), Color());
}

// ---- patterns ----

namespace {

// c1 paints the set pixels of a design and c2 the rest. With the default colours, counting white
// therefore counts set pixels.
std::unique_ptr<P::Bitmap> Pattern(Z::PatternType nType, Size size, Color c1 = kWhite, Color c2 = kBlack) {
    Z::GLPatternCreator creator;
    return creator.CreatePattern(nType, c1, c2, size, false);
}

int CountOf(const P::Bitmap& bitmap, Color c) {
    int n = 0;
    for (int y = 0; y < bitmap.GetHeight(); ++y)
        for (int x = 0; x < bitmap.GetWidth(); ++x) n += bitmap.GetPixel(x, y) == c;
    return n;
}

}  // namespace

TEST(PatternCreator, DesignsSetTheirPixels) {
    auto pFive = Pattern(Z::PatternType::Percent5, Size(64, 64));
    // The 64 × 64 picture holds 8 × 8 = 64 cells, and the design sets one pixel in each, at column
    // 0 of row 4.
    EXPECT_EQ(CountOf(*pFive, kWhite), 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(pFive->GetPixel(x, y) == kWhite, x % 8 == 0 && y % 8 == 4) << x << "," << y;

    auto pHalf = Pattern(Z::PatternType::Percent50, Size(16, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(pHalf->GetPixel(x, y) == kWhite, (x + y) % 2 == 0) << x << "," << y;

    auto pNinety = Pattern(Z::PatternType::Percent90, Size(8, 8));
    // Only two of the cell's 64 pixels stay clear, the two checked next.
    EXPECT_EQ(CountOf(*pNinety, kWhite), 62);
    EXPECT_EQ(pNinety->GetPixel(6, 1), kBlack);
    EXPECT_EQ(pNinety->GetPixel(3, 5), kBlack);

    // The last design: a solid diamond, row 4 (0x7F) set but for its leftmost pixel.
    auto pDiamond = Pattern(Z::PatternType::SolidDiamond, Size(8, 8));
    for (int x = 0; x < 8; ++x) EXPECT_EQ(pDiamond->GetPixel(x, 4) == kWhite, x != 0) << x;
    // Seven widths for eight rows, because the design leaves one row empty: 25 pixels are set in
    // all.
    EXPECT_EQ(CountOf(*pDiamond, kWhite), 1 + 3 + 5 + 7 + 5 + 3 + 1);
}

TEST(PatternCreator, EdgeCellsAreCutAndTypesOutsideTheCatalogueRefused) {
    // Percent25 rows alternate 0x22 and 0x88: a 20 × 12 picture repeats them at x = 16 and
    // y = 8, cut to 4 columns and 4 rows.
    auto pSmall = Pattern(Z::PatternType::Percent25, Size(20, 12), kRed, kBlue);
    ASSERT_EQ(pSmall->GetSize(), Size(20, 12));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            // The highest bit is the leftmost pixel. 0x22 is 00100010, which sets x = 2 and 6,
            // hence x % 4 == 2. 0x88 is 10001000, which sets x = 0 and 4, hence x % 4 == 0.
            const bool bSet = (y % 2 == 0) ? (x % 4 == 2) : (x % 4 == 0);
            ASSERT_EQ(pSmall->GetPixel(x, y), bSet ? kRed : kBlue) << x << "," << y;
        }
    // 48 and -1 lie on either side of the catalogue, so both bounds of the check are exercised.
    EXPECT_THROW(Pattern(Z::PatternType(48), Size(8, 8)), P::ArgumentException);
    EXPECT_THROW(Pattern(Z::PatternType(-1), Size(8, 8)), P::ArgumentException);
}

// ---- textures and the cache ----

namespace {

// Gives each test its own device and so its own texture collection. The exact GetCount values
// below depend on starting from an empty one.
class FillTextureTest : public testing::Test {
protected:
    void SetUp() override { d.Init(true, nullptr, Size(16, 16), -1); }
    // Runs even when an ASSERT has ended the test body early, so the device is disposed of on that
    // path too.
    void TearDown() override { d.Dispose(); }
    Z::GLTextureCollection& Textures() { return *d.GetTextureCollection(); }

    // The texels Mesa holds for the texture.
    std::vector<uint8_t> Texels(Z::GLTexture& texture, GLint& w, GLint& h) {
        // Declared first so that it outlives the GL calls below, which need this device's context
        // to be current.
        Z::GLDevice::ContextSelection context(d);
        texture.Activate();
        // Textures:: names the support namespace, not the method above: lookup before :: ignores
        // functions. The helper reads whichever texture is bound, so Activate has to come first.
        auto arr = Textures::BoundTexels(GL_RGBA, w, h);
        // GL keeps an error flag until it is read, so this also reports an error left by an
        // earlier call.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return arr;
    }

    TestDevice d;
};

}  // namespace

TEST_F(FillTextureTest, GradientTexturesAreCachedPerDescriptionAndBorder) {
    const Z::GLGradientDescription desc(GradientStyle::Horizontal, GradientVariant::Variant1, kBlack, kWhite);
    Z::GLGradientTexture* pTexture = Textures().RequestGradientTexture(desc, false, kRed);
    ASSERT_NE(pTexture, nullptr);
    EXPECT_EQ(Textures().RequestGradientTexture(desc, false, kRed), pTexture);
    // Two requests have been made and the count is still 0: a request hands out the cached texture
    // without adding a reference.
    EXPECT_EQ(pTexture->GetReferenceCount(), 0);
    EXPECT_NE(Textures().RequestGradientTexture(desc, true, kRed), pTexture);
    Z::GLGradientDescription other = desc;
    // Only the alpha differs, by one. Steps are painted opaque whatever the input alpha, yet the
    // cache must still treat this as another description.
    other.m_rgbColor2 = Color(254, 255, 255, 255);
    EXPECT_NE(Textures().RequestGradientTexture(other, false, kRed), pTexture);
    // Four requests, three textures: the repeated one was served from the cache.
    EXPECT_EQ(Textures().GetCount(), 3);
    EXPECT_TRUE(pTexture->GetGradientDescription() == desc);

    GLint w = 0, h = 0;
    const std::vector<uint8_t> texels = Texels(*pTexture, w, h);
    ASSERT_EQ(w, 256);
    ASSERT_EQ(h, 256);
    EXPECT_TRUE(pTexture->GetIsAlphaTexture());
    // Row 0 black, row 128 gray 128, row 255 gray 254, all opaque; the first row in memory is
    // the picture's top.
    for (auto [row, gray] : {std::pair{0, 0}, {128, 128}, {255, 254}}) {
        // Four bytes per texel, 256 texels per row; row 128 starts at byte 131072. Column 17 is
        // arbitrary, since a row has one colour.
        const uint8_t* p = &texels[size_t(row) * 256 * 4 + 17 * 4];
        EXPECT_EQ(p[0], gray) << row;
        EXPECT_EQ(p[3], 255) << row;
    }
}

TEST_F(FillTextureTest, PatternTexturesKeepHalfTransparentColoursAndAreCached) {
    const Color c1(128, 255, 0, 0), c2(64, 0, 0, 255);
    Z::GLPatternTexture* pTexture = Textures().RequestPatternTexture(Z::PatternType::Percent50, c1, c2, false, kBlack);
    ASSERT_NE(pTexture, nullptr);
    EXPECT_EQ(Textures().RequestPatternTexture(Z::PatternType::Percent50, c1, c2, false, kBlack), pTexture);
    EXPECT_NE(Textures().RequestPatternTexture(Z::PatternType::Percent40, c1, c2, false, kBlack), pTexture);
    // Swapping the colours inverts the picture, so their order must be part of the cache key.
    EXPECT_NE(Textures().RequestPatternTexture(Z::PatternType::Percent50, c2, c1, false, kBlack), pTexture);
    EXPECT_EQ(pTexture->GetType(), Z::PatternType::Percent50);
    EXPECT_EQ(pTexture->GetColor1(), c1);

    GLint w = 0, h = 0;
    const std::vector<uint8_t> texels = Texels(*pTexture, w, h);
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 64);
    EXPECT_TRUE(pTexture->GetIsAlphaTexture());
    // Texel (0, 0) is set in the Percent50 checkerboard and (1, 0), four bytes on, is clear.
    const uint8_t* pSet = &texels[0];
    const uint8_t* pClear = &texels[4];
    // Red stays 255 beside alpha 128, so the colours are not premultiplied. The int vectors make a
    // failure print numbers, and the outer parentheses keep the macro from splitting at the
    // commas.
    EXPECT_EQ((std::vector<int>{pSet[0], pSet[1], pSet[2], pSet[3]}), (std::vector<int>{255, 0, 0, 128}));
    EXPECT_EQ((std::vector<int>{pClear[0], pClear[1], pClear[2], pClear[3]}), (std::vector<int>{0, 0, 255, 64}));

    // A design outside the catalogue adds nothing.
    const int nBefore = Textures().GetCount();
    // The type must be refused before anything is entered in the collection, or the count would
    // grow past the three textures made above.
    EXPECT_THROW(Textures().RequestPatternTexture(Z::PatternType(99), c1, c2, false, kBlack), P::ArgumentException);
    EXPECT_EQ(Textures().GetCount(), nBefore);
}
