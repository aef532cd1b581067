// Textures: power-of-two sizing, the kept texels and what Mesa holds of them, borders, the gray
// paths, running out of memory, the rebuild after a change of context, and a textured frame.
#include "tests/TestSupport.h"
#include "tests/TextureTestSupport.h"

#include <ZARazi/GLBitmap.h>
#include <ZARazi/GLNamedTexture.h>
#include <ZARazi/GLTexture.h>
#include <ZARazi/GLTextureCollection.h>
#include <ZARazi/GLTextureMapper.h>
#include <ZARazi/Platform/Exceptions.h>

#include "device/GLCalls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

using namespace ZARaziTest;
using namespace ZARaziTest::Textures;
namespace gl = Vevoror::Chart::ZARazi::gl;
using Z::GLTexture;
using P::Color;
using P::PixelFormat;
using P::Size;

// Nothrow array allocations of exactly this many bytes fail while it is not 0; the texel buffer
// is the only such allocation a texture build makes.
static size_t g_nFailingAllocationSize = 0;

// Replaces the nothrow form for the whole program, so that one chosen allocation can be made to
// fail. Plain throwing allocations, such as those of vectors and strings, do not come through
// here. Other sizes go on to the throwing form, and the catch turns its exception into the null a
// nothrow caller expects.
void* operator new[](std::size_t nBytes, const std::nothrow_t&) noexcept {
    if (g_nFailingAllocationSize != 0 && nBytes == g_nFailingAllocationSize) return nullptr;
    try {
        return ::operator new[](nBytes);
    } catch (...) {
        return nullptr;
    }
}

namespace {

// Opens the gray paths to the tests.
class GrayTexture : public GLTexture {
public:
    using GLTexture::CreateFromRGBBitmap2;
    using GLTexture::GLTexture;
};

// An initialised 64 × 64 off-screen device.
class TextureTest : public testing::Test {
protected:
    // Leaves selecting the context to the tests: those that call GL themselves do it first, and
    // Uploaded does it on its own.
    void SetUp() override { d.Init(true, nullptr, Size(64, 64), -1); }
    void TearDown() override { d.Dispose(); }

    // Texel (x, y) of the kept buffer.
    static std::vector<uint8_t> Texel(const GLTexture& t, int x, int y) {
        // Texels lie row after row without padding, 4 bytes each with alpha and 3 without. In a 4
        // × 2 RGB texture, texel (1, 1) starts at byte (1 · 4 + 1) · 3 = 15. The coordinates are
        // not checked.
        const int n = t.GetIsAlphaTexture() ? 4 : 3;
        const uint8_t* p = t.GetTexels() + (size_t(y) * size_t(t.GetWidth()) + size_t(x)) * size_t(n);
        return std::vector<uint8_t>(p, p + n);
    }
    // Color is built as alpha, red, green, blue, but texels are stored with alpha last, or without
    // it.
    static std::vector<uint8_t> Bytes(Color c, bool bAlpha) {
        return bAlpha ? std::vector<uint8_t>{c.R, c.G, c.B, c.A} : std::vector<uint8_t>{c.R, c.G, c.B};
    }
    // What Mesa holds for the texture, bound in the device's context.
    std::vector<uint8_t> Uploaded(const GLTexture& t, GLint& nWidth, GLint& nHeight) {
        // Reads back in the format of the kept buffer, so the two can be compared byte for byte.
        // The context is released again before the return, so a caller must select it for its own
        // GL calls; the texture stays bound in it.
        EXPECT_TRUE(d.SelectContext(true));
        glBindTexture(GL_TEXTURE_2D, t.GetTextureIndex());
        std::vector<uint8_t> arr = BoundTexels(t.GetIsAlphaTexture() ? GL_RGBA : GL_RGB, nWidth, nHeight);
        d.SelectContext(false);
        return arr;
    }
    // Needs texels to be present: after Dispose or a failed build GetTexels returns null.
    std::vector<uint8_t> Kept(const GLTexture& t) {
        const size_t n = size_t(t.GetWidth()) * size_t(t.GetHeight()) * (t.GetIsAlphaTexture() ? 4 : 3);
        return std::vector<uint8_t>(t.GetTexels(), t.GetTexels() + n);
    }

