// Tests of Graphics: clearing, blending images, copying blocks, on every target format and
// row order, under translation.
#include <ZARazi/Platform/Graphics.h>
#include "tests/BitmapTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

using namespace Vevoror::Chart::ZARazi::Platform;
using namespace ZARaziTest;

namespace {


using PixelFn = std::function<Color(int, int)>;
using ToleranceFn = std::function<int(int, int)>;

// Every pixel against expected(x, y), each channel within tolerance(x, y) (exact by default).
testing::AssertionResult PixelsMatch(const Bitmap& bitmap, const PixelFn& expected, const ToleranceFn& tolerance = {}) {
    // Every mismatch is counted, but the text describes just the first five in row order, so a
    // wholly wrong bitmap still gives a short failure message. An empty tolerance function tests
    // false and means 0.
    int nMismatches = 0;
    std::string sFirst;
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
        for (int x = 0; x < bitmap.GetWidth(); ++x) {
            const Color a = bitmap.GetPixel(x, y), e = expected(x, y);
            const int nTolerance = tolerance ? tolerance(x, y) : 0;
            // The channels are widened to int before the subtraction, so a difference such as 10 -
            // 12 is -2 and abs gives 2 instead of a wrapped byte.
            if (std::abs(a.A - e.A) > nTolerance || std::abs(a.R - e.R) > nTolerance ||
                std::abs(a.G - e.G) > nTolerance || std::abs(a.B - e.B) > nTolerance) {
                if (nMismatches++ < 5) {
                    sFirst += "\n  (" + std::to_string(x) + ", " + std::to_string(y) + "): got " + Text(a) +
                              ", expected " + Text(e);
                }
            }
        }
    }
    if (nMismatches == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << nMismatches << " pixels differ" << sFirst;
}


// The fill goes through SetPixel, so the caller need not know the row order or pixel layout. The
// format may not hold the colour as given, which is why callers compare against Stored(format, c)
// or pass a colour that is already in that form.
std::unique_ptr<Bitmap> Filled(int nWidth, int nHeight, PixelFormat format, RowOrder order, Color c) {
    auto pBitmap = std::make_unique<Bitmap>(nWidth, nHeight, format, order);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) pBitmap->SetPixel(x, y, c);
    return pBitmap;
}

// kClear has alpha 0 but channels of 9, so a blend that let the colour of a transparent pixel
// through would change the target.
const Color kRed(255, 200, 0, 0), kHalfBlue(128, 0, 0, 255), kClear(0, 9, 9, 9);
const Color kGreen(255, 0, 200, 0), kFaintWhite(64, 255, 255, 255), kBlue(255, 0, 0, 200);

// 3x2, straight alpha: red, half blue, transparent / green, faint white, blue. No two pixels
// alike, so a flipped or shifted image shows.
std::unique_ptr<Bitmap> Sprite() {
    auto pSprite = std::make_unique<Bitmap>(3, 2, PixelFormat::Format32bppArgb);
    const Color arrPixels[2][3] = {{kRed, kHalfBlue, kClear}, {kGreen, kFaintWhite, kBlue}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) pSprite->SetPixel(x, y, arrPixels[y][x]);
    return pSprite;
}

// Straight-alpha source over destination.
Color Over(Color dst, Color src) {
    // Works on fractions of 1 and divides by the resulting alpha, because the result is straight
    // alpha too. Faint white (alpha 64) over opaque gray 50 gives (255 * 64 + 50 * 191) / 255 =
    // 101.45, stored as 101 with alpha 255.
    const double dSa = src.A / 255.0, dDa = dst.A / 255.0;
    const double dA = dSa + dDa * (1 - dSa);
    // Two fully transparent colours would otherwise lead to a division by zero in channel.
    if (dA == 0) return Color();
    const auto channel = [&](int s, int d) { return uint8_t(std::lround((s * dSa + d * dDa * (1 - dSa)) / dA)); };
    return Color(uint8_t(std::lround(dA * 255)), channel(src.R, dst.R), channel(src.G, dst.G), channel(src.B, dst.B));
}

