#include "ChartWorker.h"

#include "charts/description/ChartFile.h"
#include "charts/picture/ChartPicture.h"
#include "charts/picture/ImageMap.h"

#include <ZARazi/Platform/Bitmap.h>
#include <ZARazi/ZARazi.h>

#include <nlohmann/json.hpp>

#include <signal.h>
#include <stdlib.h>

#include <climits>
#include <cstdlib>
#include <thread>

namespace ZARaziServe {

namespace Z = Vevoror::Chart::ZARazi;
using ZARaziWorkers::Message;
using ZARaziWorkers::Status;

namespace {

// Draws the chart as the render command does for a chart file: its own size and anti-aliasing,
// the default camera options, the default PNG settings. A drawing abandoned between passes
// throws GLRenderCancelled.
std::string Draw(std::shared_ptr<const ZARaziCharts::ChartDescription> spec, Format format, const ZARaziWorkers::Abandoned& abandoned) {
    ZARaziCharts::ChartPicture picture(spec, ZARaziCharts::PictureRequest{});
    picture.SetCancelCheck(abandoned);
    const std::string png = picture.Png();
    if (format == Format::Png) return png;
    return picture.ImageMapPage(ZARaziRender::PngDataUrl(png), spec->title.empty() ? "chart" : spec->title);
}

// Where the top-level key "size" is, as line:column, for the message about too large a picture:
// the same word in a title or a series' name is no key.
std::string SizePosition(const std::string& text) {
    int depth = 0, line = 1, column = 1;
    int keyLine = 0, keyColumn = 0;
    bool expectKey = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            const int l = line, col = column;
            size_t j = i + 1;
            for (; j < text.size() && text[j] != '"'; ++j)
                if (text[j] == '\\') ++j;
            const std::string word = text.substr(i + 1, j - i - 1);
            column += int(j - i);
            i = j;
            if (depth == 1 && expectKey && word == "size") {
                keyLine = l;
                keyColumn = col;
                break;
            }
            expectKey = false;
        } else {
            if (c == '{' || c == '[') ++depth;
            if (c == '}' || c == ']') --depth;
            if (c == '{' || c == ',') expectKey = true;
            if (c == '\n') {
                ++line;
                column = 0;
            }
        }
        ++column;
    }
    return keyLine ? std::to_string(keyLine) + ":" + std::to_string(keyColumn) : "1:1";
}

ZARaziCharts::DataAccess AccessFor(const std::string& dataDir) {
    return dataDir.empty() ? ZARaziCharts::DataAccess::Refuse() : ZARaziCharts::DataAccess::For(dataDir);
}

// A message as the client may see it: the server's own folders are not named, only the
// names the chart gave.
std::string ForClient(std::string message, const std::string& dataDir) {
    if (dataDir.empty()) return message;
    char real[PATH_MAX];
    for (std::string root : {dataDir, std::string(realpath(dataDir.c_str(), real) ? real : dataDir.c_str())}) {
        if (root.empty()) continue;
        if (root.back() != '/') root += '/';
        for (size_t at; (at = message.find(root)) != std::string::npos;) message.erase(at, root.size());
    }
    return message;
}

Message Answer(Status status, std::string body) { return {ZARaziWorkers::MessageType::Reply, status, 0, std::move(body)}; }

}  // namespace

std::string WorkerOptions::Record() const { return nlohmann::json{{"data_dir", dataDir}, {"max_pixels", maxPixels}}.dump(); }

WorkerOptions WorkerOptions::FromRecord(const std::string& record) {
    const auto j = nlohmann::json::parse(record);
    WorkerOptions o;
    o.dataDir = j.at("data_dir").get<std::string>();
    o.maxPixels = j.at("max_pixels").get<uint64_t>();
    return o;
}

// Render undoes this with request[0] and substr(1): a PNG request for {"kind": "bar"} travels as
// p{"kind": "bar"}.
std::string MakeRequest(Format format, const std::string& chart) { return std::string(1, char(format)) + chart; }

