// Tests of the platform bitmap (layout, row order, pixel access, locking, palettes, conversion,
// PNG files) and of the checked colour constructor.
#include <ZARazi/Platform/Bitmap.h>
#include "tests/BitmapTestSupport.h"
#include <ZARazi/Platform/Exceptions.h>
#include <ZARazi/Platform/PngRowWriter.h>
#include <ZARazi/Platform/Serialization.h>

#include "platform/OutputFile.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Vevoror::Chart::ZARazi::Platform;
using namespace ZARaziTest;
namespace fs = std::filesystem;

namespace {

// Tests cross these four formats with both row orders. The save test counts 8 files from that
// product, so a new format here changes that number too.
const PixelFormat kFormats[] = {PixelFormat::Format24bppRgb, PixelFormat::Format32bppRgb,
                                PixelFormat::Format32bppArgb, PixelFormat::Format8bppIndexed};
const RowOrder kOrders[] = {RowOrder::TopDown, RowOrder::BottomUp};


// Returns an AssertionResult instead of a bool so that a failed EXPECT_TRUE prints both colours.
// The measured colour goes first, or the message reads the wrong way round.
testing::AssertionResult SameColor(Color actual, Color expected) {
    if (actual == expected) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "got " << Text(actual) << ", expected " << Text(expected);
}


// Distinct colours with partial alpha, so that every conversion shows.
Color Pattern(int x, int y) {
    // The arguments are alpha, red, green, blue. Pattern(2, 1) is (145, 90, 155, 17). Over the 5
    // by 3 bitmaps no channel leaves 0..255; in larger pictures the casts wrap modulo 256.
    return Color(uint8_t(60 + 37 * x + 11 * y), uint8_t(10 + 40 * x), uint8_t(200 - 45 * y), uint8_t(7 * x * y + 3));
}

// SetPixel converts to the bitmap's format, so a lossy format does not give Pattern back. Tests
// compare with Stored(format, ...) or with the bitmap's own GetPixel instead.
void FillPattern(Bitmap& bitmap) {
    for (int y = 0; y < bitmap.GetHeight(); ++y)
        for (int x = 0; x < bitmap.GetWidth(); ++x) bitmap.SetPixel(x, y, Pattern(x, y));
}

}  // namespace

TEST(ColorTest, FromArgbCheckedAcceptsByteRangeOnly) {
    EXPECT_EQ(Color::FromArgbChecked(0, 0, 0, 0), Color(0, 0, 0, 0));
    EXPECT_EQ(Color::FromArgbChecked(255, 1, 128, 255), Color(255, 1, 128, 255));
    // Each row puts one component out of range and leaves the others valid, so every channel needs
    // its own check. The check must come before narrowing to a byte, where 256 would turn into a
    // valid 0.
    const int arrBad[][4] = {{-1, 0, 0, 0}, {256, 0, 0, 0}, {0, -1, 0, 0}, {0, 256, 0, 0},
                             {0, 0, -1, 0}, {0, 0, 256, 0}, {0, 0, 0, -1}, {0, 0, 0, 1000}};
    for (const auto& c : arrBad) {
        SCOPED_TRACE(testing::Message() << c[0] << ", " << c[1] << ", " << c[2] << ", " << c[3]);
        EXPECT_THROW(Color::FromArgbChecked(c[0], c[1], c[2], c[3]), std::invalid_argument);
    }
}

TEST(BitmapLayoutTest, NewBitmapIsZeroWithPaddedRowsAndGrayPalette) {
    struct Case {
        PixelFormat format;
        int32_t nWidth;
        int32_t nStride;
    };
    // Rows are padded up to a multiple of 4 bytes. A 24-bit row of 5 pixels needs 15 bytes and
    // takes 16; one of 4 pixels needs exactly 12 and gets no padding.
    const Case arrCases[] = {{PixelFormat::Format24bppRgb, 1, 4},    {PixelFormat::Format24bppRgb, 3, 12},
                             {PixelFormat::Format24bppRgb, 4, 12},   {PixelFormat::Format24bppRgb, 5, 16},
                             {PixelFormat::Format32bppRgb, 3, 12},   {PixelFormat::Format32bppArgb, 7, 28},
                             {PixelFormat::Format8bppIndexed, 1, 4}, {PixelFormat::Format8bppIndexed, 5, 8}};
    for (const Case& c : arrCases) {
        for (RowOrder order : kOrders) {
            SCOPED_TRACE(testing::Message() << Name(c.format) << " " << Name(order) << " width " << c.nWidth);
            Bitmap bitmap(c.nWidth, 3, c.format, order);
            EXPECT_EQ(bitmap.GetStride(), c.nStride);
            EXPECT_EQ(bitmap.GetSize(), Size(c.nWidth, 3));
            // The comparison covers stride times height, so the padding bytes have to be zero as
            // well as the pixels.
            const std::vector<uint8_t> arrZero(size_t(c.nStride) * 3, 0);
            EXPECT_EQ(std::memcmp(bitmap.GetBits(), arrZero.data(), arrZero.size()), 0);
            if (c.format == PixelFormat::Format8bppIndexed) {
                ASSERT_EQ(bitmap.GetPalette().size(), 256u);
                EXPECT_EQ(bitmap.GetPalette()[0], Color(255, 0, 0, 0));
                // The default palette of an indexed bitmap is a ramp in which index i is the
                // opaque gray (i, i, i).
                EXPECT_EQ(bitmap.GetPalette()[200], Color(255, 200, 200, 200));
            } else {
                EXPECT_TRUE(bitmap.GetPalette().empty());
            }
        }
    }
    EXPECT_EQ(GetPixelFormatSize(PixelFormat::Format24bppRgb), 24);
    EXPECT_EQ(GetPixelFormatSize(PixelFormat::Format32bppRgb), 32);
    EXPECT_EQ(GetPixelFormatSize(PixelFormat::Format32bppArgb), 32);
    EXPECT_EQ(GetPixelFormatSize(PixelFormat::Format8bppIndexed), 8);
}

