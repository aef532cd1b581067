// zarazi-viewer: a sample scene or a chart file in a window, to turn, zoom and pan with the mouse.
#include "Help.h"
#include "Viewer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace {

// Both numbers must parse and lie in 1 to 16384: "800x600" gives two conversions and passes, "800"
// gives one and is refused, as is "0x600". The size is written only on success, so a refused text
// leaves the caller's value as it was.
bool ParseSize(const char* s, Vevoror::Chart::ZARazi::Platform::Size& size) {
    int w = 0, h = 0;
    if (std::sscanf(s, "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0 || w > 16384 || h > 16384) return false;
    size = Vevoror::Chart::ZARazi::Platform::Size(w, h);
    return true;
}

}  // namespace

// Options are read left to right, and the first one that ends the run decides the exit code: 0 for
// help, version and list, 2 for bad options or a bad chart file. A failure while the viewer opens
// or runs gives 1.
int main(int argc, char** argv) {
    ZARaziViewer::ViewerOptions options;
    bool bSceneGiven = false, bSizeGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that needs a value but comes last matches no branch below and ends in the
        // final else, which is why that message says "incomplete".
        const bool hasValue = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            ZARaziFrontEnd::PrintViewerHelp();
            return 0;
        } else if (a == "--version") {
            std::printf("zarazi-viewer %s\n", ZARAZI_VERSION);
            return 0;
        } else if (a == "--list") {
            for (const auto& s : ZARaziRender::Scenes()) std::printf("%-20s %s\n", s.name.c_str(), s.description.c_str());
            return 0;
        } else if (a == "--scene" && hasValue) {
            options.scene = argv[++i];
            bSceneGiven = true;
        } else if (a == "--chart" && hasValue) {
            const std::string path = argv[++i];
            // A chart already loaded by an earlier --chart makes a second one an error.
            if (path.empty() || options.chart) {
                std::fprintf(stderr, "zarazi-viewer: --chart takes one chart file name\n");
                return 2;
            }
            // Read before any window is made: a bad file is a bad input, as for the render command.
            try {
                options.chart = ZARaziCharts::LoadChartJob(path);
            } catch (const ZARaziCharts::ChartFileError& e) {
                std::fprintf(stderr, "zarazi-viewer: %s\n", e.what());
                return 2;
            }
        } else if (a == "--surface" && hasValue) {
            const std::string kind = argv[++i];
            if (kind != "window" && kind != "bitmap") {
                std::fprintf(stderr, "zarazi-viewer: --surface takes window or bitmap, not \"%s\"\n", kind.c_str());
                return 2;
            }
            options.bitmapSurface = kind == "bitmap";
        } else if (a == "--size" && hasValue) {
            if (!ParseSize(argv[++i], options.size)) {
                // The call above has already advanced i, so argv[i] is the refused value, not the
                // option.
                std::fprintf(stderr, "zarazi-viewer: --size takes WIDTHxHEIGHT, not \"%s\"\n", argv[i]);
                return 2;
            }
            bSizeGiven = true;
        } else if (a == "--save-dir" && hasValue) {
            options.saveDirectory = argv[++i];
        } else {
            std::fprintf(stderr, "zarazi-viewer: unknown or incomplete option \"%s\" (--help shows the options)\n", a.c_str());
            return 2;
        }
    }
    // Checked after the loop, so the order of the two options does not matter. The flag is needed
    // because options.scene has a default name even when --scene is absent.
    if (bSceneGiven && options.chart) {
        std::fprintf(stderr, "zarazi-viewer: give either --scene or --chart, not both\n");
        return 2;
    }
    // An explicit --size wins over the chart's own; a chart width of 0 or less keeps the default
    // size.
    if (options.chart && !bSizeGiven && options.chart->spec->width > 0)
        options.size = Vevoror::Chart::ZARazi::Platform::Size(options.chart->spec->width, options.chart->spec->height);
    try {
        // Declared before the viewer, which keeps a reference to it, so the display is destroyed
        // after the viewer, also when Open throws.
        Vevoror::Chart::ZARazi::Platform::X11Display display;
        ZARaziViewer::Viewer viewer(display, options);
        viewer.Open();
        viewer.Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zarazi-viewer: %s\n", e.what());
        return 1;
    }
    return 0;
}