    TestDevice d;
};

// Each channel weighs x and y differently, so a swapped channel, row or column shows: alpha first,
// (0, 0) is (100, 10, 20, 0) and (1, 0) is (120, 50, 20, 9). The casts wrap in larger pictures,
// for example red at x = 7: 10 + 280 = 290 becomes 34.
Color Distinct(int x, int y) { return Color(uint8_t(100 + 20 * x + y), uint8_t(10 + 40 * x), uint8_t(20 + 70 * y), uint8_t(x * 9 + y)); }

}  // namespace

TEST(TextureSize, PowersOfTwoWithinTheMaximum) {
    struct Case {
        int32_t nMax;
        Size szBitmap, szExpected;
    };
    // Sides are rounded up to a power of two, at least 2 and at most the maximum: 100 gives 128,
    // 129 gives 256, 1 gives 2, and 1025 is held at 1024.
    const Case arrCases[] = {
        {1024, {100, 60}, {128, 64}}, {1024, {3000, 10}, {1024, 16}}, {1024, {1, 1}, {2, 2}},
        {1024, {128, 129}, {128, 256}}, {1024, {1024, 1025}, {1024, 1024}},
        // Not a power of two itself: the largest power of two within it.
        {1000, {1000, 300}, {512, 512}},
        // Before the device has read its maximum.
        {0, {100, 60}, {2, 2}},
    };
    for (const Case& c : arrCases) {
        SCOPED_TRACE(testing::Message() << c.szBitmap.Width << "x" << c.szBitmap.Height << " max " << c.nMax);
        EXPECT_EQ(GLTexture::GetTextureCompliantSize(c.nMax, c.szBitmap), c.szExpected);
    }
}

TEST_F(TextureTest, UploadedSizeFollowsTheBitmapAndTheDevicesMaximum) {
    // The maximum depends on the GL in use, so the expected sizes are worked out from it: this is
    // the largest power of two that fits.
    int32_t nLargest = 2;
    while (nLargest * 2 <= d.GetMaxTextureSize()) nLargest *= 2;
    struct Case {
        Size szBitmap, szExpected;
    };
    const Case arrCases[] = {
        {{100, 60}, {128, 64}}, {{1, 1}, {2, 2}}, {{3000, 10}, {std::min(4096, nLargest), 16}},
        {{nLargest * 2, 3}, {nLargest, 4}},
    };
    for (const Case& c : arrCases) {
        SCOPED_TRACE(testing::Message() << c.szBitmap.Width << "x" << c.szBitmap.Height);
        P::Bitmap bitmap(c.szBitmap.Width, c.szBitmap.Height, PixelFormat::Format24bppRgb);
        GLTexture t(&d);
        t.CreateFromBitmap(bitmap, false, Color(), P::InterpolationMode::Default);
        EXPECT_EQ(Size(t.GetWidth(), t.GetHeight()), c.szExpected);
        EXPECT_EQ(Size(t.GetOriginalWidth(), t.GetOriginalHeight()), c.szBitmap);
        // With an initialised device the upload happens within CreateFromBitmap, without an
        // activation and without the test selecting a context.
        ASSERT_NE(t.GetTextureIndex(), 0u);
        GLint w = 0, h = 0;
        Uploaded(t, w, h);
        EXPECT_EQ(Size(w, h), c.szExpected);
        t.ClearGLResources();
    }
}

