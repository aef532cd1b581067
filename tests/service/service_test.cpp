// zarazi-serve over real sockets on 127.0.0.1: each test starts the service on a free port,
// talks HTTP to it, and stops it with SIGTERM, which must end it with status 0.
#include "HttpClient.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <png.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

// Sanitizer builds take more time and memory than any bound of ours: there the tests check the
// answers only.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool cSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool cSanitized = true;
#else
constexpr bool cSanitized = false;
#endif
#else
constexpr bool cSanitized = false;
#endif

namespace {

namespace fs = std::filesystem;
using ZARaziTest::HttpClient;
using ZARaziTest::Response;
using Clock = std::chrono::steady_clock;

// The file's text, or empty when it cannot be read: a /proc file of a process that ends while it
// is read fails with ESRCH, which the stream reports by throwing.
std::string ReadFile(const fs::path& path) {
    try {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return {};
    }
}

// A small chart, quick to draw.
std::string SmallChart(const std::string& title = "small") {
    // The title goes into the JSON unescaped, so it must hold no quote or backslash. RunLoad
    // checks for this size of 96 by 72.
    return R"({"kind": "bar", "title": ")" + title +
           R"(", "series": [{"values": [3, 1, 2]}], "size": {"width": 96, "height": 72}})";
}

// Decodes the whole picture rather than just the header, so cut or damaged image data is noticed
// too.
bool IsPng(const std::string& bytes, int width, int height) {
    png_image image{};
    // libpng's simplified interface refuses an image whose version was not set before the first
    // call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    // The format is set after the header is read and before the buffer is sized, because
    // PNG_IMAGE_SIZE depends on it: 96 by 72 in RGB is 96 * 72 * 3 = 20736 bytes.
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) && int(image.width) == width &&
                    int(image.height) == height;
    png_image_free(&image);
    return ok;
}

