// zarazi-render: renders the built-in sample scenes to PNG files.
//
//   zarazi-render --list
//   zarazi-render [--scene NAME]... [--size WxH] [--jitter N] [--gray] [--threads N]
//                 [--background SPEC] [--out FILE.png | --out - | --outdir DIR]
#include "ChartScene.h"
#include "ImageMap.h"
#include "SamplePicture.h"
#include "Scenes.h"

#include <ZARazi/ZARazi.h>
#include <ZARazi/Platform/DeviceContext.h>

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
    int threads = 1;
    int width = 800;
    int height = 600;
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

void PrintUsage(std::ostream& os) {
    os << "usage: zarazi-render --list\n"
          "       zarazi-render [--scene NAME]... [--size WxH] [--jitter N] [--gray] [--threads N]\n"
          "                     [--rotation DEG] [--elevation DEG] [--zoom PERCENT]\n"
          "                     [--projection perspective|orthogonal|pixel] [--texture FILE]\n"
          "                     [--font FAMILY] [--background SPEC] [--portions WxH [--stream]]\n"
          "                     [--hit X,Y]... [--imagemap FILE.html] [--mask FILE.png]\n"
          "                     [--png-level 0-9] [--out FILE.png | --out - | --outdir DIR]\n"
          "       zarazi-render --write-sample-picture FILE.png\n"
          "Renders one scene, or every scene into DIR (default out/). --jitter N (1-16) anti-aliases\n"
          "over N jittered passes; --gray writes a gray picture; the camera options override the\n"
          "scene's own camera; --texture puts a PNG or JPEG picture on the textured scene; --out -\n"
          "writes the PNG to standard output; --font sets the family of the labels (default DejaVu\n"
          "Sans).\n"
          "--scene may be given more than once; --threads N (default 1) renders the scenes on N\n"
          "threads at once, one device each, with the same pictures as on one thread.\n"
          "--portions WxH renders through portions of at most that size; a picture too large for\n"
          "memory is streamed into the PNG file band by band (--stream always streams). --hit X,Y\n"
          "prints the chart object under that pixel; --imagemap writes an HTML page with a\n"
          "client-side image map of the picture; --mask writes the mask rendering.\n"
          "--png-level N sets the PNG compression level, 0 (fastest) to 9 (smallest), default " +
              std::to_string(Platform::PngSaveOptions::cDefaultLevel) + ".\n"
          "--background SPEC replaces the scenes' background: #RRGGBB or #AARRGGBB,\n"
          "gradient:STYLE:VARIANT:#C1:#C2 (e.g. gradient:Horizontal:Variant1:#FF0000:#0000FF),\n"
          "image:FILE (a PNG or JPEG picture, stretched) or scheme:NAME:VARIANT (e.g. scheme:NightFall1:0).\n";
}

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

// Pictures above this many bytes are streamed when they are rendered in portions.
constexpr uint64_t cLargestHeldPicture = uint64_t(256) << 20;

bool Streams(const Options& o) {
    return o.stream || (o.portionWidth > 0 && uint64_t(o.width) * uint64_t(o.height) * 3 > cLargestHeldPicture);
}

void CheckSizes(const Options& o) {
    const std::string size = std::to_string(o.width) + "x" + std::to_string(o.height);
    const Platform::Size max = Platform::GetMaxDrawableSize();
    const int drawW = o.portionWidth > 0 ? o.portionWidth : o.width, drawH = o.portionWidth > 0 ? o.portionHeight : o.height;
    if (drawW > max.Width || drawH > max.Height)
        throw UsageError((o.portionWidth > 0 ? "--portions " : "--size ") + std::to_string(drawW) + "x" +
                         std::to_string(drawH) + " is larger than the largest image the renderer can draw (" +
                         std::to_string(max.Width) + "x" + std::to_string(max.Height) + ")");
    if (!Streams(o) && uint64_t(o.width) * uint64_t(o.height) * 4 > Platform::Bitmap::cMaxPixelBytes)
        throw UsageError("--size " + size + " needs more image memory than a bitmap may hold (--portions streams it)");
    if (Streams(o) && (o.gray || !o.hits.empty() || !o.imagemap.empty() || !o.mask.empty()))
        throw UsageError("a streamed picture is written as it is rendered: --gray, --hit, --imagemap and --mask need a picture held whole");
}

Options Parse(int argc, char** argv) {
    Options o;
    std::vector<std::string> args(argv + 1, argv + argc);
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
        } else if (a == "--threads") {
            const std::string& v = value();
            long long n = 0;
            if (!ParseInt(v, n) || n < 1 || n > 1024) throw UsageError("--threads expects a thread count from 1 to 1024, not '" + v + "'");
            o.threads = int(n);
        } else if (a == "--size") {
            ParseSize(a, value(), o.width, o.height);
        } else if (a == "--portions") {
            ParseSize(a, value(), o.portionWidth, o.portionHeight);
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
                o.camera.background = ParseBackgroundSpec(value());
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
            PrintUsage(std::cout);
            std::exit(0);
        } else {
            throw UsageError("unknown option '" + a + "' (zarazi-render --help)");
        }
    }
    if (!o.out.empty() && o.outdirGiven) throw UsageError("give either --out or --outdir, not both");
    if (!o.out.empty() && o.scenes.size() != 1) throw UsageError("--out writes one scene: name it with one --scene");
    if (o.stream && o.portionWidth == 0) throw UsageError("--stream renders in portions: give --portions WxH");
    if ((!o.hits.empty() || !o.imagemap.empty() || !o.mask.empty()) && o.out.empty())
        throw UsageError("--hit, --imagemap and --mask work on one picture: give --scene NAME and --out FILE.png");
    CheckSizes(o);
    return o;
}

