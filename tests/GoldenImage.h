// Golden-image comparison: a rendered picture against a stored PNG beside the tests, within a
// per-channel tolerance. With ZARAZI_UPDATE_GOLDEN=1 in the environment the stored picture is
// written anew instead (scripts/update-golden.sh). On a mismatch the actual picture and a
// difference picture are written next to the test binary for a look.
#pragma once

#include <ZARazi/Platform/Bitmap.h>

#include <gtest/gtest.h>

#include <string>

namespace ZARaziTest {

// Reruns on the same Mesa are byte-identical; the slack only absorbs rounding differences
// between builds (compiler, optimisation level) in the library's own arithmetic.
struct ImageTolerance {
    int maxChannelDelta = 4;         // no channel of any pixel further off than this
    double meanDelta = 0.05;         // mean absolute channel difference over the whole picture
    double maxShareAboveOne = 0.002; // share of pixels with some channel off by more than 1
};

::testing::AssertionResult MatchesGolden(const Vevoror::Chart::ZARazi::Platform::Bitmap& actual, const std::string& name,
                                         ImageTolerance tolerance = {});

}  // namespace ZARaziTest
