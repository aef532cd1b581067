// Jittered frames smooth the edges that a single pass draws hard.
#include "tests/TestSupport.h"

#include "device/GLCalls.h"

#include <gtest/gtest.h>

#include <set>

using namespace ZARaziTest;
namespace gl = Vevoror::Chart::ZARazi::gl;

namespace {
// A black triangle with slanted edges on white.
void SlantedTriangle(TestDevice& d) {
    ClearTo(1.0f, 1.0f, 1.0f);
    PixelProjection(d);
    gl::Color3f(0.0f, 0.0f, 0.0f);
    gl::Begin(GL_TRIANGLES);
    gl::Vertex2f(5.0f, 3.0f);
    gl::Vertex2f(58.0f, 17.0f);
    gl::Vertex2f(21.0f, 61.0f);
    gl::End();
}

// Number of pixels that are neither the background nor the triangle.
int EdgeShades(const P::Bitmap& bmp) {
    int n = 0;
    for (int y = 0; y < bmp.GetHeight(); ++y)
        for (int x = 0; x < bmp.GetWidth(); ++x) {
            const P::Color c = bmp.GetPixel(x, y);
            if (c.R != 0 && c.R != 255) ++n;
        }
    return n;
}
}  // namespace

TEST(AntiAliasing, JitteredFrameHasSmoothEdges) {
    TestDevice d;
    d.Init(true, nullptr, P::Size(64, 64), -1);
    d.scene = SlantedTriangle;
    d.Render();
    EXPECT_EQ(EdgeShades(d.Output()), 0);

    std::set<int> shadesSeen;
    d.SetEnableJittering(true);
    d.SetJitteringSteps(8);
    d.Render();
    const int shaded = EdgeShades(d.Output());
    // The edges are about 150 pixels long; most of the pixels they cross come out in between.
    EXPECT_GT(shaded, 80);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) shadesSeen.insert(d.Output().GetPixel(x, y).R);
    EXPECT_GE(shadesSeen.size(), 6u);
    // The inside stays solid and the outside untouched.
    EXPECT_EQ(d.Output().GetPixel(25, 25).R, 0);
    EXPECT_EQ(d.Output().GetPixel(60, 60).R, 255);
}
