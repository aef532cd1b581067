// Bitmap output: the portion loop, rendering into bitmaps of other sizes and depths, gray
// output, keeping the new surface, and streaming in bands of portions.
#include "tests/TestSupport.h"

#include "scenes/SamplePicture.h"
#include "scenes/Scenes.h"
#include "device/GLCalls.h"

#include <ZARazi/GLBar.h>
#include <ZARazi/GLException.h>
#include <ZARazi/Platform/Exceptions.h>
#include <ZARazi/Platform/Graphics.h>
#include <ZARazi/Platform/PngRowWriter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

namespace {

using namespace ZARaziTest;
namespace gl = Vevoror::Chart::ZARazi::gl;

// Bitmaps are compared pixel by pixel; the first difference is reported.
::testing::AssertionResult SamePixels(const P::Bitmap& a, const P::Bitmap& b) {
    if (a.GetSize() != b.GetSize()) return ::testing::AssertionFailure() << "sizes differ";
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        for (int32_t x = 0; x < a.GetWidth(); ++x) {
            const P::Color ca = a.GetPixel(x, y), cb = b.GetPixel(x, y);
            if (ca.R != cb.R || ca.G != cb.G || ca.B != cb.B)
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs";
        }
    return ::testing::AssertionSuccess();
}

// A picture rendered in portions is the whole one shifted by whole pixels, but the renderer's
// arithmetic is not quite shift-invariant: the viewport transform adds the shifted origin to
// x·w/2 in single precision, so a window coordinate rounds to a finer or coarser step than in the
// whole picture. Filled triangles hardly notice (their corners are snapped to a 1/256-pixel grid
// and their edges are integer arithmetic; no filled edge was seen to move), nor does anything
// drawn at whole pixels, text included. Lines do: the coverage of an antialiased line and the
// pixels an aliased one takes follow the exact window coordinates. So do colours interpolated
// across a smooth-shaded triangle, from planes anchored at the framebuffer's origin (one step).
// nOneIn: at most one pixel in that many may differ; 0 asks for the same picture. nLevels: a
// pixel whose channels are all within that many levels counts as the same.
::testing::AssertionResult NearlySamePixels(const P::Bitmap& a, const P::Bitmap& b, int64_t nOneIn, int nLevels = 0) {
    if (a.GetSize() != b.GetSize()) return ::testing::AssertionFailure() << "sizes differ";
    int64_t nDiffering = 0;
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        for (int32_t x = 0; x < a.GetWidth(); ++x) {
            const P::Color ca = a.GetPixel(x, y), cb = b.GetPixel(x, y);
            if (std::max({std::abs(ca.R - cb.R), std::abs(ca.G - cb.G), std::abs(ca.B - cb.B)}) > nLevels) ++nDiffering;
        }
    if (nOneIn == 0 ? nDiffering == 0 : nDiffering * nOneIn <= int64_t(a.GetWidth()) * a.GetHeight())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << nDiffering << " pixels differ";
}

struct Frame {
    int32_t offsetX, offsetY;
};

// A device rendering in portions of at most maxW x maxH, whose scene records each frame's
// viewport offsets and fills the portion with a colour that numbers the frame.
class PortionDevice : public TestDevice {
public:
    std::vector<Frame> frames;
    PortionDevice(int32_t maxW, int32_t maxH, bool portions = true) {
        SetRenderLargeBitmapsOnPortions(portions);
        SetMaxBitmapWidth(maxW);
        SetMaxBitmapHeight(maxH);
        scene = [this](TestDevice& d) {
            frames.push_back({d.GetRenderSurface()->GetViewportOffsetX(), d.GetRenderSurface()->GetViewportOffsetY()});
            ClearTo(float(frames.size()) * 10.0f / 255.0f, 0.0f, 0.0f);
        };
    }
};

TEST(BitmapOutput, PortionsRunInColumnsAndLandInPlace) {
    PortionDevice d(1024, 1024);
    d.Init(true, nullptr, P::Size(2500, 1500), -1);
    EXPECT_EQ(d.Output().GetSize(), P::Size(1024, 1024));
    P::Bitmap target(2500, 1500, P::PixelFormat::Format24bppRgb);
    gl::ScopedRecording rec;
    d.RenderToBitmap(&target);
    // Six frames, columns left to right, rows top to bottom; the vertical offset puts the
    // portion's top row at the top of the bitmap.
    const std::vector<std::pair<int32_t, int32_t>> corners = {{0, 0},    {0, 1024},    {1024, 0},
                                                              {1024, 1024}, {2048, 0}, {2048, 1024}};
    ASSERT_EQ(d.frames.size(), corners.size());
    for (size_t i = 0; i < corners.size(); ++i) {
        EXPECT_EQ(d.frames[i].offsetX, -corners[i].first) << i;
        EXPECT_EQ(d.frames[i].offsetY, corners[i].second == 0 ? -476 : 548) << i;
    }
    // Each portion's copy covers exactly its rectangle: 1024 x 1024, 1024 x 476, ..., 452 x 476.
    const int32_t xs[] = {0, 1024, 2048, 2500}, ys[] = {0, 1024, 1500};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 2; ++r) {
            const uint8_t red = uint8_t((c * 2 + r + 1) * 10);
            for (int32_t x : {xs[c], xs[c + 1] - 1})
                for (int32_t y : {ys[r], ys[r + 1] - 1}) EXPECT_EQ(target.GetPixel(x, y).R, red) << x << "," << y;
        }
    EXPECT_EQ(rec->Count("glFinish") > 0, true);
    EXPECT_EQ(d.GetRenderSurface()->GetViewportOffsetX(), 0);
    EXPECT_EQ(d.GetRenderSurface()->GetViewportOffsetY(), 0);
    d.Dispose();
}