TEST(BitmapLayoutTest, RejectsBadSizesWithTheRightError) {
    // A zero or negative side is a bad argument, whereas a positive size that cannot be held is
    // reported as out of memory. INT32_MIN is included because negating it overflows.
    const int32_t arrNonPositive[][2] = {{0, 1}, {1, 0}, {-1, 4}, {4, -1}, {INT32_MIN, INT32_MIN}};
    for (const auto& s : arrNonPositive) {
        SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1]);
        EXPECT_THROW(Bitmap(s[0], s[1], PixelFormat::Format32bppArgb), ArgumentException);
    }
    struct TooLarge {
        int32_t nWidth;
        int32_t nHeight;
        PixelFormat format;
    };
    // At 4 bytes a pixel, 65536 pixels make a row of 262144 bytes, and 16384 such rows are exactly
    // 4 GiB, so the 16385th is too many. In the last case 715827883 * 3 = 2147483649, just over
    // INT32_MAX. The products have to be formed in 64 bits, or they wrap and look acceptable.
    const TooLarge arrTooLarge[] = {
        {65536, 16385, PixelFormat::Format32bppArgb},        // one row past the 4 GiB limit
        {INT32_MAX, INT32_MAX, PixelFormat::Format8bppIndexed},
        {715827883, 1, PixelFormat::Format24bppRgb},         // under 4 GiB, but a row too long for the stride
    };
    for (const TooLarge& s : arrTooLarge) {
        SCOPED_TRACE(testing::Message() << s.nWidth << "x" << s.nHeight << " " << Name(s.format));
        EXPECT_THROW(Bitmap(s.nWidth, s.nHeight, s.format), OutOfMemoryException);
    }
}

// The byte layout of each format, and where rows live for each row order.
TEST(BitmapPixelTest, StoresPixelsInFormatLayoutAndRowOrder) {
    const Color color(0x80, 0x11, 0x22, 0x33);
    const Color gray(255, 0x44, 0x44, 0x44);
    for (PixelFormat format : kFormats) {
        const bool bIndexed = format == PixelFormat::Format8bppIndexed;
        // An indexed bitmap can hold only palette colours. Gray 0x44 is in the default ramp at
        // index 0x44, which makes the expected byte exact.
        const Color c = bIndexed ? gray : color;
        std::vector<uint8_t> arrExpected;
        switch (format) {
        case PixelFormat::Format24bppRgb: arrExpected = {0x33, 0x22, 0x11}; break;
        // The alpha of 0x80 is dropped here and the fourth byte is written as 0xff, unlike in the
        // Argb format, which keeps it.
        case PixelFormat::Format32bppRgb: arrExpected = {0x33, 0x22, 0x11, 0xff}; break;
        case PixelFormat::Format32bppArgb: arrExpected = {0x33, 0x22, 0x11, 0x80}; break;
        case PixelFormat::Format8bppIndexed: arrExpected = {0x44}; break;
        }
        const size_t nPixelBytes = arrExpected.size();
        for (RowOrder order : kOrders) {
            SCOPED_TRACE(testing::Message() << Name(format) << " " << Name(order));
            Bitmap bitmap(3, 2, format, order);
            bitmap.SetPixel(0, 0, c);  // top left
            bitmap.SetPixel(2, 1, c);  // bottom right
            const bool bTopDown = order == RowOrder::TopDown;
            // With two rows, the top one is at the start of memory for top-down and one stride
            // further on for bottom-up.
            const uint8_t* pTop = bTopDown ? bitmap.GetBits() : bitmap.GetBits() + bitmap.GetStride();
            const uint8_t* pBottom = bTopDown ? bitmap.GetBits() + bitmap.GetStride() : bitmap.GetBits();
            EXPECT_EQ(bitmap.GetRow(0), pTop);
            EXPECT_EQ(bitmap.GetRow(1), pBottom);
            EXPECT_EQ(std::vector<uint8_t>(pTop, pTop + nPixelBytes), arrExpected);
            EXPECT_EQ(std::vector<uint8_t>(pBottom + 2 * nPixelBytes, pBottom + 3 * nPixelBytes), arrExpected);
            // Pixel (2, 0) was never written. A nonzero byte here would mean that the write to (2,
            // 1) had landed in the wrong row.
            EXPECT_EQ(pTop[2 * nPixelBytes], 0);

            BitmapData data = bitmap.LockBits(ImageLockMode::ReadOnly);
            EXPECT_EQ(data.Scan0, pTop);
            // Scan0 points at the top image row for either order, and the sign of the stride gives
            // the direction. For 24 bits and bottom-up, Scan0 is 12 bytes into the buffer and the
            // stride is -12, so adding them leads to the bottom row at its start.
            EXPECT_EQ(data.Stride, order == RowOrder::TopDown ? bitmap.GetStride() : -bitmap.GetStride());
            EXPECT_EQ(data.Scan0 + data.Stride, pBottom);
            EXPECT_EQ(data.Width, 3);
            EXPECT_EQ(data.Height, 2);
            EXPECT_EQ(data.Format, format);
            bitmap.UnlockBits(data);

            EXPECT_TRUE(SameColor(bitmap.GetPixel(0, 0), Stored(format, c)));
            EXPECT_TRUE(SameColor(bitmap.GetPixel(2, 1), Stored(format, c)));
            // A pixel left at zero bytes still reads back by the rules of its format, so the
            // expectation goes through Stored as well.
            EXPECT_TRUE(SameColor(bitmap.GetPixel(1, 0), Stored(format, Color(0, 0, 0, 0))));
        }
    }
}

TEST(BitmapPixelTest, RoundTripsEveryPixelInEveryFormat) {
    for (PixelFormat format : kFormats) {
        for (RowOrder order : kOrders) {
            SCOPED_TRACE(testing::Message() << Name(format) << " " << Name(order));
            Bitmap bitmap(5, 3, format, order);
            FillPattern(bitmap);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x) {
                    // Reading starts only after all 15 pixels are written, so a pixel that
                    // overwrites a neighbour or a neighbouring row shows up as a wrong colour.
                    EXPECT_TRUE(SameColor(bitmap.GetPixel(x, y), Stored(format, Pattern(x, y))));
                }
        }
    }
}

