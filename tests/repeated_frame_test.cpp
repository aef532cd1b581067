// A device gives the same picture on every frame: the first frame after Init, when the caches
// are filled and the textures made, and the frames after it agree byte for byte, for every
// sample scene (also on each kind of background) and every example chart.
#include "tests/TestSupport.h"

#include "charts/frame/ChartDevice.h"
#include "charts/description/ChartFile.h"
#include "scenes/SamplePicture.h"
#include "scenes/Scenes.h"

#include <ZARazi/GLBitmapRenderSurface.h>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

namespace Z = Vevoror::Chart::ZARazi;
namespace P = Vevoror::Chart::ZARazi::Platform;

using DeviceMaker = std::function<std::unique_ptr<Z::GLDevice>()>;

std::vector<uint32_t> Pixels(const P::Bitmap& bmp) {
    std::vector<uint32_t> arr;
    arr.reserve(size_t(bmp.GetWidth()) * size_t(bmp.GetHeight()));
    for (int y = 0; y < bmp.GetHeight(); ++y)
        for (int x = 0; x < bmp.GetWidth(); ++x) arr.push_back(bmp.GetPixel(x, y).ToArgb());
    return arr;
}

// How many pixels differ, and the first of them, for the message.
std::string Difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int nWidth) {
    size_t nCount = 0, nFirst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && nCount++ == 0) nFirst = i;
    std::ostringstream s;
    s << nCount << " pixels differ, the first at " << nFirst % size_t(nWidth) << "," << nFirst / size_t(nWidth) << " ("
      << std::hex << a[nFirst] << " against " << b[nFirst] << ")";
    return s.str();
}

void ExpectSameFrames(const DeviceMaker& make) {
    const P::Size size(800, 600);
    auto device = make();
    device->Init(true, nullptr, size, -1);
    auto* surface = dynamic_cast<Z::GLBitmapRenderSurface*>(device->GetRenderSurface());
    ASSERT_NE(surface, nullptr);
    std::vector<std::vector<uint32_t>> arrFrames;
    for (int i = 0; i < 3; ++i) {
        device->Render();
        arrFrames.push_back(Pixels(*surface->GetOutputBitmap()));
    }
    device->Dispose();
    for (size_t i = 1; i < arrFrames.size(); ++i)
        EXPECT_TRUE(arrFrames[0] == arrFrames[i])
            << "frame " << i + 1 << " against frame 1: " << Difference(arrFrames[0], arrFrames[i], size.Width);
}

std::string TestName(std::string n) {
    for (char& c : n)
        if (c == '-') c = '_';
    return n;
}

std::vector<std::string> SceneNames() {
    std::vector<std::string> names;
    for (const auto& s : ZARaziRender::Scenes()) names.push_back(s.name);
    return names;
}

void ExpectSameSceneFrames(const std::string& name, const ZARaziRender::CameraOptions& options) {
    const ZARaziRender::SceneInfo* scene = ZARaziRender::FindScene(name);
    ASSERT_NE(scene, nullptr);
    ExpectSameFrames([scene, &options] { return scene->create(options); });
}

class SceneFrames : public ::testing::TestWithParam<std::string> {};
class ChartFrames : public ::testing::TestWithParam<std::string> {};

TEST_P(SceneFrames, AreIdentical) { ExpectSameSceneFrames(GetParam(), ZARaziRender::CameraOptions()); }

// The backgrounds draw first in the frame, so they meet whatever the frame before left behind:
// here after the 3D and 2D line phases of the marker scene.
TEST(SceneFramesOnBackgrounds, AreIdentical) {
    const std::string arrBackgrounds[] = {"#203040", "gradient:FromCenter:Variant3:#FF0000:#0000FF",
                                          "image:" + ZARaziRender::SamplePicturePath(), "scheme:Sunset:3"};
    for (const std::string& background : arrBackgrounds) {
        SCOPED_TRACE("on " + background);
        ZARaziRender::CameraOptions options;
        options.background = ZARaziRender::ParseBackgroundSetting(background);
        ExpectSameSceneFrames("markers", options);
    }
}

TEST_P(ChartFrames, AreIdentical) {
    const auto spec = std::make_shared<const ZARaziCharts::ChartDescription>(ZARaziCharts::LoadChartFile(std::string(ZARAZI_EXAMPLES_DIR) + "/" + GetParam() + ".json"));
    ExpectSameFrames([&spec] { return ZARaziCharts::MakeChartDevice(spec, ZARaziRender::CameraOptions()); });
}

INSTANTIATE_TEST_SUITE_P(Samples, SceneFrames, ::testing::ValuesIn(SceneNames()),
                         [](const auto& info) { return TestName(info.param); });
INSTANTIATE_TEST_SUITE_P(Examples, ChartFrames, ::testing::ValuesIn(ZARaziTest::ExampleChartNames()),
                         [](const auto& info) { return TestName(info.param); });

}  // namespace