Message Render(const std::string& request, const WorkerOptions& options, const ZARaziWorkers::Abandoned& abandoned) {
    if (request.empty()) return Answer(Status::BadInput, "empty request");
    const Format format = Format(request[0]);
    const std::string chart = request.substr(1);
    std::shared_ptr<const ZARaziCharts::ChartDescription> parsed;
    try {
        parsed = std::make_shared<const ZARaziCharts::ChartDescription>(ZARaziCharts::ParseChart(chart, "request", ".", AccessFor(options.dataDir)));
    } catch (const ZARaziCharts::ChartFileError& e) {
        return Answer(Status::BadInput, ForClient(e.what(), options.dataDir));
    }
    const ZARaziCharts::ChartDescription& spec = *parsed;
    const uint64_t pixels = spec.width > 0 ? uint64_t(spec.width) * uint64_t(spec.height)
                                           : uint64_t(ZARaziCharts::cDefaultWidth) * ZARaziCharts::cDefaultHeight;
    if (pixels > options.maxPixels)
        return Answer(Status::TooLarge, "request:" + SizePosition(chart) + ": \"size\" asks for " + std::to_string(pixels) +
                                            " pixels, more than --max-pixels " + std::to_string(options.maxPixels));
    // A background picture that is no picture is the chart's fault, found before drawing.
    if (spec.background && spec.background->kind == ZARaziRender::BackgroundSetting::Kind::Image) {
        try {
            if (!Z::Platform::Bitmap::FromFile(spec.background->file, options.maxPixels * 4)) throw std::runtime_error("unreadable");
        } catch (const std::exception& e) {
            return Answer(Status::BadInput, ForClient("request: \"background\": '" + spec.background->file +
                                                          "' is not a PNG or JPEG picture that can be read (" + e.what() + ")",
                                                      options.dataDir));
        }
    }
    // Test aids: a worker that dies on a chart of that title, or one that draws it for ever,
    // looking between passes whether it is to stop.
    if (const char* t = std::getenv("ZARAZI_TEST_CRASH_TITLE"); t && spec.title == t) raise(SIGKILL);
    if (const char* t = std::getenv("ZARAZI_TEST_HANG_TITLE"); t && spec.title == t) {
        for (int i = 0; i < 72000 && !abandoned(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return Answer(Status::Abandoned, {});
    }
    try {
        return Answer(Status::Ok, Draw(parsed, format, abandoned));
    } catch (const Z::GLRenderCancelled&) {
        return Answer(Status::Abandoned, {});
    } catch (const ZARaziCharts::PictureError& e) {
        // A picture the road refuses before drawing (the drawing budget of a picture drawn in
        // portions): the request's fault.
        return Answer(Status::BadInput, ForClient(e.what(), options.dataDir));
    } catch (const std::exception& e) {
        return Answer(Status::Failed, ForClient(e.what(), options.dataDir));
    }
}

int RunWorker(int fd) {
    // One drawing thread per worker: the pool's workers are the service's parallelism.
    setenv("LP_NUM_THREADS", "0", 0);
    WorkerOptions options;
    return ZARaziWorkers::ServeWorker(
        fd,
        [&](const std::string& record) {
            options = WorkerOptions::FromRecord(record);
            // Test aids: a worker that cannot start, or that starts slowly.
            if (std::getenv("ZARAZI_TEST_BOOT_FAIL")) throw std::runtime_error("told to fail by ZARAZI_TEST_BOOT_FAIL");
            if (const char* s = std::getenv("ZARAZI_TEST_BOOT_SECONDS")) std::this_thread::sleep_for(std::chrono::duration<double>(std::atof(s)));
            const Message warm = Render(MakeRequest(Format::Png, R"({"kind": "bar", "title": "warm", "series": [{"values": [1, 2]}], "size": {"width": 64, "height": 48}})"),
                                        WorkerOptions{}, [] { return false; });
            if (warm.status != Status::Ok) throw std::runtime_error("the renderer does not draw: " + warm.body);
        },
        [&](const Message& request, const ZARaziWorkers::Abandoned& abandoned) { return Render(request.body, options, abandoned); });
}

}  // namespace ZARaziServe
