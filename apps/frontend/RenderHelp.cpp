// The help text of zarazi-render, shared by its front end and the full command.
#include "Help.h"

#include <ZARazi/Platform/Bitmap.h>

#include <cstdio>

namespace ZARaziFrontEnd {

void PrintRenderHelp() {
    std::fputs(
        "usage: zarazi-render [OPTION]...\n"
        "Renders the built-in sample scenes and chart description files to PNG pictures.\n"
        "\n"
        "What to render (default: every sample scene into out/):\n"
        "  --list                 print the names of the sample scenes and stop\n"
        "  --scene NAME           render that sample scene; may be given more than once\n"
        "  --chart FILE.json      render the chart the file describes (docs/chart-file.md);\n"
        "                         - reads it from standard input; may be given more than once\n"
        "  --write-sample-picture FILE.png\n"
        "                         write the textured scene's shipped picture and stop\n"
        "Where to write it:\n"
        "  --out FILE.png         write the one scene or chart to FILE; - is standard output\n"
        "  --outdir DIR           write every scene or chart as DIR/NAME.png (default out)\n"
        "The picture:\n"
        "  --size WxH             picture size in pixels (default 800x600, or the chart file's)\n"
        "  --jitter N             anti-alias over N jittered passes, 1-16 (default 1, or the\n"
        "                         chart file's antialias)\n"
        "  --gray                 write a gray picture (default colour)\n"
        "  --jobs N               render in N worker processes, 1-1024, each drawing one\n"
        "                         picture at a time (default: one per core when more than one\n"
        "                         picture is asked for; 1 renders in this process); a worker\n"
        "                         that dies is replaced and its picture rendered once more\n"
        "  --timeout SECONDS      with --jobs, longest a worker may take over one picture; it is\n"
        "                         then killed and that picture fails alone (default 30)\n"
        "  --threads N            render on N threads of this process instead, one device each,\n"
        "                         1-1024 (default 1); Mesa rasterises on the drawing threads\n"
        "                         (LP_NUM_THREADS=0) unless LP_NUM_THREADS is set\n"
        "                         Choose --jobs: Mesa's llvmpipe before 23.1.6 (Debian 12's\n"
        "                         22.3) now and then crashes when contexts of one process draw\n"
        "                         at once, and processes were faster than threads on every\n"
        "                         Mesa measured; the pictures are the same either way\n"
        "  --data-dir DIR         chart files' \"data\" and \"background\": \"image:...\" files\n"
        "                         must lie inside DIR, named relative to it (default anywhere)\n"
        "  --portions WxH         render through portions of at most WxH, at least 16x16\n"
        "                         and an eighth of the picture's side (each portion\n"
        "                         draws the whole scene once more) (default whole, or portions of 2048x1024 for pictures\n"
        "                         of more pixels than 3840x2160)\n"
        "  --stream               write the PNG band by band as the portions are rendered\n"
        "                         (default only for pictures above 128 MiB at 3 bytes a pixel)\n"
        "  --png-level N          PNG compression, 0 (fastest) to 9 (smallest) (default ",
        stdout);
    std::printf("%d", Vevoror::Chart::ZARazi::Platform::PngSaveOptions::cDefaultLevel);
    std::fputs(
        ")\n"
        "Camera and look (default: the scene's or the chart file's own):\n"
        "  --rotation DEG         turn about the vertical axis\n"
        "  --elevation DEG        look down from that angle\n"
        "  --zoom PERCENT         zoom, above 0 (default 100)\n"
        "  --projection perspective|orthogonal|pixel\n"
        "                         projection (charts: perspective or orthogonal)\n"
        "  --background SPEC      #RRGGBB or #AARRGGBB, gradient:STYLE:VARIANT:#C1:#C2\n"
        "                         (e.g. gradient:Horizontal:Variant1:#FF0000:#0000FF),\n"
        "                         image:FILE (PNG or JPEG, stretched) or scheme:NAME:VARIANT\n"
        "                         (e.g. scheme:NightFall1:0) (default light gray)\n"
        "  --font FAMILY          family of the labels (default DejaVu Sans)\n"
        "  --texture FILE         PNG or JPEG picture of the textured scene (default shipped)\n"
        "Hit tests and image maps (one picture, given with --out FILE.png):\n"
        "  --hit X,Y              print the object under that pixel; may be given more than once\n"
        "  --imagemap FILE.html   write an HTML page with a client-side image map (default none)\n"
        "  --mask FILE.png        write the mask rendering (default none)\n"
        "Other:\n"
        "  --help, -h             print this help and stop\n"
        "  --version              print the version and stop\n"
        "\n"
        "Exit codes: 0 done; 1 failed to render or write a picture; 2 bad usage or input (an\n"
        "unknown option, a bad value, a missing or malformed chart file). Every message is one\n"
        "line on standard error naming the option or file concerned.\n",
        stdout);
}

}  // namespace ZARaziFrontEnd