TEST(BitmapOutput, OneFrameWhenThePictureFitsOrPortionsAreOff) {
    struct Case {
        int32_t maxW, maxH;
        bool portions;
        P::Size size;
    };
    // Exactly the portion size; portions off; a maximum of 0 or less, which limits nothing.
    for (const Case& c : {Case{1024, 1024, true, P::Size(1024, 1024)}, Case{1024, 1024, false, P::Size(2500, 1500)},
                          Case{0, -5, true, P::Size(300, 200)}}) {
        PortionDevice d(c.maxW, c.maxH, c.portions);
        d.Init(true, nullptr, c.size, -1);
        EXPECT_EQ(d.Output().GetSize(), c.size);
        P::Bitmap target(c.size.Width, c.size.Height, P::PixelFormat::Format24bppRgb);
        d.RenderToBitmap(&target);
        ASSERT_EQ(d.frames.size(), 1u);
        EXPECT_EQ(d.frames[0].offsetX, 0);
        EXPECT_EQ(d.frames[0].offsetY, 0);
        EXPECT_EQ(target.GetPixel(c.size.Width - 1, c.size.Height - 1).R, 10);
        d.Dispose();
    }
}

// With the host holding the device's context, every frame still lands in the target: whole, and
// portion by portion, each portion with its own red.
TEST(BitmapOutput, FramesLandWhileTheHostHoldsTheContext) {
    for (bool portions : {false, true}) {
        SCOPED_TRACE(portions ? "portions" : "whole");
        PortionDevice d(1024, 1024, portions);
        d.Init(true, nullptr, P::Size(2500, 1500), -1);
        P::Bitmap target(2500, 1500, P::PixelFormat::Format24bppRgb);
        {
            Z::GLDevice::ContextSelection selection(d);
            d.RenderToBitmap(&target);
        }
        const int32_t xs[] = {0, 1024, 2048, 2500}, ys[] = {0, 1024, 1500};
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 2; ++r) {
                const uint8_t red = portions ? uint8_t((c * 2 + r + 1) * 10) : 10;
                for (int32_t x : {xs[c], xs[c + 1] - 1})
                    for (int32_t y : {ys[r], ys[r + 1] - 1})
                        EXPECT_EQ(target.GetPixel(x, y).R, red) << x << "," << y;
            }
        d.Dispose();
    }
}

