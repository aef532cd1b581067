// The help text of zarazi-serve, shared by its front end and the full command.
#include "Help.h"

#include <cstdio>

namespace ZARaziFrontEnd {

void PrintServeHelp() {
    std::fputs(
        "usage: zarazi-serve [OPTION]...\n"
        "Renders charts over HTTP/1.1: POST /render with a chart description (the chart-file\n"
        "JSON of docs/chart-file.md) answers image/png, POST /render?format=html the page with\n"
        "the picture inline and its image map; GET /healthz (alive), GET /readyz (workers ready),\n"
        "GET /metrics (Prometheus).\n"
        "\n"
        "  --listen ADDR:PORT     where to listen (default 127.0.0.1:8080; port 0 picks one and\n"
        "                         prints it); a port in use is an error\n"
        "  --health-listen ADDR:PORT\n"
        "                         also answer /healthz, /readyz and /metrics there, on a thread\n"
        "                         of their own, whatever the load (default: none; port 0 picks\n"
        "                         one and prints it on a second line)\n"
        "  --workers N            worker processes, each drawing one chart at a time (default:\n"
        "                         one per core)\n"
        "  --queue N              requests that may wait for a worker; more are answered 503\n"
        "                         (default 64)\n"
        "  --max-body BYTES       largest request body; larger ones are answered 413 (default 1 MiB)\n"
        "  --max-pixels N         largest picture, width x height (default 16777216)\n"
        "  --timeout SECONDS      longest a request may take from its arrival, waiting for a\n"
        "                         worker included; a worker still drawing it is then killed and\n"
        "                         replaced, and the request answered 504 (default 30)\n"
        "  --read-timeout SECONDS longest a client may take to send its request (default 5)\n"
        "  --keep-alive-timeout SECONDS\n"
        "                         longest a kept connection may wait for its next request\n"
        "                         (default 5)\n"
        "  --max-connections N    client connections at once; more are answered 503 (default 1024)\n"
        "  --max-client-connections N\n"
        "                         connections at once from one address (default 256; behind a\n"
        "                         proxy every client has the proxy's address)\n"
        "  --max-requests N       replace a worker after it has drawn N charts (default 0: never)\n"
        "  --drain-timeout SECONDS\n"
        "                         on SIGTERM, longest to wait for the requests in progress\n"
        "                         (default 20)\n"
        "  --data-dir DIR         the directory whose files charts may name in \"data\" and\n"
        "                         \"background\": \"image:...\", relative to it (default: none;\n"
        "                         such charts are refused)\n"
        "  --help                 print this help and stop\n"
        "\n"
        "Bad requests are answered 4xx with one line of JSON, {\"error\": \"...\"}, naming the key\n"
        "and its line and column. A worker that dies is replaced; after five workers in a row\n"
        "fail to start, no more are started, /healthz answers 503 and the log says why. SIGHUP\n"
        "replaces every worker without dropping a request. SIGTERM stops listening, answers the\n"
        "requests in progress (for at most --drain-timeout) and exits 0. One line per request\n"
        "goes to standard error: time, client, request id, method, path, status, bytes, ms.\n",
        stdout);
}

}  // namespace ZARaziFrontEnd