struct Target {
    PixelFormat format;
    RowOrder order;
};

}  // namespace

TEST(GraphicsDrawImageTest, BlendsSourceOverUnderTheTranslation) {
    const Target arrTargets[] = {{PixelFormat::Format24bppRgb, RowOrder::BottomUp},
                                 {PixelFormat::Format32bppArgb, RowOrder::TopDown},
                                 {PixelFormat::Format32bppArgb, RowOrder::BottomUp},
                                 {PixelFormat::Format32bppRgb, RowOrder::TopDown}};
    const auto pSprite = Sprite();
    for (const Target& t : arrTargets) {
        SCOPED_TRACE(testing::Message() << Name(t.format) << " " << Name(t.order));
        // The alpha of 200 makes the ARGB targets blend onto a translucent background. Stored
        // turns the colour into what each format can hold, so that the expected blend starts from
        // the pixels really present.
        const Color background = Stored(t.format, Color(200, 10, 120, 240));
        const auto pTarget = Filled(8, 6, t.format, t.order, background);
        const auto pGraphics = Graphics::FromImage(*pTarget);
        // The two calls must add up: 0.5 + 0.5 moves the image down one whole pixel, so the result
        // needs no filtering. If the second call replaced the first, the image would land at
        // another place and at half a pixel.
        pGraphics->TranslateTransform(2, 0.5f);
        pGraphics->TranslateTransform(0, 0.5f);
        pGraphics->DrawImage(*pSprite, 1, 1);  // top left lands on (3, 2)

        // The 3x2 sprite at (3, 2) covers columns 3 to 5 and rows 2 to 3, and every pixel outside
        // must still be the exact background.
        const auto inside = [](int x, int y) { return x >= 3 && x < 6 && y >= 2 && y < 4; };
        const PixelFn expected = [&](int x, int y) {
            return inside(x, y) ? Over(background, pSprite->GetPixel(x - 3, y - 2)) : background;
        };
        // Partial alpha is blended in 8-bit premultiplied arithmetic; everything else is exact.
        const ToleranceFn tolerance = [&](int x, int y) {
            if (!inside(x, y)) return 0;
            const uint8_t nA = pSprite->GetPixel(x - 3, y - 2).A;
            return nA == 0 || nA == 255 ? 0 : 2;
        };
        EXPECT_TRUE(PixelsMatch(*pTarget, expected, tolerance));

        // Without the translation the sprite covers columns 0 to 2 and rows 0 to 1, clear of the
        // first drawing. The pixels checked are the opaque ones, which replace whatever lies below
        // them.
        pGraphics->ResetTransform();
        pGraphics->DrawImage(*pSprite, 0, 0);
        EXPECT_EQ(pTarget->GetPixel(0, 0), Stored(t.format, kRed));
        EXPECT_EQ(pTarget->GetPixel(0, 1), Stored(t.format, kGreen));
        EXPECT_EQ(pTarget->GetPixel(2, 1), Stored(t.format, kBlue));
    }
}

TEST(GraphicsDrawImageTest, ClipsToTheTarget) {
    const auto pSprite = Sprite();
    const Color background(255, 50, 50, 50);
    const auto pTarget = Filled(4, 3, PixelFormat::Format24bppRgb, RowOrder::BottomUp, background);
    const auto pGraphics = Graphics::FromImage(*pTarget);
    pGraphics->DrawImage(*pSprite, -1, -1);  // only the bottom row's faint white and blue show
    // This translation stays in force for the remaining draws. (3, 2) is the last pixel of the 4x3
    // target, so all but the sprite's first pixel falls outside.
    pGraphics->TranslateTransform(3, 2);
    pGraphics->DrawImage(*pSprite, 0, 0);  // only the red corner shows
    // Positions far beyond any bitmap and a position that is not a number must draw nothing. The
    // comparison below runs after all four draws, so a stray pixel from either of these would
    // show.
    pGraphics->DrawImage(*pSprite, 1e9f, -1e9f);
    pGraphics->DrawImage(*pSprite, NAN, 0);
    const PixelFn expected = [&](int x, int y) {
        if (x == 0 && y == 0) return Over(background, kFaintWhite);
        if (x == 1 && y == 0) return kBlue;
        if (x == 3 && y == 2) return kRed;
        return background;
    };
    EXPECT_TRUE(PixelsMatch(*pTarget, expected, [](int x, int y) { return x == 0 && y == 0 ? 2 : 0; }));
}