// Before Init the device's maximum is unknown, so the size falls to the minimum of 2 × 2 and there
// is no GL texture yet. The first activation uploads those kept 2 × 2 texels; the picture is not
// scaled anew to the maximum known by then.
TEST(TextureBeforeInit, IsTwoByTwoAndUploadsAtFirstActivation) {
    TestDevice d;
    P::Bitmap bitmap(100, 60, PixelFormat::Format24bppRgb);
    GLTexture t(&d);
    t.CreateFromBitmap(bitmap, false, Color(), P::InterpolationMode::Default);
    EXPECT_EQ(Size(t.GetWidth(), t.GetHeight()), Size(2, 2));
    EXPECT_EQ(t.GetTextureIndex(), 0u);

    d.Init(true, nullptr, Size(16, 16), -1);
    ASSERT_TRUE(d.SelectContext(true));
    t.Activate();
    EXPECT_NE(t.GetTextureIndex(), 0u);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint w = 0, h = 0;
    BoundTexels(GL_RGB, w, h);
    EXPECT_EQ(Size(w, h), Size(2, 2));
    t.ClearGLResources();
    d.SelectContext(false);
    d.Dispose();
}

TEST_F(TextureTest, TexelsAreTheNearestPixelsTopRowFirstWithAlphaOnlyFromAlphaFormats) {
    struct Case {
        const char* pName;
        PixelFormat format;
        P::RowOrder order;
        bool bAlpha;
    };
    const Case arrCases[] = {
        {"ARGB", PixelFormat::Format32bppArgb, P::RowOrder::TopDown, true},
        {"ARGB bottom-up", PixelFormat::Format32bppArgb, P::RowOrder::BottomUp, true},
        {"24-bit", PixelFormat::Format24bppRgb, P::RowOrder::TopDown, false},
        {"24-bit bottom-up", PixelFormat::Format24bppRgb, P::RowOrder::BottomUp, false},
        {"32-bit RGB", PixelFormat::Format32bppRgb, P::RowOrder::TopDown, false},
        {"8-bit indexed", PixelFormat::Format8bppIndexed, P::RowOrder::BottomUp, false},
    };
    for (const Case& c : arrCases) {
        SCOPED_TRACE(c.pName);
        // 3 × 2 becomes 4 × 2: columns 0, 1, 1, 2 of the picture.
        const auto pBitmap = MakeBitmap(3, 2, c.format, Distinct, c.order);
        GLTexture t(&d);
        t.CreateFromBitmap(*pBitmap, false, Color(), P::InterpolationMode::NearestNeighbor);
        EXPECT_EQ(t.GetIsAlphaTexture(), c.bAlpha);
        ASSERT_EQ(Size(t.GetWidth(), t.GetHeight()), Size(4, 2));
        // Texel x samples the source column under its centre, (x + 0.5) · 3 / 4: 0.375, 1.125,
        // 1.875 and 2.625 give columns 0, 1, 1 and 2.
        const int arrColumn[4] = {0, 1, 1, 2};
        // The expected colour is what the bitmap itself returns for the source pixel, whatever its
        // row order or format, and not the value Distinct computed.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(Texel(t, x, y), Bytes(pBitmap->GetPixel(arrColumn[x], y), c.bAlpha)) << x << ", " << y;
        GLint w = 0, h = 0;
        EXPECT_EQ(Uploaded(t, w, h), Kept(t));
        // Uploaded left the texture bound, so selecting the context is enough to query it. The -1
        // makes a query that writes nothing fail the check for the alpha formats.
        ASSERT_TRUE(d.SelectContext(true));
        GLint nAlphaBits = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &nAlphaBits);
        EXPECT_EQ(nAlphaBits > 0, c.bAlpha);
        d.SelectContext(false);
        t.ClearGLResources();
    }
}

