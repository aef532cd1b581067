// zarazi-render: renders the built-in sample scenes to PNG files.
//
//   zarazi-render --list
//   zarazi-render [--scene NAME]... [--size WxH] [--jitter N] [--gray] [--threads N]
//                 [--background SPEC] [--out FILE.png | --outdir DIR]
#include "SamplePicture.h"
#include "Scenes.h"

#include <ZARazi/ZARazi.h>
#include <ZARazi/Platform/DeviceContext.h>

#include <algorithm>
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
          "                     [--background SPEC] [--out FILE.png | --outdir DIR]\n"
          "       zarazi-render --write-sample-picture FILE.png\n"
          "Renders one scene, or every scene into DIR (default out/). --jitter N (1-16) anti-aliases\n"
          "over N jittered passes; --gray writes a gray picture; the camera options override the\n"
          "scene's own camera; --texture puts a PNG or JPEG picture on the textured scene.\n"
          "--scene may be given more than once; --threads N (default 1) renders the scenes on N\n"
          "threads at once, one device each, with the same pictures as on one thread.\n"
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

void ParseSize(const std::string& text, Options& o) {
    const auto x = text.find('x');
    long long w = 0, h = 0;
    if (x == std::string::npos || !ParseInt(text.substr(0, x), w) || !ParseInt(text.substr(x + 1), h))
        throw UsageError("--size expects WIDTHxHEIGHT, e.g. 800x600, not '" + text + "'");
    if (w <= 0 || h <= 0) throw UsageError("--size " + text + ": width and height must be at least 1");
    const Platform::Size max = Platform::GetMaxDrawableSize();
    if (w > max.Width || h > max.Height)
        throw UsageError("--size " + text + " is larger than the largest image the renderer can draw (" +
                         std::to_string(max.Width) + "x" + std::to_string(max.Height) + ")");
    if (uint64_t(w) * uint64_t(h) * 4 > Platform::Bitmap::cMaxPixelBytes)
        throw UsageError("--size " + text + " needs more image memory than a bitmap may hold");
    o.width = int(w);
    o.height = int(h);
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
            ParseSize(value(), o);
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
        } else if (a == "--background") {
            try {
                o.camera.background = ParseBackgroundSpec(value());
            } catch (const std::invalid_argument& e) {
                throw UsageError("--background: " + std::string(e.what()));
            }
        } else if (a == "--write-sample-picture") {
            o.samplePicture = value();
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
    return o;
}

void ToGray(Platform::Bitmap& bmp) {
    for (int y = 0; y < bmp.GetHeight(); ++y)
        for (int x = 0; x < bmp.GetWidth(); ++x) {
            const Platform::Color c = bmp.GetPixel(x, y);
            const auto l = uint8_t(0.299f * c.R + 0.587f * c.G + 0.114f * c.B + 0.5f);
            bmp.SetPixel(x, y, Platform::Color(c.A, l, l, l));
        }
}

struct Job {
    const SceneInfo* scene;
    std::string path;
    std::string error;
};

void RenderScene(const SceneInfo& scene, const Options& o, const std::string& path) {
    auto device = scene.create(o.camera);
    device->SetEnableJittering(o.jitter > 1);
    device->SetJitteringSteps(o.jitter);
    device->Init(true, nullptr, Platform::Size(o.width, o.height), -1);
    device->Render();
    auto* surface = dynamic_cast<GLBitmapRenderSurface*>(device->GetRenderSurface());
    Platform::Bitmap* bmp = surface ? surface->GetOutputBitmap() : nullptr;
    if (!bmp || !surface->GetGLContext()) throw std::runtime_error("no image was rendered for scene '" + scene.name + "'");
    if (o.gray) ToGray(*bmp);
    bmp->Save(path);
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
            jobs.push_back(Job{FindScene(o.scenes.front()), o.out, {}});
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
        for (const Job& j : jobs) std::cout << j.path << "\n";
        return 0;
    } catch (const UsageError& e) {
        std::cerr << "zarazi-render: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "zarazi-render: " << e.what() << "\n";
        return 1;
    }
}