TEST(GraphicsDrawImageTest, LeavesPixelsItDoesNotDrawOnBitExact) {
    const auto pSprite = Sprite();
    // Straight colours at low alpha do not survive a trip through premultiplied form.
    const Color faint(3, 200, 100, 50);
    // At alpha 3 the red of 200 premultiplies to 200 * 3 / 255 = 2, and 2 * 255 / 3 returns 170.
    // Converting the whole target and writing it back would therefore alter pixels the sprite
    // never touched.
    const auto pArgb = Filled(6, 4, PixelFormat::Format32bppArgb, RowOrder::BottomUp, faint);
    Graphics::FromImage(*pArgb)->DrawImage(*pSprite, 2, 1);
    // The sprite's transparent pixel lands on (4, 1), which counts as not drawn on although it
    // lies inside the image's rectangle.
    const auto drawnOn = [&](int x, int y) {
        return x >= 2 && x < 5 && y >= 1 && y < 3 && pSprite->GetPixel(x - 2, y - 1).A != 0;
    };
    // Where something was drawn the pixel is compared with itself, so this check is about the
    // untouched pixels; the next one covers a drawn pixel.
    EXPECT_TRUE(PixelsMatch(*pArgb, [&](int x, int y) { return drawnOn(x, y) ? pArgb->GetPixel(x, y) : faint; }));
    EXPECT_EQ(pArgb->GetPixel(2, 1), kRed);

    // Entries 1 and 2 are the same gray: an index may only change where something was drawn.
    Bitmap indexed(6, 4, PixelFormat::Format8bppIndexed, RowOrder::BottomUp);
    const Color gray(255, 90, 90, 90);
    indexed.SetPalette({Color(255, 0, 0, 0), gray, gray, Color(255, 255, 255, 255)});
    // The indexes are written straight into the bits because SetPixel takes a colour, and a colour
    // cannot tell entry 1 from entry 2. Stride times four rows also fills any padding at the row
    // ends.
    std::memset(indexed.GetBits(), 2, size_t(indexed.GetStride()) * 4);
    Graphics::FromImage(indexed)->DrawImage(*pSprite, 2, 1);
    // Whatever was drawn here is nearest the gray, and then the first of the two.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(indexed.GetRow(y)[x], drawnOn(x, y) ? 1 : 2) << x << ", " << y;
}

