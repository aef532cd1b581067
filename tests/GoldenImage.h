// Golden-image comparison: a rendered picture against a stored PNG beside the tests, within a
// per-channel tolerance. With ZARAZI_UPDATE_GOLDEN=1 in the environment the stored picture is
// written anew instead (scripts/update-golden.sh). On a mismatch the actual picture and a
// difference picture are written next to the test binary for a look.
#pragma once

#include <ZARazi/Platform/Bitmap.h>

#include <gtest/gtest.h>

#include <string>

namespace ZARaziTest {

struct ImageTolerance {
    int maxChannelDelta = 24;  // no channel of any pixel further off than this
    double meanDelta = 1.0;    // mean absolute channel difference over the whole picture
};

::testing::AssertionResult MatchesGolden(const Vevoror::Chart::ZARazi::Platform::Bitmap& actual, const std::string& name,
                                         ImageTolerance tolerance = {});

}  // namespace ZARaziTest
