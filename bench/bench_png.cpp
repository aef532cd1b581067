// PNG encoding of rendered charts: the library's encoder (Bitmap::Save, rows packed whole, one
// filter per row, deflate on several threads) against a baseline that writes the same picture
// with libpng row by row at zlib's default level 6 and libpng's own filter choice, as the
// library did before. The picture is the bar-chart scene at 8000 x 6000, rendered once.
// BM_PngLevel sweeps the level over that picture and over every sample scene at 800 x 600;
// its counters give the bytes written, its CPU times those of the process (the deflate threads
// included).
// BM_Deflate compares the deflate libraries on the encoder's own filtered rows of the bar chart
// at 800 x 600, 1920 x 1080 and 8000 x 6000, one whole buffer on one thread: zlib (raw deflate,
// Z_FILTERED, as the encoder calls it) and libdeflate, each at a level.
#include "scenes/Scenes.h"

#include <ZARazi/GLBitmapRenderSurface.h>
#include <ZARazi/Platform/Bitmap.h>

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace Z = Vevoror::Chart::ZARazi;
namespace P = Vevoror::Chart::ZARazi::Platform;

std::unique_ptr<P::Bitmap> RenderScene(const ZARaziRender::SceneInfo& scene, int w, int h) {
    auto device = scene.create(ZARaziRender::CameraOptions());
    device->SetRenderLargeBitmapsOnPortions(true);
    device->SetMaxBitmapWidth(2048);
    device->SetMaxBitmapHeight(2048);
    device->Init(true, nullptr, P::Size(w, h), -1);
    auto bmp = std::make_unique<P::Bitmap>(w, h, P::PixelFormat::Format24bppRgb);
    device->RenderToBitmap(bmp.get());
    device->Dispose();
    return bmp;
}

const P::Bitmap& LargeChart() {
    static const std::unique_ptr<P::Bitmap> s_pBitmap = RenderScene(*ZARaziRender::FindScene("bar-chart"), 8000, 6000);
    return *s_pBitmap;
}

const std::vector<std::unique_ptr<P::Bitmap>>& SampleScenes() {
    static const std::vector<std::unique_ptr<P::Bitmap>> s_arrBitmaps = [] {
        std::vector<std::unique_ptr<P::Bitmap>> v;
        for (const auto& scene : ZARaziRender::Scenes()) v.push_back(RenderScene(scene, 800, 600));
        return v;
    }();
    return s_arrBitmaps;
}

std::string OutputPath() { return (std::filesystem::temp_directory_path() / "zarazi-bench-png.png").string(); }

