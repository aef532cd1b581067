// The 32-bit working buffer of a 24-bit bitmap: it stays the truth between activations and
// reaches the bitmap when the bitmap's pixels are next read. The renderer keeps its own colour
// buffer and writes the working buffer only when it has drawn, so an activation that draws
// nothing must leave the bitmap as the host left it.
#include <ZARazi/Platform/Bitmap.h>
#include <ZARazi/Platform/DeviceContext.h>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace P = Vevoror::Chart::ZARazi::Platform;

namespace {

const P::Color kGreen = P::Color(255, 0, 255, 0);
const P::Color kBlue = P::Color(255, 0, 0, 255);
const P::Color kRed = P::Color(255, 255, 0, 0);

// A memory device context with a 24-bit context on the bitmap it is given.
struct Binding24 {
    std::unique_ptr<P::DeviceContext> dc = P::DeviceContext::CreateCompatibleDC();
    P::GLContext* context = nullptr;

    explicit Binding24(P::Bitmap& bmp) {
        dc->SelectBitmap(&bmp);
        P::PixelFormatDescriptor pfd{};
        pfd.dwFlags = P::PFD_DRAW_TO_BITMAP | P::PFD_SUPPORT_OPENGL;
        pfd.iPixelType = P::PFD_TYPE_RGBA;
        pfd.cColorBits = 24;
        const int format = P::ChoosePixelFormat(*dc, pfd);
        EXPECT_TRUE(P::SetPixelFormat(*dc, format, pfd));
        context = P::CreateContext(*dc);
        EXPECT_NE(context, nullptr);
    }
    ~Binding24() {
        P::MakeCurrent(nullptr, nullptr);
        P::DeleteContext(context);
    }
    bool Bind() { return P::MakeCurrent(dc.get(), context); }
};

void Clear(P::Color c) {
    glClearColor(c.R / 255.0f, c.G / 255.0f, c.B / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Binds, clears to the colour and releases.
void Draw(Binding24& b, P::Color c) {
    ASSERT_TRUE(b.Bind());
    Clear(c);
    P::MakeCurrent(nullptr, nullptr);
}

// Binds and releases without drawing anything.
void Touch(Binding24& b) {
    ASSERT_TRUE(b.Bind());
    P::MakeCurrent(nullptr, nullptr);
}

}  // namespace

TEST(WorkingBuffer, FramesReachTheBitmapAndHostChangesStayUntilTheNextFrame) {
    P::Bitmap bmp(8, 6, P::PixelFormat::Format24bppRgb);
    Binding24 b(bmp);
    Draw(b, kGreen);
    // The frame is there when the pixels are read, by any accessor.
    EXPECT_EQ(bmp.GetPixel(3, 2), kGreen);
    EXPECT_EQ(bmp.GetRow(5)[1], 255);

    // The host paints a pixel, and through a locked view another; activations that draw
    // nothing keep them.
    bmp.SetPixel(1, 1, kBlue);
    P::BitmapData data = bmp.LockBits(P::ImageLockMode::ReadWrite);
    data.Scan0[2 * 3 + 2] = 255;  // (2, 0) red, B G R in memory
    data.Scan0[2 * 3 + 1] = 0;
    bmp.UnlockBits(data);
    Touch(b);
    Touch(b);
    EXPECT_EQ(bmp.GetPixel(1, 1), kBlue);
    EXPECT_EQ(bmp.GetPixel(2, 0), kRed);
    EXPECT_EQ(bmp.GetPixel(4, 4), kGreen);

    ASSERT_TRUE(b.Bind());
    Clear(kRed);
    // While bound, the bitmap keeps what it had before the activation.
    EXPECT_EQ(bmp.GetPixel(4, 4), kGreen);
    P::MakeCurrent(nullptr, nullptr);
    EXPECT_EQ(bmp.GetPixel(4, 4), kRed);
    EXPECT_EQ(bmp.GetPixel(1, 1), kRed);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(WorkingBuffer, LockedBitmapGetsTheFrameAtOnce) {
    P::Bitmap bmp(4, 4, P::PixelFormat::Format24bppRgb);
    Binding24 b(bmp);
    P::BitmapData data = bmp.LockBits(P::ImageLockMode::ReadOnly);
    Draw(b, kBlue);
    // Read through the view taken before the frame.
    EXPECT_EQ(data.Scan0[0], 255);
    EXPECT_EQ(data.Scan0[2], 0);
    bmp.UnlockBits(data);
}

TEST(WorkingBuffer, TheBitmapOrTheContextMayGoFirst) {
    // The device context goes first: the bitmap still gets the frame.
    auto bmp = std::make_unique<P::Bitmap>(4, 4, P::PixelFormat::Format24bppRgb);
    {
        Binding24 b(*bmp);
        Draw(b, kRed);
    }
    EXPECT_EQ(bmp->GetPixel(0, 0), kRed);

    // The bitmap goes first with a frame waiting for it; a new bitmap, perhaps at the same
    // address, keeps its own pixels.
    Binding24 b(*bmp);
    Draw(b, kGreen);
    b.dc->SelectBitmap(nullptr);
    bmp.reset();
    bmp = std::make_unique<P::Bitmap>(4, 4, P::PixelFormat::Format24bppRgb);
    b.dc->SelectBitmap(bmp.get());
    Touch(b);
    EXPECT_EQ(bmp->GetPixel(0, 0), P::Color(255, 0, 0, 0));
}

TEST(WorkingBuffer, TwoDeviceContextsOnOneBitmapKeepTheLastFrame) {
    P::Bitmap bmp(4, 4, P::PixelFormat::Format24bppRgb);
    Binding24 first(bmp);
    Binding24 second(bmp);
    Draw(first, kBlue);
    Touch(second);
    EXPECT_EQ(bmp.GetPixel(2, 2), kBlue);
    Draw(second, kGreen);
    Touch(first);
    EXPECT_EQ(bmp.GetPixel(3, 3), kGreen);
}

// Readers on several threads at once find the frame waiting: every one of them sees it.
TEST(WorkingBuffer, ReadersOnManyThreadsAllSeeTheFrame) {
    P::Bitmap bmp(256, 256, P::PixelFormat::Format24bppRgb);
    Binding24 b(bmp);
    Draw(b, kBlue);
    const P::Bitmap& view = bmp;
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&view, &wrong, t] {
            for (int y = t; y < 256; y += 4)
                if (view.GetPixel(255 - y, y) != kBlue) ++wrong;
        });
    for (std::thread& r : readers) r.join();
    EXPECT_EQ(wrong.load(), 0);
}
