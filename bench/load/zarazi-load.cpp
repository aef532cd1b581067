// zarazi-load: a load generator for zarazi-serve on loopback. C clients, each on a connection of
// its own, send N requests in all (the chart files given, in turn) and it prints the answers by
// status, charts per second and the latency percentiles.
//
//   zarazi-load --port PORT [--host 127.0.0.1] [--clients C] [--requests N] CHART.json...
#include <httplib.h>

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

// Worker threads share one counter, one mutex and one set of results: each claims a request
// number, posts a chart file and records the status and time. Bad arguments end with exit code 2;
// once the run starts the result is 0, whatever the answers were.
int main(int argc, char** argv) {
    std::string host = "127.0.0.1", path = "/render";
    int port = 0, clients = 8, requests = 200;
    std::vector<std::string> bodies;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Consumes the next argument by advancing i, so the loop's own step then lands on the
        // following option.
        auto value = [&] {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "zarazi-load: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return std::string(argv[++i]);
        };
        if (a == "--host") host = value();
        else if (a == "--port") port = std::atoi(value().c_str());
        else if (a == "--clients") clients = std::max(1, std::atoi(value().c_str()));
        else if (a == "--requests") requests = std::max(1, std::atoi(value().c_str()));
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
    // port starts at 0 and atoi gives 0 for text that is no number, so a missing and an unreadable
    // port both end here.
    if (port <= 0 || bodies.empty()) {
        std::fprintf(stderr, "usage: zarazi-load --port PORT [--host H] [--clients C] [--requests N] [--path P] CHART.json...\n");
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    std::atomic<int> next{0};
    std::mutex mutex;
    std::map<int, int> byStatus;
    std::vector<double> latencies;
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&] {
            httplib::Client client(host, port);
            client.set_read_timeout(120, 0);
            // fetch_add hands each number to one thread only. Every thread leaves on its first
            // number at or past requests, so exactly that many are sent.
            for (int i; (i = next.fetch_add(1)) < requests;) {
                const auto t0 = Clock::now();
                // With three files, request 5 sends body 5 % 3 = 2, the last one.
                auto r = client.Post(path.c_str(), bodies[size_t(i) % bodies.size()], "application/json");
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                // The time is taken before the lock, so waiting for other threads does not count
                // as latency. A request without an answer is counted under status 0.
                std::lock_guard lock(mutex);
                ++byStatus[r ? r->status : 0];
                latencies.push_back(ms);
            }
        });
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::sort(latencies.begin(), latencies.end());
    // With 200 latencies, 0.5 picks index 100 and 0.99 index 198. The list is never empty, because
    // requests is at least 1.
    const auto at = [&](double q) { return latencies[std::min(latencies.size() - 1, size_t(q * double(latencies.size())))]; };
    // Only answers of status 200 count towards charts/s. byStatus[200] also creates the entry when
    // there was none, so the loop below then prints status_200 0.
    std::printf("requests %d seconds %.2f charts/s %.1f p50_ms %.1f p99_ms %.1f", requests, seconds, byStatus[200] / seconds, at(0.5), at(0.99));
    for (auto [status, n] : byStatus) std::printf(" status_%d %d", status, n);
    std::printf("\n");
    return 0;
}