// Renders a registered scene whole and in 256 x 256 portions; the pictures are the same.
TEST(BitmapOutput, PortionsGiveThePictureRenderedWhole) {
    // Measured on this renderer, of 350,000 pixels: the bar chart differs on 35, all on its
    // antialiased outlines, grid and trend line (none with line smoothing off); the pie on 5,
    // on its outlines; the doughnut on 7, one step of smooth shading. The bevelled bars, lit in
    // flat faces, and the chart seen in pixels, labels and legends included, do not differ.
    const std::pair<const char*, int64_t> cases[] = {
        {"bar-chart", 8000}, {"pie", 40000}, {"doughnut", 40000}, {"cut-edge-bars", 0}, {"bar-chart-pixel", 0}};
    for (const auto& [pszScene, nOneIn] : cases) {
        SCOPED_TRACE(pszScene);
        auto whole = ZARaziRender::FindScene(pszScene)->create(ZARaziRender::CameraOptions{});
        whole->Init(true, nullptr, P::Size(700, 500), -1);
        P::Bitmap a(700, 500, P::PixelFormat::Format24bppRgb);
        whole->RenderToBitmap(&a);

        auto parts = ZARaziRender::FindScene(pszScene)->create(ZARaziRender::CameraOptions{});
        parts->SetRenderLargeBitmapsOnPortions(true);
        parts->SetMaxBitmapWidth(256);
        parts->SetMaxBitmapHeight(256);
        parts->Init(true, nullptr, P::Size(640, 480), -1);
        P::Bitmap b(700, 500, P::PixelFormat::Format24bppRgb);
        // Another size than the surface's: a temporary surface in portions renders it.
        parts->RenderToBitmap(&b);
        EXPECT_TRUE(NearlySamePixels(a, b, nOneIn));
        EXPECT_EQ(parts->GetRenderSurface()->GetSurfaceDimensions(), P::Size(640, 480));
        whole->Dispose();
        parts->Dispose();
    }
}

// A host that draws a filled rectangle through the surface's drawing object after its OpenGL
// scene, at the coordinates of the whole picture.
class OverlayDevice : public TestDevice {
public:
    OverlayDevice() : m_Patch(500, 300, P::PixelFormat::Format24bppRgb) {
        P::Graphics::FromImage(m_Patch)->Clear(P::Color(255, 20, 160, 60));
        scene = [](TestDevice& d) {
            ClearTo(0.9f, 0.9f, 0.9f);
            PixelProjection(d);
            gl::Color3f(0.1f, 0.2f, 0.8f);
            gl::Begin(GL_QUADS);
            gl::Vertex2f(100, 100), gl::Vertex2f(700, 100), gl::Vertex2f(700, 500), gl::Vertex2f(100, 500);
            gl::End();
        };
    }
    // The frame is in the surface's image; the drawing goes on top of it.
    void OnAfterRender() override { GetCachedGraphicsObject()->DrawImage(m_Patch, 150.0f, 200.0f); }
    P::Bitmap m_Patch;
};

TEST(BitmapOutput, PlatformDrawingLandsInEveryPortion) {
    for (bool jitter : {false, true}) {
        OverlayDevice whole;
        whole.SetEnableJittering(jitter);
        whole.SetJitteringSteps(4);
        whole.SetJitteringDeviation(0.0f);
        whole.Init(true, nullptr, P::Size(800, 600), -1);
        P::Bitmap a(800, 600, P::PixelFormat::Format24bppRgb);
        whole.RenderToBitmap(&a);
        // The rectangle is drawn over the OpenGL scene, also through the renderer's working
        // buffer of a 24-bit surface.
        EXPECT_EQ(a.GetPixel(160, 210), P::Color(255, 20, 160, 60));
        EXPECT_EQ(a.GetPixel(640, 490), P::Color(255, 20, 160, 60));
        EXPECT_EQ(a.GetPixel(680, 150).B, 204);

        OverlayDevice parts;
        parts.SetEnableJittering(jitter);
        parts.SetJitteringSteps(4);
        parts.SetJitteringDeviation(0.0f);
        parts.SetRenderLargeBitmapsOnPortions(true);
        parts.SetMaxBitmapWidth(256);
        parts.SetMaxBitmapHeight(256);
        parts.Init(true, nullptr, P::Size(800, 600), -1);
        P::Bitmap b(800, 600, P::PixelFormat::Format24bppRgb);
        parts.RenderToBitmap(&b);
        EXPECT_TRUE(SamePixels(a, b));
        whole.Dispose();
        parts.Dispose();
    }
}