TEST(GraphicsCopyImageTest, ReplacesPixelsClippedToBothBitmaps) {
    // Each source pixel has a different alpha, from 1 at (0, 0) to 203 at (4, 3). All are below
    // 255, so blending instead of replacing, or a detour through premultiplied form, would show on
    // the ARGB targets.
    Bitmap source(5, 4, PixelFormat::Format32bppArgb);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            source.SetPixel(x, y, Color(uint8_t(1 + 50 * y + 13 * x), uint8_t(40 * x), uint8_t(60 * y),
                                        uint8_t(90 + x)));
    struct Case {
        const char* pName;
        float fTranslateX, fTranslateY;
        int32_t nOffsetX, nOffsetY;  // the translation rounded to whole pixels
        int32_t x, y, nSrcX, nSrcY, nWidth, nHeight;
    };
    // In "block starting before the source", the source start (-1, -2) skips one column and two
    // rows, so source pixel (0, 0) lands on (3, 4), not on (2, 2). In "huge block far before the
    // source", INT32_MIN + INT32_MAX is -1, so even that block ends before the source begins and
    // nothing is copied.
    const Case arrCases[] = {
        {"inside", 0, 0, 0, 0, 1, 1, 0, 0, 3, 2},
        {"translated", 2, 1, 2, 1, 0, 0, 1, 1, 2, 2},
        {"fractional translation", 0.6f, -0.4f, 1, 0, 1, 1, 0, 0, 2, 2},
        {"block starting before the source", 0, 0, 0, 0, 2, 2, -1, -2, 3, 4},
        {"block running past the source", 0, 0, 0, 0, 0, 0, 3, 2, 10, 10},
        {"past the target's far edges", 0, 0, 0, 0, 6, 4, 0, 0, 5, 4},
        {"before the target's near edges", 0, 0, 0, 0, -2, -3, 0, 0, 5, 4},
        {"translated before the target", -3, -2, -3, -2, 1, 1, 0, 0, 5, 4},
        {"translated off the target", -100, 0, -100, 0, 1, 1, 0, 0, 5, 4},
        {"huge block", 0, 0, 0, 0, 1, 1, 0, 0, INT32_MAX, INT32_MAX},
        {"huge block far before the source", 0, 0, 0, 0, 0, 0, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
        {"empty block", 0, 0, 0, 0, 1, 1, 0, 0, 0, 3},
        {"negative size", 0, 0, 0, 0, 1, 1, 0, 0, -2, 2},
    };
    const Target arrTargets[] = {{PixelFormat::Format24bppRgb, RowOrder::BottomUp},
                                 {PixelFormat::Format32bppArgb, RowOrder::TopDown},
                                 {PixelFormat::Format32bppArgb, RowOrder::BottomUp},
                                 {PixelFormat::Format8bppIndexed, RowOrder::TopDown}};
    for (const Target& t : arrTargets) {
        for (const Case& c : arrCases) {
            SCOPED_TRACE(testing::Message() << Name(t.format) << " " << Name(t.order) << ": " << c.pName);
            const Color background = Stored(t.format, Color(255, 1, 2, 3));
            const auto pTarget = Filled(8, 6, t.format, t.order, background);
            const auto pGraphics = Graphics::FromImage(*pTarget);
            pGraphics->TranslateTransform(c.fTranslateX, c.fTranslateY);
            pGraphics->CopyImage(source, c.x, c.y, c.nSrcX, c.nSrcY, c.nWidth, c.nHeight);
            const PixelFn expected = [&](int x, int y) {
                // i and j are the position inside the block, sx and sy the source pixel it reads.
                // 64 bits keep the sums from wrapping with the extreme starts and sizes in the
                // table.
                const int64_t i = int64_t(x) - c.x - c.nOffsetX, j = int64_t(y) - c.y - c.nOffsetY;
                const int64_t sx = c.nSrcX + i, sy = c.nSrcY + j;
                // A pixel changes when it lies inside both the block and the 5x4 source. Zero and
                // negative sizes fail the test for every i and j, so the whole target stays
                // background. The target's own edges need no test, since PixelsMatch visits just
                // its pixels.
                if (i < 0 || i >= c.nWidth || j < 0 || j >= c.nHeight || sx < 0 || sx >= 5 || sy < 0 || sy >= 4) {
                    return background;
                }
                return Stored(t.format, source.GetPixel(int(sx), int(sy)));
            };
            EXPECT_TRUE(PixelsMatch(*pTarget, expected));
        }
    }
}

TEST(GraphicsCopyImageTest, CopiesWithinOneBitmapAsIfFromASnapshot) {
    struct Case {
        int32_t x, y, nSrcX, nSrcY;
    };
    // The 5x3 block overlaps itself in every case: moved down and right, up and left, right within
    // the same rows, and down by one row. A plain forward copy would overwrite pixels before
    // reading them in some of these, and which ones depends on the row order in memory, hence both
    // orders.
    const Case arrCases[] = {{1, 2, 0, 0}, {0, 0, 1, 2}, {1, 0, 0, 0}, {0, 1, 0, 0}};
    for (RowOrder order : {RowOrder::TopDown, RowOrder::BottomUp}) {
        for (const Case& c : arrCases) {
            SCOPED_TRACE(testing::Message() << Name(order) << ": to " << c.x << ", " << c.y << " from " << c.nSrcX
                                            << ", " << c.nSrcY);
            Bitmap bitmap(6, 5, PixelFormat::Format24bppRgb, order);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 6; ++x) bitmap.SetPixel(x, y, Color(255, uint8_t(x * 40), uint8_t(y * 50), 1));
            // The copy must be taken before the call, as the bitmap is both source and target.
            const auto pBefore = bitmap.Clone(bitmap.GetPixelFormat());
            Graphics::FromImage(bitmap)->CopyImage(bitmap, c.x, c.y, c.nSrcX, c.nSrcY, 5, 3);
            EXPECT_TRUE(PixelsMatch(bitmap, [&](int x, int y) {
                const int i = x - c.x, j = y - c.y;
                return i >= 0 && i < 5 && j >= 0 && j < 3 ? pBefore->GetPixel(c.nSrcX + i, c.nSrcY + j)
                                                          : pBefore->GetPixel(x, y);
            }));
        }
    }
}

