// Painting fills into bitmaps: one linear gradient, one pattern and advanced gradients of one to
// four points, each against a plain fill of a bitmap of the same size and format (a new 32-bit
// ARGB bitmap whose every pixel is stored once), so the ratio is the painting's cost in units
// of touching every pixel.
#include <ZARazi/GLAdvancedGradient.h>
#include <ZARazi/GLGradient.h>
#include <ZARazi/GLPattern.h>
#include <ZARazi/Platform/Bitmap.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

using namespace Vevoror::Chart::ZARazi;

namespace {

enum FillCase : int {
    cLinearGradient = 0,
    cPattern = 1,
    cOnePoint = 2,      // WhiteOnBlack, variant 4: one circle
    cTwoPoints = 3,     // NightFall1, variant 0: two circles
    cFourPoints = 4,    // Sunset, variant 6: four turned squares
    cTwoBands = 5,      // Fire1, variant 8: two bands
};

std::unique_ptr<Platform::Bitmap> PlainFill(int n) {
    auto pBitmap = std::make_unique<Platform::Bitmap>(n, n, Platform::PixelFormat::Format32bppArgb);
    const uint8_t pixel[4] = {40, 80, 120, 255};
    for (int y = 0; y < n; ++y) {
        uint8_t* pRow = pBitmap->GetRow(y);
        for (int x = 0; x < n; ++x) std::memcpy(pRow + 4 * x, pixel, 4);
    }
    return pBitmap;
}

AdvancedGradientScheme SchemeOf(int nCase, int& nVariant) {
    switch (nCase) {
    case cOnePoint: nVariant = 4; return AdvancedGradientScheme::WhiteOnBlack;
    case cTwoPoints: nVariant = 0; return AdvancedGradientScheme::NightFall1;
    case cFourPoints: nVariant = 6; return AdvancedGradientScheme::Sunset;
    default: nVariant = 8; return AdvancedGradientScheme::Fire1;
    }
}

void Paint(benchmark::State& state, bool library, int n) {
    const int nCase = int(state.range(0));
    GLGradientCreator gradient;
    GLPatternCreator pattern;
    GLAdvancedGradientCreator advanced;
    GLAdvancedGradientDescription desc;
    int nVariant = 0;
    desc.SetPredefindedAdvancedGradient(SchemeOf(nCase, nVariant), nVariant);
    const GLGradientDescription linear(GradientStyle::DiagonalUp, GradientVariant::Variant1,
                                       Platform::Color(255, 200, 30, 30), Platform::Color(255, 30, 60, 200));
    for (auto _ : state) {
        std::unique_ptr<Platform::Bitmap> pBitmap;
        if (!library)
            pBitmap = PlainFill(n);
        else if (nCase == cLinearGradient)
            pBitmap = gradient.CreateGradient(linear, Platform::Size(n, n), false);
        else if (nCase == cPattern)
            pBitmap = pattern.CreatePattern(PatternType::Weave, Platform::Color(255, 20, 20, 90),
                                            Platform::Color(128, 230, 230, 240), Platform::Size(n, n), false);
        else
            pBitmap = advanced.Create(desc, Platform::Size(n, n), false);
        benchmark::DoNotOptimize(pBitmap->GetBits());
    }
    state.counters["pixels_per_s"] = benchmark::Counter(double(n) * n, benchmark::Counter::kIsRate |
                                                                          benchmark::Counter::kIsIterationInvariant);
}

void BM_Baseline_Paint256(benchmark::State& s) { Paint(s, false, 256); }
void BM_Library_Paint256(benchmark::State& s) { Paint(s, true, 256); }
void BM_Baseline_Paint64(benchmark::State& s) { Paint(s, false, 64); }
void BM_Library_Paint64(benchmark::State& s) { Paint(s, true, 64); }

}  // namespace

#define FILL_CASES ->DenseRange(0, 5)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_Baseline_Paint256) FILL_CASES;
BENCHMARK(BM_Library_Paint256) FILL_CASES;
BENCHMARK(BM_Baseline_Paint64)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Library_Paint64)->Arg(1)->Unit(benchmark::kMicrosecond);
