// The sample charts of the render command, compared with their stored pictures
// (scripts/update-golden.sh renders them anew).
#include "tests/GoldenImage.h"

#include "scenes/Scenes.h"

#include <ZARazi/GLBitmapRenderSurface.h>

#include <gtest/gtest.h>

namespace {

namespace Z = Vevoror::Chart::ZARazi;
namespace P = Vevoror::Chart::ZARazi::Platform;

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
    device->Init(true, nullptr, P::Size(320, 240), -1);
    device->Render();
    auto* surface = dynamic_cast<Z::GLBitmapRenderSurface*>(device->GetRenderSurface());
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(ZARaziTest::MatchesGolden(*surface->GetOutputBitmap(), GetParam()));
    device->Dispose();
}

INSTANTIATE_TEST_SUITE_P(Charts, SceneGolden, ::testing::ValuesIn(SceneNames()),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

}  // namespace