TEST(GraphicsCopyImageTest, ConvertsAnIndexedSourceThroughItsPalette) {
    Bitmap source(2, 1, PixelFormat::Format8bppIndexed);
    source.SetPalette({Color(255, 0, 0, 0), Color(100, 250, 20, 30), Color(255, 0, 90, 0)});
    source.GetBits()[0] = 1;
    source.GetBits()[1] = 2;
    Bitmap target(2, 1, PixelFormat::Format32bppArgb, RowOrder::BottomUp);
    Graphics::FromImage(target)->CopyImage(source, 0, 0, 0, 0, 2, 1);
    // The palette entry's alpha of 100 must arrive unchanged, as copying does not blend.
    EXPECT_EQ(target.GetPixel(0, 0), Color(100, 250, 20, 30));
    EXPECT_EQ(target.GetPixel(1, 0), Color(255, 0, 90, 0));
    // Into a gray target the palette colours map to the nearest gray.
    Bitmap gray(2, 1, PixelFormat::Format8bppIndexed, RowOrder::BottomUp);
    Graphics::FromImage(gray)->CopyImage(source, 0, 0, 0, 0, 2, 1);
    // The nearest gray by distance is the mean of the channels: (250 + 20 + 30) / 3 = 100, and for
    // the second pixel 90 / 3 = 30. A brightness-weighted gray would give other values.
    EXPECT_EQ(gray.GetBits()[0], 100);
    EXPECT_EQ(gray.GetBits()[1], 30);
}

TEST(GraphicsClearTest, StoresTheColourEverywhereWithoutBlending) {
    const Color colour(77, 200, 100, 50);
    for (PixelFormat format : {PixelFormat::Format24bppRgb, PixelFormat::Format32bppRgb, PixelFormat::Format32bppArgb,
                               PixelFormat::Format8bppIndexed}) {
        for (RowOrder order : {RowOrder::TopDown, RowOrder::BottomUp}) {
            SCOPED_TRACE(testing::Message() << Name(format) << " " << Name(order));
            // The old colour is far from the new one, so blending at alpha 77 would leave a
            // visible mix.
            const auto pTarget = Filled(5, 3, format, order, Color(255, 1, 200, 3));
            const auto pGraphics = Graphics::FromImage(*pTarget);
            // Clear must ignore the translation; if it followed it, the first two rows and columns
            // would keep the old colour.
            pGraphics->TranslateTransform(2, 2);
            pGraphics->Clear(colour);
            EXPECT_TRUE(PixelsMatch(*pTarget, [&](int, int) { return Stored(format, colour); }));
        }
    }
}

