// Image files: JPEG pictures written here with libjpeg, the choice of decoder by content, and bad
// or oversized PNG and JPEG files refused with an error naming them while the texture cache
// stays as it was.
#include "tests/JpegTestSupport.h"
#include "tests/TestSupport.h"
#include "tests/TextureTestSupport.h"

#include <ZARazi/GLImageTexture.h>
#include <ZARazi/GLTextureCollection.h>
#include <ZARazi/Platform/Exceptions.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

using namespace ZARaziTest;
using namespace ZARaziTest::Textures;
using P::Bitmap;
using P::Color;
using P::PixelFormat;
using P::Size;

namespace {

// Four flat 8 × 8 blocks: red, green / blue, a light gray.
std::vector<uint8_t> Quadrants(int x, int y) {
    if (y < 8) return x < 8 ? std::vector<uint8_t>{230, 20, 20} : std::vector<uint8_t>{20, 220, 40};
    return x < 8 ? std::vector<uint8_t>{30, 40, 210} : std::vector<uint8_t>{200, 200, 200};
}

testing::AssertionResult Near(Color actual, Color expected, int nTolerance) {
    const auto off = [&](uint8_t a, uint8_t e) { return std::abs(int(a) - int(e)) > nTolerance; };
    if (off(actual.A, expected.A) || off(actual.R, expected.R) || off(actual.G, expected.G) || off(actual.B, expected.B)) {
        return testing::AssertionFailure() << "(" << int(actual.A) << ", " << int(actual.R) << ", " << int(actual.G)
                                           << ", " << int(actual.B) << ") instead of (" << int(expected.A) << ", "
                                           << int(expected.R) << ", " << int(expected.G) << ", " << int(expected.B) << ")";
    }
    return testing::AssertionSuccess();
}

void PutBigEndian16(std::vector<uint8_t>& arr, size_t i, unsigned v) {
    arr[i] = uint8_t(v >> 8);
    arr[i + 1] = uint8_t(v);
}
void PutBigEndian32(std::vector<uint8_t>& arr, size_t i, uint32_t v) {
    for (int k = 0; k < 4; ++k) arr[i + size_t(k)] = uint8_t(v >> (24 - 8 * k));
}

uint32_t Crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

// The JPEG with another size in its frame header.
std::vector<uint8_t> JpegWithSize(std::vector<uint8_t> arr, unsigned nWidth, unsigned nHeight) {
    for (size_t i = 2; i + 9 < arr.size(); ++i) {
        if (arr[i] == 0xff && (arr[i + 1] == 0xc0 || arr[i + 1] == 0xc2 || arr[i + 1] == 0xc9 || arr[i + 1] == 0xca)) {
            PutBigEndian16(arr, i + 5, nHeight);
            PutBigEndian16(arr, i + 7, nWidth);
            return arr;
        }
    }
    ADD_FAILURE() << "no frame header";
    return arr;
}

// The PNG with another size in its header, the header's checksum made to match.
std::vector<uint8_t> PngWithSize(std::vector<uint8_t> arr, uint32_t nWidth, uint32_t nHeight) {
    PutBigEndian32(arr, 16, nWidth);
    PutBigEndian32(arr, 20, nHeight);
    PutBigEndian32(arr, 29, Crc32(&arr[12], 17));
    return arr;
}

// Where the PNG's chunks start.
std::vector<size_t> PngChunks(const std::vector<uint8_t>& arr) {
    std::vector<size_t> arrStarts;
    for (size_t i = 8; i + 12 <= arr.size(); i += 12 + (size_t(arr[i]) << 24 | size_t(arr[i + 1]) << 16 | size_t(arr[i + 2]) << 8 | arr[i + 3]))
        arrStarts.push_back(i);
    return arrStarts;
}

// The PNG with a tEXt chunk whose checksum is wrong after its header.
std::vector<uint8_t> PngWithDamagedText(std::vector<uint8_t> arr) {
    const std::string sChunk("\0\0\0\7tEXtTitle\0x\0\0\0\0", 19);
    arr.insert(arr.begin() + ptrdiff_t(PngChunks(arr)[1]), sChunk.begin(), sChunk.end());
    return arr;
}

// The PNG with bytes after the compressed stream in its last IDAT chunk.
std::vector<uint8_t> PngWithDataAfterItsStream(std::vector<uint8_t> arr) {
    const std::vector<size_t> arrStarts = PngChunks(arr);
    const size_t nIdat = arrStarts[arrStarts.size() - 2];
    const size_t nLength = size_t(arr[nIdat]) << 24 | size_t(arr[nIdat + 1]) << 16 | size_t(arr[nIdat + 2]) << 8 | arr[nIdat + 3];
    const uint8_t arrExtra[] = {1, 2, 3, 4, 5, 6, 7, 8};
    arr.insert(arr.begin() + ptrdiff_t(nIdat + 8 + nLength), std::begin(arrExtra), std::end(arrExtra));
    PutBigEndian32(arr, nIdat, uint32_t(nLength + sizeof arrExtra));
    PutBigEndian32(arr, nIdat + 8 + nLength + sizeof arrExtra, Crc32(&arr[nIdat + 4], 4 + nLength + sizeof arrExtra));
    return arr;
}

// Pixels that compress badly, and a smooth ramp that compresses well.
std::vector<uint8_t> Noise(int x, int y) {
    const uint32_t h = (uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u) * 2654435761u;
    return std::vector<uint8_t>{uint8_t(h >> 24), uint8_t(h >> 16), uint8_t(h >> 8)};
}
std::vector<uint8_t> Smooth(int x, int y) { return std::vector<uint8_t>{uint8_t(x * 7 / 10), uint8_t(y / 3), uint8_t((x + y) / 8)}; }

// The first n bytes of the file, then an end-of-image marker.
std::vector<uint8_t> JpegCutThenEnded(const std::vector<uint8_t>& arr, size_t n) {
    std::vector<uint8_t> arrCut(arr.begin(), arr.begin() + ptrdiff_t(n));
    if (arrCut.back() == 0xff) arrCut.pop_back();
    arrCut.push_back(0xff);
    arrCut.push_back(0xd9);
    return arrCut;
}

// The JPEG with bytes of its first scan's data flipped.
std::vector<uint8_t> JpegWithDamagedData(std::vector<uint8_t> arr) {
    for (size_t i = 2; i + 3 < arr.size(); ++i) {
        if (arr[i] == 0xff && arr[i + 1] == 0xda) {
            const size_t nData = i + 2 + (size_t(arr[i + 2]) << 8 | arr[i + 3]);
            for (size_t k = nData + 4; k < nData + 40 && k + 2 < arr.size(); k += 3) arr[k] = uint8_t(arr[k] ^ 0x5a);
            return arr;
        }
    }
    ADD_FAILURE() << "no scan";
    return arr;
}

}  // namespace

