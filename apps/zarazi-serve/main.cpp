// zarazi-serve: renders charts over HTTP. The chart descriptions are those of the render
// command's chart files; the pictures are drawn by a pool of worker processes kept warm, so that
// a crash inside the renderer costs one request, never the service.
//
//   zarazi-serve [--listen ADDR:PORT] [--workers N] [--queue N] [--max-body BYTES]
//                [--max-pixels N] [--timeout SECONDS] [--read-timeout SECONDS] [--data-dir DIR]
#include "charts/spec/ChartFile.h"
#include "ChartWorker.h"
#include "charts/picture/ChartPicture.h"
#include "Help.h"
#include "Workers.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::string host = "127.0.0.1";
    int port = 8080;
    size_t workers = std::max(1u, std::thread::hardware_concurrency());
    size_t queue = 64;
    size_t maxBody = size_t(1) << 20;
    uint64_t maxPixels = uint64_t(4096) * 4096;
    double timeout = 30;
    double readTimeout = 5;
    std::string dataDir;
};

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

long long ParseCount(const std::string& option, const std::string& v, long long low, long long high) {
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(v.c_str(), &end, 10);
    if (v.empty() || errno || *end || n < low || n > high)
        throw UsageError(option + " expects a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ", not '" + v + "'");
    return n;
}

double ParseSeconds(const std::string& option, const std::string& v) {
    char* end = nullptr;
    errno = 0;
    const double s = std::strtod(v.c_str(), &end);
    if (v.empty() || errno || *end || !(s > 0) || s > 86400) throw UsageError(option + " expects seconds above 0, not '" + v + "'");
    return s;
}

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw UsageError(a + " needs a value");
            return argv[++i];
        };
        if (a == "--listen") {
            const std::string v = value();
            const size_t colon = v.rfind(':');
            if (colon == std::string::npos || colon == 0) throw UsageError("--listen expects ADDR:PORT, e.g. 127.0.0.1:8080, not '" + v + "'");
            o.host = v.substr(0, colon);
            o.port = int(ParseCount("--listen's port", v.substr(colon + 1), 0, 65535));
        } else if (a == "--workers") {
            o.workers = size_t(ParseCount(a, value(), 1, 1024));
        } else if (a == "--queue") {
            o.queue = size_t(ParseCount(a, value(), 0, 100000));
        } else if (a == "--max-body") {
            o.maxBody = size_t(ParseCount(a, value(), 1, (long long)(ZARaziCharts::cMaxFileBytes)));
        } else if (a == "--max-pixels") {
            o.maxPixels = uint64_t(ParseCount(a, value(), 1, (long long)(ZARaziCharts::cMaxPictureSide) * ZARaziCharts::cMaxPictureSide));
        } else if (a == "--timeout") {
            o.timeout = ParseSeconds(a, value());
        } else if (a == "--read-timeout") {
            o.readTimeout = ParseSeconds(a, value());
        } else if (a == "--data-dir") {
            o.dataDir = value();
            std::error_code ec;
            if (o.dataDir.empty() || !std::filesystem::is_directory(o.dataDir, ec))
                throw UsageError("--data-dir " + o.dataDir + ": no such directory");
            o.dataDir = std::filesystem::absolute(o.dataDir).string();
        } else if (a == "--help" || a == "-h") {
            ZARaziFrontEnd::PrintServeHelp();
            std::exit(0);
        } else {
            throw UsageError("unknown option '" + a + "' (zarazi-serve --help)");
        }
    }
    return o;
}

ZARaziCharts::DataAccess AccessFor(const std::string& dataDir) {
    return dataDir.empty() ? ZARaziCharts::DataAccess::Refuse() : ZARaziCharts::DataAccess::For(dataDir);
}

