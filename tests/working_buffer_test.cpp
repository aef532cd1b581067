// The 32-bit working buffer of a 24-bit or 8-bit bitmap. The renderer keeps its own colour
// buffer and writes the working buffer only when it has drawn, so an activation that draws
// nothing must leave the bitmap as the host left it, whoever wrote it last; the buffer is
// filled from the bitmap only when it does not hold the bitmap's pixels already.
#include <ZARazi/GLPaletteManager.h>
#include <ZARazi/Platform/Bitmap.h>
#include <ZARazi/Platform/DeviceContext.h>
#include <ZARazi/Platform/Graphics.h>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Z = Vevoror::Chart::ZARazi;
namespace P = Vevoror::Chart::ZARazi::Platform;

namespace {

const P::Color kBlack = P::Color(255, 0, 0, 0);
const P::Color kGreen = P::Color(255, 0, 255, 0);
const P::Color kBlue = P::Color(255, 0, 0, 255);
const P::Color kRed = P::Color(255, 255, 0, 0);

// The 8-bit renderer's colours, the palette manager's 3-3-2 entries without the fixed colours.
std::vector<P::Color> Palette332() {
    std::vector<P::Color> palette;
    const auto pLogPalette = Z::GLPaletteManager::GetStaticLogPallete(false);
    for (const P::PaletteEntry& e : pLogPalette->palPalEntry)
        palette.emplace_back(255, e.peRed, e.peGreen, e.peBlue);
    return palette;
}

// A memory device context with a context of the bitmap's depth on the bitmap it is given.
struct Binding {
    std::unique_ptr<P::DeviceContext> dc = P::DeviceContext::CreateCompatibleDC();
    P::GLContext* context = nullptr;