TEST(JpegFile, ColourGrayProgressiveAndCmykPicturesLoad) {
    ScratchDirectory dir;
    struct Case {
        const char* pName;
        JpegSettings settings;
        std::function<std::vector<uint8_t>(int, int)> samples;
        std::function<Color(int, int)> expected;
    };
    const auto rgb = [](int x, int y) {
        const std::vector<uint8_t> v = Quadrants(x, y);
        return Color(255, v[0], v[1], v[2]);
    };
    const Case arrCases[] = {
        {"colour", {3, false, 100}, Quadrants, rgb},
        {"progressive", {3, true, 100}, Quadrants, rgb},
        {"arithmetic", {3, false, 100, true}, Quadrants, rgb},
        {"arithmetic progressive", {3, true, 100, true}, Quadrants, rgb},
        {"gray", {1, false, 100},
         [](int x, int y) { return std::vector<uint8_t>{uint8_t(x < 8 ? 40 : 180 + y)}; },
         [](int x, int y) {
             const uint8_t v = uint8_t(x < 8 ? 40 : 180 + y);
             return Color(255, v, v, v);
         }},
        // Stored as Adobe writes it: each channel is 255 minus the ink.
        {"CMYK", {4, false, 100},
         [](int x, int) { return x < 8 ? std::vector<uint8_t>{255, 255, 255, 255} : std::vector<uint8_t>{200, 100, 255, 255}; },
         [](int x, int) { return x < 8 ? Color(255, 255, 255, 255) : Color(255, 200, 100, 255); }},
    };
    for (const Case& c : arrCases) {
        SCOPED_TRACE(c.pName);
        const std::string sPath = dir.Write(std::string(c.pName) + ".jpg", EncodeJpeg(16, 16, c.settings, c.samples));
        const std::unique_ptr<Bitmap> pLoaded = Bitmap::FromFile(sPath);
        ASSERT_EQ(pLoaded->GetSize(), Size(16, 16));
        EXPECT_EQ(pLoaded->GetPixelFormat(), PixelFormat::Format24bppRgb);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) EXPECT_TRUE(Near(pLoaded->GetPixel(x, y), c.expected(x, y), 4)) << x << ", " << y;
    }
}