TEST_F(TextureTest, PictureWiderThanTheMaximumIsShrunkByNearestPixels) {
    // Twice the maximum: texel x takes source pixel 2x + 1, the one under its centre.
    const int32_t nMax = d.GetMaxTextureSize();
    // Red and green together encode the column as x = 251 · green + red, for example 1000 as red
    // 247 and green 3, so a neighbouring pixel taken by mistake is told apart.
    const auto pWide = MakeBitmap(nMax * 2, 1, PixelFormat::Format24bppRgb,
                                  [](int x, int) { return Color(255, uint8_t(x % 251), uint8_t(x / 251 % 251), 0); });
    GLTexture t(&d);
    t.CreateFromBitmap(*pWide, false, Color(), P::InterpolationMode::Default);
    // Holds when the maximum is itself a power of two; otherwise the width would be the largest
    // power of two below it.
    ASSERT_EQ(Size(t.GetWidth(), t.GetHeight()), Size(nMax, 2));
    for (int y : {0, 1})
        for (int x : {0, 1, nMax / 2, nMax - 1}) EXPECT_EQ(Texel(t, x, y), Bytes(pWide->GetPixel(2 * x + 1, 0), false)) << x;
    t.ClearGLResources();
}

TEST_F(TextureTest, BorderPaintsTheOutermostRingIncludingAlpha) {
    const Color border(77, 1, 2, 3);
    for (PixelFormat format : {PixelFormat::Format32bppArgb, PixelFormat::Format24bppRgb}) {
        const bool bAlpha = format == PixelFormat::Format32bppArgb;
        SCOPED_TRACE(bAlpha ? "RGBA" : "RGB");
        const auto pBitmap = MakeBitmap(8, 4, format, Distinct);
        GLTexture t(&d);
        t.CreateFromBitmap(*pBitmap, true, border, P::InterpolationMode::Default);
        EXPECT_TRUE(t.GetHasBorder());
        EXPECT_EQ(t.GetBorderColor(), border);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) {
                // The ring replaces picture pixels instead of enlarging the texture. 8 × 4 is
                // already a texture size, so the inner 6 × 2 texels match the picture one to one
                // and the other 20 take the border colour, with its alpha of 77 in the RGBA case.
                const bool bRing = x == 0 || y == 0 || x == 7 || y == 3;
                EXPECT_EQ(Texel(t, x, y), Bytes(bRing ? border : pBitmap->GetPixel(x, y), bAlpha)) << x << ", " << y;
            }
        GLint w = 0, h = 0;
        EXPECT_EQ(Uploaded(t, w, h), Kept(t));
        t.ClearGLResources();
    }
}

