#include "ChartWorker.h"

#include "charts/plots/ChartDevice.h"
#include "charts/spec/ChartFile.h"
#include "charts/picture/ChartPicture.h"
#include "charts/picture/ImageMap.h"
#include "Workers.h"

#include <ZARazi/ZARazi.h>

#include <signal.h>

#include <cstdlib>
#include <thread>

namespace ZARaziServe {

namespace Z = Vevoror::Chart::ZARazi;

namespace {

// Draws the chart as the render command does for a chart file: its own size and anti-aliasing,
// the default camera options, the default PNG settings.
std::string Draw(const ZARaziCharts::ChartSpec& spec, Format format) {
    const int w = spec.width > 0 ? spec.width : PictureSize{}.width;
    const int h = spec.width > 0 ? spec.height : PictureSize{}.height;
    const int jitter = spec.antialias ? *spec.antialias : 1;
    auto device = ZARaziCharts::MakeChartDevice(spec, ZARaziRender::CameraOptions{});
    device->SetEnableJittering(jitter > 1);
    device->SetJitteringSteps(jitter);
    const Z::Platform::Size size(w, h);
    device->Init(true, nullptr, size, -1);
    if (!device->GetRenderSurface()->GetGLContext()) throw std::runtime_error("no image was rendered");
    Z::Platform::Bitmap bmp(w, h, Z::Platform::PixelFormat::Format24bppRgb);
    device->RenderToBitmap(&bmp);
    const std::string png = ZARaziCharts::EncodePng(bmp);
    if (format == Format::Png) {
        device->Dispose();
        return png;
    }
    Z::GLImageMapState* state = device->GetCachedImageMapState();
    if (!state) state = device->GetImageMapState();
    std::string page = ZARaziRender::ImageMapPage(*state, ZARaziRender::PngDataUrl(png), spec.title.empty() ? "chart" : spec.title);
    device->Dispose();
    return page;
}

}  // namespace

std::string MakeRequest(Format format, const std::string& chart) { return std::string(1, char(format)) + chart; }

std::string Render(const std::string& request, const ZARaziCharts::DataAccess& access) {
    if (request.empty()) return std::string(1, char(Reply::BadRequest)) + "empty request";
    const Format format = Format(request[0]);
    ZARaziCharts::ChartSpec spec;
    try {
        spec = ZARaziCharts::ParseChart(request.substr(1), "request", ".", access);
    } catch (const ZARaziCharts::ChartFileError& e) {
        return std::string(1, char(Reply::BadRequest)) + e.what();
    }
    // Test aids: a worker that dies, or hangs, on a chart of that title.
    if (const char* t = std::getenv("ZARAZI_TEST_CRASH_TITLE"); t && spec.title == t) raise(SIGKILL);
    if (const char* t = std::getenv("ZARAZI_TEST_HANG_TITLE"); t && spec.title == t) std::this_thread::sleep_for(std::chrono::hours(1));
    try {
        return std::string(1, char(Reply::Ok)) + Draw(spec, format);
    } catch (const std::exception& e) {
        return std::string(1, char(Reply::Failed)) + e.what();
    }
}

int RunWorker(int fd, const ZARaziCharts::DataAccess& access) {
    // One drawing thread per worker: the pool's workers are the service's parallelism.
    setenv("LP_NUM_THREADS", "0", 0);
    Render(MakeRequest(Format::Png, R"({"kind": "bar", "title": "warm", "series": [{"values": [1, 2]}], "size": {"width": 64, "height": 48}})"),
           ZARaziCharts::DataAccess::Refuse());
    return ZARaziWorkers::Serve(fd, [&](const std::string& request) { return Render(request, access); });
}

}  // namespace ZARaziServe