struct Job {
    const SceneInfo* scene;
    std::string path;
    std::string error;
};

// What --hit prints for a point: the object and element under it, the background, or none.
std::string HitText(GLDevice& device, int x, int y) {
    GLEventSinkDescription d;
    std::string text = std::to_string(x) + "," + std::to_string(y) + ": ";
    if (!device.GetSelectedObject(x, y, d)) return text + "none";
    if (auto* o = dynamic_cast<ChartObject*>(d.ObjectEventSink); o && o->IsBackground()) return text + "background";
    return text + d.ObjectEventSink->GetTooltipText(d.ID) + " (element " + std::to_string(d.ID) + ")";
}

void RenderScene(const SceneInfo& scene, const Options& o, const std::string& path) {
    auto device = scene.create(o.camera);
    device->SetEnableJittering(o.jitter > 1);
    device->SetJitteringSteps(o.jitter);
    if (o.portionWidth > 0) {
        device->SetRenderLargeBitmapsOnPortions(true);
        device->SetMaxBitmapWidth(o.portionWidth);
        device->SetMaxBitmapHeight(o.portionHeight);
    }
    const Platform::Size size(o.width, o.height);
    device->Init(true, nullptr, size, -1);
    if (!device->GetRenderSurface()->GetGLContext())
        throw std::runtime_error("no image was rendered for scene '" + scene.name + "'");
    if (Streams(o)) {
        Platform::PngRowWriter writer(path, o.png);
        device->RenderToRowSink(size, writer);
        device->Dispose();
        return;
    }
    Platform::Bitmap bmp(o.width, o.height, Platform::PixelFormat::Format24bppRgb);
    if (o.gray)
        device->RenderToGrayBitmap(&bmp);
    else
        device->RenderToBitmap(&bmp);
    bmp.Save(path, o.png);
    for (auto [x, y] : o.hits) std::cout << HitText(*device, x, y) << "\n";
    if (!o.imagemap.empty()) {
        GLImageMapState* state = device->GetCachedImageMapState();
        if (!state) state = device->GetImageMapState();
        const std::filesystem::path html(o.imagemap), png(path);
        std::error_code ec;
        const auto rel = std::filesystem::relative(std::filesystem::absolute(png), std::filesystem::absolute(html).parent_path(), ec);
        WriteImageMap(*state, ec ? png.string() : rel.string(), o.imagemap);
    }
    if (!o.mask.empty()) {
        if (!device->GetCachedImageMapState()) device->GetImageMapState();
        device->SetRenderMode(rmMask);
        device->ResetSelectionState();
        Platform::Bitmap mask(o.width, o.height, Platform::PixelFormat::Format24bppRgb);
        device->RenderToBitmap(&mask);
        device->SetRenderMode(rmImage);
        mask.Save(o.mask, o.png);
    }
    device->Dispose();
}

// Renders the jobs on the given number of threads, one device per scene; each thread takes the
// next job not yet taken. A failed job keeps its message and does not stop the others.
void RenderJobs(std::vector<Job>& jobs, const Options& o) {
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
            try {
                RenderScene(*jobs[i].scene, o, jobs[i].path);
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

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options o = Parse(argc, argv);
        if (!o.samplePicture.empty()) {
            WriteSamplePicture(o.samplePicture);
            std::cout << o.samplePicture << "\n";
            return 0;
        }
        if (o.list) {
            for (const auto& s : Scenes()) std::cout << s.name << "\n";
            return 0;
        }
        std::vector<Job> jobs;
        if (!o.out.empty()) {
            // "-" is standard output, which then carries the picture alone.
            jobs.push_back(Job{FindScene(o.scenes.front()), o.out == "-" ? "/dev/stdout" : o.out, {}});
        } else {
            const std::string dir = DirectoryFor(o.outdir);
            std::vector<const SceneInfo*> scenes;
            for (const auto& name : o.scenes) scenes.push_back(FindScene(name));
            if (o.scenes.empty())
                for (const auto& s : Scenes()) scenes.push_back(&s);
            // A scene named again is written again under a numbered name: NAME-2.png.
            std::map<std::string, int> seen;
            for (const SceneInfo* s : scenes) {
                const int k = ++seen[s->name];
                jobs.push_back(Job{s, dir + "/" + s->name + (k > 1 ? "-" + std::to_string(k) : "") + ".png", {}});
            }
        }
        RenderJobs(jobs, o);
        for (const Job& j : jobs)
            if (!j.error.empty()) throw std::runtime_error(j.error);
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