TEST_F(TextureTest, ClearedTextureIsUploadedAgainFromTheKeptTexelsAtActivation) {
    const auto pBitmap = MakeBitmap(4, 4, PixelFormat::Format32bppArgb, Distinct);
    GLTexture t(&d);
    t.CreateFromBitmap(*pBitmap, false, Color(), P::InterpolationMode::Default);
    const uint32_t nFirst = t.GetTextureIndex();
    ASSERT_NE(nFirst, 0u);
    const std::vector<uint8_t> arrKept = Kept(t);

    ASSERT_TRUE(d.SelectContext(true));
    gl::ScopedRecording rec;
    t.ClearGLResources();
    EXPECT_EQ(t.GetTextureIndex(), 0u);
    EXPECT_FALSE(glIsTexture(nFirst));
    ASSERT_NE(t.GetTexels(), nullptr);
    // A GL texture made meanwhile by someone else is not taken over.
    GLuint nOther = 0;
    // The name freed above may be handed out again here, so a texture that went on using its old
    // name could end up drawing with this one.
    glGenTextures(1, &nOther);
    rec->Clear();
    t.Activate();
    // The first five calls rebuild the GL texture from the kept texels, the last two are the
    // ordinary activation. glPixelStorei has to come before glTexImage2D, which reads its source
    // according to those settings.
    const std::vector<std::string> expected = {"glGenTextures", "glBindTexture", "glPixelStorei", "glTexImage2D",
                                               "glGetError",    "glBindTexture", "glEnable"};
    EXPECT_EQ(rec->Names(), expected);
    // The three 4s are the number of components as internal format, then the width and the height.
    EXPECT_EQ(rec->Of("glTexImage2D")[0].args, (std::vector<double>{GL_TEXTURE_2D, 0, 4, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, 1}));
    EXPECT_NE(t.GetTextureIndex(), 0u);
    EXPECT_NE(t.GetTextureIndex(), nOther);
    // Activating a texture that has its GL texture only binds it.
    rec->Clear();
    t.Activate();
    EXPECT_EQ(rec->Names(), (std::vector<std::string>{"glBindTexture", "glEnable"}));
    glDeleteTextures(1, &nOther);
    // Built again in the same context, the texture lets its previous GL texture go.
    rec->Clear();
    t.CreateGLResources();
    ASSERT_GE(rec->Calls().size(), 2u);
    EXPECT_EQ(rec->Names()[0], "glDeleteTextures");
    EXPECT_EQ(rec->Names()[1], "glGenTextures");
    EXPECT_TRUE(glIsTexture(t.GetTextureIndex()));
    d.SelectContext(false);
    GLint w = 0, h = 0;
    EXPECT_EQ(Uploaded(t, w, h), arrKept);

    // Disposed, the texture has nothing left to upload; activating it again is harmless.
    t.ClearGLResources();
    // Called twice to show that a repeated Dispose does no harm. The texture falls back to 128 ×
    // 128 with no texels, as it does after a failed build, and without texels activation makes no
    // GL texture.
    t.Dispose();
    t.Dispose();
    EXPECT_EQ(t.GetTexels(), nullptr);
    EXPECT_EQ(Size(t.GetWidth(), t.GetHeight()), Size(128, 128));
    ASSERT_TRUE(d.SelectContext(true));
    t.Activate();
    EXPECT_EQ(t.GetTextureIndex(), 0u);
    d.SelectContext(false);
}

TEST_F(TextureTest, GrayPathsReadTheIntensityOfPicturesOfAnySize) {
    // 5 × 3 is not a texture size: the picture is brought to 8 × 4 before the fill, one texel
    // per source pixel never overruns the buffer.
    const auto pGray = MakeBitmap(5, 3, PixelFormat::Format24bppRgb, [](int x, int y) {
        const uint8_t v = uint8_t(x * 50 + y * 3);
        return Color(255, v, v, v);
    });
    // The source column under each texel's centre is (x + 0.5) · 5 / 8, the row (y + 0.5) · 3 / 4:
    // texel 2 has 1.5625 and takes column 1, texel 4 has 2.8125 and takes column 2.
    const int arrColumn[8] = {0, 0, 1, 2, 2, 3, 4, 4};
    const int arrRow[4] = {0, 1, 1, 2};
    const auto intensity = [&](int x, int y) { return pGray->GetPixel(arrColumn[x], arrRow[y]).B; };
    struct Case {
        const char* pName;
        std::function<void(GrayTexture&)> build;
        std::function<std::vector<uint8_t>(uint8_t)> expected;
    };
    // Take source pixel (1, 1) with intensity 53. Coverage and gray scale give white with alpha
    // 53, the inverted mode black with alpha 202, gray RGB three bytes of 53, and full colour the
    // same three with an alpha of 255.
    const Case arrCases[] = {
        {"coverage", [&](GrayTexture& t) { t.CreateFromRGBBitmap(*pGray, false, Color(), true); },
         [](uint8_t v) { return std::vector<uint8_t>{255, 255, 255, v}; }},
        {"gray RGB", [&](GrayTexture& t) { t.CreateFromRGBBitmap(*pGray, false, Color(), false); },
         [](uint8_t v) { return std::vector<uint8_t>{v, v, v}; }},
        {"gray scale", [&](GrayTexture& t) { t.CreateFromRGBBitmap2(*pGray, false, Color(), Z::timGrayScale); },
         [](uint8_t v) { return std::vector<uint8_t>{255, 255, 255, v}; }},
        {"gray scale inverted",
         [&](GrayTexture& t) { t.CreateFromRGBBitmap2(*pGray, false, Color(), Z::timGrayScaleInvert); },
         [](uint8_t v) { return std::vector<uint8_t>{0, 0, 0, uint8_t(255 - v)}; }},
        {"full colour", [&](GrayTexture& t) { t.CreateFromRGBBitmap2(*pGray, false, Color(), Z::timRGB); },
         [](uint8_t v) { return std::vector<uint8_t>{v, v, v, 255}; }},
    };
    for (const Case& c : arrCases) {
        SCOPED_TRACE(c.pName);
        GrayTexture t(&d);
        c.build(t);
        ASSERT_EQ(Size(t.GetWidth(), t.GetHeight()), Size(8, 4));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) EXPECT_EQ(Texel(t, x, y), c.expected(intensity(x, y))) << x << ", " << y;
        GLint w = 0, h = 0;
        EXPECT_EQ(Uploaded(t, w, h), Kept(t));
        t.ClearGLResources();
    }
}