// An arithmetic-coded scan ends early on purpose: its encoder leaves out the zero bytes at the
// end, as many as there are, which after a large flat area or a repeated pattern is many (the
// refinement scan of a flat picture holds nothing but them). Such pictures are whole and load.
TEST(JpegFile, ArithmeticCodedFlatPicturesLoad) {
    ScratchDirectory dir;
    const auto flat = [](int, int) { return std::vector<uint8_t>{40, 160, 90}; };
    const auto flatBelowNoise = [](int x, int y) {
        const uint32_t h = (uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u) * 2654435761u;
        return y < 16 ? std::vector<uint8_t>{uint8_t(h >> 24), uint8_t(h >> 16), uint8_t(h >> 8)} : std::vector<uint8_t>{40, 160, 90};
    };
    // One-pixel dither: in a progressive file's last scan every coefficient's statistics settle
    // within the run of zeros, half a byte or so each.
    const auto dither = [](int x, int y) {
        const uint8_t v = (x ^ y) & 1 ? 255 : 0;
        return std::vector<uint8_t>{v, v, v};
    };
    struct Case {
        const char* pName;
        int nSide;
        std::function<std::vector<uint8_t>(int, int)> samples;
        Color expected;  // at the bottom right
    };
    const Case arrCases[] = {
        {"flat", 512, flat, Color(255, 40, 160, 90)},
        {"flat below a busy band", 512, flatBelowNoise, Color(255, 40, 160, 90)},
        {"dithered", 64, dither, Color(255, 0, 0, 0)},
    };
    for (const Case& c : arrCases) {
        for (const bool bProgressive : {false, true}) {
            SCOPED_TRACE(std::string(c.pName) + (bProgressive ? ", progressive" : ", sequential"));
            const std::string sPath = dir.Write("flat.jpg", EncodeJpeg(c.nSide, c.nSide, {3, bProgressive, 90, true}, c.samples));
            const std::unique_ptr<Bitmap> pLoaded = Bitmap::FromFile(sPath);
            EXPECT_TRUE(Near(pLoaded->GetPixel(c.nSide - 1, c.nSide - 1), c.expected, 4));
        }
    }
}

// The scan of an arithmetic-coded file cut short, an end-of-image marker after it, is refused in
// small and large pictures, while the whole files load: decoded on from zeros, it would load
// with its last blocks wrong. A progressive file's last scan, whose every coefficient has
// statistics of its own, may leave out more of its end, so only the longer cut is caught there.
TEST(JpegFile, ArithmeticCodedScansCutShortAreRefused) {
    ScratchDirectory dir;
    struct Case {
        const char* pName;
        std::vector<uint8_t> arrBytes;
        std::vector<size_t> arrCuts;  // bytes cut from the end of the scan
    };
    const Case arrCases[] = {
        {"16 x 16 noise", EncodeJpeg(16, 16, {3, false, 75, true}, Noise), {16, 32, 64}},
        {"16 x 16 noise, quality 90", EncodeJpeg(16, 16, {3, false, 90, true}, Noise), {16, 32, 64}},
        {"1024 x 768 noise", EncodeJpeg(1024, 768, {3, false, 90, true}, Noise), {16, 32, 64}},
        {"1024 x 768 smooth", EncodeJpeg(1024, 768, {3, false, 75, true}, Smooth), {16, 32, 64}},
        {"1024 x 768 noise, progressive", EncodeJpeg(1024, 768, {3, true, 90, true}, Noise), {64}},
    };
    for (const Case& c : arrCases) {
        SCOPED_TRACE(c.pName);
        EXPECT_NO_THROW(Bitmap::FromFile(dir.Write("whole.jpg", c.arrBytes)));
        for (const size_t nCut : c.arrCuts) {
            SCOPED_TRACE(nCut);
            const std::string sPath = dir.Write("cut.jpg", JpegCutThenEnded(c.arrBytes, c.arrBytes.size() - 2 - nCut));
            EXPECT_THROW(Bitmap::FromFile(sPath), P::IOException);
        }
    }
}