std::string ErrorBody(const std::string& message) {
    return nlohmann::json{{"error", message}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

void Fail(httplib::Response& res, int status, const std::string& message) {
    res.status = status;
    res.set_content(ErrorBody(message), "application/json");
}

// Where "size" is, as line:column, for the message about too large a picture.
std::string SizePosition(const std::string& text) {
    const size_t at = text.find("\"size\"");
    int line = 1, column = 1;
    for (size_t i = 0; at != std::string::npos && i < at; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

// Requests by status, their latency, and the pool's state, in the Prometheus text format.
class Metrics {
public:
    void Record(int status, double seconds) {
        std::lock_guard lock(m_Mutex);
        ++m_ByStatus[status];
        for (size_t i = 0; i < c_Buckets.size(); ++i)
            if (seconds <= c_Buckets[i]) ++m_Counts[i];
        ++m_nCount;
        m_fSum += seconds;
    }
    std::string Text(const ZARaziWorkers::Pool& pool) const {
        std::ostringstream s;
        std::lock_guard lock(m_Mutex);
        s << "# HELP zarazi_requests_total Requests answered, by status.\n# TYPE zarazi_requests_total counter\n";
        for (auto [status, n] : m_ByStatus) s << "zarazi_requests_total{status=\"" << status << "\"} " << n << "\n";
        s << "# HELP zarazi_request_duration_seconds Time from a request's headers to its answer.\n"
             "# TYPE zarazi_request_duration_seconds histogram\n";
        for (size_t i = 0; i < c_Buckets.size(); ++i)
            s << "zarazi_request_duration_seconds_bucket{le=\"" << c_Buckets[i] << "\"} " << m_Counts[i] << "\n";
        s << "zarazi_request_duration_seconds_bucket{le=\"+Inf\"} " << m_nCount << "\n"
          << "zarazi_request_duration_seconds_sum " << m_fSum << "\n"
          << "zarazi_request_duration_seconds_count " << m_nCount << "\n";
        s << "# HELP zarazi_queue_length Requests waiting for a worker.\n# TYPE zarazi_queue_length gauge\n"
          << "zarazi_queue_length " << pool.Waiting() << "\n";
        s << "# HELP zarazi_workers_busy Workers drawing a chart.\n# TYPE zarazi_workers_busy gauge\n"
          << "zarazi_workers_busy " << pool.Busy() << "\n";
        s << "# HELP zarazi_workers Worker processes alive.\n# TYPE zarazi_workers gauge\n"
          << "zarazi_workers " << pool.Alive() << "\n";
        s << "# HELP zarazi_worker_restarts_total Workers replaced after a crash or a timeout.\n"
             "# TYPE zarazi_worker_restarts_total counter\n"
          << "zarazi_worker_restarts_total " << pool.Restarts() << "\n";
        return s.str();
    }

private:
    static constexpr std::array<double, 12> c_Buckets = {0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30};
    mutable std::mutex m_Mutex;
    std::map<int, uint64_t> m_ByStatus;
    std::array<uint64_t, c_Buckets.size()> m_Counts{};
    uint64_t m_nCount = 0;
    double m_fSum = 0;
};

thread_local Clock::time_point t_Start;

// Ends the connection of a request, found by its peer's address, once its answer is written:
// httplib has no way for a handler to end a connection, and a client cut off for sending too
// slowly must not go on sending.
void EndConnection(const httplib::Request& req) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_storage peer{};
        socklen_t n = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &n) != 0) continue;
        char host[INET6_ADDRSTRLEN] = {};
        int port = -1;
        if (peer.ss_family == AF_INET) {
            const auto* a = reinterpret_cast<const sockaddr_in*>(&peer);
            inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
            port = ntohs(a->sin_port);
        } else if (peer.ss_family == AF_INET6) {
            const auto* a = reinterpret_cast<const sockaddr_in6*>(&peer);
            inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
            port = ntohs(a->sin6_port);
        }
        if (port == req.remote_port && req.remote_addr == host) {
            shutdown(fd, SHUT_RDWR);
            return;
        }
    }
}