TEST_F(TextureTest, NamedTextureHonoursTheGrayImportModes) {
    const auto pGray = MakeBitmap(2, 2, PixelFormat::Format24bppRgb, [](int x, int y) {
        const uint8_t v = uint8_t(60 * x + 100 * y);
        return Color(255, v, v, v);
    });
    Z::GLTextureCollection& textures = *d.GetTextureCollection();
    Z::GLNamedTexture* pWhite =
        textures.RequestNamedTexture("white", *pGray, false, Color(), P::InterpolationMode::Default, Z::timGrayScale);
    Z::GLNamedTexture* pBlack = textures.RequestNamedTexture("black", *pGray, false, Color(),
                                                             P::InterpolationMode::Default, Z::timGrayScaleInvert);
    Z::GLNamedTexture* pColour =
        textures.RequestNamedTexture("colour", *pGray, false, Color(), P::InterpolationMode::Default, Z::timRGB);
    // Pixel (1, 1) has intensity 60 + 100 = 160, which inverts to 95. Through the collection
    // timRGB keeps a 24-bit picture at three bytes a texel, while CreateFromRGBBitmap2 gives four
    // in the test above.
    EXPECT_EQ(Texel(*pWhite, 1, 1), (std::vector<uint8_t>{255, 255, 255, 160}));
    EXPECT_EQ(Texel(*pBlack, 1, 1), (std::vector<uint8_t>{0, 0, 0, 95}));
    EXPECT_EQ(Texel(*pColour, 1, 1), (std::vector<uint8_t>{160, 160, 160}));
}