TEST(BitmapPixelTest, PixelsOutsideTheImageAreRefused) {
    Bitmap bitmap(3, 2, PixelFormat::Format24bppRgb, RowOrder::BottomUp);
    // The valid range is 0 to width - 1 and 0 to height - 1. The points (3, 0) and (0, 2) are the
    // first ones past each end, and unchecked, (3, 0) would fall into the row's padding.
    const int32_t arrOutside[][2] = {{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {INT32_MIN, INT32_MAX}};
    for (const auto& p : arrOutside) {
        SCOPED_TRACE(testing::Message() << p[0] << ", " << p[1]);
        EXPECT_THROW(bitmap.GetPixel(p[0], p[1]), ArgumentException);
        EXPECT_THROW(bitmap.SetPixel(p[0], p[1], Color()), ArgumentException);
    }
    EXPECT_THROW(bitmap.GetRow(2), ArgumentException);
    EXPECT_THROW(bitmap.GetRow(-1), ArgumentException);
}

TEST(BitmapLockTest, LockedViewWritesThroughAndLocksOnce) {
    Bitmap bitmap(2, 3, PixelFormat::Format32bppArgb, RowOrder::BottomUp);
    BitmapData data = bitmap.LockBits(ImageLockMode::ReadWrite);
    // A second lock is refused even for reading. The refusal must leave the first lock intact,
    // since the loop below still writes through it and then unlocks it.
    EXPECT_THROW(bitmap.LockBits(ImageLockMode::ReadOnly), std::logic_error);
    // Walking down with the (negative) stride from Scan0 visits the image top to bottom.
    for (int y = 0; y < 3; ++y) {
        // The offset is signed because the stride is -8 here: y = 2 goes back 16 bytes from Scan0,
        // to the start of the buffer. The 4 skips to the second pixel, whose byte 0 is blue and
        // byte 3 alpha.
        uint8_t* pPixel = data.Scan0 + ptrdiff_t(y) * data.Stride + 4;
        pPixel[0] = uint8_t(y);
        pPixel[3] = 255;
    }
    bitmap.UnlockBits(data);
    for (int y = 0; y < 3; ++y) EXPECT_TRUE(SameColor(bitmap.GetPixel(1, y), Color(255, 0, 0, uint8_t(y))));
    // The lock was already released, so a second release is an error and not a silent no-op. The
    // bitmap can still be locked again afterwards.
    EXPECT_THROW(bitmap.UnlockBits(data), std::logic_error);
    BitmapData again = bitmap.LockBits(ImageLockMode::WriteOnly);
    EXPECT_EQ(again.Scan0, bitmap.GetRow(0));
    bitmap.UnlockBits(again);
}

TEST(BitmapPaletteTest, IndexedPixelsUseTheNearestPaletteEntry) {
    Bitmap bitmap(4, 1, PixelFormat::Format8bppIndexed);
    // Entries 2 and 3 differ in alpha alone, which makes the third pixel below show that alpha
    // counts towards the distance.
    const std::vector<Color> palette = {Color(255, 0, 0, 0), Color(255, 250, 0, 0), Color(255, 0, 0, 250),
                                        Color(0, 0, 0, 250)};
    bitmap.SetPalette(palette);
    EXPECT_EQ(bitmap.GetPalette(), palette);
    // In squared distance, entry 1 is 50² + 30² + 20² = 3800 away and entry 0 is 41300 away, so
    // index 1 is stored.
    bitmap.SetPixel(0, 0, Color(255, 200, 30, 20));
    bitmap.SetPixel(1, 0, Color(255, 10, 10, 200));
    // Same colour as the pixel before but with alpha 10. Entry 3 is 10 away in alpha and entry 2
    // is 245 away, so the index becomes 3.
    bitmap.SetPixel(2, 0, Color(10, 10, 10, 200));
    bitmap.SetPixel(3, 0, Color(255, 20, 20, 20));
    EXPECT_EQ(std::vector<uint8_t>(bitmap.GetBits(), bitmap.GetBits() + 4), (std::vector<uint8_t>{1, 2, 3, 0}));
    EXPECT_TRUE(SameColor(bitmap.GetPixel(0, 0), palette[1]));
    EXPECT_TRUE(SameColor(bitmap.GetPixel(2, 0), palette[3]));

    // A palette shorter than the indices in use must not be read past its end.
    bitmap.GetBits()[1] = 200;
    // Index 200 with only four entries reads as opaque black.
    EXPECT_TRUE(SameColor(bitmap.GetPixel(1, 0), Color(255, 0, 0, 0)));

    // An 8-bit index reaches 256 entries at most. The refused call must leave the earlier palette
    // in place, which the next line checks.
    EXPECT_THROW(bitmap.SetPalette(std::vector<Color>(257)), ArgumentException);
    EXPECT_EQ(bitmap.GetPalette(), palette);
    Bitmap rgb(1, 1, PixelFormat::Format24bppRgb);
    EXPECT_THROW(rgb.SetPalette(palette), ArgumentException);
    EXPECT_TRUE(rgb.GetPalette().empty());
}

TEST(BitmapCloneTest, ConvertsBetweenEveryFormatAndRowOrder) {
    for (PixelFormat from : kFormats) {
        // The source is bottom-up while the copies take both orders, so a clone that copied memory
        // blocks without regard to row order would come out upside down for top-down.
        Bitmap source(5, 3, from, RowOrder::BottomUp);
        FillPattern(source);
        for (PixelFormat to : kFormats) {
            for (RowOrder order : kOrders) {
                SCOPED_TRACE(testing::Message() << Name(from) << " -> " << Name(to) << " " << Name(order));
                const std::unique_ptr<Bitmap> pCopy = source.Clone(to, order);
                ASSERT_EQ(pCopy->GetSize(), source.GetSize());
                EXPECT_EQ(pCopy->GetPixelFormat(), to);
                EXPECT_EQ(pCopy->GetRowOrder(), order);
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < 5; ++x)
                        EXPECT_TRUE(SameColor(pCopy->GetPixel(x, y), Stored(to, source.GetPixel(x, y))));
            }
        }
    }
}

TEST(BitmapCloneTest, IndexedCopyKeepsPaletteAndIndices) {
    Bitmap source(2, 1, PixelFormat::Format8bppIndexed);
    // Entries 0 and 1 are equal on purpose. A copy that looked each colour up again could turn
    // index 1 into 0; copying the indices keeps it.
    source.SetPalette({Color(255, 9, 9, 9), Color(255, 9, 9, 9), Color(128, 200, 0, 0)});
    source.GetBits()[0] = 1;
    source.GetBits()[1] = 2;
    const auto pIndexed = source.Clone(PixelFormat::Format8bppIndexed, RowOrder::BottomUp);
    EXPECT_EQ(pIndexed->GetPalette(), source.GetPalette());
    EXPECT_EQ(pIndexed->GetBits()[0], 1);
    EXPECT_EQ(pIndexed->GetBits()[1], 2);
    const auto pArgb = source.Clone(PixelFormat::Format32bppArgb);
    EXPECT_TRUE(SameColor(pArgb->GetPixel(1, 0), Color(128, 200, 0, 0)));
    // Conversion to 8 bits picks the nearest gray: the rounded mean of R, G, B.
    Bitmap rgb(2, 1, PixelFormat::Format24bppRgb);
    // The sums are 70 and 71. 70 / 3 = 23.33 rounds to 23 and 71 / 3 = 23.67 rounds to 24, so the
    // pair catches both truncation and rounding up.
    rgb.SetPixel(0, 0, Color(255, 10, 20, 40));
    rgb.SetPixel(1, 0, Color(255, 10, 20, 41));
    const auto pGray = rgb.Clone(PixelFormat::Format8bppIndexed);
    EXPECT_EQ(pGray->GetBits()[0], 23);
    EXPECT_EQ(pGray->GetBits()[1], 24);
}