// Cut short, then ended with an end-of-image marker, a file either is refused or gives the
// picture of the whole file within a handful of pixels. A progressive file cut before its last
// scans (most cuts of a small one) leaves every block short of its last refinement and is always
// refused: the 16 x 16 arithmetic-coded one cut by 96 bytes, for one, would show 255 of its 256
// pixels wrong.
TEST(JpegFile, CutFilesAreRefusedOrGiveThePictureOfTheWholeOne) {
    ScratchDirectory dir;
    // The file, the bytes cut before its end marker, and the cuts that must be refused.
    struct Cuts {
        const char* pPicture;
        std::vector<uint8_t> arrFile;
        std::vector<size_t> arrLengths;
        std::vector<size_t> arrRefused;
    };
    const std::vector<size_t> arrCuts = {1, 2, 4, 8, 16, 24, 32, 48, 64, 96, 128, 256, 1024};
    const std::vector<size_t> arrSmallCuts = {32, 48, 64, 96, 128};
    const Cuts arrTable[] = {
        {"16 x 16 noise", EncodeJpeg(16, 16, {3, false, 90}, Noise), arrCuts, {}},
        {"16 x 16 noise, progressive", EncodeJpeg(16, 16, {3, true, 90}, Noise), arrCuts, {48}},
        {"16 x 16 quadrants, progressive", EncodeJpeg(16, 16, {3, true, 90}, Quadrants), arrCuts, {32}},
        {"16 x 16 noise, progressive, arithmetic", EncodeJpeg(16, 16, {3, true, 90, true}, Noise), arrSmallCuts, {64, 96, 128}},
        {"16 x 16 quadrants, progressive, arithmetic", EncodeJpeg(16, 16, {3, true, 90, true}, Quadrants), {128}, {128}},
        {"1024 x 768 noise", EncodeJpeg(1024, 768, {3, false, 90}, Noise), arrCuts, {}},
        {"1024 x 768 noise, progressive", EncodeJpeg(1024, 768, {3, true, 90}, Noise), arrCuts, {}},
        {"1024 x 768 smooth, progressive", EncodeJpeg(1024, 768, {3, true, 75}, Smooth), arrCuts, {}},
        {"1024 x 768 noise, progressive, arithmetic", EncodeJpeg(1024, 768, {3, true, 90, true}, Noise), {64, 96, 128, 256, 1024}, {}},
    };
    for (const Cuts& c : arrTable) {
        SCOPED_TRACE(c.pPicture);
        const std::unique_ptr<Bitmap> pWhole = Bitmap::FromFile(dir.Write("whole.jpg", c.arrFile));
        for (const size_t nCut : c.arrLengths) {
            SCOPED_TRACE(nCut);
            if (nCut + 2 >= c.arrFile.size()) continue;
            const std::string sPath = dir.Write("cut.jpg", JpegCutThenEnded(c.arrFile, c.arrFile.size() - 2 - nCut));
            std::unique_ptr<Bitmap> pCut;
            try {
                pCut = Bitmap::FromFile(sPath);
            } catch (const P::IOException& e) {
                EXPECT_NE(std::string(e.what()).find("Cannot read JPEG file '" + sPath + "': "), std::string::npos) << e.what();
                continue;
            }
            EXPECT_EQ(std::count(c.arrRefused.begin(), c.arrRefused.end(), nCut), 0) << "accepted";
            int nWrong = 0;
            for (int y = 0; y < pWhole->GetHeight(); ++y)
                for (int x = 0; x < pWhole->GetWidth(); ++x) nWrong += pCut->GetPixel(x, y) != pWhole->GetPixel(x, y);
            EXPECT_LE(nWrong, 4);
        }
    }
}

