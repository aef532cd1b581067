// The sample charts of the render command, compared with their stored pictures
// (scripts/update-golden.sh renders them anew).
#include "tests/GoldenImage.h"

#include "scenes/Scenes.h"

#include <ZARazi/GLBitmapRenderSurface.h>
#include <ZARazi/GLImageMapState.h>

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

namespace Z = Vevoror::Chart::ZARazi;
namespace P = Vevoror::Chart::ZARazi::Platform;

// Runs once for each registered scene name. The name finds the scene, a new device renders one
// frame of it, and the same name picks the stored picture to compare with.
class SceneGolden : public ::testing::TestWithParam<std::string> {};

// Every scene of the registry has a stored picture.
std::vector<std::string> SceneNames() {
    std::vector<std::string> names;
    for (const auto& s : ZARaziRender::Scenes()) names.push_back(s.name);
    return names;
}

TEST_P(SceneGolden, MatchesItsStoredPicture) {
    const ZARaziRender::SceneInfo* scene = ZARaziRender::FindScene(GetParam());
    ASSERT_NE(scene, nullptr);
    auto device = scene->create(ZARaziRender::CameraOptions());
    // The stored pictures belong to this size and the default camera; changing either means
    // rendering them anew.
    device->Init(true, nullptr, P::Size(320, 240), -1);
    device->Render();
    auto* surface = dynamic_cast<Z::GLBitmapRenderSurface*>(device->GetRenderSurface());
    ASSERT_NE(surface, nullptr);
    // A mismatch is not fatal, so the device is still disposed of.
    EXPECT_TRUE(ZARaziTest::MatchesGolden(*surface->GetOutputBitmap(), GetParam()));
    device->Dispose();
}

INSTANTIATE_TEST_SUITE_P(Charts, SceneGolden, ::testing::ValuesIn(SceneNames()),
                         [](const auto& info) {
                             std::string n = info.param;
                             // Test names in gtest may not contain dashes, so "bar-chart" becomes
                             // "bar_chart". Only the label changes: GetParam keeps the dash for
                             // finding scene and picture.
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

}  // namespace

// The selection rendering of every scene at two sizes, compared exactly with the stored one: a
// change of how the pass is drawn keeps every pixel's element.
class SceneSelectionGolden : public ::testing::TestWithParam<std::tuple<std::string, P::Size>> {};

TEST_P(SceneSelectionGolden, EveryPixelNamesItsStoredElement) {
    const auto& [name, size] = GetParam();
    auto device = ZARaziRender::FindScene(name)->create(ZARaziRender::CameraOptions());
    device->Init(true, nullptr, size, -1);
    const P::Bitmap* pMap = device->GetImageMapState()->GetBitmap();
    ASSERT_NE(pMap, nullptr);
    EXPECT_TRUE(ZARaziTest::MatchesGolden(
        *pMap, "selection-" + name + "-" + std::to_string(size.Width) + "x" + std::to_string(size.Height), {0, 0.0, 0.0}));
    device->Dispose();
}

INSTANTIATE_TEST_SUITE_P(Charts, SceneSelectionGolden,
                         ::testing::Combine(::testing::ValuesIn(SceneNames()),
                                            ::testing::Values(P::Size(320, 240), P::Size(203, 157))),
                         [](const auto& info) {
                             std::string n = std::get<0>(info.param) + "_" + std::to_string(std::get<1>(info.param).Width);
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });
