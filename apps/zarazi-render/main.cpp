// zarazi-render: renders the built-in sample scenes to PNG files.
//
//   zarazi-render --list
//   zarazi-render [--scene NAME]... [--chart FILE.json]... [--size WxH] [--jitter N] [--gray]
//                 [--jobs N | --threads N] [--background SPEC] [--out FILE.png | --out - | --outdir DIR]
#include "charts/picture/ChartCommand.h"
#include "charts/frame/ChartDevice.h"
#include "charts/picture/ChartPicture.h"
#include "Help.h"
#include "charts/frame/ChartScene.h"
#include "charts/picture/ImageMap.h"
#include "charts/picture/OutputFiles.h"
#include "scenes/SamplePicture.h"
#include "scenes/Scenes.h"
#include "RendererCheck.h"
#include "Workers.h"

#include <nlohmann/json.hpp>

#include <ZARazi/ZARazi.h>
#include <ZARazi/Platform/DeviceContext.h>

#include <signal.h>

#include <algorithm>
#include <climits>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace Vevoror::Chart::ZARazi;
using namespace ZARaziRender;

namespace {

struct Options {
    bool list = false;
    // The scenes to render, in order; empty for every scene. A scene may be named twice.
    std::vector<std::string> scenes;
    // The chart files, each a scene of its own.
    std::vector<ZARaziCharts::ChartJob> charts;
    bool sizeGiven = false;
    bool jitterGiven = false;
    int threads = 1;
    bool threadsGiven = false;
    // Worker processes; 0 until chosen: one per core when more than one picture is asked for.
    int jobs = 0;
    // Longest a worker may take over one picture.
    double timeout = 30;
    // The chart files as named, in order.
    std::vector<std::string> chartPaths;
    // Where the chart files' "data" and "background": "image:" files must lie; empty for anywhere.
    std::string dataDir;
    int width = 0;
    int height = 0;
    int jitter = 1;
    bool gray = false;
    std::string out;
    std::string outdir = "out";
    bool outdirGiven = false;
    CameraOptions camera;
    std::string samplePicture;
    // Portions of at most portionWidth x portionHeight; 0 renders the picture whole.
    int portionWidth = 0;
    int portionHeight = 0;
    bool stream = false;
    std::vector<std::pair<int, int>> hits;
    std::string imagemap;
    std::string mask;
    Platform::PngSaveOptions png;
};

// A bad command line or a failed render: one line on stderr and a non-zero exit.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool ParseInt(const std::string& s, long long& value) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(s.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

float ParseFloat(const std::string& option, const std::string& s) {
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(s.c_str(), &end);
    if (s.empty() || errno != 0 || !end || *end != '\0' || !std::isfinite(v))
        throw UsageError(option + " expects a number, not '" + s + "'");
    return v;
}

void ParsePair(const std::string& option, const std::string& text, char sep, int& a, int& b) {
    const auto x = text.find(sep);
    long long w = 0, h = 0;
    if (x == std::string::npos || !ParseInt(text.substr(0, x), w) || !ParseInt(text.substr(x + 1), h) ||
        w < INT32_MIN || w > INT32_MAX || h < INT32_MIN || h > INT32_MAX)
        throw UsageError(option + " expects " + (sep == 'x' ? "WIDTHxHEIGHT, e.g. 800x600" : "X,Y, e.g. 120,340") +
                         ", not '" + text + "'");
    a = int(w);
    b = int(h);
}

void ParseSize(const std::string& option, const std::string& text, int& w, int& h) {
    ParsePair(option, text, 'x', w, h);
    if (w <= 0 || h <= 0) throw UsageError(option + " " + text + ": width and height must be at least 1");
}

// What the road to a picture is asked for a scene, or a chart (the file's own size and
// anti-aliasing unless the command line gives them).
ZARaziCharts::PictureRequest RequestOf(const Options& o) {
    ZARaziCharts::PictureRequest r;
    if (o.sizeGiven) r.width = o.width, r.height = o.height;
    if (o.jitterGiven) r.antialias = o.jitter;
    r.portionWidth = o.portionWidth;
    r.portionHeight = o.portionHeight;
    r.stream = o.stream;
    r.camera = o.camera;
    return r;
}

// The plan of a picture asked for, checked before any is drawn.
void CheckPlan(const Options& o, const ZARaziCharts::ChartDescription* chart) {
    // Hit tests and masks come from a selection rendering of the whole picture, held as one
    // 24-bit bitmap (rendered in portions when the picture is).
    const Platform::Size size = ZARaziCharts::PictureSize(chart, RequestOf(o));
    const uint64_t nSelectionBytes = (uint64_t(size.Width) * 3 + 3) / 4 * 4 * uint64_t(size.Height);
    if ((!o.hits.empty() || !o.imagemap.empty() || !o.mask.empty()) && nSelectionBytes > Platform::Bitmap::cMaxPixelBytes)
        throw UsageError("--hit, --imagemap and --mask need a selection rendering of the whole picture, which at --size " +
                         std::to_string(size.Width) + "x" + std::to_string(size.Height) + " takes " + std::to_string(nSelectionBytes) +
                         " bytes, more than the " + std::to_string(Platform::Bitmap::cMaxPixelBytes) + " a bitmap may hold");
    try {
        ZARaziCharts::PlanPicture(chart, RequestOf(o));
    } catch (const ZARaziCharts::PictureBudgetError& e) {
        throw UsageError(e.what());
    } catch (const ZARaziCharts::PictureError& e) {
        throw UsageError("--" + std::string(e.what()));
    }
}

void CheckCharts(const Options& o) {
    for (const auto& c : o.charts) {
        // Seen flat from the front in pixels: the charts with axes only, as in a chart file.
        const ZARaziCharts::ChartKind k = c.spec->kind;
        const bool bAxes = k == ZARaziCharts::ChartKind::Bar || k == ZARaziCharts::ChartKind::Line ||
                           k == ZARaziCharts::ChartKind::Scatter || k == ZARaziCharts::ChartKind::Bubble;
        if (o.camera.projection == GLProjectionType::OrthogonalViewport && !bAxes)
            throw UsageError(c.spec->source + ": --projection pixel is for bar, line, scatter and bubble charts");
        try {
            CheckPlan(o, c.spec.get());
        } catch (const UsageError& e) {
            throw UsageError(c.spec->source + ": " + e.what());
        }
    }
}

// Pictures the options name must be files that can be opened; what is in them is found out when
// the scene is rendered.
void CheckInputFiles(const Options& o) {
    const auto check = [](const std::string& option, const std::string& path) {
        std::error_code ec;
        if (path.empty()) return;
        if (!std::filesystem::is_regular_file(path, ec)) throw UsageError(option + " " + path + ": no such picture file");
    };
    check("--texture", o.camera.texture);
    if (o.camera.background && o.camera.background->kind == BackgroundSetting::Kind::Image)
        check("--background image:", o.camera.background->file);
}

// The picture, its image map and its mask are three files: one name for two of them would
// leave only the last one written.
void CheckOutputsApart(const Options& o) {
    const std::pair<const char*, const std::string*> outputs[] = {{"--out", &o.out}, {"--imagemap", &o.imagemap}, {"--mask", &o.mask}};
    for (size_t i = 0; i < std::size(outputs); ++i)
        for (size_t k = i + 1; k < std::size(outputs); ++k) {
            const std::string &a = *outputs[i].second, &b = *outputs[k].second;
            if (a.empty() || b.empty()) continue;
            if (SameOutput(a == "-" ? "/dev/stdout" : a, b))
                throw UsageError(std::string(outputs[i].first) + " " + a + " and " + outputs[k].first + " " + b +
                                 " name the same file: give each its own");
        }
}

Options Parse(const std::vector<std::string>& args) {
    Options o;
    std::vector<std::string>& chartPaths = o.chartPaths;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
            return args[++i];
        };
        if (a == "--list") {
            o.list = true;
        } else if (a == "--scene") {
            const std::string& name = value();
            if (!FindScene(name)) throw UsageError("unknown scene '" + name + "' (zarazi-render --list names them)");
            o.scenes.push_back(name);
        } else if (a == "--chart") {
            const std::string& path = value();
            if (path.empty()) throw UsageError("--chart needs a file name");
            for (const auto& c : chartPaths)
                if (path == "-" && c == "-") throw UsageError("--chart - reads standard input once: give it one time");
            chartPaths.push_back(path);
        } else if (a == "--data-dir") {
            o.dataDir = value();
            if (o.dataDir.empty()) throw UsageError("--data-dir needs a directory");
            std::error_code ec;
            if (!std::filesystem::is_directory(o.dataDir, ec)) throw UsageError("--data-dir " + o.dataDir + ": no such directory");
        } else if (a == "--threads" || a == "--jobs") {
            const std::string& v = value();
            long long n = 0;
            if (!ParseInt(v, n) || n < 1 || n > 1024)
                throw UsageError(a + " expects a " + (a == "--jobs" ? "worker" : "thread") + " count from 1 to 1024, not '" + v + "'");
            (a == "--jobs" ? o.jobs : o.threads) = int(n);
            if (a == "--threads") o.threadsGiven = true;
        } else if (a == "--timeout") {
            const std::string& v = value();
            char* end = nullptr;
            errno = 0;
            o.timeout = std::strtod(v.c_str(), &end);
            if (v.empty() || errno || *end || !(o.timeout > 0) || o.timeout > 86400)
                throw UsageError("--timeout expects seconds above 0, not '" + v + "'");
        } else if (a == "--size") {
            ParseSize(a, value(), o.width, o.height);
            o.sizeGiven = true;
        } else if (a == "--portions") {
            const std::string& v = value();
            ParseSize(a, v, o.portionWidth, o.portionHeight);
            if (o.portionWidth < ZARaziCharts::cSmallestPortion || o.portionHeight < ZARaziCharts::cSmallestPortion)
                throw UsageError("--portions " + v + ": portions must be at least " + std::to_string(ZARaziCharts::cSmallestPortion) +
                                 "x" + std::to_string(ZARaziCharts::cSmallestPortion));
        } else if (a == "--stream") {
            o.stream = true;
        } else if (a == "--hit") {
            int x = 0, y = 0;
            ParsePair(a, value(), ',', x, y);
            o.hits.emplace_back(x, y);
        } else if (a == "--imagemap") {
            o.imagemap = value();
            if (o.imagemap.empty()) throw UsageError("--imagemap needs a file name");
        } else if (a == "--mask") {
            o.mask = value();
            if (o.mask.empty()) throw UsageError("--mask needs a file name");
        } else if (a == "--jitter") {
            const std::string& v = value();
            long long n = 0;
            if (!ParseInt(v, n) || n < 1 || n > 16) throw UsageError("--jitter expects a pass count from 1 to 16, not '" + v + "'");
            o.jitter = int(n);
            o.jitterGiven = true;
        } else if (a == "--rotation") {
            o.camera.rotation = ParseFloat(a, value());
        } else if (a == "--elevation") {
            o.camera.elevation = ParseFloat(a, value());
        } else if (a == "--zoom") {
            const float z = ParseFloat(a, value());
            if (z <= 0.0f) throw UsageError("--zoom expects a percentage above 0");
            o.camera.zoom = z;
        } else if (a == "--projection") {
            const std::string& v = value();
            if (v == "perspective")
                o.camera.projection = GLProjectionType::Perspective;
            else if (v == "orthogonal")
                o.camera.projection = GLProjectionType::Orthogonal;
            else if (v == "pixel")
                o.camera.projection = GLProjectionType::OrthogonalViewport;
            else
                throw UsageError("--projection expects perspective, orthogonal or pixel, not '" + v + "'");
        } else if (a == "--texture") {
            o.camera.texture = value();
            if (o.camera.texture.empty()) throw UsageError("--texture needs a file name");
        } else if (a == "--font") {
            o.camera.font = value();
            if (o.camera.font.empty()) throw UsageError("--font needs a family name");
        } else if (a == "--background") {
            try {
                o.camera.background = ParseBackgroundSetting(value());
            } catch (const std::invalid_argument& e) {
                throw UsageError("--background: " + std::string(e.what()));
            }
        } else if (a == "--write-sample-picture") {
            o.samplePicture = value();
        } else if (a == "--png-level") {
            const std::string& v = value();
            long long n = 0;
            if (!ParseInt(v, n) || n < 0 || n > 9) throw UsageError("--png-level expects a level from 0 to 9, not '" + v + "'");
            o.png.Level = int(n);
        } else if (a == "--gray") {
            o.gray = true;
        } else if (a == "--out") {
            o.out = value();
            if (o.out.empty()) throw UsageError("--out needs a file name");
        } else if (a == "--outdir") {
            o.outdir = value();
            o.outdirGiven = true;
            if (o.outdir.empty()) throw UsageError("--outdir needs a directory");
        } else if (a == "--help" || a == "-h") {
            ZARaziFrontEnd::PrintRenderHelp();
            std::exit(0);
        } else if (a == "--version") {
            std::cout << "zarazi-render " << ZARAZI_VERSION << "\n";
            std::exit(0);
        } else {
            throw UsageError("unknown option '" + a + "' (zarazi-render --help)");
        }
    }
    for (const auto& path : chartPaths) {
        try {
            o.charts.push_back(ZARaziCharts::LoadChartJob(path, ZARaziCharts::DataAccess::For(o.dataDir)));
        } catch (const ZARaziCharts::ChartFileError& e) {
            throw UsageError(e.what());
        }
    }
    if (o.jobs > 1 && o.threads > 1) throw UsageError("give either --jobs or --threads, not both");
    if (!o.out.empty() && o.outdirGiven) throw UsageError("give either --out or --outdir, not both");
    if (!o.out.empty() && o.scenes.size() + o.charts.size() != 1)
        throw UsageError("--out writes one picture: name one --scene or one --chart");
    if (o.stream && o.portionWidth == 0) throw UsageError("--stream renders in portions: give --portions WxH");
    if ((!o.hits.empty() || !o.imagemap.empty() || !o.mask.empty()) && o.out.empty())
        throw UsageError("--hit, --imagemap and --mask work on one picture: give --scene NAME and --out FILE.png");
    if (o.charts.empty()) CheckPlan(o, nullptr);
    CheckCharts(o);
    CheckInputFiles(o);
    CheckOutputsApart(o);
    return o;
}