namespace {

// Gives each test a new directory of its own. That lets the tests list the whole directory and
// treat any unexpected name as a leftover of the saver.
class BitmapPngTest : public testing::Test {
protected:
    void SetUp() override {
        std::string sTemplate = (fs::temp_directory_path() / "zarazi-png-XXXXXX").string();
        // mkdtemp replaces the six X characters inside the buffer it is given, so the string holds
        // the real path only after this call.
        ASSERT_NE(::mkdtemp(sTemplate.data()), nullptr);
        m_sDir = sTemplate;
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed clean-up from throwing out of TearDown.
        fs::remove_all(m_sDir, ec);
    }
    std::string PathOf(const std::string& sName) const { return (fs::path(m_sDir) / sName).string(); }
    std::vector<std::string> DirectoryEntries() const {
        std::vector<std::string> arrNames;
        // Lists one level only, links and subdirectories included, in whatever order the system
        // gives. Sort the result before comparing more than one name.
        for (const auto& e : fs::directory_iterator(m_sDir)) arrNames.push_back(e.path().filename().string());
        return arrNames;
    }

    std::string m_sDir;
};

// A file that cannot be opened gives an empty vector, not an error, so callers that rely on the
// contents check the size.
std::vector<uint8_t> ReadBytes(const std::string& sPath) {
    std::ifstream in(sPath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Opening for output truncates, so an existing file is replaced and not appended to.
void WriteBytes(const std::string& sPath, const std::vector<uint8_t>& arrBytes) {
    std::ofstream out(sPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(arrBytes.data()), std::streamsize(arrBytes.size()));
}

// The CRC-32 that PNG chunks carry, computed bit by bit with the lowest bit first. Both the
// all-ones start value and the final inversion belong to it; leaving out either makes readers
// reject the chunk.
uint32_t Crc32(const uint8_t* p, size_t n) {
    uint32_t nCrc = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) {
        nCrc ^= p[i];
        // 0u - (nCrc & 1) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) nCrc = (nCrc >> 1) ^ (0xedb88320u & (0u - (nCrc & 1)));
    }
    return ~nCrc;
}

// PNG stores its integers with the high byte first. 65536 becomes 00 01 00 00.
void PutBigEndian(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// A PNG written by libpng with settings the library itself never writes.
struct PngSettings {
    int nColorType;
    int nBitDepth;
    bool bInterlaced;
    // The pointers in this struct are borrowed and must stay valid until WriteRawPng returns. Null
    // means that the matching chunk is left out.
    const png_color* pPalette;
    int nPaletteSize;
    const png_byte* pPaletteAlpha;
    // May be smaller than the palette size; the colours past it are then opaque.
    int nPaletteAlphaSize;
    const png_color_16* pTransparentColor;
};

// Writes a whole PNG through libpng and returns false if libpng reports an error. The file stays
// open either way, and closing it is the caller's task.
bool WriteRawPng(std::FILE* pFile, int nWidth, int nHeight, const PngSettings& s, png_bytepp ppRows) {
    png_structp pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pInfo = png_create_info_struct(pPng);
    // libpng reports errors by jumping back to this point. pPng and pInfo are set before setjmp
    // and not changed until the clean-up, so they are still valid after the jump. C++ objects with
    // destructors should not be created between here and the end, since the jump would skip them.
    if (setjmp(png_jmpbuf(pPng))) {
        png_destroy_write_struct(&pPng, &pInfo);
        return false;
    }
    png_init_io(pPng, pFile);
    png_set_IHDR(pPng, pInfo, png_uint_32(nWidth), png_uint_32(nHeight), s.nBitDepth, s.nColorType,
                 s.bInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette and the transparency have to be set before png_write_info, which writes those
    // chunks ahead of the image data.
    if (s.pPalette) png_set_PLTE(pPng, pInfo, s.pPalette, s.nPaletteSize);
    if (s.pPaletteAlpha || s.pTransparentColor) {
        png_set_tRNS(pPng, pInfo, s.pPaletteAlpha, s.nPaletteAlphaSize, s.pTransparentColor);
    }
    png_write_info(pPng, pInfo);
    // Takes complete rows even for an interlaced picture, as libpng runs the Adam7 passes over
    // them itself.
    png_write_image(pPng, ppRows);
    png_write_end(pPng, pInfo);
    png_destroy_write_struct(&pPng, &pInfo);
    return true;
}

// Packs integer samples into a PNG row of the given bit depth (16-bit samples big-endian).
std::vector<png_byte> PackSamples(const std::vector<int>& arrSamples, int nBitDepth) {
    std::vector<png_byte> arrRow;
    if (nBitDepth >= 8) {
        for (int v : arrSamples) {
            if (nBitDepth == 16) arrRow.push_back(png_byte(v >> 8));
            arrRow.push_back(png_byte(v));
        }
        return arrRow;
    }
    // The bit count is rounded up to whole bytes: nine 1-bit samples take 2 bytes, and nine 4-bit
    // samples take 5. The zero fill matters because the samples are merged in with OR.
    arrRow.assign((arrSamples.size() * size_t(nBitDepth) + 7) / 8, 0);
    for (size_t i = 0; i < arrSamples.size(); ++i) {
        const size_t nBit = i * size_t(nBitDepth);
        // The first sample goes into the highest bits. At 4 bits, sample 0 is shifted by 4 and
        // sample 1 by 0 within the same byte. A value too large for the depth would spill into its
        // neighbour.
        arrRow[nBit / 8] |= png_byte(arrSamples[i] << (8 - nBitDepth - int(nBit % 8)));
    }
    return arrRow;
}

}  // namespace

TEST_F(BitmapPngTest, SaveAndLoadRoundTripEveryFormatAndRowOrder) {
    for (PixelFormat format : kFormats) {
        for (RowOrder order : kOrders) {
            SCOPED_TRACE(testing::Message() << Name(format) << " " << Name(order));
            Bitmap bitmap(5, 3, format, order);
            FillPattern(bitmap);
            // The name differs for each format and order, so no save overwrites another and the
            // count after the loops comes out as 8.
            const std::string sPath = PathOf(std::string(Name(format)) + Name(order) + ".png");
            bitmap.Save(sPath);
            const std::unique_ptr<Bitmap> pLoaded = Bitmap::FromFile(sPath);
            ASSERT_EQ(pLoaded->GetSize(), Size(5, 3));
            // Loading gives one fixed format and row order whatever was saved, so the comparison
            // goes through GetPixel and not through the raw bytes.
            EXPECT_EQ(pLoaded->GetPixelFormat(), PixelFormat::Format32bppArgb);
            EXPECT_EQ(pLoaded->GetRowOrder(), RowOrder::TopDown);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x) EXPECT_TRUE(SameColor(pLoaded->GetPixel(x, y), bitmap.GetPixel(x, y)));
        }
    }
    EXPECT_EQ(DirectoryEntries().size(), 8u) << "a temporary file was left behind";
}

// Flat areas, hard edges, gradients and noise, so that every row filter and both ends of the
// compressor's matching are used.
void FillChartLike(Bitmap& bitmap) {
    uint32_t nSeed = 12345;
    for (int y = 0; y < bitmap.GetHeight(); ++y)
        for (int x = 0; x < bitmap.GetWidth(); ++x) {
            // A linear congruential step with a fixed seed, so that the noise is the same in every
            // run. The unsigned product wraps modulo 2^32 by definition, which a signed type would
            // not guarantee.
            nSeed = nSeed * 1664525u + 1013904223u;
            // Bands are 37 rows high and repeat every 148 rows: flat from row 0, gradients from
            // 37, noise from 74 and blocks 9 pixels wide from 111. A picture with fewer than 112
            // rows does not reach every kind.
            const int nBand = (y / 37) % 4;
            Color c = nBand == 0   ? Color(255, 250, 250, 250)
                      : nBand == 1 ? Color(uint8_t(x * 3), uint8_t(x + y), uint8_t(y), uint8_t(255 - x))
                      : nBand == 2 ? Color(uint8_t(nSeed >> 24), uint8_t(nSeed >> 8), uint8_t(nSeed >> 16), uint8_t(nSeed))
                                   : ((x / 9) % 2 ? Color(200, 20, 90, 160) : Color(255, 0, 0, 0));
            bitmap.SetPixel(x, y, c);
        }
}

// Every level, for a picture of one part and for ones that several threads compress in
// several batches, reads back through libpng as the same pixels.
TEST_F(BitmapPngTest, EveryLevelAndThreadCountDecodesToTheSourcePixels) {
    struct Case {
        int nWidth, nHeight, nThreads;
        PixelFormat format;
        RowOrder order;
    };
    // A thread count of 0 is a valid setting, used here for the tiny pictures, while the negative
    // count at the end of the test is refused.
    const Case arrCases[] = {
        {1, 1, 0, PixelFormat::Format24bppRgb, RowOrder::TopDown},
        {7, 5, 0, PixelFormat::Format32bppArgb, RowOrder::BottomUp},
        {700, 800, 3, PixelFormat::Format24bppRgb, RowOrder::BottomUp},
        {300, 1700, 4, PixelFormat::Format32bppArgb, RowOrder::TopDown},
        {513, 900, 2, PixelFormat::Format8bppIndexed, RowOrder::TopDown},
    };
    for (const Case& c : arrCases) {
        Bitmap bitmap(c.nWidth, c.nHeight, c.format, c.order);
        FillChartLike(bitmap);
        for (int nLevel = 0; nLevel <= 9; ++nLevel) {
            SCOPED_TRACE(testing::Message() << c.nWidth << "x" << c.nHeight << " " << Name(c.format) << " level "
                                            << nLevel << " threads " << c.nThreads);
            PngSaveOptions options;
            options.Level = nLevel;
            options.Threads = c.nThreads;
            const std::string sPath = PathOf("level.png");
            bitmap.Save(sPath, options);
            const std::unique_ptr<Bitmap> pLoaded = Bitmap::FromFile(sPath);
            ASSERT_EQ(pLoaded->GetSize(), bitmap.GetSize());
            int nWrong = 0;
            // Mismatches are counted and checked once. A broken 700 by 800 picture would otherwise
            // print up to 560000 failures.
            for (int y = 0; y < c.nHeight; ++y)
                for (int x = 0; x < c.nWidth; ++x) nWrong += pLoaded->GetPixel(x, y) != bitmap.GetPixel(x, y);
            EXPECT_EQ(nWrong, 0);
        }
    }
    PngSaveOptions bad;
    bad.Level = 10;
    EXPECT_THROW(Bitmap(2, 2, PixelFormat::Format24bppRgb).Save(PathOf("bad.png"), bad), ArgumentException);
    // The level is made valid again so that the next exception can come only from the thread
    // count.
    bad.Level = 4;
    bad.Threads = -1;
    EXPECT_THROW(Bitmap(2, 2, PixelFormat::Format24bppRgb).Save(PathOf("bad.png"), bad), ArgumentException);
    // Both saves used this path, so refused options must not leave a file there.
    EXPECT_FALSE(fs::exists(PathOf("bad.png")));
}

// Rows that arrive in bands of any height, split into batches and parts across the bands.
TEST_F(BitmapPngTest, StreamedRowsDecodeToTheSourcePixels) {
    Bitmap picture(600, 1500, PixelFormat::Format24bppRgb);
    FillChartLike(picture);
    for (int nLevel : {0, 4, 9}) {
        SCOPED_TRACE(testing::Message() << "level " << nLevel);
        PngSaveOptions options;
        options.Level = nLevel;
        options.Threads = 3;
        const std::string sPath = PathOf("stream.png");
        PngRowWriter writer(sPath, options);
        writer.Begin(picture.GetSize());
        // The band has another pixel format than the picture and is stored bottom-up, so the
        // writer has to convert and to take rows in image order, not in memory order.
        Bitmap band(600, 97, PixelFormat::Format32bppRgb, RowOrder::BottomUp);
        for (int y0 = 0; y0 < picture.GetHeight(); y0 += band.GetHeight()) {
            // 1500 rows make 15 bands of 97 and a last one of 45. The rest of that last band still
            // holds pixels of the band before, and passing nRows keeps them out of the file.
            const int nRows = std::min(band.GetHeight(), picture.GetHeight() - y0);
            for (int y = 0; y < nRows; ++y)
                for (int x = 0; x < 600; ++x) band.SetPixel(x, y, picture.GetPixel(x, y0 + y));
            writer.WriteRows(band, nRows);
        }
        // Completes the file. The writer object is still alive when the picture is loaded, so the
        // result must not depend on its destructor.
        writer.End();
        const std::unique_ptr<Bitmap> pLoaded = Bitmap::FromFile(sPath);
        ASSERT_EQ(pLoaded->GetSize(), picture.GetSize());
        int nWrong = 0;
        for (int y = 0; y < picture.GetHeight(); ++y)
            for (int x = 0; x < 600; ++x) nWrong += pLoaded->GetPixel(x, y) != picture.GetPixel(x, y);
        EXPECT_EQ(nWrong, 0);
    }
}

TEST_F(BitmapPngTest, SaveReplacesAnExistingFileWhole) {
    const std::string sPath = PathOf("image.png");
    // Three bytes that are no PNG, so the load below can succeed only if the contents were really
    // replaced.
    WriteBytes(sPath, {'o', 'l', 'd'});
    Bitmap bitmap(300, 200, PixelFormat::Format24bppRgb, RowOrder::BottomUp);
    FillPattern(bitmap);
    bitmap.Save(sPath);
    // Exactly one name may remain; a temporary file beside the target would show up here.
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"image.png"});
    const auto pLoaded = Bitmap::FromFile(sPath);
    // The bottom right pixel is the last of the picture, so it tests that the data is there to the
    // end.
    EXPECT_TRUE(SameColor(pLoaded->GetPixel(299, 199), bitmap.GetPixel(299, 199)));
}

