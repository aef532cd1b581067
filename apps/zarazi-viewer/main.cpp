// zarazi-viewer: a sample scene in a window, to turn, zoom and pan with the mouse.
#include "Viewer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace {

void PrintHelp() {
    std::printf(
        "usage: zarazi-viewer [--scene NAME] [--surface window|bitmap] [--size WxH] [--save-dir DIR] [--list]\n"
        "\n"
        "Shows a sample scene of zarazi-render in a window on the X display.\n"
        "  --scene NAME      the scene to show (default bar-chart; --list shows them all)\n"
        "  --surface KIND    window: an OpenGL window (default); bitmap: the off-screen bitmap\n"
        "                    surface painted into the window\n"
        "  --size WxH        the window's client size (default 800x600)\n"
        "  --save-dir DIR    where s saves the view (default the current directory)\n"
        "  --list            print the scenes and exit\n"
        "\n"
        "Mouse: a left drag turns the scene (trackball); with Ctrl held it zooms, with Shift held\n"
        "it pans. Resting over an object shows its tooltip; objects with a link show a hand.\n"
        "Keys: t rotate, z zoom, p pan (what a plain left drag does), s save the view as PNG\n"
        "(the path is printed), q or Escape quit.\n");
}

bool ParseSize(const char* s, Vevoror::Chart::ZARazi::Platform::Size& size) {
    int w = 0, h = 0;
    if (std::sscanf(s, "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0 || w > 16384 || h > 16384) return false;
    size = Vevoror::Chart::ZARazi::Platform::Size(w, h);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    ZARaziViewer::ViewerOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            PrintHelp();
            return 0;
        } else if (a == "--list") {
            for (const auto& s : ZARaziRender::Scenes()) std::printf("%-20s %s\n", s.name.c_str(), s.description.c_str());
            return 0;
        } else if (a == "--scene" && hasValue) {
            options.scene = argv[++i];
        } else if (a == "--surface" && hasValue) {
            const std::string kind = argv[++i];
            if (kind != "window" && kind != "bitmap") {
                std::fprintf(stderr, "zarazi-viewer: --surface takes window or bitmap, not \"%s\"\n", kind.c_str());
                return 2;
            }
            options.bitmapSurface = kind == "bitmap";
        } else if (a == "--size" && hasValue) {
            if (!ParseSize(argv[++i], options.size)) {
                std::fprintf(stderr, "zarazi-viewer: --size takes WIDTHxHEIGHT, not \"%s\"\n", argv[i]);
                return 2;
            }
        } else if (a == "--save-dir" && hasValue) {
            options.saveDirectory = argv[++i];
        } else {
            std::fprintf(stderr, "zarazi-viewer: unknown or incomplete option \"%s\" (--help shows the options)\n", a.c_str());
            return 2;
        }
    }
    try {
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