struct Job {
    const SceneInfo* scene;
    std::string path;
    std::string error;
    // The chart, and its file's name, for a chart file.
    std::shared_ptr<const ZARaziCharts::ChartDescription> chart;
    std::string chartPath;
};

// What --hit prints for a point: the object and element under it, the background, or none.
std::string HitText(GLDevice& device, int x, int y) {
    GLEventSinkDescription d;
    std::string text = std::to_string(x) + "," + std::to_string(y) + ": ";
    if (!device.GetSelectedObject(x, y, d)) return text + "none";
    if (auto* o = dynamic_cast<ChartObject*>(d.ObjectEventSink); o && o->IsBackground()) return text + "background";
    return text + d.ObjectEventSink->GetTooltipText(d.ID) + " (element " + std::to_string(d.ID) + ")";
}

void RenderScene(const Job& job, const Options& o) {
    const ZARaziCharts::PictureRequest request = RequestOf(o);
    const auto picture = job.chart ? std::make_unique<ZARaziCharts::ChartPicture>(job.chart, request)
                                   : std::make_unique<ZARaziCharts::ChartPicture>(*job.scene, request);
    const std::string& path = job.path;
    // A picture whose image map or mask cannot be written is not left behind either.
    WrittenFiles written;
    picture->Save(path, o.png, o.gray);
    written.Add(path);
    // Value labels that would have collided are left out; the user hears how many.
    if (job.chart)
        if (const size_t n = ZARaziCharts::ValueLabels(picture->GetDevice()).leftOut; n > 0)
            std::cerr << "zarazi-render: " << job.chart->source << ": " << n
                      << (n == 1 ? " value label left out where it would overlap" : " value labels left out where they would overlap") << "\n";
    for (auto [x, y] : o.hits) std::cout << HitText(picture->GetDevice(), x, y) << "\n";
    if (!o.imagemap.empty()) {
        const std::filesystem::path html(o.imagemap), png(path);
        std::error_code ec;
        const auto rel = std::filesystem::relative(std::filesystem::absolute(png), std::filesystem::absolute(html).parent_path(), ec);
        const std::string warning = WriteImageMap(picture->Select(), ec ? png.string() : rel.string(), o.imagemap).Warning();
        if (!warning.empty()) std::cerr << "zarazi-render: " << warning << "\n";
        written.Add(o.imagemap);
    }
    if (!o.mask.empty()) picture->SaveMask(o.mask, o.png);
    written.Keep();
}

