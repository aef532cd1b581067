// Golden-image comparison.
#include "tests/GoldenImage.h"

#include <ZARazi/Platform/DeviceContext.h>
#include <ZARazi/Platform/Exceptions.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace ZARaziTest {

namespace P = Vevoror::Chart::ZARazi::Platform;

namespace {

// Mesa 25 rasterises some edges otherwise than Mesa 22 (the rims of round markers, cones and
// pies): pictures that differ beyond the tolerance there are kept for it in golden/mesa-25/.
std::string AlternateFolder() {
    static const std::string folder = [] {
        int major = 0, minor = 0, patch = 0;
        return P::ParseMesaVersion(P::GetRendererInfo().version, major, minor, patch) && major >= 25 ? std::string("mesa-25") : std::string();
    }();
    return folder;
}

::testing::AssertionResult Compare(const P::Bitmap& actual, const P::Bitmap& expected, const std::string& name,
                                   ImageTolerance tolerance, bool bReport);

}  // namespace

::testing::AssertionResult MatchesGolden(const P::Bitmap& actual, const std::string& name, ImageTolerance tolerance) {
    const std::string main = std::string(ZARAZI_GOLDEN_DIR) + "/" + name + ".png";
    const std::string alternate = AlternateFolder().empty()
                                      ? std::string()
                                      : std::string(ZARAZI_GOLDEN_DIR) + "/" + AlternateFolder() + "/" + name + ".png";
    std::error_code ec;
    const std::string golden = !alternate.empty() && std::filesystem::exists(alternate, ec) ? alternate : main;
    const char* update = std::getenv("ZARAZI_UPDATE_GOLDEN");
    if (update && std::strcmp(update, "1") == 0) {
        // On the alternate Mesa only a picture beyond the tolerance of the main one is kept.
        if (!alternate.empty()) {
            std::unique_ptr<P::Bitmap> stored;
            try {
                stored = P::Bitmap::FromFile(main);
            } catch (const P::IOException&) {
            }
            if (stored && Compare(actual, *stored, name, tolerance, false)) {
                std::filesystem::remove(alternate, ec);
                return ::testing::AssertionSuccess() << "golden picture " << main << " holds";
            }
            std::filesystem::create_directories(std::filesystem::path(alternate).parent_path(), ec);
            actual.Save(alternate);
            return ::testing::AssertionSuccess() << "golden picture " << alternate << " written";
        }
        actual.Save(golden);
        return ::testing::AssertionSuccess() << "golden picture " << golden << " written";
    }
    std::unique_ptr<P::Bitmap> expected;
    try {
        expected = P::Bitmap::FromFile(golden);
    } catch (const P::IOException& e) {
        return ::testing::AssertionFailure() << e.what() << " (run scripts/update-golden.sh to create it)";
    }
    return Compare(actual, *expected, name, tolerance, true);
}

namespace {

::testing::AssertionResult Compare(const P::Bitmap& actual, const P::Bitmap& expectedPicture, const std::string& name,
                                   ImageTolerance tolerance, bool bReport) {
    const P::Bitmap* expected = &expectedPicture;
    if (expected->GetSize() != actual.GetSize())
        return ::testing::AssertionFailure() << name << ": size " << actual.GetWidth() << "x" << actual.GetHeight()
                                             << " differs from the golden " << expected->GetWidth() << "x"
                                             << expected->GetHeight();
    const int w = actual.GetWidth(), h = actual.GetHeight();
    P::Bitmap diff(w, h, P::PixelFormat::Format24bppRgb);
    int maxDelta = 0;
    double sum = 0;
    long aboveOne = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const P::Color a = actual.GetPixel(x, y), e = expected->GetPixel(x, y);
            const int dr = std::abs(a.R - e.R), dg = std::abs(a.G - e.G), db = std::abs(a.B - e.B);
            maxDelta = std::max({maxDelta, dr, dg, db});
            sum += dr + dg + db;
            if (std::max({dr, dg, db}) > 1) ++aboveOne;
            diff.SetPixel(x, y, P::Color::FromArgb(uint8_t(std::min(255, dr * 4)), uint8_t(std::min(255, dg * 4)),
                                                   uint8_t(std::min(255, db * 4))));
        }
    const double mean = sum / (3.0 * w * h);
    const double share = double(aboveOne) / (double(w) * h);
    if (maxDelta <= tolerance.maxChannelDelta && mean <= tolerance.meanDelta && share <= tolerance.maxShareAboveOne)
        return ::testing::AssertionSuccess();
    if (!bReport) return ::testing::AssertionFailure();
    actual.Save(name + "-actual.png");
    diff.Save(name + "-diff.png");
    std::ostringstream os;
    os << name << ": largest channel difference " << maxDelta << " (allowed " << tolerance.maxChannelDelta
       << "), mean " << mean << " (allowed " << tolerance.meanDelta << "), " << aboveOne
       << " pixels off by more than 1 (allowed " << tolerance.maxShareAboveOne * w * h << "); wrote " << name << "-actual.png and "
       << name << "-diff.png in " << std::filesystem::current_path().string();
    return ::testing::AssertionFailure() << os.str();
}

}  // namespace

}  // namespace ZARaziTest
