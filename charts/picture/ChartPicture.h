// One chart rendered off screen for a host program that wants the picture in memory (the
// Python module): the picture, what lies under a pixel of it, and its image-map page, all from
// one device, as the render command makes them.
#pragma once

#include "charts/spec/ChartFile.h"

#include <ZARazi/GLDevice.h>
#include <ZARazi/Platform/Bitmap.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ZARaziCharts {

// The picture's size and anti-aliasing; unset ones are the chart's own, else 800 x 600 and one
// pass.
struct PictureSettings {
    std::optional<int> width, height;
    std::optional<int> antialias;
};

// The element under a pixel: the series (by index and name), the element's number (a
// category, a point, or a surface's cell counted row by row), the category it stands in (empty
// for points), the value it shows (a point's y) and its tooltip.
struct ChartHit {
    int series = 0;
    std::string seriesName;
    int element = 0;
    std::string category;
    double value = 0.0;
    std::string tooltip;
};

// A chart's device, initialised off screen at the picture's size; the device is disposed with
// it. Settings out of range (a side outside 1..cMaxPictureSide or beyond what the renderer can
// draw, anti-aliasing outside 1..16) throw std::invalid_argument naming them.
class ChartCanvas {
public:
    ChartCanvas(const ChartSpec& spec, const PictureSettings& settings);
    ~ChartCanvas();
    ChartCanvas(const ChartCanvas&) = delete;
    ChartCanvas& operator=(const ChartCanvas&) = delete;

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    // The picture, 24-bit RGB, top row first.
    std::unique_ptr<Vevoror::Chart::ZARazi::Platform::Bitmap> Render();
    // Makes the selection rendering that hit tests and the image-map page read (they make it
    // themselves when it is not there); the page's tracing then needs no context.
    void Select();
    // The element under the pixel (x, y) from the top left; none over the background or off
    // the picture.
    std::optional<ChartHit> Hit(int x, int y);
    // A check consulted while the canvas renders (GLDevice::SetCancelCheck): when it returns
    // true the render throws GLRenderCancelled, and the canvas can render again.
    void SetCancelCheck(std::function<bool()> check);
    // The image-map page of the picture, shown from sPictureSource.
    std::string ImageMapPage(const std::string& sPictureSource, const std::string& sTitle, const std::string& sMapName);

private:
    const ChartSpec& m_Spec;
    std::unique_ptr<Vevoror::Chart::ZARazi::GLDevice> m_pDevice;
    int m_nWidth = 0, m_nHeight = 0;
};

// The PNG file of a picture, in memory: the bytes Bitmap::Save writes.
std::string EncodePng(const Vevoror::Chart::ZARazi::Platform::Bitmap& bitmap);

}  // namespace ZARaziCharts