TEST(BitmapOutput, TemporarySurfaceForOtherDepthsAndGrayOutput) {
    P::InProcessControl control(P::Size(320, 240));
    TestDevice d;
    d.scene = [](TestDevice& dev) {
        ClearTo(0.2f, 0.5f, 0.9f);
        PixelProjection(dev);
    };
    d.Init(true, &control, P::Size(320, 240), -1);
    Z::GLRenderSurface* pSurface = d.GetRenderSurface();
    Z::GLBar* pBar = d.Bar.get();
    // A 32-bit target and a device on a control: a temporary 24-bit surface renders it, and the
    // device's own surface comes back untouched.
    P::Bitmap argb(100, 80, P::PixelFormat::Format32bppArgb);
    d.RenderToBitmap(&argb);
    EXPECT_EQ(d.GetRenderSurface(), pSurface);
    EXPECT_NE(d.Bar.get(), pBar);  // a fresh set of shapes came with the temporary surface
    EXPECT_EQ(pSurface->GetSurfaceDimensions(), P::Size(320, 240));
    EXPECT_NE(pSurface->GetGLContext(), nullptr);
    const P::Color c = argb.GetPixel(50, 40);
    EXPECT_EQ(c.R, 51);
    EXPECT_EQ(c.B, 230);

    P::Bitmap gray(64, 48, P::PixelFormat::Format24bppRgb);
    d.RenderToGrayBitmap(&gray);
    for (int32_t y = 0; y < 48; y += 7)
        for (int32_t x = 0; x < 64; x += 7) {
            const P::Color g = gray.GetPixel(x, y);
            EXPECT_EQ(g.R, g.G);
            EXPECT_EQ(g.G, g.B);
            EXPECT_EQ(g.R, (51 + 128 + 230) / 3);
        }
    {
        // The device renders again on its own surface afterwards.
        Z::GLDevice::ContextSelection selection(d);
        EXPECT_EQ(gl::GetError(), GLenum(GL_NO_ERROR));
    }
    d.Dispose();
}

TEST(BitmapOutput, LeavingTheSurfaceKeepsTheNewOne) {
    P::InProcessControl control(P::Size(320, 240));
    TestDevice d;
    d.scene = [](TestDevice&) { ClearTo(1.0f, 0.0f, 0.0f); };
    d.Init(true, &control, P::Size(320, 240), -1);
    P::Bitmap target(200, 150, P::PixelFormat::Format24bppRgb);
    d.RenderToBitmapAndLeaveSurface(&target);
    EXPECT_TRUE(d.IsBitmapRenderSurface());
    EXPECT_EQ(d.GetRenderSurface()->GetSurfaceDimensions(), P::Size(200, 150));
    EXPECT_EQ(d.GetRenderSurface()->GetOuterControl(), &control);
    EXPECT_EQ(target.GetPixel(10, 10).R, 255);
    d.Dispose();
}

TEST(BitmapOutput, FailedFrameLeavesTheDeviceOnItsSurface) {
    TestDevice d;
    d.scene = [](TestDevice&) { throw std::runtime_error("scene failed"); };
    d.Init(true, nullptr, P::Size(100, 100), -1);
    Z::GLRenderSurface* pSurface = d.GetRenderSurface();
    P::Bitmap target(50, 50, P::PixelFormat::Format24bppRgb);
    EXPECT_THROW(d.RenderToBitmap(&target), std::runtime_error);
    EXPECT_EQ(d.GetRenderSurface(), pSurface);
    EXPECT_EQ(pSurface->GetActivateCount(), 0);
    EXPECT_THROW(d.RenderToBitmap(nullptr), P::ArgumentException);
    TestDevice none;
    EXPECT_THROW(none.RenderToBitmap(&target), Z::GLException);
    d.Dispose();
}