int Serve(const Options& o) {
    std::vector<std::string> workerArgs;
    if (!o.dataDir.empty()) workerArgs = {"--data-dir", o.dataDir};

    // SIGTERM and SIGINT are taken by a thread of their own, so that they are blocked in every
    // other thread (the workers unblock them).
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
    signal(SIGPIPE, SIG_IGN);

    ZARaziWorkers::Pool pool(o.workers, o.queue, workerArgs);
    Metrics metrics;
    const ZARaziCharts::DataAccess access = AccessFor(o.dataDir);
    const auto timeout = std::chrono::milliseconds((long long)(o.timeout * 1000));
    const auto readTimeout = std::chrono::milliseconds((long long)(o.readTimeout * 1000));

    httplib::Server svr;
    // A thread per connection: those waiting for a worker, those drawing, and room for
    // keep-alive connections, health checks and metrics.
    const size_t threads = o.workers + o.queue + 32;
    svr.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    svr.set_read_timeout(std::chrono::duration_cast<std::chrono::microseconds>(readTimeout));
    svr.set_write_timeout(std::chrono::duration_cast<std::chrono::microseconds>(readTimeout));
    svr.set_keep_alive_max_count(1000);
    svr.set_keep_alive_timeout(2);
    svr.set_payload_max_length(o.maxBody);
    svr.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        t_Start = Clock::now();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    svr.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        std::string message = "HTTP status " + std::to_string(res.status);
        if (res.status == 404) message = "no such path: the service answers POST /render, GET /healthz and GET /metrics";
        if (res.status == 413) message = "the request body is larger than --max-body allows";
        if (res.status == 400) message = "not a well-formed HTTP request";
        res.set_content(ErrorBody(message), "application/json");
    });
    svr.set_logger([&](const httplib::Request& req, const httplib::Response& res) {
        const double seconds = t_Start == Clock::time_point() ? 0.0 : std::chrono::duration<double>(Clock::now() - t_Start).count();
        t_Start = Clock::time_point();
        metrics.Record(res.status, seconds);
        // The path as the client sent it may hold any bytes (decoded from %0A and the like):
        // the line stays one line of plain text.
        std::string path = req.path.substr(0, 200);
        for (char& c : path)
            if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
        char line[512];
        std::snprintf(line, sizeof line, "%s %s %d %zu %.1f\n", req.method.substr(0, 16).c_str(), path.c_str(), res.status,
                      res.body.size(), seconds * 1000);
        std::fputs(line, stderr);
        if (res.status == 408) EndConnection(req);
    });

    svr.Get("/healthz", [&](const httplib::Request&, httplib::Response& res) {
        const bool ok = pool.Alive() > 0;
        res.status = ok ? 200 : 503;
        res.set_content(ok ? "ok\n" : "no workers\n", "text/plain");
    });
    svr.Get("/metrics", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(metrics.Text(pool), "text/plain; version=0.0.4");
    });
    svr.Post("/render", [&](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
        // The body, read within the read timeout as a whole: a client that sends it a byte at
        // a time is cut off as one that stops.
        std::string body;
        const auto deadline = Clock::now() + readTimeout;
        bool late = false;
        const bool whole = read([&](const char* data, size_t n) {
            body.append(data, n);
            late = Clock::now() > deadline;
            return !late && body.size() <= o.maxBody;
        });
        if (late) {
            Fail(res, 408, "the request body took longer than --read-timeout allows");
            res.set_header("Connection", "close");
            return;
        }
        // httplib skips a body whose Content-Length is over the limit, and the read fails.
        const std::string length = req.get_header_value("Content-Length");
        if (body.size() > o.maxBody || (!whole && !length.empty() && std::strtoull(length.c_str(), nullptr, 10) > o.maxBody))
            return Fail(res, 413, "the request body is larger than --max-body allows");
        if (!whole) return Fail(res, 400, "the request body could not be read");
        ZARaziServe::Format format = ZARaziServe::Format::Png;
        if (req.has_param("format")) {
            const std::string f = req.get_param_value("format");
            if (f == "html")
                format = ZARaziServe::Format::Html;
            else if (f != "png")
                return Fail(res, 400, "format must be png or html, not \"" + f + "\"");
        }
        // Checked here, so that a bad chart costs no worker; the worker reads it again.
        ZARaziCharts::ChartSpec spec;
        try {
            spec = ZARaziCharts::ParseChart(body, "request", ".", access);
        } catch (const ZARaziCharts::ChartFileError& e) {
            return Fail(res, 400, e.what());
        }
        const uint64_t pixels = spec.width > 0 ? uint64_t(spec.width) * uint64_t(spec.height)
                                               : uint64_t(ZARaziCharts::cDefaultWidth) * ZARaziCharts::cDefaultHeight;
        if (pixels > o.maxPixels)
            return Fail(res, 413, "request:" + SizePosition(body) + ": \"size\" asks for " + std::to_string(pixels) +
                                      " pixels, more than --max-pixels " + std::to_string(o.maxPixels));
        const auto r = pool.Call(ZARaziServe::MakeRequest(format, body), timeout);
        using Outcome = ZARaziWorkers::Pool::Outcome;
        switch (r.outcome) {
            case Outcome::Busy:
                res.set_header("Retry-After", "1");
                return Fail(res, 503, "every worker is busy and the queue is full");
            case Outcome::Stopped: return Fail(res, 503, "the service is stopping");
            case Outcome::TimedOut: return Fail(res, 504, "the chart took longer than --timeout allows");
            case Outcome::Crashed: return Fail(res, 500, "the worker drawing the chart died twice (" + r.how + ")");
            case Outcome::Ok: break;
        }
        const std::string content = r.reply.substr(1);
        switch (ZARaziServe::Reply(r.reply.empty() ? 'E' : r.reply[0])) {
            case ZARaziServe::Reply::Ok:
                res.set_content(content, format == ZARaziServe::Format::Png ? "image/png" : "text/html; charset=utf-8");
                return;
            case ZARaziServe::Reply::BadRequest: return Fail(res, 400, content);
            case ZARaziServe::Reply::Failed: return Fail(res, 500, content);
        }
        Fail(res, 500, "the worker's reply was not understood");
    });

    // httplib listens with a backlog of 5: a burst of clients connecting at once would see
    // connections dropped. The socket httplib makes is kept, and listens again with a longer one.
    int listening = -1;
    svr.set_socket_options([&listening](socket_t fd) {
        httplib::default_socket_options(fd);
        listening = fd;
    });
    int port = o.port;
    if (port == 0) {
        port = svr.bind_to_any_port(o.host);
        if (port < 0) throw std::runtime_error("cannot listen on " + o.host);
    } else if (!svr.bind_to_port(o.host, port)) {
        throw std::runtime_error("cannot listen on " + o.host + ":" + std::to_string(port));
    }
    if (listening >= 0) ::listen(listening, SOMAXCONN);
    std::fprintf(stderr, "zarazi-serve: listening on %s:%d with %zu workers\n", o.host.c_str(), port, o.workers);
    std::printf("%d\n", port);
    std::fflush(stdout);

    std::thread stopper([&] {
        int sig = 0;
        sigwait(&stopping, &sig);
        std::fprintf(stderr, "zarazi-serve: stopping (signal %d): answering the requests in progress\n", sig);
        svr.stop();
    });
    svr.listen_after_bind();
    // The server has answered every request it took; a stop that did not come from a signal
    // (listening failed) wakes the waiting thread.
    if (!svr.is_running()) pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    pool.Stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int fd = ZARaziWorkers::WorkerDescriptor(argc, argv); fd >= 0) {
        const std::string dataDir = argc > 4 && std::string(argv[3]) == "--data-dir" ? argv[4] : "";
        return ZARaziServe::RunWorker(fd, AccessFor(dataDir));
    }
    try {
        return Serve(Parse(argc, argv));
    } catch (const UsageError& e) {
        std::cerr << "zarazi-serve: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "zarazi-serve: " << e.what() << "\n";
        return 1;
    }
}