// Renders the jobs on the given number of threads, one device per scene; each thread takes the
// next job not yet taken. A failed job keeps its message and does not stop the others.
void RenderJobs(std::vector<Job>& jobs, const Options& o) {
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
            try {
                RenderScene(jobs[i], o);
            } catch (const std::exception& e) {
                jobs[i].error = e.what();
            }
        }
    };
    const size_t n = std::min(size_t(o.threads), jobs.size());
    std::vector<std::thread> threads;
    for (size_t t = 1; t < n; ++t) threads.emplace_back(work);
    work();
    for (auto& t : threads) t.join();
}

std::string DirectoryFor(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw std::runtime_error("cannot create directory '" + dir + "': " + ec.message());
    return dir;
}

// The pictures the options ask for, each with the file it is written to.
std::vector<Job> BuildJobs(const Options& o) {
    std::vector<Job> jobs;
    if (!o.out.empty()) {
        // "-" is standard output, which then carries the picture alone.
        if (o.charts.empty())
            jobs.push_back(Job{FindScene(o.scenes.front()), o.out == "-" ? "/dev/stdout" : o.out, {}, nullptr, {}});
        else
            jobs.push_back(Job{&o.charts.front().scene, o.out == "-" ? "/dev/stdout" : o.out, {}, o.charts.front().spec, o.chartPaths.front()});
        return jobs;
    }
    const std::string dir = DirectoryFor(o.outdir);
    std::vector<const SceneInfo*> scenes;
    for (const auto& name : o.scenes) scenes.push_back(FindScene(name));
    if (o.scenes.empty() && o.charts.empty())
        for (const auto& s : Scenes()) scenes.push_back(&s);
    std::vector<std::shared_ptr<const ZARaziCharts::ChartDescription>> charts(scenes.size());
    std::vector<std::string> chartPaths(scenes.size());
    for (size_t i = 0; i < o.charts.size(); ++i) {
        scenes.push_back(&o.charts[i].scene);
        charts.push_back(o.charts[i].spec);
        chartPaths.push_back(o.chartPaths[i]);
    }
    // A scene named again is written again under a numbered name: NAME-2.png.
    std::map<std::string, int> seen;
    for (size_t i = 0; i < scenes.size(); ++i) {
        const SceneInfo* s = scenes[i];
        const int k = ++seen[s->name];
        jobs.push_back(Job{s, dir + "/" + s->name + (k > 1 ? "-" + std::to_string(k) : "") + ".png", {}, charts[i], chartPaths[i]});
    }
    return jobs;
}