TEST(ImageFile, DecoderFollowsTheContentNotTheName) {
    ScratchDirectory dir;
    const std::string sJpegNamedPng = dir.Write("really-a-jpeg.png", EncodeJpeg(16, 16, {}, Quadrants));
    const auto pJpeg = Bitmap::FromFile(sJpegNamedPng);
    EXPECT_EQ(pJpeg->GetPixelFormat(), PixelFormat::Format24bppRgb);
    EXPECT_TRUE(Near(pJpeg->GetPixel(12, 12), Color(255, 200, 200, 200), 4));

    Bitmap png(3, 3, PixelFormat::Format32bppArgb);
    png.SetPixel(1, 1, Color(128, 1, 2, 3));
    const std::string sPngNamedJpeg = dir.PathOf("really-a-png.jpg");
    png.Save(sPngNamedJpeg);
    const auto pPng = Bitmap::FromFile(sPngNamedJpeg);
    EXPECT_EQ(pPng->GetPixelFormat(), PixelFormat::Format32bppArgb);
    EXPECT_EQ(pPng->GetPixel(1, 1), Color(128, 1, 2, 3));
}

TEST(ImageFile, JpegTextureHoldsThePictureInRGB) {
    ScratchDirectory dir;
    TestDevice d;
    d.Init(true, nullptr, Size(16, 16), -1);
    const std::string sPath = dir.Write("quadrants.jpg", EncodeJpeg(16, 16, {}, Quadrants));
    Z::GLImageTexture* pTexture = d.GetTextureCollection()->RequestImageTexture(sPath, false, Color());
    ASSERT_NE(pTexture, nullptr);
    EXPECT_FALSE(pTexture->GetIsAlphaTexture());
    ASSERT_EQ(Size(pTexture->GetWidth(), pTexture->GetHeight()), Size(16, 16));
    const uint8_t* pTopLeft = pTexture->GetTexels();
    EXPECT_TRUE(Near(Color(255, pTopLeft[0], pTopLeft[1], pTopLeft[2]), Color(255, 230, 20, 20), 4));
    const uint8_t* pBottomRight = pTexture->GetTexels() + (15 * 16 + 15) * 3;
    EXPECT_TRUE(Near(Color(255, pBottomRight[0], pBottomRight[1], pBottomRight[2]), Color(255, 200, 200, 200), 4));
    d.Dispose();
}

