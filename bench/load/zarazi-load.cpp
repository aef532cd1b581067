// zarazi-load: a load generator for zarazi-serve on loopback. C clients send N requests in all
// (the chart files given, in turn), each client on a connection it keeps (or, with
// --no-keep-alive, a new connection per request); it prints the answers by status, charts per
// second and the latency percentiles. --slow S holds S more connections that send their
// request's head a byte a second meanwhile; --probe PORT asks GET /healthz of that port every
// 100 ms meanwhile and prints those answers' latencies too.
//
//   zarazi-load --port PORT [--clients C] [--requests N] [--no-keep-alive] [--slow S]
//               [--probe PORT] [--path P] CHART.json...
#include "HttpClient.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double At(std::vector<double>& v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    std::string path = "/render";
    int port = 0, clients = 8, requests = 200, slow = 0, probePort = 0;
    bool keepAlive = true;
    std::vector<std::string> bodies;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&] {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "zarazi-load: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return std::string(argv[++i]);
        };
        if (a == "--port") port = std::atoi(value().c_str());
        else if (a == "--clients") clients = std::max(1, std::atoi(value().c_str()));
        else if (a == "--requests") requests = std::max(1, std::atoi(value().c_str()));
        else if (a == "--slow") slow = std::max(0, std::atoi(value().c_str()));
        else if (a == "--probe") probePort = std::atoi(value().c_str());
        else if (a == "--no-keep-alive") keepAlive = false;
        else if (a == "--path") path = value();
        else {
            std::ifstream in(a, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "zarazi-load: cannot read %s\n", a.c_str());
                return 2;
            }
            bodies.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    if (port <= 0 || bodies.empty()) {
        std::fprintf(stderr, "usage: zarazi-load --port PORT [--clients C] [--requests N] [--no-keep-alive] [--slow S] [--probe PORT] [--path P] CHART.json...\n");
        return 2;
    }
    std::atomic<bool> done{false};
    // The slow connections, a byte of a request head each second.
    std::vector<int> slowFds;
    for (int i = 0; i < slow; ++i) slowFds.push_back(ZARaziTest::Connect(port));
    std::thread dribble([&] {
        const std::string head = "POST /render HTTP/1.1\r\nHost: x\r\nX-Slow: ";
        for (size_t k = 0; !done; ++k) {
            for (int fd : slowFds)
                if (fd >= 0) send(fd, &head[std::min(k, head.size() - 1)], 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            for (int t = 0; t < 20 && !done; ++t) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    std::vector<double> probes;
    int probeFailures = 0;
    std::thread probe([&] {
        while (probePort > 0 && !done) {
            const auto t0 = Clock::now();
            auto r = ZARaziTest::HttpClient(probePort, 10).Get("/healthz");
            probes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            if (!r || r->status != 200) ++probeFailures;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    std::atomic<int> next{0};
    std::mutex mutex;
    std::map<int, int> byStatus;
    std::vector<double> latencies;
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&] {
            ZARaziTest::HttpClient client(port, 120);
            for (int i; (i = next.fetch_add(1)) < requests;) {
                const auto t0 = Clock::now();
                auto r = client.Post(path, bodies[size_t(i) % bodies.size()]);
                if (!keepAlive) client.Disconnect();
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                std::lock_guard lock(mutex);
                ++byStatus[r ? r->status : 0];
                latencies.push_back(ms);
            }
        });
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    done = true;
    dribble.join();
    probe.join();
    for (int fd : slowFds)
        if (fd >= 0) close(fd);
    std::printf("requests %d seconds %.2f charts/s %.1f p50_ms %.1f p99_ms %.1f", requests, seconds, byStatus[200] / seconds, At(latencies, 0.5),
                At(latencies, 0.99));
    for (auto [status, n] : byStatus) std::printf(" status_%d %d", status, n);
    if (probePort > 0)
        std::printf(" probes %zu probe_p50_ms %.1f probe_max_ms %.1f probe_failures %d", probes.size(), At(probes, 0.5), At(probes, 1.0),
                    probeFailures);
    std::printf("\n");
    return 0;
}