TEST_F(BitmapPngTest, SaveFailureNamesTheFileAndLeavesNothing) {
    Bitmap bitmap(2, 2, PixelFormat::Format32bppArgb);
    // Two ways to fail: the parent directory does not exist, or the target is itself a directory.
    const std::string arrPaths[] = {PathOf("missing-dir/out.png"), m_sDir};
    for (const std::string& sPath : arrPaths) {
        SCOPED_TRACE(sPath);
        try {
            bitmap.Save(sPath);
            ADD_FAILURE() << "no exception";
        } catch (const IOException& e) {
            EXPECT_NE(std::string(e.what()).find(sPath), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(DirectoryEntries().empty());
    // When the target is m_sDir itself, a temporary file made next to it would land in the parent
    // directory, where DirectoryEntries does not look. The loop therefore searches there for names
    // that start with the directory's name and ".tmp"; rfind with position 0 tests just the start.
    const std::string sBesideDir = fs::path(m_sDir).filename().string() + ".tmp";
    for (const auto& e : fs::directory_iterator(fs::path(m_sDir).parent_path())) {
        EXPECT_NE(e.path().filename().string().rfind(sBesideDir, 0), 0u) << "left behind: " << e.path();
    }
}

// The file's permission bits, or -1 when it is missing.
int ModeOf(const std::string& sPath) {
    struct stat st {};
    // stat follows links, so a link reports the mode of its target. The mask also keeps the set-id
    // and sticky bits.
    return ::stat(sPath.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

TEST_F(BitmapPngTest, SaveFollowsLinksAndKeepsModes) {
    Bitmap bitmap(4, 3, PixelFormat::Format24bppRgb);
    FillPattern(bitmap);
    // A link to a file: the link stays, the file receives the picture and keeps its mode.
    WriteBytes(PathOf("real.png"), {'o', 'l', 'd'});
    ASSERT_EQ(::chmod(PathOf("real.png").c_str(), 0640), 0);
    // The relative target is resolved from the directory of the link, not from the working
    // directory of the process. A saver that resolves links itself has to do the same.
    fs::create_symlink("real.png", PathOf("link.png"));
    bitmap.Save(PathOf("link.png"));
    EXPECT_TRUE(fs::is_symlink(PathOf("link.png")));
    EXPECT_TRUE(SameColor(Bitmap::FromFile(PathOf("real.png"))->GetPixel(3, 2), bitmap.GetPixel(3, 2)));
    EXPECT_EQ(ModeOf(PathOf("real.png")), 0640);
    // A link to a name not taken yet: the file is made where the link points.
    fs::create_directory(PathOf("sub"));
    fs::create_symlink("sub/made.png", PathOf("dangling.png"));
    bitmap.Save(PathOf("dangling.png"));
    EXPECT_TRUE(fs::is_symlink(PathOf("dangling.png")));
    // The same picture with the same options gives the same size, which shows that the new file
    // was written in full.
    EXPECT_EQ(fs::file_size(PathOf("sub/made.png")), fs::file_size(PathOf("real.png")));
    // A new file gets 0666 less the umask, as files made by any program.
    const mode_t nOldMask = ::umask(027);
    bitmap.Save(PathOf("new.png"));
    ::umask(nOldMask);
    EXPECT_EQ(ModeOf(PathOf("new.png")), 0640);
    std::vector<std::string> arrEntries = DirectoryEntries();
    std::sort(arrEntries.begin(), arrEntries.end());
    EXPECT_EQ(arrEntries, (std::vector<std::string>{"dangling.png", "link.png", "new.png", "real.png", "sub"}));
    EXPECT_EQ(fs::directory_iterator(PathOf("sub"))->path().filename(), "made.png");
}

// A write that fails half-way (here at the file size limit) leaves the old file and nothing
// beside it.
TEST_F(BitmapPngTest, SaveFailingHalfWayLeavesTheOldFile) {
    const std::string sPath = PathOf("kept.png");
    WriteBytes(sPath, {'o', 'l', 'd'});
    Bitmap bitmap(300, 300, PixelFormat::Format24bppRgb);
    FillPattern(bitmap);
    rlimit oldLimit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    rlimit limit = oldLimit;
    // Only the soft limit is lowered. The hard limit stays, which allows the old value to be
    // restored without privileges.
    limit.rlim_cur = 100;
    // Going over the limit raises SIGXFSZ, which ends the process by default. When it is ignored
    // the write fails with EFBIG instead, so this has to come before the limit is lowered.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::string sError;
    try {
        bitmap.Save(sPath);
    } catch (const IOException& e) {
        // The text is only kept here and checked after the limit is restored, so that the test's
        // own output is not written under a limit of 100 bytes.
        sError = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::signal(SIGXFSZ, oldHandler);
    // The message must hold the quoted path followed by the system's text for EFBIG.
    EXPECT_NE(sError.find("'" + sPath + "': File too large"), std::string::npos) << sError;
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"kept.png"});
    // Still the 3 bytes written at the start.
    EXPECT_EQ(fs::file_size(sPath), 3u);
}

// A save ended by a signal half-way leaves the old file and nothing beside it, on either road:
// through an unnamed file (any signal, SIGKILL too) and, where a file system has none, through a
// named one that SIGTERM and SIGINT remove. A save that completes then replaces the old file and
// keeps its mode on both.
TEST_F(BitmapPngTest, SignalsHalfWayThroughASaveLeaveTheOldFileAndNothingElse) {
    struct Case {
        bool unnamed;
        int signal;
    };
    const std::string sPath = PathOf("kept.png");
    Bitmap band(64, 16, PixelFormat::Format24bppRgb);
    FillPattern(band);
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const Case& c : {Case{true, SIGTERM}, Case{true, SIGINT}, Case{true, SIGKILL}, Case{false, SIGTERM},
                          Case{false, SIGINT}}) {
        SCOPED_TRACE(std::string(c.unnamed ? "unnamed " : "named ") + strsignal(c.signal));
        WriteBytes(sPath, {'o', 'l', 'd'});
        ASSERT_EQ(::chmod(sPath.c_str(), 0640), 0);
        Internal::OutputFile::SetUnnamedFiles(c.unnamed);
        const auto halfWay = [&] {
            // As a command started in the foreground has them (the handler an earlier save put
            // in stays).
            for (int nSignal : {SIGTERM, SIGINT}) {
                struct sigaction old {};
                if (::sigaction(nSignal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) std::signal(nSignal, SIG_DFL);
            }
            PngRowWriter writer(sPath, PngSaveOptions());
            writer.Begin(Size(64, 64));
            writer.WriteRows(band, 16);
            // The named road shows its file until the signal; the unnamed one shows none.
            if (DirectoryEntries().size() != (c.unnamed ? 1u : 2u)) std::_Exit(3);
            ::raise(c.signal);
            std::_Exit(4);
        };
        EXPECT_EXIT(halfWay(), testing::KilledBySignal(c.signal), "");
        EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"kept.png"});
        EXPECT_EQ(ReadBytes(sPath), (std::vector<uint8_t>{'o', 'l', 'd'}));
        PngRowWriter writer(sPath, PngSaveOptions());
        writer.Begin(Size(64, 16));
        writer.WriteRows(band, 16);
        writer.End();
        EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"kept.png"});
        EXPECT_EQ(ModeOf(sPath), 0640);
        EXPECT_TRUE(SameColor(Bitmap::FromFile(sPath)->GetPixel(63, 15), band.GetPixel(63, 15)));
    }
    Internal::OutputFile::SetUnnamedFiles(true);
}