TEST_F(TextureTest, OutOfMemoryResetsTheContentsAndNamesTheOperation) {
    const auto pBitmap = MakeBitmap(16, 16, PixelFormat::Format32bppArgb, Distinct);
    struct Case {
        const char* pMessage;
        size_t nBytes;
        std::function<void(GrayTexture&)> build;
    };
    // All three builds need four bytes a texel, 1024 in all. CreateFromRGBBitmap2 reports its
    // failure under the name of CreateFromRGBBitmap. Each build asks for a border in a colour
    // other than the default, so that settings left over from the failed build show in the checks
    // below.
    const Case arrCases[] = {
        {"Cannot allocate memory in GLTexture::CreateFromBitmap", 16 * 16 * 4,
         [&](GrayTexture& t) { t.CreateFromBitmap(*pBitmap, true, Color(255, 9, 9, 9), P::InterpolationMode::Default); }},
        {"Cannot allocate memory in GLTexture::CreateFromRGBBitmap", 16 * 16 * 4,
         [&](GrayTexture& t) { t.CreateFromRGBBitmap(*pBitmap, true, Color(255, 9, 9, 9), true); }},
        {"Cannot allocate memory in GLTexture::CreateFromRGBBitmap", 16 * 16 * 4,
         [&](GrayTexture& t) { t.CreateFromRGBBitmap2(*pBitmap, true, Color(255, 9, 9, 9), Z::timGrayScale); }},
    };
    for (const Case& c : arrCases) {
        SCOPED_TRACE(c.pMessage);
        GrayTexture t(&d);
        // Armed just around the build, so that allocations of the same size elsewhere are left
        // alone.
        g_nFailingAllocationSize = c.nBytes;
        try {
            c.build(t);
            ADD_FAILURE() << "no exception";
        } catch (const P::OutOfMemoryException& e) {
            EXPECT_STREQ(e.what(), c.pMessage);
        }
        g_nFailingAllocationSize = 0;
        EXPECT_EQ(t.GetTexels(), nullptr);
        EXPECT_EQ(Size(t.GetWidth(), t.GetHeight()), Size(128, 128));
        EXPECT_EQ(Size(t.GetOriginalWidth(), t.GetOriginalHeight()), Size(0, 0));
        EXPECT_FALSE(t.GetHasBorder());
        EXPECT_EQ(t.GetBorderColor(), Color(255, 0, 0, 0));
        EXPECT_EQ(t.GetTextureIndex(), 0u);
    }
    // Through the cache, a failed build adds nothing.
    g_nFailingAllocationSize = 16 * 16 * 4;
    // EXPECT_THROW also accepts types derived from std::bad_alloc. The count of 0 below means that
    // no half-built entry is left for a later request to find.
    EXPECT_THROW(d.GetTextureCollection()->RequestAnonymousTexture(*pBitmap, false, Color()), std::bad_alloc);
    g_nFailingAllocationSize = 0;
    EXPECT_EQ(d.GetTextureCollection()->GetCount(), 0);
}

TEST(GLBitmapGray, MeanOfTheColoursRoundedDownAlphaKept) {
    for (PixelFormat format : {PixelFormat::Format32bppArgb, PixelFormat::Format32bppRgb, PixelFormat::Format24bppRgb}) {
        SCOPED_TRACE(int(format));
        // (30 + 60 + 91) / 3 = 60.33 gives 60, and (255 + 254 + 254) / 3 = 254.33 gives 254. The
        // second sum, 763, does not fit in a byte, so it has to be formed in a wider type.
        auto pBitmap = MakeBitmap(2, 1, format, [](int x, int) {
            return x == 0 ? Color(99, 30, 60, 91) : Color(200, 255, 254, 254);
        });
        Z::GLBitmap(pBitmap.get()).ConvertToGrayScale();
        // Formats without alpha read back as opaque, whatever alpha the picture was given.
        const uint8_t nAlpha0 = format == PixelFormat::Format32bppArgb ? 99 : 255;
        const uint8_t nAlpha1 = format == PixelFormat::Format32bppArgb ? 200 : 255;
        EXPECT_EQ(pBitmap->GetPixel(0, 0), Color(nAlpha0, 60, 60, 60));
        EXPECT_EQ(pBitmap->GetPixel(1, 0), Color(nAlpha1, 254, 254, 254));
    }
}