    explicit Binding(P::Bitmap& bmp) {
        dc->SelectBitmap(&bmp);
        P::PixelFormatDescriptor pfd{};
        pfd.dwFlags = P::PFD_DRAW_TO_BITMAP | P::PFD_SUPPORT_OPENGL;
        pfd.iPixelType = P::PFD_TYPE_RGBA;
        pfd.cColorBits = uint8_t(P::GetPixelFormatSize(bmp.GetPixelFormat()));
        const int format = P::ChoosePixelFormat(*dc, pfd);
        EXPECT_TRUE(P::SetPixelFormat(*dc, format, pfd));
        context = P::CreateContext(*dc);
        EXPECT_NE(context, nullptr);
    }
    ~Binding() {
        P::MakeCurrent(nullptr, nullptr);
        P::DeleteContext(context);
    }
    // One frame cleared to c.
    void Draw(P::Color c) {
        ASSERT_TRUE(P::MakeCurrent(dc.get(), context));
        glClearColor(c.R / 255.0f, c.G / 255.0f, c.B / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        P::MakeCurrent(nullptr, nullptr);
    }
    // One frame cleared to c with the 2 x 2 pixels of its bottom-left corner in corner.
    void Draw(P::Color c, P::Color corner) {
        ASSERT_TRUE(P::MakeCurrent(dc.get(), context));
        glClearColor(c.R / 255.0f, c.G / 255.0f, c.B / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 2, 2);
        glClearColor(corner.R / 255.0f, corner.G / 255.0f, corner.B / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        P::MakeCurrent(nullptr, nullptr);
    }
    // Binds and releases without drawing anything.
    void Visit() {
        ASSERT_TRUE(P::MakeCurrent(dc.get(), context));
        P::MakeCurrent(nullptr, nullptr);
    }
};

}  // namespace

TEST(WorkingBuffer, HostChangesSurviveActivationsThatDrawNothingUntilTheNextFrame) {
    for (const P::PixelFormat format : {P::PixelFormat::Format24bppRgb, P::PixelFormat::Format8bppIndexed}) {
        SCOPED_TRACE(P::GetPixelFormatSize(format));
        P::Bitmap bmp(8, 6, format);
        if (format == P::PixelFormat::Format8bppIndexed) bmp.SetPalette(Palette332());
        Binding b(bmp);
        // A new bitmap visited before any frame stays black.
        b.Visit();
        EXPECT_EQ(bmp.GetPixel(3, 2), kBlack);
        b.Draw(kGreen);
        EXPECT_EQ(bmp.GetPixel(3, 2), kGreen);
        b.Visit();
        EXPECT_EQ(bmp.GetPixel(3, 2), kGreen);

        // The host writes through each writable accessor; visits keep every change.
        bmp.SetPixel(1, 1, kBlue);
        P::BitmapData data = bmp.LockBits(P::ImageLockMode::ReadWrite);
        const P::Bitmap& view = bmp;
        const int nPixelBytes = P::GetPixelFormatSize(format) / 8;
        const uint8_t* pRed = view.GetRow(0) + 3 * nPixelBytes;
        std::copy(pRed, pRed + nPixelBytes, data.Scan0 + 2 * nPixelBytes);  // (2, 0) as (3, 0)
        bmp.UnlockBits(data);
        bmp.SetPixel(2, 0, kRed);
        b.Visit();
        b.Visit();
        EXPECT_EQ(bmp.GetPixel(1, 1), kBlue);
        EXPECT_EQ(bmp.GetPixel(2, 0), kRed);
        EXPECT_EQ(bmp.GetPixel(4, 4), kGreen);
        // Red through a row: index 7 in 3-3-2, or B, G, R = 0, 0, 255.
        uint8_t* pRow = bmp.GetRow(5);
        if (format == P::PixelFormat::Format8bppIndexed)
            pRow[0] = 0x07;
        else
            pRow[1] = 0, pRow[2] = 255;
        b.Visit();
        EXPECT_EQ(bmp.GetPixel(0, 5), kRed);

        // The next frame replaces everything.
        b.Draw(kRed);
        EXPECT_EQ(bmp.GetPixel(1, 1), kRed);
        EXPECT_EQ(bmp.GetPixel(4, 4), kRed);
    }
}

TEST(WorkingBuffer, UnchangedBitmapIsNotTakenInAgain) {
    P::Bitmap bmp(4, 4, P::PixelFormat::Format24bppRgb);
    Binding b(bmp);
    b.Draw(kBlue);
    // A byte changed behind the bitmap's back (through the read-only view) is not seen: the
    // working buffer already holds the frame, and a visit writes it back unchanged.
    const_cast<uint8_t*>(static_cast<const P::Bitmap&>(bmp).GetRow(0))[0] = 0;
    b.Visit();
    EXPECT_EQ(bmp.GetPixel(0, 0), kBlue);
}

TEST(WorkingBuffer, AnotherBitmapOrAnotherDeviceContextIsTakenIn) {
    // A bitmap written by the host before its first activation keeps the host's pixels.
    {
        P::Bitmap bmp(4, 4, P::PixelFormat::Format24bppRgb);
        bmp.SetPixel(0, 0, kRed);
        Binding b(bmp);
        b.Visit();
        EXPECT_EQ(bmp.GetPixel(0, 0), kRed);
    }
    // The device context's bitmap is replaced by another of the same size, new or written: the
    // buffer that holds the first one's frame is not taken for the second's pixels. The new one
    // may well sit at the old one's address.
    auto bmp = std::make_unique<P::Bitmap>(4, 4, P::PixelFormat::Format24bppRgb);
    Binding b(*bmp);
    b.Draw(kGreen);
    b.dc->SelectBitmap(nullptr);
    bmp.reset();
    bmp = std::make_unique<P::Bitmap>(4, 4, P::PixelFormat::Format24bppRgb);
    b.dc->SelectBitmap(bmp.get());
    b.Visit();
    EXPECT_EQ(bmp->GetPixel(0, 0), kBlack);
    P::Bitmap other(4, 4, P::PixelFormat::Format24bppRgb);
    other.SetPixel(3, 3, kBlue);
    b.dc->SelectBitmap(&other);
    b.Visit();
    EXPECT_EQ(other.GetPixel(3, 3), kBlue);
    EXPECT_EQ(other.GetPixel(0, 0), kBlack);

    // Two device contexts on one bitmap: each visit keeps the other's last frame.
    P::Bitmap shared(4, 4, P::PixelFormat::Format24bppRgb);
    Binding first(shared);
    Binding second(shared);
    first.Draw(kBlue);
    second.Visit();
    EXPECT_EQ(shared.GetPixel(2, 2), kBlue);
    second.Draw(kGreen);
    first.Visit();
    EXPECT_EQ(shared.GetPixel(3, 3), kGreen);
}

namespace {

// Every pixel of the bitmap is c, but the bottom-left 2 x 2 pixels, which are corner.
void ExpectFrame(const std::function<P::Color(int, int)>& read, const P::Bitmap& bmp, P::Color c, P::Color corner) {
    int nWrong = 0;
    for (int y = 0; y < bmp.GetHeight(); ++y)
        for (int x = 0; x < bmp.GetWidth(); ++x) {
            const P::Color want = (x < 2 && y >= bmp.GetHeight() - 2) ? corner : c;
            if (read(x, y) != want && nWrong++ < 3) ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
        }
    EXPECT_EQ(nWrong, 0);
}

P::Color Decode(const uint8_t* pRow, int x, const P::Bitmap& bmp) {
    if (bmp.GetPixelFormat() == P::PixelFormat::Format8bppIndexed) return bmp.GetPalette()[pRow[x]];
    const uint8_t* p = pRow + x * (P::GetPixelFormatSize(bmp.GetPixelFormat()) / 8);
    return P::Color(255, p[2], p[1], p[0]);
}

}  // namespace

// A frame stays in the renderer's pixels until the bitmap is read; every way of reading it sees
// the frame, in the right row order, right after the release.
TEST(WorkingBuffer, EveryReaderSeesTheFrameAfterTheRelease) {
    using Reader = std::function<std::function<P::Color(int, int)>(P::Bitmap&)>;
    std::vector<std::unique_ptr<P::Bitmap>> keep;
    const std::string path = (std::filesystem::temp_directory_path() / "zarazi-working-buffer.png").string();
    const std::vector<std::pair<const char*, Reader>> readers = {
        {"GetPixel", [](P::Bitmap& b) { return [&b](int x, int y) { return b.GetPixel(x, y); }; }},
        {"const GetRow", [](P::Bitmap& b) {
             const P::Bitmap& v = b;
             return [&v](int x, int y) { return Decode(v.GetRow(y), x, v); };
         }},
        {"const GetBits", [](P::Bitmap& b) {
             const P::Bitmap& v = b;
             const uint8_t* bits = v.GetBits();
             return [&v, bits](int x, int y) {
                 const int stored = v.GetRowOrder() == P::RowOrder::TopDown ? y : v.GetHeight() - 1 - y;
                 return Decode(bits + stored * v.GetStride(), x, v);
             };
         }},
        {"LockBits", [](P::Bitmap& b) {
             P::BitmapData d = b.LockBits(P::ImageLockMode::ReadOnly);
             std::vector<uint8_t> rows;
             for (int y = 0; y < d.Height; ++y) rows.insert(rows.end(), d.Scan0 + y * d.Stride, d.Scan0 + y * d.Stride + b.GetStride());
             b.UnlockBits(d);
             return [&b, rows](int x, int y) { return Decode(rows.data() + y * b.GetStride(), x, b); };
         }},
        {"Clone", [&keep](P::Bitmap& b) {
             keep.push_back(b.Clone(P::PixelFormat::Format32bppArgb));
             P::Bitmap* c = keep.back().get();
             return [c](int x, int y) { return c->GetPixel(x, y); };
         }},
        {"copy into 24-bit", [&keep](P::Bitmap& b) {
             keep.push_back(std::make_unique<P::Bitmap>(b.GetWidth(), b.GetHeight(), P::PixelFormat::Format24bppRgb));
             P::Bitmap* c = keep.back().get();
             P::Graphics::FromImage(*c)->CopyImage(b, 0, 0, 0, 0, b.GetWidth(), b.GetHeight());
             return [c](int x, int y) { return c->GetPixel(x, y); };
         }},
        {"copy into 32-bit", [&keep](P::Bitmap& b) {
             keep.push_back(std::make_unique<P::Bitmap>(b.GetWidth(), b.GetHeight(), P::PixelFormat::Format32bppArgb));
             P::Bitmap* c = keep.back().get();
             P::Graphics::FromImage(*c)->CopyImage(b, 0, 0, 0, 0, b.GetWidth(), b.GetHeight());
             return [c](int x, int y) { return c->GetPixel(x, y); };
         }},
        {"Save", [&keep, path](P::Bitmap& b) {
             b.Save(path);
             keep.push_back(P::Bitmap::FromFile(path));
             P::Bitmap* c = keep.back().get();
             return [c](int x, int y) { return c->GetPixel(x, y); };
         }},
    };
    for (const P::PixelFormat format : {P::PixelFormat::Format24bppRgb, P::PixelFormat::Format8bppIndexed}) {
        for (const P::RowOrder order : {P::RowOrder::TopDown, P::RowOrder::BottomUp}) {
            // 9 pixels wide: rows are packed four pixels at a time, with the rest one by one.
            P::Bitmap bmp(9, 6, format, order);
            if (format == P::PixelFormat::Format8bppIndexed) bmp.SetPalette(Palette332());
            Binding b(bmp);
            P::Color c = kGreen;
            for (const auto& [name, reader] : readers) {
                SCOPED_TRACE(std::string(name) + " of " + std::to_string(P::GetPixelFormatSize(format)) + " bits, " +
                             (order == P::RowOrder::TopDown ? "top-down" : "bottom-up"));
                // A new frame before every reader, so that each meets a frame that is not in the
                // bitmap's own pixels yet; the previous frame was read already.
                c = c == kGreen ? kBlue : kGreen;
                b.Draw(c, kRed);
                ExpectFrame(reader(bmp), bmp, c, kRed);
            }
        }
    }
    std::filesystem::remove(path);
}

TEST(WorkingBuffer, FramesOfTwoBitmapsThroughOneDeviceContextReachEachBitmap) {
    for (const P::PixelFormat format : {P::PixelFormat::Format24bppRgb, P::PixelFormat::Format8bppIndexed}) {
        SCOPED_TRACE(P::GetPixelFormatSize(format));
        P::Bitmap first(8, 6, format), second(8, 6, format);
        if (format == P::PixelFormat::Format8bppIndexed) first.SetPalette(Palette332()), second.SetPalette(Palette332());
        Binding b(first);
        const auto get = [](const P::Bitmap& bmp) { return [&bmp](int x, int y) { return bmp.GetPixel(x, y); }; };
        // Neither is read between the frames: the second frame takes the buffer from the first.
        b.Draw(kGreen, kRed);
        b.dc->SelectBitmap(&second);
        b.Draw(kBlue, kGreen);
        ExpectFrame(get(first), first, kGreen, kRed);
        ExpectFrame(get(second), second, kBlue, kGreen);
        // Alternately, each read after the other's frame.
        b.dc->SelectBitmap(&first);
        b.Draw(kRed, kBlue);
        b.dc->SelectBitmap(&second);
        b.Visit();
        ExpectFrame(get(first), first, kRed, kBlue);
        ExpectFrame(get(second), second, kBlue, kGreen);
        b.dc->SelectBitmap(&first);
        b.Visit();
        ExpectFrame(get(first), first, kRed, kBlue);
        // Selected while current: the context follows the new bitmap, and the first keeps its frame.
        ASSERT_TRUE(P::MakeCurrent(b.dc.get(), b.context));
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        b.dc->SelectBitmap(&second);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        P::MakeCurrent(nullptr, nullptr);
        ExpectFrame(get(second), second, kRed, kRed);
        ExpectFrame(get(first), first, kGreen, kGreen);
    }
}

TEST(WorkingBuffer, AFrameOutlivesItsDeviceContextAndABitmapMayGoFirst) {
    for (const P::PixelFormat format : {P::PixelFormat::Format24bppRgb, P::PixelFormat::Format8bppIndexed}) {
        SCOPED_TRACE(P::GetPixelFormatSize(format));
        P::Bitmap bmp(8, 6, format);
        if (format == P::PixelFormat::Format8bppIndexed) bmp.SetPalette(Palette332());
        {
            Binding b(bmp);
            b.Draw(kBlue, kGreen);
        }
        ExpectFrame([&bmp](int x, int y) { return bmp.GetPixel(x, y); }, bmp, kBlue, kGreen);

        // A bitmap destroyed with its frame unread: the device context renders on into another.
        auto gone = std::make_unique<P::Bitmap>(8, 6, format);
        Binding b(*gone);
        b.Draw(kRed, kBlue);
        b.dc->SelectBitmap(nullptr);
        gone.reset();
        P::Bitmap next(8, 6, format);
        if (format == P::PixelFormat::Format8bppIndexed) next.SetPalette(Palette332());
        b.dc->SelectBitmap(&next);
        b.Visit();
        EXPECT_EQ(next.GetPixel(0, 0), kBlack);
        b.Draw(kGreen, kRed);
        ExpectFrame([&next](int x, int y) { return next.GetPixel(x, y); }, next, kGreen, kRed);
    }
}
