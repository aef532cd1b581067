// The 3-3-2 palette and 8-bit bitmap surfaces.
#include "tests/TestSupport.h"

#include "device/GLCalls.h"

#include <ZARazi/GLPaletteManager.h>

#include <gtest/gtest.h>

namespace ZARaziTest {
namespace {

namespace gl = Vevoror::Chart::ZARazi::gl;
using Z::GLPaletteManager;

// Issues the corners in order around the rectangle, as GL_QUADS needs; a crossed order would draw
// a bow tie. It sets no colour or projection, so callers set both first.
void Rect(float x0, float y0, float x1, float y1) {
    gl::Begin(GL_QUADS);
    gl::Vertex2f(x0, y0);
    gl::Vertex2f(x1, y0);
    gl::Vertex2f(x1, y1);
    gl::Vertex2f(x0, y1);
    gl::End();
}

TEST(PaletteManager, ComponentTables) {
    struct Case {
        int i;
        unsigned bits, shift;
        int value;
    };
    // The component is cut out by shift and width, then stretched to 0..255 with rounding. 0x5E is
    // 01 011 110 in binary: red 6 gives 6 * 255 / 7 = 219, green 3 gives 109, blue 1 of 3 gives
    // 85.
    for (const Case& c : {Case{255, 2, 6, 255}, Case{255, 4, 0, 0}, Case{0x5E, 3, 0, 219}, Case{0x5E, 3, 3, 109},
                          Case{0x5E, 2, 6, 85}, Case{0x80, 1, 7, 255}})
        EXPECT_EQ(GLPaletteManager::ComponentFromIndex(c.i, c.bits, c.shift), c.value) << c.i << " " << c.bits;
    // The inverse finds exact levels only. 73 is level 2 of 7, while 100 lies between the levels
    // 73 and 109 and yields 0, as does the unsupported width of 5 bits. A result of 0 therefore
    // does not prove a match.
    EXPECT_EQ(GLPaletteManager::IndexFromComponent(73, 3), 2);
    EXPECT_EQ(GLPaletteManager::IndexFromComponent(100, 3), 0);
    EXPECT_EQ(GLPaletteManager::IndexFromComponent(170, 2), 2);
    EXPECT_EQ(GLPaletteManager::IndexFromComponent(255, 5), 0);
}

TEST(PaletteManager, FixedPaletteAndLookups) {
    GLPaletteManager pm;
    EXPECT_EQ(pm.FindColor(0, 0, 0), -1);
    EXPECT_EQ(pm.GetLogPalette(), nullptr);
    pm.InitPalette(false);
    ASSERT_NE(pm.GetPalette(), nullptr);
    // Index 236 is 11 101 100 in binary, which plain 3-3-2 would make (146, 182, 255), so this
    // entry is one of the replaced ones.
    EXPECT_EQ(pm.FindColor(166, 202, 240), 236);
    EXPECT_EQ(pm.FindColor(1, 2, 3), -1);
    auto entry = [&](int i) {
        P::PaletteEntry e;
        EXPECT_TRUE(pm.GetPalEntry(i, &e));
        return std::vector<int>{e.peRed, e.peGreen, e.peBlue, e.peFlags};
    };
    EXPECT_EQ(entry(0), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(entry(255), (std::vector<int>{255, 255, 255, 0}));
    EXPECT_EQ(entry(3), (std::vector<int>{128, 0, 0, 0}));
    // Index 91 has red 3, green 3 and blue 1, or (109, 109, 85) before it is replaced by the mid
    // gray.
    EXPECT_EQ(entry(91), (std::vector<int>{128, 128, 128, 0}));
    EXPECT_EQ(entry(7), (std::vector<int>{255, 0, 0, 0}));
    EXPECT_EQ(entry(0x5E), (std::vector<int>{219, 109, 85, 0}));
    P::PaletteEntry e;
    EXPECT_FALSE(pm.GetPalEntry(256, &e));

    auto log = pm.GetLogPalette();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->palVersion, 0x300);
    EXPECT_EQ(log->palNumEntries, 256);
    // Without the fixes the 3-3-2 colour stays in place.
    auto plain = GLPaletteManager::GetStaticLogPallete(false);
    EXPECT_EQ(plain->palPalEntry[91].peRed, 109);
    EXPECT_EQ(plain->palPalEntry[91].peBlue, 85);
}

TEST(PaletteManager, GrayScale) {
    GLPaletteManager pm;
    pm.InitPalette(true);
    P::PaletteEntry e;
    pm.GetPalEntry(255, &e);
    // White must stay 255: the length of (255, 255, 255) divided by sqrt(3) is 255 again.
    EXPECT_EQ(e.peRed, 255);
    pm.GetPalEntry(0, &e);
    EXPECT_EQ(e.peRed, 0);
    pm.GetPalEntry(7, &e);  // (255, 0, 0): 255 / sqrt(3)
    EXPECT_EQ(e.peRed, 147);
    EXPECT_EQ(e.peGreen, e.peRed);
    EXPECT_EQ(e.peBlue, e.peRed);
}

TEST(PaletteManager, EightBitSurfaceRendersThroughThePalette) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(20, 10), 8);
    auto* s = d.BitmapSurface();
    ASSERT_NE(s->GetPaletteManager(), nullptr);
    const P::Bitmap& bmp = d.Output();
    ASSERT_EQ(bmp.GetPixelFormat(), P::PixelFormat::Format8bppIndexed);
    ASSERT_EQ(bmp.GetPalette().size(), 256u);
    EXPECT_EQ(bmp.GetPalette()[7], P::Color(255, 255, 0, 0));
    EXPECT_EQ(bmp.GetPalette()[236], P::Color(255, 166, 202, 240));