namespace {

// Draws the texture over the square (8, 8)-(56, 56) of a 64 × 64 pixel projection, its
// coordinates generated from the face's corners.
void DrawTexturedSquare(TestDevice& d, GLTexture& t, Z::GLTextureMapper& mapper) {
    // The planes come out as s = (x - 8) / 48 and t = (56 - y) / 48, so the picture's first row
    // lies along y = 56. The vertices carry no texture coordinates; the two generation switches
    // enabled below supply them.
    ClearTo(0.0f, 0.0f, 0.0f);
    PixelProjection(d);
    t.Activate();
    gl::Enable(GL_TEXTURE_GEN_S);
    gl::Enable(GL_TEXTURE_GEN_T);
    // SetTextureGenerationPlanes takes its mapper from the device, so the pointer has to be set
    // before that call. Both pointers are cleared after the quad, so the device does not hold on
    // to the caller's objects between frames.
    d.m_pCurrentTexture = &t;
    d.m_pTextureMapper = &mapper;
    t.SetTextureGenerationPlanes(Z::GLVector(8, 8, 0), Z::GLVector(8, 56, 0), Z::GLVector(56, 8, 0));
    gl::Begin(GL_QUADS);
    gl::Vertex3f(8, 8, 0);
    gl::Vertex3f(56, 8, 0);
    gl::Vertex3f(56, 56, 0);
    gl::Vertex3f(8, 56, 0);
    gl::End();
    d.m_pCurrentTexture = nullptr;
    d.m_pTextureMapper = nullptr;
    gl::Disable(GL_TEXTURE_GEN_S);
    gl::Disable(GL_TEXTURE_GEN_T);
    gl::Disable(GL_TEXTURE_2D);
}

// The colours at the centres of the square's four quarters, from the top left, clockwise.
std::vector<Color> Quarters(TestDevice& d) {
    // Each quarter is 24 pixels wide, so the centres are at 8 + 12 = 20 and 32 + 12 = 44, well
    // away from the seams between colours.
    return {d.Output().GetPixel(20, 20), d.Output().GetPixel(44, 20), d.Output().GetPixel(44, 44),
            d.Output().GetPixel(20, 44)};
}

}  // namespace

TEST(TexturedFrame, PictureStandsUprightAndSurvivesReinitialisation) {
    TestDevice d;
    d.Init(true, nullptr, Size(64, 64), -1);
    const Color red(255, 255, 0, 0), green(255, 0, 255, 0), blue(255, 0, 0, 255), white(255, 255, 255, 255);
    // Top left red, top right green, bottom right blue, bottom left white.
    const auto pPicture = MakeBitmap(2, 2, PixelFormat::Format24bppRgb, [&](int x, int y) {
        return y == 0 ? (x == 0 ? red : green) : (x == 0 ? white : blue);
    });
    Z::GLNamedTexture* pTexture = d.GetTextureCollection()->RequestNamedTexture(
        "quarters", *pPicture, false, Color(), P::InterpolationMode::Default, Z::timRGB);
    // The test's own reference, given back by Release just before Dispose. The scene captures the
    // pointer and the mapper by reference and uses them in each Render, across both further Init
    // calls.
    pTexture->AddRef();
    Z::GLTextureMapper mapper;
    d.scene = [&](TestDevice& dev) { DrawTexturedSquare(dev, *pTexture, mapper); };
    const std::vector<Color> expected = {red, green, blue, white};

    d.Render();
    EXPECT_EQ(Quarters(d), expected);
    // This pixel lies outside the square, so it still shows the colour the frame was cleared to.
    EXPECT_EQ(d.Output().GetPixel(4, 4), Color(255, 0, 0, 0));
    const std::vector<uint8_t> arrKept(pTexture->GetTexels(), pTexture->GetTexels() + 2 * 2 * 3);

    // A new surface and context: the texture's GL object is made again from the kept texels.
    d.Init(true, nullptr, Size(64, 64), -1);
    // Checked before anything is drawn in the new context: the texture already has its GL object
    // after Init, without waiting for an activation.
    ASSERT_NE(pTexture->GetTextureIndex(), 0u);
    ASSERT_TRUE(d.SelectContext(true));
    EXPECT_TRUE(glIsTexture(pTexture->GetTextureIndex()));
    glBindTexture(GL_TEXTURE_2D, pTexture->GetTextureIndex());
    GLint w = 0, h = 0;
    EXPECT_EQ(BoundTexels(GL_RGB, w, h), arrKept);
    d.SelectContext(false);
    d.Render();
    EXPECT_EQ(Quarters(d), expected);

    // And once more, after the texture was never drawn in the second context.
    d.Init(true, nullptr, Size(64, 64), -1);
    d.Render();
    EXPECT_EQ(Quarters(d), expected);
    pTexture->Release();
    d.Dispose();
}