// A worker's options record: the command line without its chart files, which each request
// names (so that a worker reads only the charts it draws), as arguments ended by '\0'.
std::string WorkerRecord(int argc, char** argv) {
    std::string record;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--chart" && i + 1 < argc) {
            ++i;
            continue;
        }
        record += argv[i];
        record += '\0';
    }
    return record;
}

// A worker process: reads the command line from its options record, and renders the picture
// each request names: a scene by its name or a chart file, and the file to write. The reply is
// Ok when it is written, else Failed with the message. ZARAZI_TEST_CRASH_PICTURE names a
// picture file on which the worker kills itself, ZARAZI_TEST_STOP_PICTURE one on which it stops
// (SIGSTOP), for the tests of a worker's death and of a stalled one.
int RunWorker(int fd) {
    setenv("LP_NUM_THREADS", "0", 0);
    // The PNG encoder keeps its threads: the file's bytes depend on how many parts it is cut
    // into, and they must be those of a picture rendered in the calling process.
    Options o;
    Platform::RemovePartialFilesOnSignals();
    const char* crash = std::getenv("ZARAZI_TEST_CRASH_PICTURE");
    const char* stop = std::getenv("ZARAZI_TEST_STOP_PICTURE");
    using ZARaziWorkers::Message;
    using ZARaziWorkers::Status;
    return ZARaziWorkers::ServeWorker(
        fd,
        [&](const std::string& record) {
            std::vector<std::string> args;
            for (size_t at = 0; at < record.size();) {
                const size_t end = record.find('\0', at);
                args.push_back(record.substr(at, end - at));
                at = end + 1;
            }
            o = Parse(args);
        },
        [&](const Message& request, const ZARaziWorkers::Abandoned&) -> Message {
            const auto j = nlohmann::json::parse(request.body);
            const std::string path = j.at("path"), chart = j.at("chart"), scene = j.at("scene");
            const std::string name = std::filesystem::path(path).filename();
            if (crash && name == crash) raise(SIGKILL);
            if (stop && name == stop) raise(SIGSTOP);
            try {
                if (chart.empty()) {
                    const SceneInfo* s = FindScene(scene);
                    if (!s) throw std::runtime_error("no scene '" + scene + "'");
                    RenderScene(Job{s, path, {}, nullptr, {}}, o);
                } else {
                    const auto c = ZARaziCharts::LoadChartJob(chart, ZARaziCharts::DataAccess::For(o.dataDir));
                    RenderScene(Job{&c.scene, path, {}, c.spec, chart}, o);
                }
                return {ZARaziWorkers::MessageType::Reply, Status::Ok, 0, {}};
            } catch (const std::exception& e) {
                const std::string what = e.what();
                return {ZARaziWorkers::MessageType::Reply, Status::Failed, 0, what.empty() ? "failed" : what};
            }
        });
}

