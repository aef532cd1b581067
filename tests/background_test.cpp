// Backgrounds rendered with Mesa: the colour clear, the gradient fans and the textured quad,
// what they leave in the GL state, and what they do in the selection modes.
#include "tests/TestSupport.h"
#include "tests/TextureTestSupport.h"

#include <ZARazi/GLBackground.h>
#include <ZARazi/GLGradient.h>
#include <ZARazi/GLTextureCollection.h>
#include <ZARazi/GLTextureMapper.h>

#include "device/GLCalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace ZARaziTest;
using P::Color;
using P::Size;
using Z::GradientStyle;
using Z::GradientVariant;
namespace gl = Vevoror::Chart::ZARazi::gl;

namespace {

// The four-argument colour takes alpha first, so (255, 255, 0, 0) is opaque red and (255, 0, 0,
// 255) opaque blue.
const Color kRed(255, 255, 0, 0);
const Color kBlue(255, 0, 0, 255);

// The surface's pixels with y down, as the backgrounds draw.
void PixelRowsDown(const Z::GLDevice& device) {
    const Size s = device.GetRenderSurface()->GetSurfaceDimensions();
    gl::Viewport(0, 0, s.Width, s.Height);
    gl::MatrixMode(GL_PROJECTION);
    gl::LoadIdentity();
    // Bottom is the height and top is 0, so y = 0 is the top row. The flip also reverses the
    // winding of whatever is drawn, which matters because the scenes here switch culling on first.
    gl::Ortho(0, s.Width, s.Height, 0, -1, 1);
    gl::MatrixMode(GL_MODELVIEW);
    gl::LoadIdentity();
}

// Each test sets or borrows a scene, renders it into a bitmap surface and probes the pixels with
// At. GL state and errors are copied into plain variables inside the scene, and TearDown checks
// the stored error for every test.
class BackgroundTest : public testing::Test {
protected:
    void SetUp() override { Init(Size(64, 48)); }
    void TearDown() override {
        EXPECT_EQ(m_nError, GLenum(GL_NO_ERROR));
        d.Dispose();
    }
    // SetUp calls this with 64 x 48; tests call it again on the same device to continue at another
    // size.
    void Init(Size size) { d.Init(true, nullptr, size, -1); }

    // Renders a frame that draws the background after the scene has left culling on, as every
    // polygon phase does, and then reads the GL error state.
    void Render(Z::GLBackground& background) {
        // The lambda stays in the scene member after this call and refers to the caller's
        // background, so a new scene has to be set before rendering again once that background is
        // gone.
        d.scene = [&](TestDevice& dev) {
            gl::Enable(GL_CULL_FACE);
            PixelRowsDown(dev);
            background.Render();
            // Read while the frame is being drawn, when the device's context is current; TearDown
            // only sees the stored value. A test that sets its own scene has to store the error
            // itself.
            m_nError = gl::GetError();
        };
        d.Render();
    }
    Color At(int x, int y) const { return d.Output().GetPixel(x, y); }

    TestDevice d;
    GLenum m_nError = GL_NO_ERROR;
};

// Compares channel by channel with an inclusive limit; alpha is left out.
bool Near(Color a, Color b, int nTolerance) {
    return std::abs(a.R - b.R) <= nTolerance && std::abs(a.G - b.G) <= nTolerance && std::abs(a.B - b.B) <= nTolerance;
}

std::string Text(Color c) {
    return "(" + std::to_string(c.R) + ", " + std::to_string(c.G) + ", " + std::to_string(c.B) + ")";
}

}  // namespace

