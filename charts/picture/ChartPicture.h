// The one road from a chart (or a sample scene) to its picture. A picture request comes in; the
// road alone resolves the size (the chart's own, else 800 x 600), checks it against the
// renderer's limits, chooses whether the picture is drawn whole, in portions or streamed in
// bands, owns the device and disposes it on every path; out come a bitmap, PNG bytes or a file,
// an image map, a mask and hit answers. The render command, the service's workers and the
// Python module are each a few lines over it, so that the same chart gives the same bytes from
// all of them at every size.
#pragma once

#include "charts/frame/SceneOptions.h"
#include "charts/description/ChartFile.h"

#include <ZARazi/GLDevice.h>
#include <ZARazi/GLImageMapState.h>
#include <ZARazi/Platform/Bitmap.h>
#include <ZARazi/Platform/PngRowWriter.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace ZARaziCharts {

// What a front end asks of a picture; unset settings are the chart's own, else the defaults.
struct PictureRequest {
    std::optional<int> width, height;
    // Passes of anti-aliasing, 1 to 16.
    std::optional<int> antialias;
    // Portions of at most portionWidth x portionHeight; 0 leaves them to the size rule.
    int portionWidth = 0, portionHeight = 0;
    // Streamed in bands rather than held whole (portions must be given).
    bool stream = false;
    ZARaziRender::CameraOptions camera;
};

// The default size of a picture, and the size rule: a picture of more pixels than
// cLargestWholeFrame is drawn in portions of cAutoPortionWidth x cAutoPortionHeight (a frame
// takes some 24 bytes a pixel in the renderer), and one above cLargestHeldPicture bytes at 3
// bytes a pixel is streamed rather than held. A streamed band is as wide as the picture and as
// tall as a portion.
// (cDefaultWidth x cDefaultHeight, the size of a chart that gives none, is the reader's: its
// drawing budget counts it.)
constexpr uint64_t cLargestWholeFrame = uint64_t(3840) * 2160;
constexpr uint64_t cLargestHeldPicture = uint64_t(128) << 20;
constexpr int cAutoPortionWidth = 2048, cAutoPortionHeight = 1024;
// Portions smaller than this on a side cost a frame of the whole scene for a few pixels each.
constexpr int cSmallestPortion = 16;
// Every portion draws the whole scene again (some 2 ms for an example chart, whatever the
// portion's size), so asked-for portions are also at least 1 / cMostPortionsPerSide of the
// picture's side: at most 64 portions make a picture, which then costs about what the whole
// picture does (16 x 16 portions of 4096 x 4096 would be 65,536 frames). The portions chosen
// for the memory budget are as large as it allows.
constexpr int cMostPortionsPerSide = 8;
constexpr int SmallestPortion(int side) {
    return std::max(cSmallestPortion, (side + cMostPortionsPerSide - 1) / cMostPortionsPerSide);
}

// A request the road refuses (a size, a portion or passes out of range): one line naming the
// setting.
struct PictureError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};
// A chart the request would take beyond the drawing budget: the line names its cost.
struct PictureBudgetError : PictureError {
    using PictureError::PictureError;
};

// How a picture is drawn, as the road resolved it.
struct PicturePlan {
    int width = cDefaultWidth, height = cDefaultHeight, antialias = 1;
    // 0 when drawn whole.
    int portionWidth = 0, portionHeight = 0;
    bool stream = false;
    bool Portions() const { return portionWidth > 0; }
};

// The size of a request for a chart (null for a sample scene), unchecked.
Vevoror::Chart::ZARazi::Platform::Size PictureSize(const ChartDescription* chart, const PictureRequest& request);
// The plan of a request: throws PictureError.
PicturePlan PlanPicture(const ChartDescription* chart, const PictureRequest& request);

// The element under a pixel: the series (by index and name), the element's number (a
// category, a point, or a surface's cell counted row by row), the category it stands in (none
// for points), the value it shows (a point's y) and its tooltip.
struct ChartHit {
    int series = 0;
    std::string seriesName;
    int element = 0;
    std::optional<std::string> category;
    double value = 0.0;
    std::string tooltip;
};

// A picture's device, initialised off screen at the plan's size, disposed with the picture
// whatever happens between.
class ChartPicture {
public:
    // A chart's picture; the chart is shared, not copied.
    ChartPicture(std::shared_ptr<const ChartDescription> chart, const PictureRequest& request);
    // A sample scene's (or any device maker's) picture.
    ChartPicture(const ZARaziRender::SceneInfo& scene, const PictureRequest& request);
    ~ChartPicture();
    ChartPicture(const ChartPicture&) = delete;
    ChartPicture& operator=(const ChartPicture&) = delete;

    const PicturePlan& GetPlan() const { return m_Plan; }
    int GetWidth() const { return m_Plan.width; }
    int GetHeight() const { return m_Plan.height; }
    Vevoror::Chart::ZARazi::GLDevice& GetDevice() { return *m_pDevice; }

    // The picture, 24-bit RGB, top row first (in portions when the plan says so); gray turns it
    // gray.
    std::unique_ptr<Vevoror::Chart::ZARazi::Platform::Bitmap> Render(bool gray = false);
    // The picture's PNG file in memory.
    std::string Png();
    // The picture's PNG file, streamed or held as the plan says, written whole or not at all.
    void Save(const std::string& path, const Vevoror::Chart::ZARazi::Platform::PngSaveOptions& png = {}, bool gray = false);
    // The mask's PNG file, the same way.
    void SaveMask(const std::string& path, const Vevoror::Chart::ZARazi::Platform::PngSaveOptions& png = {});
    // The picture handed band by band to the sink, never held whole.
    void Stream(Vevoror::Chart::ZARazi::Platform::IBitmapRowSink& sink);
    // The black-and-white mask of the chart's objects, held or streamed as the picture is.
    std::unique_ptr<Vevoror::Chart::ZARazi::Platform::Bitmap> RenderMask();
    void StreamMask(Vevoror::Chart::ZARazi::Platform::IBitmapRowSink& sink);

    // The selection rendering that hit tests and image maps read, made when not there; its
    // tracing into areas then needs no context.
    Vevoror::Chart::ZARazi::GLImageMapState& Select();
    // The chart's element under the pixel (x, y) from the top left; none over the background,
    // off the picture, or in a scene that is not a chart.
    std::optional<ChartHit> Hit(int x, int y);
    // A check consulted while the picture renders (GLDevice::SetCancelCheck): when it returns
    // true the render throws GLRenderCancelled, and the picture can render again.
    void SetCancelCheck(std::function<bool()> check);
    // The image-map page of the picture, shown from sPictureSource.
    std::string ImageMapPage(const std::string& sPictureSource, const std::string& sTitle, const std::string& sMapName = "chart");

private:
    void Open(const ZARaziRender::CameraOptions& camera,
              const std::function<std::unique_ptr<Vevoror::Chart::ZARazi::GLDevice>(const ZARaziRender::CameraOptions&)>& make);

    std::shared_ptr<const ChartDescription> m_pChart;
    PicturePlan m_Plan;
    std::unique_ptr<Vevoror::Chart::ZARazi::GLDevice> m_pDevice;
};

// The PNG file of a picture, in memory: the bytes Bitmap::Save writes.
std::string EncodePng(const Vevoror::Chart::ZARazi::Platform::Bitmap& bitmap);

}  // namespace ZARaziCharts
