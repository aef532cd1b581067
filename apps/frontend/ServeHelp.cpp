// The help text of zarazi-serve, shared by its front end and the full command.
#include "Help.h"

#include <cstdio>

namespace ZARaziFrontEnd {

// Prints in a single write and returns; the caller gives the exit code. No constant feeds this
// text, so a default changed in the service must be changed here as well.
void PrintServeHelp() {
    // The option column is full: "--read-timeout SECONDS" with its indent takes 24 characters,
    // leaving one space before the descriptions, so a longer option needs its description on the
    // next line. The limits are plain numbers: 16777216 pixels is a picture of 4096x4096, and
    // since the product is what counts, 8192x2048 comes to the same. fputs reads no format, so the
    // braces and quotes of the JSON example print as written, and a percent sign would too.
    std::fputs(
        "usage: zarazi-serve [OPTION]...\n"
        "Renders charts over HTTP/1.1: POST /render with a chart description (the chart-file\n"
        "JSON of docs/chart-file.md) answers image/png, POST /render?format=html the page with\n"
        "the picture inline and its image map; GET /healthz; GET /metrics (Prometheus).\n"
        "\n"
        "  --listen ADDR:PORT     where to listen (default 127.0.0.1:8080; port 0 picks one and\n"
        "                         prints it)\n"
        "  --workers N            worker processes, each drawing one chart at a time (default:\n"
        "                         one per core)\n"
        "  --queue N              requests that may wait for a worker; more are answered 503\n"
        "                         (default 64)\n"
        "  --max-body BYTES       largest request body; larger ones are answered 413 (default 1 MiB)\n"
        "  --max-pixels N         largest picture, width x height (default 16777216)\n"
        "  --timeout SECONDS      longest a chart may take to draw; its worker is then killed\n"
        "                         and replaced and the request answered 504 (default 30)\n"
        "  --read-timeout SECONDS longest a client may take to send its request (default 5)\n"
        "  --data-dir DIR         the directory whose files charts may name in \"data\" and\n"
        "                         \"background\": \"image:...\", relative to it (default: none;\n"
        "                         such charts are refused)\n"
        "  --help                 print this help and stop\n"
        "\n"
        "Bad requests are answered 4xx with one line of JSON, {\"error\": \"...\"}, naming the key\n"
        "and its line and column. SIGTERM stops listening, answers the requests in progress\n"
        "and exits 0. One line per request goes to standard error.\n",
        stdout);
}

}  // namespace ZARaziFrontEnd