TEST_F(BackgroundTest, ColourClearsWithOpaqueAlpha) {
    // Alpha 128 is deliberate: the background has to report and clear with 1.0 in spite of it.
    Z::GLBackgroundColor background(&d, Color(128, 10, 200, 30));
    EXPECT_EQ(background.GetAlpha(), 1.0f);
    GLfloat arrClear[4] = {};
    d.scene = [&](TestDevice&) {
        background.Render();
        gl::GetFloatv(GL_COLOR_CLEAR_VALUE, arrClear);
        m_nError = gl::GetError();
    };
    d.Render();
    EXPECT_FLOAT_EQ(arrClear[0], 10.0f / 255.0f);
    EXPECT_FLOAT_EQ(arrClear[3], 1.0f);
    EXPECT_EQ(At(5, 5), Color(255, 10, 200, 30));
}

TEST_F(BackgroundTest, HorizontalGradientRunsFromTopToBottomAndFollowsResizes) {
    Z::GLBackgroundGradient background(&d, Z::GLGradientDescription(GradientStyle::Horizontal, GradientVariant::Variant1, kRed, kBlue));
    for (Size size : {Size(64, 48), Size(90, 120)}) {
        // The background was built before this call and is kept for both sizes, so it has to take
        // its extent from the device at render time rather than at construction.
        Init(size);
        Render(background);
        const int W = size.Width, H = size.Height;
        // Three columns, because a horizontal gradient may not change with x.
        for (int x : {0, W / 3, W - 1}) {
            EXPECT_TRUE(Near(At(x, 0), kRed, 6)) << Text(At(x, 0));
            // Row H / 2 has its centre half a row below the middle. With 48 rows that is 24.5 / 48
            // of the way, giving red of about 125 against 128, so a tolerance of 3 is just enough.
            EXPECT_TRUE(Near(At(x, H / 2), Color(255, 128, 0, 128), 3)) << Text(At(x, H / 2));
            EXPECT_TRUE(Near(At(x, H - 1), kBlue, 6)) << Text(At(x, H - 1));
        }
        // Smooth in between: red falls and blue rises row by row.
        for (int y = 1; y < H; ++y) {
            // Equality is allowed because neighbouring rows may round to the same level. The loop
            // starts at 1 since each row is compared with the one above it.
            ASSERT_LE(At(W / 2, y).R, At(W / 2, y - 1).R) << y;
            ASSERT_GE(At(W / 2, y).B, At(W / 2, y - 1).B) << y;
        }
    }
}

TEST_F(BackgroundTest, GradientDrawsFourFansAndRestoresTheDepthState) {
    Z::GLBackgroundGradient background(&d, Z::GLGradientDescription(GradientStyle::FromCorner, GradientVariant::Variant1, kRed, kBlue));
    // The top-left cell's centre is (C1 + M) / 2.
    const Z::GLInternalColor* pCenters = background.GetCenterColors();
    // C1 is red (1, 0, 0) and M is the even mix (0.5, 0, 0.5), so their mean is (0.75, 0, 0.25).
    EXPECT_FLOAT_EQ(pCenters[0].r, 0.75f);
    EXPECT_FLOAT_EQ(pCenters[0].b, 0.25f);
    EXPECT_EQ(background.GetColors()[0].r, 1.0f);
    // Only entry 0 of the nine colours is pure red; every other one must already have lost some of
    // it.
    for (int i = 1; i < 9; ++i) EXPECT_LT(background.GetColors()[i].r, 1.0f) << i;

    std::vector<std::string> names;
    // These start out false, so the checks after the frame also fail if the scene never ran.
    GLboolean bDepthTest = GL_FALSE, bDepthMask = GL_FALSE, bCull = GL_FALSE;
    d.scene = [&](TestDevice& dev) {
        gl::Enable(GL_CULL_FACE);
        PixelRowsDown(dev);
        {
            // The recorder lives only in this block, which keeps the state queries below out of
            // the counts. Recorded calls still reach GL, as the pixel checks further down rely on.
            gl::ScopedRecording rec;
            background.Render();
            names = rec->Names();
            EXPECT_EQ(rec->Count("glBegin"), 4u);
            // Six vertices for each of the four fans: the cell's centre, its four corners and the
            // first corner again to close the fan. Each vertex has its own colour.
            EXPECT_EQ(rec->Count("glVertex3f"), 24u);
            EXPECT_EQ(rec->Count("glColor3f"), 24u);
        }
        bDepthTest = gl::IsEnabled(GL_DEPTH_TEST);
        bCull = gl::IsEnabled(GL_CULL_FACE);
        gl::GetBooleanv(GL_DEPTH_WRITEMASK, &bDepthMask);
        m_nError = gl::GetError();
    };
    d.Render();
    // Stops the test here if nothing was recorded, because front() on an empty vector is
    // undefined.
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "glClear");
    EXPECT_TRUE(bDepthTest);
    EXPECT_TRUE(bDepthMask);
    EXPECT_TRUE(bCull) << "culling is given back as it was";
    EXPECT_TRUE(Near(At(0, 0), kRed, 8)) << Text(At(0, 0));
    EXPECT_TRUE(Near(At(63, 47), kBlue, 8)) << Text(At(63, 47));

    // A disposed gradient background draws nothing more.
    background.Dispose();
    d.scene = [&](TestDevice&) {
        gl::ScopedRecording rec;
        background.Render();
        EXPECT_TRUE(rec->Calls().empty());
    };
    d.Render();
}