// Devices are written in place and stay devices, with either saver; a device that refuses the
// data fails with the system's reason.
TEST_F(BitmapPngTest, SavesWriteDevicesInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "making device nodes needs root";
    const std::string sNull = PathOf("null"), sFull = PathOf("full");
    // On Linux, character device 1:3 discards what is written to it, and 1:7 fails each write with
    // ENOSPC.
    ASSERT_EQ(::mknod(sNull.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(::mknod(sFull.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    Bitmap bitmap(8, 8, PixelFormat::Format32bppArgb);
    SerializationInfo record;
    record.AddValue("n", int32_t(1));
    // Bitmap and record saving go through the same checks, so both have to handle devices alike.
    const std::function<void(const std::string&)> arrSavers[] = {
        [&](const std::string& sPath) { bitmap.Save(sPath); },
        [&](const std::string& sPath) { record.SaveToFile(sPath); },
    };
    for (const auto& save : arrSavers) {
        EXPECT_NO_THROW(save(sNull));
        try {
            save(sFull);
            ADD_FAILURE() << "no exception";
        } catch (const IOException& e) {
            EXPECT_NE(std::string(e.what()).find("'" + sFull + "': No space left on device"), std::string::npos) << e.what();
        }
        // Renaming a finished temporary file over the path would replace the node with a regular
        // file, which this would catch.
        EXPECT_TRUE(fs::is_character_file(sNull));
        EXPECT_TRUE(fs::is_character_file(sFull));
        EXPECT_EQ(DirectoryEntries().size(), 2u) << "a file was left behind";
    }
}

TEST_F(BitmapPngTest, LoadsPngKindsTheLibraryDoesNotWrite) {
    static const png_color arrPalette[] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
    // Five colours but only three alpha values, so entries 3 and 4 have to load as opaque.
    static const png_byte arrPaletteAlpha[] = {0, 100, 200};
    // The last field is the gray level, so the value 7 is transparent. With samples of x * 20 + y
    // only the pixel (0, 7) has it.
    static const png_color_16 transparentGray = {0, 0, 0, 0, 7};
    struct Case {
        const char* pName;
        PngSettings settings;
        // Returns the channels of one pixel in PNG order, unpacked; expected gives the colour that
        // the loader should produce for the same pixel.
        std::function<std::vector<int>(int, int)> samples;
        std::function<Color(int, int)> expected;
    };
    // The 16-bit samples are multiples of 257, which repeats a byte in both halves: 28 * 257 =
    // 0x1C1C. Dropping the low byte and scaling with rounding then both give 28, so the test does
    // not depend on the method.
    const Case arrCases[] = {
        {"gray 1-bit", {PNG_COLOR_TYPE_GRAY, 1, false, nullptr, 0, nullptr, 0, nullptr},
         [](int x, int y) { return std::vector<int>{(x + y) % 2}; },
         [](int x, int y) { return (x + y) % 2 ? Color(255, 255, 255, 255) : Color(255, 0, 0, 0); }},
        {"gray 8-bit with a transparent value",
         {PNG_COLOR_TYPE_GRAY, 8, false, nullptr, 0, nullptr, 0, &transparentGray},
         [](int x, int y) { return std::vector<int>{x * 20 + y}; },
         [](int x, int y) {
             const uint8_t v = uint8_t(x * 20 + y);
             return Color(v == 7 ? 0 : 255, v, v, v);
         }},
        {"gray and alpha", {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, nullptr, 0, nullptr, 0, nullptr},
         [](int x, int y) { return std::vector<int>{x * 25, y * 30}; },
         [](int x, int y) { return Color(uint8_t(y * 30), uint8_t(x * 25), uint8_t(x * 25), uint8_t(x * 25)); }},
        {"RGB 16-bit", {PNG_COLOR_TYPE_RGB, 16, false, nullptr, 0, nullptr, 0, nullptr},
         [](int x, int y) { return std::vector<int>{x * 28 * 257, y * 28 * 257, 200 * 257}; },
         [](int x, int y) { return Color(255, uint8_t(x * 28), uint8_t(y * 28), 200); }},
        {"palette 4-bit with alpha", {PNG_COLOR_TYPE_PALETTE, 4, false, arrPalette, 5, arrPaletteAlpha, 3, nullptr},
         [](int x, int y) { return std::vector<int>{(x + y) % 5}; },
         [](int x, int y) {
             const int i = (x + y) % 5;
             const png_color& p = arrPalette[i];
             return Color(i < 3 ? arrPaletteAlpha[i] : 255, p.red, p.green, p.blue);
         }},
        {"RGBA interlaced", {PNG_COLOR_TYPE_RGB_ALPHA, 8, true, nullptr, 0, nullptr, 0, nullptr},
         [](int x, int y) { return std::vector<int>{x * 20, y * 20, 99, 50 + x * 10 + y}; },
         [](int x, int y) { return Color(uint8_t(50 + x * 10 + y), uint8_t(x * 20), uint8_t(y * 20), 99); }},
    };
    // Nine is not a multiple of 8, so the 1-bit and 4-bit rows end in a partly filled byte. It
    // also goes one past the 8 by 8 tile of Adam7.
    const int nWidth = 9, nHeight = 9;
    for (const Case& c : arrCases) {
        SCOPED_TRACE(c.pName);
        std::vector<std::vector<png_byte>> arrRows;
        std::vector<png_bytep> arrRowPointers;
        for (int y = 0; y < nHeight; ++y) {
            std::vector<int> arrSamples;
            for (int x = 0; x < nWidth; ++x) {
                const std::vector<int> arrPixel = c.samples(x, y);
                arrSamples.insert(arrSamples.end(), arrPixel.begin(), arrPixel.end());
            }
            arrRows.push_back(PackSamples(arrSamples, c.settings.nBitDepth));
        }
        // The pointers refer to the bytes owned by arrRows, so they are collected once all rows
        // are built and arrRows has to outlive the write.
        for (auto& row : arrRows) arrRowPointers.push_back(row.data());
        const std::string sPath = PathOf("kind.png");
        std::FILE* pFile = std::fopen(sPath.c_str(), "wb");
        ASSERT_NE(pFile, nullptr);
        const bool bWritten = WriteRawPng(pFile, nWidth, nHeight, c.settings, arrRowPointers.data());
        // Closing comes before the check, so the handle is released even when writing failed, and
        // all data is in the file before it is loaded.
        std::fclose(pFile);
        ASSERT_TRUE(bWritten);

        const auto pLoaded = Bitmap::FromFile(sPath);
        ASSERT_EQ(pLoaded->GetSize(), Size(nWidth, nHeight));
        for (int y = 0; y < nHeight; ++y)
            for (int x = 0; x < nWidth; ++x) {
                EXPECT_TRUE(SameColor(pLoaded->GetPixel(x, y), c.expected(x, y))) << x << ", " << y;
            }
    }
}

TEST_F(BitmapPngTest, LoadOfBadFilesThrowsIOExceptionNamingTheFile) {
    Bitmap image(64, 64, PixelFormat::Format32bppArgb);
    FillPattern(image);
    // Noise compresses badly, so that cutting the file in half cuts into the image data.
    for (int i = 0; i < 64 * 64; ++i) image.GetBits()[i * 4 + 1] = uint8_t(i * 2654435761u >> 24);
    image.Save(PathOf("valid.png"));
    const std::vector<uint8_t> arrValid = ReadBytes(PathOf("valid.png"));
    // The fixed offsets and cuts below rely on a file of at least this size.
    ASSERT_GT(arrValid.size(), 200u);

    // The same file with another size in its header (the header checksum made to match).
    const auto withSize = [&arrValid](uint32_t nWidth, uint32_t nHeight) {
        std::vector<uint8_t> arr = arrValid;
        PutBigEndian(&arr[16], nWidth);
        PutBigEndian(&arr[20], nHeight);
        // The signature takes 8 bytes and the chunk length 4, so the header's type starts at 12,
        // the width at 16, the height at 20 and the checksum at 29. The checksum covers the 4 type
        // bytes and 13 data bytes. With a stale one the file would be refused for that, and the
        // size would go untested.
        PutBigEndian(&arr[29], Crc32(&arr[12], 17));
        return arr;
    };
    std::vector<uint8_t> arrCorrupt = arrValid;
    // The -1 leaves out the terminating zero of the literal, which is not part of the chunk name
    // in the file.
    const auto itData = std::search(arrCorrupt.begin(), arrCorrupt.end(), std::begin("IDAT"), std::end("IDAT") - 1);
    ASSERT_NE(itData, arrCorrupt.end());
    // Four bytes are the chunk type, so this changes byte 16 of the compressed data. XOR with a
    // nonzero value always alters the byte, and the chunk's checksum is left as it was.
    itData[20] ^= 0x5a;

    struct Case {
        const char* pName;
        std::vector<uint8_t> arrBytes;
    };
    const std::string sGarbage = "this is not an image, just some text that goes on for a while";
    std::vector<uint8_t> arrSignatureThenGarbage(arrValid.begin(), arrValid.begin() + 8);
    arrSignatureThenGarbage.insert(arrSignatureThenGarbage.end(), sGarbage.begin(), sGarbage.end());
    // The end chunk is 12 bytes: length, type and checksum with no data. Without it all pixels are
    // present, yet the load must still fail. The size 65536 by 16385 is the one that the Bitmap
    // constructor refuses as out of memory; from a file it has to arrive as an IOException.
    const Case arrCases[] = {
        {"empty", {}},
        {"garbage", std::vector<uint8_t>(sGarbage.begin(), sGarbage.end())},
        {"signature then garbage", arrSignatureThenGarbage},
        {"truncated", std::vector<uint8_t>(arrValid.begin(), arrValid.begin() + ptrdiff_t(arrValid.size() / 2))},
        {"truncated before the end chunk", std::vector<uint8_t>(arrValid.begin(), arrValid.end() - 12)},
        {"corrupt image data", arrCorrupt},
        {"absurd size", withSize(100000, 100000)},
        {"just past the size limit", withSize(65536, 16385)},
        {"largest size a header can state", withSize(0x7fffffff, 0x7fffffff)},
    };
    // Only IOException is caught. Any other type leaves the lambda and fails the test, so errors
    // from the decoder or the Bitmap constructor must be translated by the loader.
    const auto expectIOError = [](const std::string& sPath) {
        try {
            Bitmap::FromFile(sPath);
            ADD_FAILURE() << "no exception";
        } catch (const IOException& e) {
            EXPECT_NE(std::string(e.what()).find(sPath), std::string::npos) << e.what();
        }
    };
    for (const Case& c : arrCases) {
        SCOPED_TRACE(c.pName);
        // The case names contain spaces, so the message has to carry the path unchanged to be
        // found.
        const std::string sPath = PathOf(std::string(c.pName) + ".png");
        WriteBytes(sPath, c.arrBytes);
        expectIOError(sPath);
    }
    {
        SCOPED_TRACE("missing");
        expectIOError(PathOf("missing.png"));
    }
    {
        SCOPED_TRACE("a directory");
        expectIOError(m_sDir);
    }
}