TEST(GraphicsLifetimeTest, DisposeStopsDrawingAndMayBeRepeated) {
    Bitmap target(4, 4, PixelFormat::Format24bppRgb);
    const auto pSprite = Sprite();
    const auto pGraphics = Graphics::FromImage(target);
    // After the first Dispose each call below must be harmless and leave the bitmap alone, while
    // GetTarget still returns it. The white Clear and the sprite would both show against the black
    // that the new bitmap starts with.
    pGraphics->Dispose();
    pGraphics->Dispose();
    pGraphics->TranslateTransform(1, 1);
    pGraphics->ResetTransform();
    pGraphics->Clear(Color(255, 255, 255, 255));
    pGraphics->DrawImage(*pSprite, 0, 0);
    pGraphics->CopyImage(*pSprite, 0, 0, 0, 0, 3, 2);
    EXPECT_EQ(&pGraphics->GetTarget(), &target);
    EXPECT_TRUE(PixelsMatch(target, [](int, int) { return Color(255, 0, 0, 0); }));
}

// Cairo surfaces stop at 32767 pixels a side and large areas are drawn in tiles: a wide target
// shows both a size limit and any seam between tiles, filtered or not.
TEST(GraphicsLargeTargetTest, DrawsPastCairosSizeLimitWithoutSeams) {
    Bitmap target(40000, 3, PixelFormat::Format24bppRgb, RowOrder::BottomUp);
    Bitmap strip(33000, 1, PixelFormat::Format32bppArgb);
    // Red and green together are the digits of x in base 251, so no two columns of the strip are
    // alike and a shift of even one pixel at a tile edge is caught. Column 32999 gives 118 and
    // 131.
    const auto stripColour = [](int x) { return Color(255, uint8_t(x % 251), uint8_t(x / 251), 7); };
    for (int x = 0; x < strip.GetWidth(); ++x) strip.SetPixel(x, 0, stripColour(x));
    const auto pGraphics = Graphics::FromImage(target);
    // The three draws use a row each, so they do not disturb one another: row 1 unfiltered, row 0
    // copied, row 2 filtered.
    pGraphics->DrawImage(strip, 5000, 1);
    pGraphics->CopyImage(strip, 34000, 0, 100, 0, 5000, 1);
    // Half a pixel off, each pixel is the mean of two source pixels, the ends half covered.
    pGraphics->DrawImage(strip, 5000.5f, 2);
    // Adding 1 before halving rounds a half upwards, so 0 and 1 give 1. Row 2 is allowed a
    // difference of 1 for rounding in the filter.
    const auto mean = [](Color a, Color b) {
        return Color(255, uint8_t((a.R + b.R + 1) / 2), uint8_t((a.G + b.G + 1) / 2), uint8_t((a.B + b.B + 1) / 2));
    };
    const Color black(255, 0, 0, 0);
    const PixelFn expected = [&](int x, int y) {
        if (y == 1 && x >= 5000 && x < 38000) return stripColour(x - 5000);
        if (y == 0 && x >= 34000 && x < 39000) return stripColour(x - 34000 + 100);
        if (y == 2 && x == 5000) return mean(black, stripColour(0));
        // The shifted strip ends at 38000.5, so its last pixel covers half of column 38000 and
        // black fills the other half.
        if (y == 2 && x == 38000) return mean(black, stripColour(32999));
        if (y == 2 && x > 5000 && x < 38000) return mean(stripColour(x - 5001), stripColour(x - 5000));
        return black;
    };
    EXPECT_TRUE(PixelsMatch(target, expected, [](int, int y) { return y == 2 ? 1 : 0; }));

    // Drawn onto itself one pixel to the right, across many tiles.
    const auto pBefore = target.Clone(target.GetPixelFormat());
    // Every tile must read the target as it was before the call; otherwise a tile could pick up
    // pixels its neighbour had already shifted. Column 0 is not covered and keeps its value, and
    // the last source column falls off the right edge.
    pGraphics->DrawImage(target, 1, 0);
    EXPECT_TRUE(PixelsMatch(target, [&](int x, int y) { return pBefore->GetPixel(x == 0 ? 0 : x - 1, y); }));
}