// The writer the library had: libpng, a pixel at a time into an RGB row, default settings.
bool SaveWithLibpng(const P::Bitmap& bmp, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row(size_t(bmp.GetWidth()) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(bmp.GetWidth()), png_uint_32(bmp.GetHeight()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < bmp.GetHeight(); ++y) {
        for (int32_t x = 0; x < bmp.GetWidth(); ++x) {
            const P::Color c = bmp.GetPixel(x, y);
            row[size_t(x) * 3] = c.R;
            row[size_t(x) * 3 + 1] = c.G;
            row[size_t(x) * 3 + 2] = c.B;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

double FileBytes(const std::string& path) { return double(std::filesystem::file_size(path)); }

void BM_Baseline_Png8000x6000(benchmark::State& state) {
    const P::Bitmap& bmp = LargeChart();
    const std::string path = OutputPath();
    for (auto _ : state)
        if (!SaveWithLibpng(bmp, path)) state.SkipWithError("libpng failed");
    state.counters["bytes"] = FileBytes(path);
}

void BM_Library_Png8000x6000(benchmark::State& state) {
    const P::Bitmap& bmp = LargeChart();
    const std::string path = OutputPath();
    for (auto _ : state) bmp.Save(path);
    state.counters["bytes"] = FileBytes(path);
}

// Arguments: level, 0 for the large chart or 1 for the sample scenes, threads (0 = default).
void BM_PngLevel(benchmark::State& state) {
    P::PngSaveOptions options;
    options.Level = int(state.range(0));
    options.Threads = int(state.range(2));
    std::vector<const P::Bitmap*> pictures;
    if (state.range(1) == 0)
        pictures.push_back(&LargeChart());
    else
        for (const auto& b : SampleScenes()) pictures.push_back(b.get());
    const std::string path = OutputPath();
    double bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const P::Bitmap* b : pictures) {
            b->Save(path, options);
            bytes += FileBytes(path);
        }
    }
    state.counters["bytes"] = bytes;
}

// The encoder's filtered rows of the bar chart at a size: the picture saved at level 0 (stored
// blocks) and its IDAT data inflated again; the filter choice does not depend on the level.
const std::vector<uint8_t>& FilteredRows(int w, int h) {
    static std::map<std::pair<int, int>, std::vector<uint8_t>> s_Cache;
    std::vector<uint8_t>& rows = s_Cache[{w, h}];
    if (!rows.empty()) return rows;
    const auto bmp = RenderScene(*ZARaziRender::FindScene("bar-chart"), w, h);
    P::PngSaveOptions stored;
    stored.Level = 0;
    const std::string path = OutputPath();
    bmp->Save(path, stored);
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> idat;
    for (size_t i = 8; i + 12 <= file.size();) {
        const size_t n = size_t(file[i]) << 24 | size_t(file[i + 1]) << 16 | size_t(file[i + 2]) << 8 | file[i + 3];
        if (std::memcmp(&file[i + 4], "IDAT", 4) == 0) idat.insert(idat.end(), &file[i + 8], &file[i + 8] + n);
        i += 12 + n;
    }
    rows.resize(size_t(h) * (size_t(w) * 3 + 1));
    uLongf nRows = uLongf(rows.size());
    if (uncompress(rows.data(), &nRows, idat.data(), uLong(idat.size())) != Z_OK || nRows != rows.size()) rows.clear();
    return rows;
}

// Arguments: library (0 zlib, 1 libdeflate), level, size (0: 800 x 600, 1: 1920 x 1080, 2: 8000 x 6000).
void BM_Deflate(benchmark::State& state) {
    static constexpr int c_arrSizes[3][2] = {{800, 600}, {1920, 1080}, {8000, 6000}};
    const int nLevel = int(state.range(1));
    const auto& size = c_arrSizes[state.range(2)];
    const std::vector<uint8_t>& rows = FilteredRows(size[0], size[1]);
    if (rows.empty()) return state.SkipWithError("the stored picture did not inflate");
    std::vector<uint8_t> out(rows.size() + rows.size() / 8 + 1024);
    size_t nBytes = 0;
    if (state.range(0) == 0) {
        for (auto _ : state) {
            z_stream z{};
            deflateInit2(&z, nLevel, Z_DEFLATED, -15, 8, Z_FILTERED);
            z.next_in = const_cast<uint8_t*>(rows.data());
            z.avail_in = uInt(rows.size());
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, Z_FINISH);
            nBytes = out.size() - z.avail_out;
            deflateEnd(&z);
        }
    } else {
        libdeflate_compressor* c = libdeflate_alloc_compressor(nLevel);
        for (auto _ : state) nBytes = libdeflate_deflate_compress(c, rows.data(), rows.size(), out.data(), out.size());
        libdeflate_free_compressor(c);
    }
    state.counters["bytes"] = double(nBytes);
}

}  // namespace

BENCHMARK(BM_Deflate)
    ->ArgsProduct({{0}, {4, 6}, {0, 1, 2}})
    ->ArgsProduct({{1}, {1, 2, 3, 4, 5, 6}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Baseline_Png8000x6000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Library_Png8000x6000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PngLevel)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 9}, {0, 1}, {0}})
    ->Args({3, 0, 1})
    ->Args({6, 0, 1})
    ->Args({4, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