// The service as a child process; its port is the one line it prints.
class Service {
public:
    explicit Service(std::vector<std::string> args, std::vector<std::string> env = {})
        : m_Log((fs::temp_directory_path() / ("zarazi-serve-test-" + std::to_string(getpid()) + "-" + std::to_string(++s_nCount) + ".log")).string()) {
        int out[2];
        EXPECT_EQ(pipe(out), 0);
        std::vector<std::string> argv = {ZARAZI_SERVE, "--listen", "127.0.0.1:0"};
        argv.insert(argv.end(), args.begin(), args.end());
        m_Pid = fork();
        if (m_Pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            // The request log goes to a file, to keep the test's output short.
            const int log = open(m_Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (log >= 0) dup2(log, 2);
            for (auto& e : env) putenv(e.data());
            std::vector<char*> cargv;
            for (auto& a : argv) cargv.push_back(a.data());
            cargv.push_back(nullptr);
            execv(cargv[0], cargv.data());
            _exit(127);
        }
        close(out[1]);
        auto line = [&] {
            std::string text;
            char c;
            while (read(out[0], &c, 1) == 1 && c != '\n') text += c;
            return std::atoi(text.c_str());
        };
        m_nPort = line();
        EXPECT_GT(m_nPort, 0) << "the service printed no port";
        if (std::find(args.begin(), args.end(), "--health-listen") != args.end()) m_nHealthPort = line();
        close(out[0]);
    }
    ~Service() {
        if (m_Pid > 0) Stop();
        fs::remove(m_Log);
    }
    // SIGTERM; the exit status. A service that has not ended 30 s later is killed (status 137).
    int Stop() {
        if (m_Pid <= 0) return -1;
        kill(m_Pid, SIGTERM);
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (waitpid(m_Pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                kill(m_Pid, SIGKILL);
                waitpid(m_Pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_Pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    int Port() const { return m_nPort; }
    int HealthPort() const { return m_nHealthPort; }
    pid_t Pid() const { return m_Pid; }
    // One request on a connection of its own.
    std::optional<Response> Post(const std::string& path, const std::string& body) const { return HttpClient(m_nPort).Post(path, body); }
    std::optional<Response> Get(const std::string& path) const { return HttpClient(m_nPort).Get(path); }
    // The worker processes: the service's children.
    std::vector<pid_t> Workers() const {
        std::vector<pid_t> pids;
        for (const auto& e : fs::directory_iterator("/proc")) {
            const std::string name = e.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const std::string stat = ReadFile(e.path() / "stat");
            const size_t close = stat.rfind(')');
            if (close == std::string::npos) continue;
            char state = 0;
            int ppid = 0;
            if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == m_Pid && state != 'Z')
                pids.push_back(std::atoi(name.c_str()));
        }
        return pids;
    }
    // A value from /metrics.
    double Metric(const std::string& name) const {
        auto r = Get("/metrics");
        if (!r) return -1;
        std::smatch m;
        if (!std::regex_search(r->body, m, std::regex("(^|\n)" + std::regex_replace(name, std::regex(R"([{}"])"), R"(\$&)") + " ([0-9.e+]+)")))
            return 0;
        return std::stod(m[2]);
    }
    // The request log, one line per request.
    std::string Log() const { return ReadFile(m_Log); }

private:
    static inline int s_nCount = 0;
    const std::string m_Log;
    pid_t m_Pid = -1;
    int m_nPort = 0, m_nHealthPort = 0;
};

// Waits up to seconds for the condition.
template <class F>
bool Eventually(F&& f, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (f()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One last try after the deadline, so a condition that came true during the final pause still
    // counts.
    return f();
}

std::string RenderCommand(const fs::path& chart, const std::string& extra = "") {
    // The name is the same for all calls in this process, so calls must not overlap; the file is
    // removed before returning.
    const fs::path out = fs::temp_directory_path() / ("zarazi-serve-test-" + std::to_string(getpid()) + ".png");
    // The paths stand in single quotes for the shell, so they must not contain one themselves.
    const std::string cmd = std::string(ZARAZI_RENDER) + " --chart '" + chart.string() + "' --out '" + out.string() + "' " + extra + " >/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::string png = ReadFile(out);
    fs::remove(out);
    return png;
}

TEST(Service, AnswersTheRenderCommandsPicturesByteForByte) {
    Service s({"--workers", "2", "--data-dir", ZARAZI_EXAMPLES_DIR});
    HttpClient c(s.Port());
    int n = 0;
    for (const auto& e : fs::directory_iterator(ZARAZI_EXAMPLES_DIR)) {
        if (e.path().extension() != ".json") continue;
        auto r = c.Post("/render", ReadFile(e.path()));
        ASSERT_TRUE(r) << e.path();
        EXPECT_EQ(r->status, 200) << e.path() << ": " << r->body;
        EXPECT_EQ(r->Header("content-type"), "image/png");
        EXPECT_TRUE(r->body == RenderCommand(e.path())) << e.path() << " differs from zarazi-render's picture";
        ++n;
    }
    EXPECT_GT(n, 10);
    // The page holds the same picture inline, and its map.
    const fs::path pie = fs::path(ZARAZI_EXAMPLES_DIR) / "pie.json";
    auto page = c.Post("/render?format=html", ReadFile(pie));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // Nothing in the page runs, and no browser guesses another type for it.
    EXPECT_EQ(page->Header("content-security-policy").rfind("default-src 'none'", 0), 0u);
    EXPECT_EQ(page->Header("x-content-type-options"), "nosniff");
    EXPECT_EQ(page->Header("cache-control"), "no-store");
    EXPECT_NE(page->body.find("<map name=\"chart\">"), std::string::npos);
    EXPECT_NE(page->body.find("<area shape=\"poly\""), std::string::npos);
    auto png = c.Post("/render", ReadFile(pie));
    ASSERT_TRUE(png);
    const std::string src = "src=\"data:image/png;base64,";
    const size_t at = page->body.find(src);
    ASSERT_NE(at, std::string::npos);
    const std::string b64 = page->body.substr(at + src.size(), page->body.find('"', at + src.size()) - at - src.size());
    EXPECT_EQ(b64.size(), (png->body.size() + 2) / 3 * 4);
    EXPECT_EQ(s.Stop(), 0);
}

TEST(Service, RefusesBadRequestsWithOneLineOfJsonNamingTheKey) {
    const fs::path data = fs::temp_directory_path() / ("zarazi-serve-data-" + std::to_string(getpid()));
    fs::create_directories(data / "inner");
    fs::copy_file(fs::path(ZARAZI_EXAMPLES_DIR) / "sales.csv", data / "inner" / "sales.csv", fs::copy_options::overwrite_existing);
    fs::remove(data / "escape.csv");
    fs::create_symlink("/etc/passwd", data / "escape.csv");
    std::ofstream(data / "inner" / "bad.csv") << "a,b\n\x01\x02,\"\n";
    struct Case {
        const char* what;
        bool dataDir;
        std::string path, body;
        int status;
        std::string message;
    };
    const std::string tooBig(5000, ' ');
    std::string manySeries = R"({"kind": "bar", "series": [)";
    for (int i = 0; i < 65; ++i) manySeries += std::string(i ? "," : "") + R"({"values": [1]})";
    manySeries += "]}";
    // 20,000 cylinders in 16 passes: some 30 s of drawing, refused before any worker draws.
    std::string cylinders = R"({"kind": "bar", "shape": "cylinder", "antialias": 16, "series": [)";
    for (int i = 0; i < 10; ++i) {
        cylinders += std::string(i ? "," : "") + R"({"values": [)";
        for (int k = 0; k < 2000; ++k) cylinders += std::string(k ? "," : "") + "1";
        cylinders += "]}";
    // 2,000 boxes on a picture drawn in 8 portions, each drawing them all again, in 16 passes.
    std::string portioned = R"({"kind": "bar", "antialias": 16, "size": {"width": 4096, "height": 4096}, "series": [{"values": [)";
    for (int k = 0; k < 2000; ++k) portioned += std::string(k ? "," : "") + "1";
    portioned += "]}]}";
    }
    cylinders += "]}";
    // 2,000 boxes on a picture drawn in 8 portions, each drawing them all again, in 16 passes.
    std::string portioned = R"({"kind": "bar", "antialias": 16, "size": {"width": 4096, "height": 4096}, "series": [{"values": [)";
    for (int k = 0; k < 2000; ++k) portioned += std::string(k ? "," : "") + "1";
    portioned += "]}]}";
    const std::vector<Case> cases = {
        {"malformed JSON", false, "/render", "{\"kind\": \"bar\",\n  \"series\": [", 400, "request:2:"},
        {"unknown key", false, "/render", R"({"kind": "bar", "colour": "#FF0000", "series": [{"values": [1]}]})", 400,
         "request:1:17: unknown key \"colour\""},
        {"a cell that is no number", false, "/render", R"({"kind": "bar", "series": [{"values": [1, "secret"]}]})", 400,
         "\"values\" must be an array of numbers"},
        {"body over --max-body", false, "/render", SmallChart() + tooBig, 413, "--max-body"},
        {"picture over --max-pixels, named after the key, not a title", false, "/render",
         R"({"kind": "bar", "title": "size", "series": [{"values": [1]}], "size": {"width": 2000, "height": 2000}})", 413,
         "request:1:63: \"size\" asks for 4000000 pixels"},
        {"over the chart format's limits", false, "/render", manySeries, 400, "holds more than 64 entries"},
        {"over the drawing budget", true, "/render", cylinders, 400, "in 16 passes, above the budget of"},
        {"over the drawing budget in portions", true, "/render", portioned, 400, "in 16 passes and 8 portions, above the budget of"},
        {"unknown format", false, "/render?format=gif", SmallChart(), 400, "format must be png or html"},
        {"data file without --data-dir", false, "/render", R"({"kind": "bar", "data": "/etc/passwd"})", 400,
         "request:1:25: \"data\": names a file"},
        {"background picture without --data-dir", false, "/render",
         R"({"kind": "bar", "series": [{"values": [1]}], "background": "image:/etc/hosts"})", 400, "\"background\": names a file"},
        {"absolute data path", true, "/render", R"({"kind": "bar", "data": "/etc/passwd"})", 400, "not absolute"},
        {"data path going up", true, "/render", R"({"kind": "bar", "data": "inner/../../x.csv"})", 400, "must not go up"},
        {"symbolic link out of the data directory", true, "/render", R"({"kind": "bar", "data": "escape.csv"})", 400,
         "leads out of the data directory"},
        {"missing data file", true, "/render", R"({"kind": "bar", "data": "none.csv"})", 400, "cannot read 'none.csv'"},
        {"data file that is no CSV", true, "/render", R"({"kind": "bar", "data": "inner/bad.csv"})", 400, "inner/bad.csv"},
        {"background picture that is no picture", true, "/render",
         R"({"kind": "bar", "series": [{"values": [1]}], "background": "image:inner/sales.csv"})", 400, "is not a PNG or JPEG picture"},
        {"unknown path", false, "/draw", SmallChart(), 404, "no such path"},
        {"a path that would forge a log line", false, "/draw%0AGET%20/forged%20200", SmallChart(), 404, "no such path"},
    };
    Service plain({"--workers", "1", "--max-body", "4096", "--max-pixels", "1000000"});
    Service confined({"--workers", "1", "--data-dir", data.string()});
    for (const Case& c : cases) {
        auto r = (c.dataDir ? confined : plain).Post(c.path, c.body);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what << ": " << r->body;
        EXPECT_EQ(r->body.find('\n'), r->body.size() - 1) << c.what << ": not one line: " << r->body;
        const auto j = nlohmann::json::parse(r->body, nullptr, false);
        ASSERT_TRUE(j.is_object() && j.contains("error")) << c.what << ": " << r->body;
        EXPECT_NE(j["error"].get<std::string>().find(c.message), std::string::npos) << c.what << ": " << r->body;
        // No cell of a file outside reaches the answer, nor the server's own folders.
        EXPECT_EQ(r->body.find("root:"), std::string::npos) << c.what;
        EXPECT_EQ(r->body.find(data.string()), std::string::npos) << c.what << ": " << r->body;
        EXPECT_EQ(r->Header("x-content-type-options"), "nosniff") << c.what;
    }
    // Inside the directory, its files are read.
    auto ok = confined.Post("/render", R"({"kind": "bar", "data": "inner/sales.csv", "size": {"width": 64, "height": 48}})");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200) << ok->body;
    EXPECT_EQ(plain.Stop(), 0);
    EXPECT_EQ(confined.Stop(), 0);
    EXPECT_EQ(plain.Log().find("\nGET /forged"), std::string::npos) << plain.Log();
    fs::remove_all(data);
}

// Sends `total` small charts from `clients` threads, each with its own connection; counts the
// answers by status and checks every picture.
struct Load {
    // The counters are atomic because all client threads raise them; the text in others is guarded
    // by the mutex and read after the threads have ended.
    std::atomic<int> ok{0}, failed{0}, other{0}, badPng{0};
    std::mutex mutex;
    std::string others;
};
void RunLoad(const Service& s, int clients, int total, Load& load) {
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    const std::string chart = SmallChart();
    for (int t = 0; t < clients; ++t)
        threads.emplace_back([&] {
            HttpClient c(s.Port());
            while (next.fetch_add(1) < total) {
                auto r = c.Post("/render", chart);
                if (r && r->status == 200) {
                    ++load.ok;
                    if (!IsPng(r->body, 96, 72)) ++load.badPng;
                } else if (r && r->status == 500) {
                    ++load.failed;
                } else {
                    ++load.other;
                    std::lock_guard lock(load.mutex);
                    load.others += (r ? std::to_string(r->status) + " " + r->body : "no answer") + "\n";
                }
            }
        });
    for (auto& t : threads) t.join();
}

TEST(Service, AnswersAThousandRequestsFromThirtyTwoClients) {
    Service s({"--workers", "8", "--queue", "64"});
    Load load;
    RunLoad(s, 32, 1000, load);
    EXPECT_EQ(load.ok, 1000) << load.others;
    EXPECT_EQ(load.badPng, 0);
    // Counted once the answer is written, just after the client has it.
    EXPECT_TRUE(Eventually([&] { return s.Metric(R"(zarazi_requests_total{status="200"})") == 1000; }));
    EXPECT_GE(s.Metric("zarazi_request_duration_seconds_count"), 1000);
    EXPECT_EQ(s.Stop(), 0);
    // One line per request: time, client, request id, method, path, status, bytes, milliseconds.
    const std::string log = s.Log();
    const std::regex line(R"(\n20[0-9-]+T[0-9:.]+Z 127\.0\.0\.1:[0-9]+ [0-9]+-[0-9]+ POST /render 200 [0-9]+ [0-9.]+(?=\n))");
    EXPECT_EQ(std::distance(std::sregex_iterator(log.begin(), log.end(), line), std::sregex_iterator()), 1000);
}

TEST(Service, SurvivesWorkersKilledUnderLoadAndComesBackToFullStrength) {
    Service s({"--workers", "4", "--queue", "64"});
    ASSERT_TRUE(Eventually([&] { return s.Workers().size() == 4; }));
    Load load;
    std::atomic<bool> done{false};
    int kills = 0;
    std::thread killer([&] {
        std::mt19937 random(12345);
        // A kill after every few answers, whatever the build's speed: the others get through.
        int answered = 0;
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (load.ok + load.failed < answered + 10) continue;
            answered = load.ok + load.failed;
            const auto workers = s.Workers();
            if (workers.empty()) continue;
            kill(workers[random() % workers.size()], SIGKILL);
            ++kills;
        }
    });
    RunLoad(s, 32, 300, load);
    done = true;
    killer.join();
    EXPECT_GE(kills, 3);
    EXPECT_EQ(load.ok + load.failed, 300) << "answers neither 200 nor 500:\n" << load.others;
    EXPECT_GT(load.ok, 150);
    EXPECT_EQ(load.badPng, 0);
    EXPECT_TRUE(Eventually([&] { return s.Workers().size() == 4 && s.Metric("zarazi_workers") == 4; }));
    EXPECT_GE(s.Metric("zarazi_worker_restarts_total"), 1);
    auto r = s.Post("/render", SmallChart());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(s.Stop(), 0);
}

TEST(Service, ReplacesAWorkerThatCrashesAndRetriesItsRequestOnce) {
    Service s({"--workers", "2"}, {"ZARAZI_TEST_CRASH_TITLE=crash"});
    HttpClient c(s.Port());
    auto r = c.Post("/render", SmallChart("crash"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_NE(r->body.find("died twice (killed by signal 9)"), std::string::npos) << r->body;
    EXPECT_EQ(s.Metric("zarazi_worker_restarts_total"), 2);
    EXPECT_TRUE(Eventually([&] { return s.Workers().size() == 2; }));
    auto next = c.Post("/render", SmallChart());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 200);
    EXPECT_EQ(s.Stop(), 0);
}

TEST(Service, FullQueueAnswers503AndTheTimeoutCountsTheWaitForAWorker) {
    // Workers take a second to start, so that the one replacing the stuck worker is not ready
    // before the request waiting behind it runs out of time.
    Service s({"--workers", "1", "--queue", "1", "--timeout", "2"}, {"ZARAZI_TEST_HANG_TITLE=hang", "ZARAZI_TEST_BOOT_SECONDS=1.5"});
    ASSERT_TRUE(Eventually([&] { return s.Metric("zarazi_workers_ready") == 1; }));
    std::vector<std::thread> threads;
    std::atomic<int> stuck{0}, queued{0};
    std::atomic<double> queuedSeconds{0};
    threads.emplace_back([&] {
        auto r = s.Post("/render", SmallChart("hang"));
        stuck = r ? r->status : -1;
    });
    ASSERT_TRUE(Eventually([&] { return s.Metric("zarazi_workers_busy") == 1; }));
    threads.emplace_back([&] {
        const auto sent = Clock::now();
        auto r = s.Post("/render", SmallChart());
        queued = r ? r->status : -1;
        queuedSeconds = std::chrono::duration<double>(Clock::now() - sent).count();
    });
    ASSERT_TRUE(Eventually([&] { return s.Metric("zarazi_queue_length") == 1; }));
    const auto start = std::chrono::steady_clock::now();
    auto full = s.Post("/render", SmallChart());
    ASSERT_TRUE(full);
    EXPECT_EQ(full->status, 503);
    EXPECT_EQ(full->Header("retry-after"), "1");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "the 503 did not come at once";
    for (auto& t : threads) t.join();
    // The stuck worker is killed at the timeout; the request behind it, still waiting then,
    // runs out of time too, counted from its own arrival, not from when a worker is free.
    EXPECT_EQ(stuck, 504);
    EXPECT_EQ(queued, 504);
    EXPECT_LT(queuedSeconds, 3.0);
    EXPECT_TRUE(Eventually([&] { return s.Metric("zarazi_workers_ready") == 1; }));
    auto after = s.Post("/render", SmallChart());
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
    // The stuck worker (a loaded machine may add a worker that misses a ping).
    EXPECT_GE(s.Metric("zarazi_worker_restarts_total"), 1);
    EXPECT_EQ(s.Metric("zarazi_workers"), 1);
    EXPECT_EQ(s.Stop(), 0);
}

TEST(Service, CutsOffASlowClientWithoutHoldingAWorker) {
    Service s({"--workers", "1", "--read-timeout", "1"});
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(s.Port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string body = SmallChart();
    const std::string head = "POST /render HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    ASSERT_EQ(send(fd, head.data(), head.size(), MSG_NOSIGNAL), ssize_t(head.size()));
    // A byte every 100 ms: never silent long enough for one read to time out.
    std::atomic<bool> cut{false};
    std::thread dribble([&] {
        for (size_t i = 0; i < body.size() && !cut; ++i) {
            if (send(fd, &body[i], 1, MSG_NOSIGNAL) != 1) cut = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // Meanwhile the one worker answers others.
    auto r = s.Post("/render", body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    std::string answer;
    char buffer[4096];
    timeval wait{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    for (ssize_t k; answer.find("}\n") == std::string::npos && (k = recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, size_t(k));
    EXPECT_EQ(answer.rfind("HTTP/1.1 408", 0), 0u) << answer;
    // And the connection is closed, though the client would go on.
    EXPECT_EQ(recv(fd, buffer, sizeof buffer, 0), 0);
    cut = true;
    dribble.join();
    close(fd);
    EXPECT_EQ(s.Stop(), 0);
}

TEST(Service, SigtermAnswersTheRequestsInProgressThenExitsZero) {
    Service s({"--workers", "2"});
    const std::string slow = R"({"kind": "pie", "series": [{"values": [3, 1, 2]}], "antialias": 16, "size": {"width": 800, "height": 600}})";
    std::atomic<int> status{0};
    std::thread t([&] {
        auto r = s.Post("/render", slow);
        status = r ? r->status : -1;
    });
    ASSERT_TRUE(Eventually([&] { return s.Metric("zarazi_workers_busy") == 1; }));
    EXPECT_EQ(s.Stop(), 0);
    t.join();
    EXPECT_EQ(status, 200);
}

// Sends the bytes on a connection of their own; the answers that come before the service closes
// it (or seconds pass), and whether it closed.
struct Exchange {
    std::vector<Response> answers;
    bool closed = false;
};
Exchange Talk(int port, const std::string& bytes, double seconds = 10) {
    Exchange e;
    const int fd = ZARaziTest::Connect(port);
    if (fd < 0) return e;
    ZARaziTest::SendAll(fd, bytes);
    std::string buffer;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (auto r = ZARaziTest::ReadResponse(fd, buffer, std::chrono::duration<double>(end - Clock::now()).count())) e.answers.push_back(*r);
    char c;
    timeval wait{0, 200000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    e.closed = recv(fd, &c, 1, 0) <= 0 && errno != EAGAIN;
    close(fd);
    return e;
}

TEST(Service, FramesRequestsStrictlyAndAnswersPipelinedOnesInOrder) {
    Service s({"--workers", "1", "--max-body", "4096"});
    const std::string chart = SmallChart();
    const std::string len = std::to_string(chart.size());
    std::string manyFields = "POST /render HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 10000; ++i) manyFields += "X-" + std::to_string(i) + ": y\r\n";
    std::string fewButBig = "GET /healthz HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n";
    std::string hundredAndOne = "GET /healthz HTTP/1.1\r\n";
    for (int i = 0; i < 101; ++i) hundredAndOne += "X-" + std::to_string(i) + ": y\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        int status;
    };
    const std::vector<Case> cases = {
        {"two Content-Lengths that differ", "POST /render HTTP/1.1\r\nHost: x\r\nContent-Length: " + len + "\r\nContent-Length: 3\r\n\r\n" + chart, 400},
        {"chunked and Content-Length", "POST /render HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nContent-Length: " + len + "\r\n\r\n" + chart, 400},
        {"Content-Length and chunked", "POST /render HTTP/1.1\r\nHost: x\r\nContent-Length: " + len + "\r\nTransfer-Encoding: chunked\r\n\r\n" + chart, 400},
        {"a negative Content-Length", "POST /render HTTP/1.1\r\nHost: x\r\nContent-Length: -5\r\n\r\n", 400},
        {"a coding other than chunked", "POST /render HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\n" + chart, 400},
        {"no request line", "\x01\x02 nonsense\r\n\r\n", 400},
        {"10,000 header fields", manyFields + "\r\n", 431},
        {"101 header fields", hundredAndOne + "\r\n", 431},
        {"one field of 20,000 bytes", fewButBig, 431},
        {"a Content-Length over --max-body", "POST /render HTTP/1.1\r\nHost: x\r\nContent-Length: 999999\r\n\r\n", 413},
    };
    for (const Case& c : cases) {
        const auto start = Clock::now();
        const Exchange e = Talk(s.Port(), c.bytes);
        ASSERT_EQ(e.answers.size(), 1u) << c.what;
        EXPECT_EQ(e.answers[0].status, c.status) << c.what << ": " << e.answers[0].body;
        EXPECT_TRUE(e.closed) << c.what << ": the connection stays open after a framing error";
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << c.what << ": not answered at once";
    }
    // Three requests in one write, a chunked one among them: three answers, in order.
    const std::string chunked = "POST /render HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                [&] { char h[16]; std::snprintf(h, sizeof h, "%zx", chart.size()); return std::string(h); }() + "\r\n" + chart + "\r\n0\r\n\r\n";
    const std::string big = R"({"kind": "bar", "series": [{"values": [1]}], "size": {"width": 50, "height": 40}})";
    const Exchange e = Talk(s.Port(), chunked + "GET /readyz HTTP/1.1\r\nHost: x\r\n\r\n" +
                                          "POST /render HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " + std::to_string(big.size()) + "\r\n\r\n" + big);
    ASSERT_EQ(e.answers.size(), 3u);
    EXPECT_TRUE(IsPng(e.answers[0].body, 96, 72));
    EXPECT_EQ(e.answers[1].body, "ready\n");
    EXPECT_TRUE(IsPng(e.answers[2].body, 50, 40));
    EXPECT_TRUE(e.closed);
    EXPECT_EQ(s.Stop(), 0);
}

TEST(Service, LimitsConnectionsPerClientAndEndsIdleKeptOnes) {
    Service s({"--workers", "1", "--max-client-connections", "3", "--keep-alive-timeout", "1", "--read-timeout", "1"});
    std::vector<int> held;
    for (int i = 0; i < 3; ++i) held.push_back(ZARaziTest::Connect(s.Port()));
    // The fourth from the same address is told so at once; those already open work.
    const Exchange refused = Talk(s.Port(), "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_EQ(refused.answers.size(), 1u);
    EXPECT_EQ(refused.answers[0].status, 503);
    std::string buffer;
    ASSERT_TRUE(ZARaziTest::SendAll(held[0], "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
    auto r = ZARaziTest::ReadResponse(held[0], buffer, 5);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    // Idle past the keep-alive timeout (the first) or silent past the read timeout (the others),
    // every one of them is closed; a new one is let in.
    char c;
    timeval wait{5, 0};
    for (int fd : held) {
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        const auto start = Clock::now();
        EXPECT_EQ(recv(fd, &c, 1, 0), 0) << "a kept connection was not closed";
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
        close(fd);
    }
    EXPECT_TRUE(Eventually([&] { auto h = s.Get("/healthz"); return h && h->status == 200; }));
    EXPECT_EQ(s.Stop(), 0);
}

// Connections that send their request's head a byte at a time, for as long as they are let.
class SlowClients {
public:
    SlowClients(int port, int n) {
        for (int i = 0; i < n; ++i) m_Fds.push_back(ZARaziTest::Connect(port));
        m_Thread = std::thread([this] {
            const std::string head = "POST /render HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\nX-Slow: ";
            for (size_t k = 0; !m_bDone; ++k) {
                for (int fd : m_Fds) send(fd, &head[std::min(k, head.size() - 1)], 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                for (int i = 0; i < 10 && !m_bDone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    ~SlowClients() {
        m_bDone = true;
        m_Thread.join();
        for (int fd : m_Fds) close(fd);
    }
    size_t Connected() const { return size_t(std::count_if(m_Fds.begin(), m_Fds.end(), [](int fd) { return fd >= 0; })); }

private:
    std::vector<int> m_Fds;
    std::atomic<bool> m_bDone{false};
    std::thread m_Thread;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// How long a normal render takes, as the median of a few.
double RenderSeconds(const Service& s, const std::string& chart) {
    std::vector<double> t;
    for (int i = 0; i < 7; ++i) {
        const auto start = Clock::now();
        auto r = s.Post("/render", chart);
        EXPECT_TRUE(r && r->status == 200);
        t.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    return Median(t);
}

TEST(Service, StaysUpUnderSlowHeadsAndManyKeptConnections) {
    Service s({"--workers", "4", "--read-timeout", "30", "--keep-alive-timeout", "30", "--drain-timeout", "1", "--max-connections", "2000",
               "--max-client-connections", "2000", "--health-listen", "127.0.0.1:0"});
    const std::string chart = R"({"kind": "bar", "series": [{"values": [3, 1, 2, 5]}], "size": {"width": 400, "height": 300}})";
    const double idle = RenderSeconds(s, chart);
    SlowClients slow(s.Port(), 500);
    ASSERT_EQ(slow.Connected(), 500u);
    // 200 clients on kept connections, each asking again as soon as it is answered.
    std::atomic<bool> done{false};
    std::atomic<int> answered{0}, failed{0};
    std::vector<std::thread> kept;
    for (int i = 0; i < 200; ++i)
        kept.emplace_back([&] {
            HttpClient c(s.Port(), 30);
            while (!done) {
                auto r = c.Get(answered % 2 ? "/metrics" : "/readyz");
                if (r && r->status == 200)
                    ++answered;
                else
                    ++failed;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    ASSERT_TRUE(Eventually([&] { return s.Metric("zarazi_connections") >= 700; }, 20)) << s.Metric("zarazi_connections");
    std::vector<double> health;
    for (int i = 0; i < 20; ++i) {
        const auto start = Clock::now();
        auto r = HttpClient(s.HealthPort(), 5).Get("/healthz");
        health.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        EXPECT_TRUE(r && r->status == 200);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const double busy = RenderSeconds(s, chart);
    done = true;
    for (auto& t : kept) t.join();
    // The strict figures (under 100 ms, within 2x) are measured in bench/; here the margins
    // leave room for a loaded machine and sanitizers.
    EXPECT_LT(Median(health), 0.1);
    EXPECT_LT(*std::max_element(health.begin(), health.end()), 1.0);
    EXPECT_LT(busy, 2 * idle + 0.25) << "idle " << idle << " s";
    EXPECT_GT(answered, 1000);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(s.Stop(), 0);
}

TEST(Service, SigtermWithASlowClientExitsWithinTheDrainTimeout) {
    Service s({"--workers", "1", "--read-timeout", "60", "--drain-timeout", "2"});
    SlowClients slow(s.Port(), 3);
    HttpClient idle(s.Port());
    ASSERT_TRUE(idle.Get("/healthz"));
    ASSERT_TRUE(Eventually([&] { return s.Metric("zarazi_connections") >= 4; }));
    // Their requests begun (a connection that has sent nothing is closed at once).
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    const auto start = Clock::now();
    EXPECT_EQ(s.Stop(), 0);
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_LT(took, 4.5);
    EXPECT_GT(took, 1.5) << "the slow clients were not given the drain time";
}

TEST(Service, ASecondInstanceOnABusyPortExitsWithOneLine) {
    Service first({"--workers", "1"});
    const std::string cmd = std::string(ZARAZI_SERVE) + " --workers 1 --listen 127.0.0.1:" + std::to_string(first.Port()) + " 2>&1 >/dev/null";
    std::FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    const int status = pclose(p);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("cannot listen on 127.0.0.1:" + std::to_string(first.Port()) + ": Address already in use"), std::string::npos) << out;
    auto r = first.Post("/render", SmallChart());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(first.Stop(), 0);
}

TEST(Service, StopsRespawningWorkersThatCannotStartAndSaysSo) {
    Service s({"--workers", "2", "--health-listen", "127.0.0.1:0"}, {"ZARAZI_TEST_BOOT_FAIL=1"});
    ASSERT_TRUE(Eventually([&] { return s.Metric("zarazi_workers_given_up") == 1; }, 30));
    // Five in a row, and the other worker's start already under way then.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double failures = s.Metric("zarazi_worker_boot_failures_total");
    EXPECT_GE(failures, 5);
    EXPECT_LE(failures, 6);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(s.Metric("zarazi_worker_boot_failures_total"), failures) << "workers are still respawned";
    auto live = HttpClient(s.HealthPort()).Get("/healthz");
    auto ready = HttpClient(s.HealthPort()).Get("/readyz");
    ASSERT_TRUE(live && ready);
    EXPECT_EQ(live->status, 503);
    EXPECT_EQ(ready->status, 503);
    auto r = s.Post("/render", SmallChart());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 503);
    EXPECT_NE(s.Log().find("5 workers in a row failed to start"), std::string::npos) << s.Log();
    EXPECT_EQ(s.Stop(), 0);
}

TEST(Service, DropsAndAbandonsTheRequestsOfClientsThatHaveGone) {
    Service s({"--workers", "1", "--queue", "4"});
    // A chart of many passes, and how long it takes drawn whole.
    std::string values;
    for (int i = 0; i < 300; ++i) values += (i ? ", " : "") + std::to_string(i % 13 + 1);
    std::string slow = R"({"kind": "bar", "antialias": 16, "size": {"width": 1600, "height": 1200}, "series": [)";
    for (int k = 0; k < 4; ++k) slow += std::string(k ? ", " : "") + "{\"values\": [" + values + "]}";
    slow += "]}";
    auto start = Clock::now();
    auto whole = s.Post("/render", slow);
    ASSERT_TRUE(whole && whole->status == 200);
    const double drawn = std::chrono::duration<double>(Clock::now() - start).count();
    // One drawn, one queued behind it; both clients give up.
    const std::string post = "POST /render HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(slow.size()) + "\r\n\r\n";
    const int first = ZARaziTest::Connect(s.Port());
    ASSERT_TRUE(ZARaziTest::SendAll(first, post + slow));
    ASSERT_TRUE(Eventually([&] { return s.Metric("zarazi_workers_busy") == 1; }));
    const int second = ZARaziTest::Connect(s.Port());
    ASSERT_TRUE(ZARaziTest::SendAll(second, post + slow));
    ASSERT_TRUE(Eventually([&] { return s.Metric("zarazi_queue_length") == 1; }));
    start = Clock::now();
    close(second);
    close(first);
    // The worker stops drawing at its next pass and takes the next request: no worker killed,
    // the queued chart never drawn.
    auto r = s.Post("/render", SmallChart());
    const double next = std::chrono::duration<double>(Clock::now() - start).count();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_LT(next, drawn / 2) << "the chart of a client that had gone was drawn on (" << drawn << " s drawn whole)";
    EXPECT_TRUE(Eventually([&] { return s.Metric(R"(zarazi_requests_total{status="499"})") == 2; }));
    EXPECT_EQ(s.Metric("zarazi_worker_restarts_total"), 0);
    EXPECT_EQ(s.Stop(), 0);
}

TEST(Service, ReplacesStoppedIdleWorkersRecycledOnesAndAllOnSighup) {
    Service s({"--workers", "2", "--max-requests", "3"});
    ASSERT_TRUE(Eventually([&] { return s.Metric("zarazi_workers_ready") == 2; }));
    auto workers = s.Workers();
    ASSERT_EQ(workers.size(), 2u);
    // A stopped worker is found by its missed ping, and replaced before a request reaches it.
    kill(workers[0], SIGSTOP);
    EXPECT_TRUE(Eventually([&] { return s.Metric("zarazi_worker_restarts_total") == 1; }, 15));
    EXPECT_NE(s.Log().find("idle worker " + std::to_string(workers[0]) + " did not answer"), std::string::npos);
    // Its threads are recorded before it is killed, while a fresh worker takes its place.
    EXPECT_TRUE(Eventually([&] { return s.Log().find("is late; its threads:") != std::string::npos; }, 20));
    // Three requests each, and a worker is replaced by a fresh one.
    EXPECT_TRUE(Eventually([&] { return s.Metric("zarazi_workers_ready") == 2; }));
    const auto before = s.Workers();
    for (int i = 0; i < 6; ++i) {
        auto r = s.Post("/render", SmallChart());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
    }
    EXPECT_TRUE(Eventually([&] {
        const auto now = s.Workers();
        return now.size() == 2 && std::find(now.begin(), now.end(), before[0]) == now.end() && s.Metric("zarazi_workers_ready") == 2;
    }));
    // SIGHUP under load: every worker is replaced, and no request is lost.
    const auto old = s.Workers();
    Load load;
    std::thread reload([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(s.Pid(), SIGHUP);
    });
    RunLoad(s, 8, 60, load);
    reload.join();
    EXPECT_EQ(load.ok, 60) << load.others;
    EXPECT_TRUE(Eventually([&] {
        const auto now = s.Workers();
        return now.size() == 2 && std::none_of(now.begin(), now.end(), [&](pid_t p) { return std::find(old.begin(), old.end(), p) != old.end(); });
    }));
    EXPECT_EQ(s.Stop(), 0);
}

// A chart file of some 63 KB whose eight labels each hold every 96th code of planes 0 to 2
// (some 2,000 characters of every script, most from a font of their own), its text at scale 8.
std::string EveryScriptChart() {
    std::string label;
    for (char32_t c = 0x20; c < 0x30000; c += 96) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        if (c < 0x80) label += char(c);
        else if (c < 0x800) label += char(0xC0 | (c >> 6)), label += char(0x80 | (c & 0x3F));
        else if (c < 0x10000)
            label += char(0xE0 | (c >> 12)), label += char(0x80 | ((c >> 6) & 0x3F)), label += char(0x80 | (c & 0x3F));
        else
            label += char(0xF0 | (c >> 18)), label += char(0x80 | ((c >> 12) & 0x3F)),
                label += char(0x80 | ((c >> 6) & 0x3F)), label += char(0x80 | (c & 0x3F));
    }
    const nlohmann::json chart = {
        {"kind", "bar"},
        {"title", label},
        {"scale", 8},
        {"axes", {{"value", {{"title", label}}}, {"category", label}}},
        {"categories", {label, label, label}},
        {"series", {{{"name", label}, {"values", {1, 2, 3}}}, {{"name", label}, {"values", {3, 2, 1}}}}}};
    return chart.dump();
}

long ResidentKiB(pid_t pid, const char* field = "VmRSS:") {
    const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find(field);
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + std::strlen(field));
}

// Text of every script renders within bounds in the command (under 600 MB and 10 s of processor
// time: it takes about a second here, where the hand-made fallback took 18 GB and was killed),
// and a warm worker that rendered it returns to its usual size.
TEST(Service, TextOfEveryScriptStaysWithinBoundsInTheCommandAndAWarmWorker) {
    const std::string chart = EveryScriptChart();
    EXPECT_GT(chart.size(), 50000u);
    const fs::path path = fs::temp_directory_path() / ("zarazi-every-script-" + std::to_string(getpid()) + ".json");
    const fs::path out = fs::path(path).replace_extension(".png");
    std::ofstream(path, std::ios::binary) << chart;
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl(ZARAZI_RENDER, ZARAZI_RENDER, "--chart", path.c_str(), "--out", out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
    // The processor's time, which other work on the machine does not lengthen.
    const auto secondsOf = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    const double seconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fs::exists(out));
    if (!cSanitized) {
        EXPECT_LT(usage.ru_maxrss, 600L * 1024) << "KiB at most";
        EXPECT_LT(seconds, 10.0);
    }
    fs::remove(path);
    fs::remove(out);

    Service s({"--workers", "1"});
    HttpClient c(s.Port());
    const auto warm = [&] {
        for (int i = 0; i < 5; ++i) {
            auto r = c.Post("/render", SmallChart());
            ASSERT_TRUE(r && r->status == 200);
        }
    };
    warm();
    ASSERT_EQ(s.Workers().size(), 1u);
    const pid_t worker = s.Workers().front();
    const long before = ResidentKiB(worker);
    auto r = c.Post("/render", chart);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    warm();
    ASSERT_EQ(s.Workers(), std::vector<pid_t>{worker});
    if (!cSanitized) {
        EXPECT_LT(ResidentKiB(worker, "VmHWM:"), 600L * 1024);
        // Any picture at scale 8 leaves some ten megabytes with the renderer; the text's fonts
        // and glyphs (150 MB here, gigabytes before they were bounded) are gone.
        EXPECT_LT(ResidentKiB(worker), before + 48 * 1024) << "KiB before: " << before;
    }
    EXPECT_EQ(s.Stop(), 0);
}

}  // namespace