// In the selection and mask modes every kind clears colour and depth and does nothing else.
TEST_F(BackgroundTest, SelectionModesOnlyClear) {
    // The request alone leaves the reference count at zero; it is the texture background below
    // that takes the reference.
    Z::GLTexture* pTexture = d.GetTextureCollection()->RequestGradientTexture(
        Z::GLGradientDescription(GradientStyle::Vertical, GradientVariant::Variant1, kRed, kBlue), false, Color());
    Z::GLTextureMapper mapper;
    Z::GLBackgroundColor colour(&d, kRed);
    Z::GLBackgroundGradient gradient(&d, Z::GLGradientDescription(GradientStyle::Vertical, GradientVariant::Variant1, kRed, kBlue));
    Z::GLBackgroundTexture texture(&d, pTexture, &mapper);
    for (Z::GLRenderMode mode : {Z::rmSelection, Z::rmMask}) {
        d.SetRenderMode(mode);
        // The list type is spelled out because the three addresses have different pointer types,
        // from which no common element type would be deduced.
        for (Z::GLBackground* pBackground : std::initializer_list<Z::GLBackground*>{&colour, &gradient, &texture}) {
            d.scene = [&](TestDevice&) {
                // Green occurs in none of the backgrounds, so a green pixel afterwards shows that
                // the clear used the colour already set. The call comes before the recorder starts
                // and so is not counted.
                gl::ClearColor(0.0f, 1.0f, 0.0f, 0.0f);
                gl::ScopedRecording rec;
                pBackground->Render();
                // A failed ASSERT leaves only this lambda, not the test; it also guards the [0]
                // accesses that follow.
                ASSERT_EQ(rec->Calls().size(), 1u);
                EXPECT_EQ(rec->Names()[0], "glClear");
                // The recorder keeps arguments as doubles, hence the cast of the bit mask.
                EXPECT_EQ(rec->Calls()[0].args[0], double(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
                m_nError = gl::GetError();
            };
            d.Render();
            EXPECT_EQ(At(3, 3), Color(255, 0, 255, 0)) << "mode " << int(mode);
        }
    }
    // Later frames on this device would otherwise still be drawn in mask mode.
    d.SetRenderMode(Z::rmImage);
    texture.Dispose();
}

TEST_F(BackgroundTest, TextureBackgroundHoldsOneReferenceAndShowsThePictureUpright) {
    Z::GLTexture* pTexture = d.GetTextureCollection()->RequestGradientTexture(
        Z::GLGradientDescription(GradientStyle::FromCorner, GradientVariant::Variant1, kRed, kBlue), false, Color());
    Z::GLTextureMapper mapper;
    {
        Z::GLBackgroundTexture background(&d, pTexture, &mapper);
        EXPECT_EQ(pTexture->GetReferenceCount(), 1);
        Render(background);
        // This gradient starts with red in the top-left corner and ends with blue in the opposite
        // one, so a picture drawn upside down would bring another corner to (0, 0).
        EXPECT_TRUE(Near(At(0, 0), kRed, 12)) << Text(At(0, 0));
        EXPECT_TRUE(Near(At(63, 47), kBlue, 12)) << Text(At(63, 47));
        background.Dispose();
        EXPECT_EQ(pTexture->GetReferenceCount(), 0);
        background.Dispose();
        EXPECT_EQ(pTexture->GetReferenceCount(), 0) << "a second Dispose releases nothing";
    }
    {
        // Never disposed explicitly, so the count checked after the block depends on the
        // destructor alone.
        Z::GLBackgroundTexture undisposed(&d, pTexture, &mapper);
    }
    EXPECT_EQ(pTexture->GetReferenceCount(), 0) << "destruction releases the reference";
    EXPECT_EQ(d.GetTextureCollection()->GetCount(), 1) << "the texture waits for the sweep";
}

// For every style and variant the gradient background and a texture background showing the
// gradient texture of the same description have the same colours at the corners, the edge
// midpoints, the centre and the quarter points between them.
TEST_F(BackgroundTest, GradientBackgroundAndGradientTextureAgree) {
    Init(Size(64, 64));
    Z::GLTextureMapper mapper;
    const GradientStyle styles[] = {GradientStyle::Horizontal, GradientStyle::Vertical, GradientStyle::DiagonalUp,
                                    GradientStyle::DiagonalDown, GradientStyle::FromCorner, GradientStyle::FromCenter};
    const GradientVariant variants[] = {GradientVariant::Variant1, GradientVariant::Variant2, GradientVariant::Variant3,
                                        GradientVariant::Variant4};
    std::vector<std::pair<int, int>> probes;
    // Gives 25 probes; 63 stands in for 64 because it is the last pixel of the side.
    for (int y : {0, 16, 32, 48, 63})
        for (int x : {0, 16, 32, 48, 63}) probes.emplace_back(x, y);
    for (GradientStyle s : styles) {
        for (GradientVariant v : variants) {
            const Z::GLGradientDescription desc(s, v, kRed, kBlue);
            Z::GLBackgroundGradient gradient(&d, desc);
            Render(gradient);
            std::vector<Color> arrGradient;
            // The colours are copied now because the next Render draws the texture into the same
            // output.
            for (auto [x, y] : probes) arrGradient.push_back(At(x, y));
            Z::GLBackgroundTexture texture(&d, d.GetTextureCollection()->RequestGradientTexture(desc, false, Color()),
                                           &mapper);
            Render(texture);
            for (size_t i = 0; i < probes.size(); ++i) {
                const Color t = At(probes[i].first, probes[i].second);
                EXPECT_TRUE(Near(arrGradient[i], t, 40))
                    << "style " << int(s) << " variant " << int(v) + 1 << " at " << probes[i].first << ","
                    << probes[i].second << ": background " << Text(arrGradient[i]) << ", texture " << Text(t);
            }
            texture.Dispose();
        }
    }
}

// FromCenter Variant3 and Variant4 run out and back: the first colour (A) at the centre, along
// the border and at the corners, the second (B) on the square ring half-way out, through the
// cell centres and the midpoints between the centre and the edges. The texels of the gradient
// texture and the pixels of the gradient background put the colours at the same places.
TEST_F(BackgroundTest, FromCenterOutAndBackHasItsRingInTextureAndBackground) {
    // With 96 pixels a side, all probe fractions below 1 fall on whole pixels: 0.125 is 12, 0.25
    // is 24, 0.375 is 36 and 0.875 is 84.
    constexpr int kSide = 96;
    Init(Size(kSide, kSide));
    const Color kMiddle(255, 128, 0, 128);
    struct Probe {
        float x, y;   // in parts of the side
        char nRole;   // 'A', 'B' or 'M' (half-way between them)
    } probes[] = {
        {0, 0, 'A'},        {1, 0, 'A'},        {0, 1, 'A'},        {1, 1, 'A'},        // corners
        {0.5f, 0, 'A'},     {0, 0.5f, 'A'},     {1, 0.5f, 'A'},     {0.5f, 1, 'A'},     // edge midpoints
        {0.5f, 0.5f, 'A'},                                                              // centre
        {0.25f, 0.25f, 'B'}, {0.75f, 0.25f, 'B'}, {0.25f, 0.75f, 'B'}, {0.75f, 0.75f, 'B'}, // ring corners
        {0.5f, 0.25f, 'B'}, {0.25f, 0.5f, 'B'}, {0.75f, 0.5f, 'B'}, {0.5f, 0.75f, 'B'}, // ring edge midpoints
        {0.375f, 0.5f, 'M'}, {0.5f, 0.875f, 'M'}, {0.125f, 0.125f, 'M'},
    };
    for (GradientVariant v : {GradientVariant::Variant3, GradientVariant::Variant4}) {
        const bool b3 = v == GradientVariant::Variant3;
        // Variant4 is Variant3 with the two colours exchanged, so one probe table serves both.
        const Color A = b3 ? kRed : kBlue, B = b3 ? kBlue : kRed;
        const auto expected = [&](char nRole) { return nRole == 'A' ? A : (nRole == 'B' ? B : kMiddle); };
        const Z::GLGradientDescription desc(GradientStyle::FromCenter, v, kRed, kBlue);

        Z::GLTexture* pTexture = d.GetTextureCollection()->RequestGradientTexture(desc, false, Color());
        GLint nWidth = 0, nHeight = 0;
        std::vector<uint8_t> arrTexels;
        d.scene = [&](TestDevice&) {
            pTexture->Activate();
            // Reads back the texture that Activate has just bound, four bytes per texel, and fills
            // in the width and height, so it has to run inside the scene.
            arrTexels = Textures::BoundTexels(GL_RGBA, nWidth, nHeight);
            m_nError = gl::GetError();
        };
        d.Render();
        // The texel indices below are computed from the width; with a width of 0 the clamp would
        // give -1 and read outside the array.
        ASSERT_EQ(nWidth, 256);
        ASSERT_EQ(nHeight, 256);

        Z::GLBackgroundGradient background(&d, desc);
        Render(background);
        for (const Probe& p : probes) {
            const auto texel = [&](float f) { return std::min(int(f * float(nWidth)), nWidth - 1); };
            // Row times width plus column, four bytes each: the probe (0.75, 0.25) is column 192
            // of row 64, so its bytes start at (64 * 256 + 192) * 4 = 66304.
            const uint8_t* t = &arrTexels[(size_t(texel(p.y)) * size_t(nWidth) + size_t(texel(p.x))) * 4];
            const Color textureColor(255, t[0], t[1], t[2]);
            // The fraction 1 would give 96, one past the last pixel, and is clamped to 95.
            const auto pixel = [&](float f) { return std::min(int(f * kSide), kSide - 1); };
            const Color backgroundColor = At(pixel(p.x), pixel(p.y));
            const std::string where = "variant " + std::to_string(int(v) + 1) + " at pixel " +
                                      std::to_string(pixel(p.x)) + "," + std::to_string(pixel(p.y)) + " (" + p.nRole + ")";
            EXPECT_TRUE(Near(textureColor, expected(p.nRole), 10)) << where << ": texture " << Text(textureColor);
            // From A to B is a quarter of the side, 24 pixels, or about 10.6 levels per pixel. A
            // pixel centre lies half a pixel off the probed point, about 5.3 levels, which fits in
            // the tolerance of 10.
            EXPECT_TRUE(Near(backgroundColor, expected(p.nRole), 10)) << where << ": background " << Text(backgroundColor);
        }
    }
}
