// Golden-image comparison.
#include "tests/GoldenImage.h"

#include <ZARazi/Platform/Exceptions.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace ZARaziTest {

namespace P = Vevoror::Chart::ZARazi::Platform;

::testing::AssertionResult MatchesGolden(const P::Bitmap& actual, const std::string& name, ImageTolerance tolerance) {
    const std::string golden = std::string(ZARAZI_GOLDEN_DIR) + "/" + name + ".png";
    const char* update = std::getenv("ZARAZI_UPDATE_GOLDEN");
    // Only the exact value "1" selects writing; any other value, or none, goes on to the
    // comparison. A run in this mode succeeds without judging the picture.
    if (update && std::strcmp(update, "1") == 0) {
        actual.Save(golden);
        return ::testing::AssertionSuccess() << "golden picture " << golden << " written";
    }
    std::unique_ptr<P::Bitmap> expected;
    try {
        expected = P::Bitmap::FromFile(golden);
    } catch (const P::IOException& e) {
        return ::testing::AssertionFailure() << e.what() << " (run scripts/update-golden.sh to create it)";
    }
    // The sizes have to agree first, because the loop below reads both pictures at the same x and
    // y.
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
            // Alpha takes no part: pixels that differ in A alone count as equal.
            const P::Color a = actual.GetPixel(x, y), e = expected->GetPixel(x, y);
            const int dr = std::abs(a.R - e.R), dg = std::abs(a.G - e.G), db = std::abs(a.B - e.B);
            maxDelta = std::max({maxDelta, dr, dg, db});
            sum += dr + dg + db;
            // A pixel counts once however many channels are off: differences of 2, 3 and 0 add 5
            // to sum but 1 to aboveOne.
            if (std::max({dr, dg, db}) > 1) ++aboveOne;
            // Fourfold differences make faint errors visible. The clamp comes before the
            // narrowing, as 64 * 4 = 256 would wrap to 0 and show black.
            diff.SetPixel(x, y, P::Color::FromArgb(uint8_t(std::min(255, dr * 4)), uint8_t(std::min(255, dg * 4)),
                                                   uint8_t(std::min(255, db * 4))));
        }
    const double mean = sum / (3.0 * w * h);
    const double share = double(aboveOne) / (double(w) * h);
    // Each limit catches what the others let through. With the defaults, 21 pixels of a 100x100
    // picture off by 2 in one channel pass the first two, but their share of 0.0021 fails.
    if (maxDelta <= tolerance.maxChannelDelta && mean <= tolerance.meanDelta && share <= tolerance.maxShareAboveOne)
        return ::testing::AssertionSuccess();
    // These names are relative, so both pictures land in the working directory, which the message
    // reports.
    actual.Save(name + "-actual.png");
    diff.Save(name + "-diff.png");
    std::ostringstream os;
    os << name << ": largest channel difference " << maxDelta << " (allowed " << tolerance.maxChannelDelta
       << "), mean " << mean << " (allowed " << tolerance.meanDelta << "), " << aboveOne
       << " pixels off by more than 1 (allowed " << tolerance.maxShareAboveOne * w * h << "); wrote " << name << "-actual.png and "
       << name << "-diff.png in " << std::filesystem::current_path().string();
    return ::testing::AssertionFailure() << os.str();
}

}  // namespace ZARaziTest