void RenderInWorkers(std::vector<Job>& jobs, const Options& o, int sharedInput, int argc, char** argv) {
    ZARaziWorkers::SupervisorOptions so;
    so.workers = size_t(o.jobs);
    so.sharedInput = sharedInput;
    so.options = WorkerRecord(argc, argv);
    // The log's lines are the command's own messages.
    so.log = [](const std::string& line) { std::cerr << "zarazi-render: " << line.substr(line.find(' ') + 1) << "\n"; };
    ZARaziWorkers::RunBatch(
        jobs.size(), so, std::chrono::milliseconds((long long)(o.timeout * 1000)),
        [&](size_t i) {
            return nlohmann::json{{"path", jobs[i].path}, {"chart", jobs[i].chartPath}, {"scene", jobs[i].chart ? "" : jobs[i].scene->name}}.dump();
        },
        [&](size_t i, const ZARaziWorkers::Message& reply) { jobs[i].error = reply.status == ZARaziWorkers::Status::Ok ? "" : reply.body; },
        [&](size_t i, const std::string& how) { jobs[i].error = jobs[i].path + ": " + how; },
        [&](size_t i, pid_t pid) { ZARaziWorkers::RemoveLeftovers(jobs[i].path, pid); });
}

}  // namespace

int main(int argc, char** argv) {
    if (const int fd = ZARaziWorkers::WorkerDescriptor(argc, argv); fd >= 0) {
        try {
            return RunWorker(fd);
        } catch (const std::exception& e) {
            std::cerr << "zarazi-render worker: " << e.what() << "\n";
            return 2;
        }
    }
    try {
        // Workers read a chart from standard input again, from a copy.
        int sharedInput = -1;
        for (int i = 1; i + 1 < argc && sharedInput < 0; ++i)
            if (std::string(argv[i]) == "--chart" && std::string(argv[i + 1]) == "-") sharedInput = ZARaziWorkers::ShareStandardInput();
        Options o = Parse(std::vector<std::string>(argv + 1, argv + argc));
        // Mesa 22's llvmpipe now and then crashes inside itself when several contexts draw at
        // once (it reads a scene's list of resources that is being freed); rasterising on the
        // drawing threads makes that several times rarer, at little cost here, where PNG files
        // are written too. Set before Mesa starts; a value the caller set is kept.
        if (o.threads > 1) setenv("LP_NUM_THREADS", "0", 0);
        if (!o.samplePicture.empty()) {
            WriteSamplePicture(o.samplePicture);
            std::cout << o.samplePicture << "\n";
            return 0;
        }
        if (o.list) {
            for (const auto& s : Scenes()) std::cout << s.name << "\n";
            return 0;
        }
        std::vector<Job> jobs = BuildJobs(o);
        if (o.jobs == 0) o.jobs = o.threadsGiven || jobs.size() < 2 ? 1 : int(std::max(1u, std::thread::hardware_concurrency()));
        // On a Mesa whose contexts crash when they draw on several threads at once, the threads
        // asked for become worker processes, which give the same pictures.
        if (o.threads > 1 && jobs.size() > 1)
            if (const std::string warning = ZARaziWorkers::ThreadedRendererWarning(); !warning.empty()) {
                std::cerr << "zarazi-render: " << warning << "\n";
                o.jobs = o.threads;
                o.threads = 1;
            }
        Platform::RemovePartialFilesOnSignals();
        if (o.jobs > 1 && jobs.size() > 1)
            RenderInWorkers(jobs, o, sharedInput, argc, argv);
        else
            RenderJobs(jobs, o);
        // Each failed picture is named; the others are written.
        bool failed = false;
        for (const Job& j : jobs)
            if (!j.error.empty()) {
                std::cerr << "zarazi-render: " << j.error << "\n";
                failed = true;
            }
        if (failed) return 1;
        for (const Job& j : jobs) (o.out == "-" ? std::cerr : std::cout) << (o.out == "-" ? o.out : j.path) << "\n";
        return 0;
    } catch (const UsageError& e) {
        std::cerr << "zarazi-render: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "zarazi-render: " << e.what() << "\n";
        return 1;
    }
}
