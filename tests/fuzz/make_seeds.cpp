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

#include <jpeglib.h>

using namespace Vevoror::Chart::ZARazi::Platform;
namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& path, const void* pData, size_t nSize) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(pData), std::streamsize(nSize));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// A 16 × 16 picture of four colours; nComponents 1 (gray) or 3.
void WriteJpeg(const fs::path& path, int nComponents, bool bProgressive, bool bArithmetic, int nRestart) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* pBuffer = nullptr;
    unsigned long nSize = 0;
    jpeg_mem_dest(&info, &pBuffer, &nSize);
    info.image_width = 16;
    info.image_height = 16;
    info.input_components = nComponents;
    info.in_color_space = nComponents == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 75, TRUE);
    if (bProgressive) jpeg_simple_progression(&info);
    info.arith_code = bArithmetic ? TRUE : FALSE;
    info.restart_interval = unsigned(nRestart);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> arrRow(size_t(16 * nComponents));
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < nComponents; ++c)
                arrRow[size_t(x * nComponents + c)] = JSAMPLE((x < 8) == (info.next_scanline < 8) ? 40 + 60 * c : 220 - 50 * c);
        JSAMPROW pRow = arrRow.data();
        jpeg_write_scanlines(&info, &pRow, 1);
    }
    jpeg_finish_compress(&info);
    WriteFile(path, pBuffer, nSize);
    jpeg_destroy_compress(&info);
    std::free(pBuffer);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zarazi_fuzz_make_seeds CORPUS-DIRECTORY\n");
        return 2;
    }
    const fs::path images = fs::path(argv[1]) / "image", records = fs::path(argv[1]) / "record";
    fs::create_directories(images);
    fs::create_directories(records);

    for (const PixelFormat format : {PixelFormat::Format24bppRgb, PixelFormat::Format32bppArgb}) {
        Bitmap bitmap(8, 8, format);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) bitmap.SetPixel(x, y, Color(uint8_t(128 + 16 * y), uint8_t(32 * x), 90, uint8_t(200 - 20 * y)));
        bitmap.Save((images / (format == PixelFormat::Format24bppRgb ? "rgb.png" : "argb.png")).string());
    }
    WriteJpeg(images / "baseline.jpg", 3, false, false, 0);
    WriteJpeg(images / "gray.jpg", 1, false, false, 0);
    WriteJpeg(images / "progressive.jpg", 3, true, false, 0);
    WriteJpeg(images / "restart.jpg", 3, false, false, 1);
    WriteJpeg(images / "arithmetic.jpg", 3, false, true, 0);
    WriteJpeg(images / "arithmetic-progressive.jpg", 3, true, true, 1);

    SerializationInfo inner;
    inner.AddValue("depth", 2.5);
    inner.AddValue("name", std::string("inner \u00e9"));
    SerializationInfo record;
    record.AddValue("width", 1.5f);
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
