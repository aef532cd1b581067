// Writes the fuzzers' seed corpus: small pictures in every coding the image reader knows and a
// record with every kind of entry.
//
//   zarazi_fuzz_make_seeds tests/fuzz/corpus
#include <ZARazi/Platform/Bitmap.h>
#include <ZARazi/Platform/Serialization.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "tests/JpegTestSupport.h"

using namespace Vevoror::Chart::ZARazi::Platform;
namespace fs = std::filesystem;

namespace {

// One test of the stream after the write covers a failed open as well, since writing to a stream
// in a failed state does nothing. The program then ends with code 1.
void WriteFile(const fs::path& path, const void* pData, size_t nSize) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(pData), std::streamsize(nSize));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// A 16 × 16 picture of four colours.
void WriteJpeg(const fs::path& path, const ZARaziTest::JpegSettings& settings) {
    const std::vector<uint8_t> arrBytes = ZARaziTest::EncodeJpeg(16, 16, settings, [&](int x, int y) {
        std::vector<uint8_t> arrPixel;
        // Diagonally opposite quadrants share a colour: (40, 100, 160) where both tests agree,
        // (220, 170, 120) elsewhere. A one-component picture gets 40 and 220. The edges at 8
        // coincide with JPEG's 8 × 8 blocks.
        for (int c = 0; c < settings.nComponents; ++c) arrPixel.push_back(uint8_t((x < 8) == (y < 8) ? 40 + 60 * c : 220 - 50 * c));
        return arrPixel;
    });
    WriteFile(path, arrBytes.data(), arrBytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    // A wrong call returns 2, which sets it apart from the 1 of a failed write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: zarazi_fuzz_make_seeds CORPUS-DIRECTORY\n");
        return 2;
    }
    const fs::path images = fs::path(argv[1]) / "image", records = fs::path(argv[1]) / "record";
    // Existing folders are accepted, so the seeds can be written again over old ones.
    fs::create_directories(images);
    fs::create_directories(records);

    for (const PixelFormat format : {PixelFormat::Format24bppRgb, PixelFormat::Format32bppArgb}) {
        // Alpha comes first in Color and runs from 128 to 240 down the rows, while blue falls from
        // 200 to 60; no channel leaves the byte range.
        Bitmap bitmap(8, 8, format);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) bitmap.SetPixel(x, y, Color(uint8_t(128 + 16 * y), uint8_t(32 * x), 90, uint8_t(200 - 20 * y)));
        bitmap.Save((images / (format == PixelFormat::Format24bppRgb ? "rgb.png" : "argb.png")).string());
    }
    // Each picture departs from this one in the settings its name tells; the last also uses the
    // final setting of restart.jpg.
    WriteJpeg(images / "baseline.jpg", {3, false, 75, false, 0});
    WriteJpeg(images / "gray.jpg", {1, false, 75, false, 0});
    WriteJpeg(images / "progressive.jpg", {3, true, 75, false, 0});
    WriteJpeg(images / "restart.jpg", {3, false, 75, false, 1});
    WriteJpeg(images / "arithmetic.jpg", {3, false, 75, true, 0});
    WriteJpeg(images / "arithmetic-progressive.jpg", {3, true, 75, true, 1});

    SerializationInfo inner;
    inner.AddValue("depth", 2.5);
    inner.AddValue("name", std::string("inner \u00e9"));
    SerializationInfo record;
    record.AddValue("width", 1.5f);
    // JSON has no number for NaN or infinity, so this entry and the points below bring in the form
    // ToJson writes for them.
    record.AddValue("ratio", std::numeric_limits<double>::quiet_NaN());
    record.AddValue("count", int32_t(-7));
    record.AddValue("visible", true);
    record.AddValue("title", std::string("Sales"));
    record.AddValue("points", std::vector<float>{0.0f, -1.25f, std::numeric_limits<float>::infinity()});
    record.AddValue("inner", inner);
    const std::string sText = record.ToJson();
    WriteFile(records / "record.json", sText.data(), sText.size());
    return 0;
}