TEST(ImageFile, BadFilesAreRefusedNamingTheFileAndLeaveTheCacheAlone) {
    ScratchDirectory dir;
    TestDevice d;
    d.Init(true, nullptr, Size(16, 16), -1);
    Z::GLTextureCollection& textures = *d.GetTextureCollection();

    // Noise compresses badly, so that cutting a file in half cuts into its picture data.
    const auto noise = [](int x, int y) {
        const uint32_t h = (uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u) * 2654435761u;
        return std::vector<uint8_t>{uint8_t(h >> 24), uint8_t(h >> 16), uint8_t(h >> 8)};
    };
    const std::vector<uint8_t> arrJpeg = EncodeJpeg(64, 64, {3, false, 90}, Noise);
    const std::vector<uint8_t> arrProgressive = EncodeJpeg(64, 64, {3, true, 90}, Noise);
    const std::vector<uint8_t> arrArithmetic = EncodeJpeg(64, 64, {3, false, 90, true}, Noise);
    const std::vector<uint8_t> arrArithmeticProgressive = EncodeJpeg(64, 64, {3, true, 90, true}, Noise);
    const auto pNoise = MakeBitmap(64, 64, PixelFormat::Format24bppRgb, [&](int x, int y) {
        const std::vector<uint8_t> v = noise(x, y);
        return Color(255, v[0], v[1], v[2]);
    });
    pNoise->Save(dir.PathOf("noise.png"));
    const std::vector<uint8_t> arrPng = ScratchDirectory::Read(dir.PathOf("noise.png"));
    ASSERT_GT(arrJpeg.size(), 1000u);
    ASSERT_GT(arrPng.size(), 1000u);

    // A good texture first: failures must leave it, and nothing else, in the cache.
    ASSERT_NE(textures.RequestImageTexture(dir.Write("good.jpg", arrJpeg), false, Color()), nullptr);
    const std::string sText = "this is not an image, just some text that goes on for a while";
    const auto cut = [](const std::vector<uint8_t>& arr, size_t n) { return std::vector<uint8_t>(arr.begin(), arr.begin() + ptrdiff_t(n)); };
    std::vector<uint8_t> arrSoiThenText = {0xff, 0xd8, 0xff};
    arrSoiThenText.insert(arrSoiThenText.end(), sText.begin(), sText.end());

    struct Case {
        const char* pName;
        std::vector<uint8_t> arrBytes;
        // A part of the message, beyond the file's name.
        const char* pWhy;
    };
    const Case arrCases[] = {
        {"empty", {}, "neither a PNG nor a JPEG"},
        {"text", std::vector<uint8_t>(sText.begin(), sText.end()), "neither a PNG nor a JPEG"},
        {"png truncated", cut(arrPng, arrPng.size() / 2), "PNG"},
        {"png absurd size", PngWithSize(arrPng, 100000, 100000), "size limit"},
        // 1.6 GB of pixels would fit one bitmap, but no texture needs that much picture.
        {"png too large for a texture", PngWithSize(arrPng, 20000, 20000), "size limit"},
        {"jpeg truncated in its data", cut(arrJpeg, arrJpeg.size() / 2), "JPEG"},
        {"jpeg without its end marker", cut(arrJpeg, arrJpeg.size() - 2), "JPEG"},
        {"progressive jpeg truncated", cut(arrProgressive, arrProgressive.size() * 2 / 3), "JPEG"},
        {"jpeg start marker then text", arrSoiThenText, "JPEG"},
        {"jpeg with damaged data", JpegWithDamagedData(arrJpeg), "JPEG"},
        {"jpeg absurd size", JpegWithSize(arrJpeg, 65000, 65000), "size limit"},
        {"jpeg too large for a texture", JpegWithSize(arrJpeg, 15000, 15000), "size limit"},
        {"jpeg of no width", JpegWithSize(arrJpeg, 0, 64), "JPEG"},
        // Cut short in a scan, then an end marker: refused in every coding, with the message
        // the Huffman decoder gives.
        {"jpeg cut, then ended", JpegCutThenEnded(arrJpeg, arrJpeg.size() / 2), "premature end of data segment"},
        {"progressive jpeg cut, then ended", JpegCutThenEnded(arrProgressive, arrProgressive.size() / 2),
         "premature end of data segment"},
        {"arithmetic jpeg cut, then ended", JpegCutThenEnded(arrArithmetic, arrArithmetic.size() / 2),
         "premature end of data segment"},
        {"arithmetic progressive jpeg cut, then ended",
         JpegCutThenEnded(arrArithmeticProgressive, arrArithmeticProgressive.size() / 5), "premature end of data segment"},
        // A small file whose frame header claims a large picture: its data ends long before.
        {"arithmetic jpeg grown in its header", JpegWithSize(arrArithmetic, 3000, 3000), "premature end of data segment"},
        {"arithmetic jpeg cut in its last rows", JpegCutThenEnded(arrArithmetic, arrArithmetic.size() - 200),
         "premature end of data segment"},
        // Image data that disagrees with the header, and damage libpng would only warn of.
        {"png with fewer rows than its header", PngWithSize(arrPng, 64, 65), "Not enough image data"},
        {"png with more rows than its header", PngWithSize(arrPng, 64, 63), "PNG"},
        {"png with data after its compressed stream", PngWithDataAfterItsStream(arrPng), "Extra compressed data"},
        {"png with a damaged text chunk", PngWithDamagedText(arrPng), "CRC"},
    };
    const auto expectRefused = [&](const std::string& sPath, const char* pWhy) {
        try {
            textures.RequestImageTexture(sPath, false, Color());
            ADD_FAILURE() << "no exception";
        } catch (const P::IOException& e) {
            EXPECT_NE(std::string(e.what()).find("'" + sPath + "'"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(pWhy), std::string::npos) << e.what();
        }
        EXPECT_EQ(textures.GetCount(), 1);
    };
    for (const Case& c : arrCases) {
        SCOPED_TRACE(c.pName);
        expectRefused(dir.Write(c.pName, c.arrBytes), c.pWhy);
    }
    {
        SCOPED_TRACE("missing");
        expectRefused(dir.PathOf("missing.jpg"), "No such file");
    }
    {
        SCOPED_TRACE("a directory");
        expectRefused(dir.PathOf(""), "");
    }
    // Without the texture's cap, the loader's own limit still refuses the absurd JPEG unread.
    try {
        Bitmap::FromFile(dir.PathOf("jpeg absurd size"));
        ADD_FAILURE() << "no exception";
    } catch (const P::IOException& e) {
        EXPECT_NE(std::string(e.what()).find("65000x65000"), std::string::npos) << e.what();
    }
    d.Dispose();
}