// Collects the rows a streamed rendering hands over.
class CollectingSink : public P::IBitmapRowSink {
public:
    std::unique_ptr<P::Bitmap> picture;
    std::vector<int32_t> bands;
    int32_t row = 0;
    void Begin(P::Size s) override { picture = std::make_unique<P::Bitmap>(s.Width, s.Height, P::PixelFormat::Format24bppRgb); }
    void WriteRows(const P::Bitmap& band, int32_t nRows) override {
        for (int32_t y = 0; y < nRows; ++y)
            std::memcpy(picture->GetRow(row + y), band.GetRow(y), size_t(band.GetWidth()) * 3);
        row += nRows;
        bands.push_back(nRows);
    }
    void End() override { bands.push_back(-1); }
};

TEST(BitmapOutput, StreamedBandsGiveTheSamePicture) {
    auto chart = ZARaziRender::FindScene("bar-chart")->create(ZARaziRender::CameraOptions{});
    chart->SetRenderLargeBitmapsOnPortions(true);
    chart->SetMaxBitmapWidth(256);
    chart->SetMaxBitmapHeight(200);
    chart->Init(true, nullptr, P::Size(640, 450), -1);
    P::Bitmap whole(640, 450, P::PixelFormat::Format24bppRgb);
    chart->RenderToBitmap(&whole);
    CollectingSink sink;
    chart->RenderToRowSink(P::Size(640, 450), sink);
    EXPECT_EQ(sink.bands, (std::vector<int32_t>{200, 200, 50, -1}));
    EXPECT_TRUE(SamePixels(whole, *sink.picture));
    EXPECT_EQ(chart->GetRenderSurface()->GetSurfaceDimensions(), P::Size(640, 450));

    // Written as a PNG file as the rows arrive; it reads back as the same picture.
    const std::string path = (std::filesystem::temp_directory_path() / "zarazi-stream-test.png").string();
    {
        P::PngRowWriter writer(path);
        chart->RenderToRowSink(P::Size(640, 450), writer);
    }
    auto read = P::Bitmap::FromFile(path);
    EXPECT_TRUE(SamePixels(whole, *read));
    std::filesystem::remove(path);
    chart->Dispose();
}

// Every kind of background, the scene's own and one given instead, rendered whole, in portions
// and in streamed bands: one picture. A gradient or picture drawn in each portion's own pixels
// would restart (bands) or repeat (tiles) at every portion.
TEST(BitmapOutput, BackgroundsSpanPortionsAndBands) {
    const std::string picture = ZARaziRender::SamplePicturePath();
    // The bar chart's allowance of PortionsGiveThePictureRenderedWhole, for its antialiased
    // lines; the gradient's shaded fans and the texture's interpolated coordinates are one step
    // off in some pixels (measured: up to 170 of 350,000, by one level), as smooth shading is.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"bar-chart-gradient", std::nullopt},
        {"text", std::nullopt},
        {"bar-chart", "#204060"},
        {"bar-chart", "gradient:DiagonalUp:Variant3:#FF0000:#0000FF"},
        {"bar-chart", "gradient:FromCenter:Variant1:#00FF00:#000000"},
        {"bar-chart", "image:" + picture},
        {"bar-chart", "scheme:NightFall1:0"},
    };
    for (const auto& [pszScene, background] : cases) {
        SCOPED_TRACE(std::string(pszScene) + " " + background.value_or("(own)"));
        ZARaziRender::CameraOptions options;
        if (background) options.background = ZARaziRender::ParseBackgroundSetting(*background);
        const P::Size size(700, 500);
        auto whole = ZARaziRender::FindScene(pszScene)->create(options);
        whole->Init(true, nullptr, size, -1);
        P::Bitmap a(size.Width, size.Height, P::PixelFormat::Format24bppRgb);
        whole->RenderToBitmap(&a);
        whole->Dispose();

        auto parts = ZARaziRender::FindScene(pszScene)->create(options);
        parts->SetRenderLargeBitmapsOnPortions(true);
        parts->SetMaxBitmapWidth(256);
        parts->SetMaxBitmapHeight(192);
        parts->Init(true, nullptr, size, -1);
        P::Bitmap b(size.Width, size.Height, P::PixelFormat::Format24bppRgb);
        parts->RenderToBitmap(&b);
        EXPECT_TRUE(NearlySamePixels(a, b, 8000, 1)) << "in portions";
        CollectingSink sink;
        parts->RenderToRowSink(size, sink);
        EXPECT_TRUE(NearlySamePixels(a, *sink.picture, 8000, 1)) << "in streamed bands";
        parts->Dispose();
    }
}

