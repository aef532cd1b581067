// PNG encoding of rendered charts: the library's encoder (Bitmap::Save, rows packed whole, one
// filter per row, deflate on several threads) against a baseline that writes the same picture
// with libpng row by row at zlib's default level 6 and libpng's own filter choice, as the
// library did before. The picture is the bar-chart scene at 8000 x 6000, rendered once.
// BM_PngLevel sweeps the level over that picture and over every sample scene at 800 x 600;
// its counters give the bytes written.
#include "scenes/Scenes.h"

#include <ZARazi/GLBitmapRenderSurface.h>
#include <ZARazi/Platform/Bitmap.h>

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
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

}  // namespace

BENCHMARK(BM_Baseline_Png8000x6000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Library_Png8000x6000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PngLevel)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 9}, {0, 1}, {0}})
    ->Args({3, 0, 1})
    ->Args({6, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
