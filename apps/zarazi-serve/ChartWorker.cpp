#include "ChartWorker.h"

#include "charts/spec/ChartFile.h"
#include "charts/picture/ChartPicture.h"
#include "charts/picture/ImageMap.h"
#include "Workers.h"

#include <signal.h>

#include <cstdlib>
#include <thread>

namespace ZARaziServe {

namespace {

// Draws the chart as the render command does for a chart file: its own size and anti-aliasing,
// the default camera options, the default PNG settings.
std::string Draw(std::shared_ptr<const ZARaziCharts::ChartSpec> spec, Format format) {
    ZARaziCharts::ChartPicture picture(spec, ZARaziCharts::PictureRequest{});
    const std::string png = picture.Png();
    if (format == Format::Png) return png;
    return picture.ImageMapPage(ZARaziRender::PngDataUrl(png), spec->title.empty() ? "chart" : spec->title);
}

}  // namespace

std::string MakeRequest(Format format, const std::string& chart) { return std::string(1, char(format)) + chart; }

std::string Render(const std::string& request, const ZARaziCharts::DataAccess& access) {
    if (request.empty()) return std::string(1, char(Reply::BadRequest)) + "empty request";
    const Format format = Format(request[0]);
    std::shared_ptr<const ZARaziCharts::ChartSpec> spec;
    try {
        spec = std::make_shared<const ZARaziCharts::ChartSpec>(ZARaziCharts::ParseChart(request.substr(1), "request", ".", access));
    } catch (const ZARaziCharts::ChartFileError& e) {
        return std::string(1, char(Reply::BadRequest)) + e.what();
    }
    // Test aids: a worker that dies, or hangs, on a chart of that title.
    if (const char* t = std::getenv("ZARAZI_TEST_CRASH_TITLE"); t && spec->title == t) raise(SIGKILL);
    if (const char* t = std::getenv("ZARAZI_TEST_HANG_TITLE"); t && spec->title == t) std::this_thread::sleep_for(std::chrono::hours(1));
    try {
        return std::string(1, char(Reply::Ok)) + Draw(spec, format);
    } catch (const ZARaziCharts::PictureError& e) {
        // A picture the road refuses before drawing (the drawing budget of a picture drawn in
        // portions): the request's fault.
        return std::string(1, char(Reply::BadRequest)) + e.what();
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