TEST(BitmapOutput, UnfinishedPngLeavesNoFile) {
    const std::string path = (std::filesystem::temp_directory_path() / "zarazi-unfinished.png").string();
    std::filesystem::remove(path);
    {
        P::PngRowWriter writer(path);
        writer.Begin(P::Size(10, 10));
        P::Bitmap band(10, 4, P::PixelFormat::Format24bppRgb);
        writer.WriteRows(band, 4);
        EXPECT_THROW(writer.WriteRows(band, 7), P::ArgumentException);
        EXPECT_THROW(writer.End(), P::IOException);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
        EXPECT_EQ(e.path().string().rfind(path + ".", 0), std::string::npos) << "a partial file was left behind";
}

// Portions of a picture wider than any viewport OpenGL takes: the projection is corrected for
// the part each portion shows, so rectangles at whole-picture pixels land where they belong,
// also across portion seams.
TEST(BitmapOutput, PicturesWiderThanAnyViewport) {
    TestDevice d;
    std::vector<std::array<int32_t, 4>> viewports;
    d.scene = [&](TestDevice& dev) {
        ClearTo(1.0f, 1.0f, 1.0f);
        const P::Size s = dev.GetRenderSurface()->GetSurfaceDimensions();
        Z::GLRenderSurface* pSurface = dev.GetRenderSurface();
        pSurface->SetViewport(0, 0, s.Width, s.Height);
        gl::MatrixMode(GL_PROJECTION);
        gl::LoadIdentity();
        pSurface->ApplyViewportCorrection();
        gl::Ortho(0, s.Width, s.Height, 0, -1, 1);  // y down, whole-picture pixels
        gl::MatrixMode(GL_MODELVIEW);
        gl::LoadIdentity();
        gl::Color3f(0.0f, 0.0f, 0.0f);
        gl::Begin(GL_QUADS);
        for (float x0 : {10.0f, 16350.0f, 20030.0f}) {
            gl::Vertex2f(x0, 20), gl::Vertex2f(x0 + 60, 20), gl::Vertex2f(x0 + 60, 50), gl::Vertex2f(x0, 50);
        }
        gl::End();
        double proj[16];
        std::array<int32_t, 4> vp;
        gl::GetDoublev(GL_PROJECTION_MATRIX, proj);
        gl::GetIntegerv(GL_VIEWPORT, vp.data());
        pSurface->GetLogicalProjection(proj, vp.data());
        viewports.push_back(vp);
    };
    d.SetMaxBitmapWidth(4096);
    d.SetMaxBitmapHeight(64);
    d.Init(true, nullptr, P::Size(100, 64), -1);
    CollectingSink sink;
    d.RenderToRowSink(P::Size(20100, 64), sink);
    const P::Bitmap& pic = *sink.picture;
    for (int32_t x0 : {10, 16350, 20030}) {
        EXPECT_EQ(pic.GetPixel(x0, 20).R, 0) << x0;
        EXPECT_EQ(pic.GetPixel(x0 + 59, 49).R, 0) << x0;
        EXPECT_EQ(pic.GetPixel(x0 - 1, 30).R, 255) << x0;
        EXPECT_EQ(pic.GetPixel(x0 + 60, 30).R, 255) << x0;
        EXPECT_EQ(pic.GetPixel(x0 + 30, 19).R, 255) << x0;
        EXPECT_EQ(pic.GetPixel(x0 + 30, 50).R, 255) << x0;
    }
    // Every portion reports the viewport of the whole picture, shifted by its offsets.
    ASSERT_EQ(viewports.size(), 5u);
    for (size_t i = 0; i < viewports.size(); ++i) {
        EXPECT_EQ(viewports[i][0], -int32_t(i) * 4096);
        EXPECT_EQ(viewports[i][2], 20100);
    }
    d.Dispose();
}

}  // namespace