    d.scene = [](TestDevice& dev) {
        ClearTo(0.0f, 0.0f, 1.0f);
        PixelProjection(dev);
        gl::Color3f(1.0f, 0.0f, 0.0f);
        Rect(0, 5, 10, 10);
        gl::Color3f(0.6f, 0.6f, 0.6f);
        Rect(10, 5, 20, 10);
    };
    d.Render();
    // GL counts y upwards and bitmap rows count downwards. The quads at y 5 to 10 fill rows 0 to 4
    // of the 10, so row 2 lies inside them and row 8 shows the clear colour.
    const uint8_t* top = bmp.GetRow(2);
    const uint8_t* bottom = bmp.GetRow(8);
    // 3 bits of red in bits 0-2, green in 3-5, blue in 6-7.
    EXPECT_EQ(top[3], 0x07);
    // The index is 4 + 4 * 8 + 2 * 64 = 164.
    EXPECT_EQ(top[15], 164);  // 60 % gray: red 4, green 4, blue 2
    EXPECT_EQ(bmp.GetPixel(15, 2), P::Color(255, 160, 160, 164));
    EXPECT_EQ(bottom[3], 0xC0);
    EXPECT_EQ(bmp.GetPixel(3, 2), P::Color(255, 255, 0, 0));
    EXPECT_EQ(bmp.GetPixel(3, 8), P::Color(255, 0, 0, 255));
    // A second frame starts from the image as it stands; the depth buffer is the surface's own.
    d.scene = [](TestDevice& dev) {
        // There is no clear in this scene, so the red pixel at (3, 2) has to survive from the
        // first frame.
        PixelProjection(dev);
        gl::Color3f(0.0f, 1.0f, 0.0f);
        Rect(0, 0, 2, 2);
    };
    d.Render();
    EXPECT_EQ(bmp.GetPixel(0, 9), P::Color(255, 0, 255, 0));
    EXPECT_EQ(bmp.GetPixel(3, 2), P::Color(255, 255, 0, 0));
}

TEST(PaletteManager, OtherDepthsHaveNoPalette) {
    for (int depth : {24, 32}) {
        TestDevice d;
        d.Init(true, nullptr, P::Size(4, 4), depth);
        EXPECT_EQ(d.GetRenderSurface()->GetPaletteManager(), nullptr) << depth;
    }
}

}  // namespace
}  // namespace ZARaziTest
