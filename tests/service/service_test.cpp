// zarazi-serve over real sockets on 127.0.0.1: each test starts the service on a free port,
// talks HTTP to it, and stops it with SIGTERM, which must end it with status 0.
#include <gtest/gtest.h>
#include <httplib.h>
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

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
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
    return R"({"kind": "bar", "title": ")" + title +
           R"(", "series": [{"values": [3, 1, 2]}], "size": {"width": 96, "height": 72}})";
}

bool IsPng(const std::string& bytes, int width, int height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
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
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        m_nPort = std::atoi(line.c_str());
        EXPECT_GT(m_nPort, 0) << "the service printed no port";
    }
    ~Service() {
        if (m_Pid > 0) Stop();
        fs::remove(m_Log);
    }
    // SIGTERM; the exit status. A service that has not ended 30 s later is killed (status 137).
    int Stop() {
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
    pid_t Pid() const { return m_Pid; }
    httplib::Client Client() const {
        httplib::Client c("127.0.0.1", m_nPort);
        c.set_read_timeout(60, 0);
        return c;
    }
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
        auto r = Client().Get("/metrics");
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
    int m_nPort = 0;
};

// Waits up to seconds for the condition.
template <class F>
bool Eventually(F&& f, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (f()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return f();
}

std::string RenderCommand(const fs::path& chart, const std::string& extra = "") {
    const fs::path out = fs::temp_directory_path() / ("zarazi-serve-test-" + std::to_string(getpid()) + ".png");
    const std::string cmd = std::string(ZARAZI_RENDER) + " --chart '" + chart.string() + "' --out '" + out.string() + "' " + extra + " >/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::string png = ReadFile(out);
    fs::remove(out);
    return png;
}

TEST(Service, AnswersTheRenderCommandsPicturesByteForByte) {
    Service s({"--workers", "2", "--data-dir", ZARAZI_EXAMPLES_DIR});
    auto c = s.Client();
    int n = 0;
    for (const auto& e : fs::directory_iterator(ZARAZI_EXAMPLES_DIR)) {
        if (e.path().extension() != ".json") continue;
        auto r = c.Post("/render", ReadFile(e.path()), "application/json");
        ASSERT_TRUE(r) << e.path();
        EXPECT_EQ(r->status, 200) << e.path() << ": " << r->body;
        EXPECT_EQ(r->get_header_value("Content-Type"), "image/png");
        EXPECT_TRUE(r->body == RenderCommand(e.path())) << e.path() << " differs from zarazi-render's picture";
        ++n;
    }
    EXPECT_GT(n, 10);
    // The page holds the same picture inline, and its map.
    const fs::path pie = fs::path(ZARAZI_EXAMPLES_DIR) / "pie.json";
    auto page = c.Post("/render?format=html", ReadFile(pie), "application/json");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<map name=\"chart\">"), std::string::npos);
    EXPECT_NE(page->body.find("<area shape=\"poly\""), std::string::npos);
    auto png = c.Post("/render", ReadFile(pie), "application/json");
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
        {"picture over --max-pixels", false, "/render", R"({"kind": "bar", "series": [{"values": [1]}], "size": {"width": 2000, "height": 2000}})",
         413, "request:1:46: \"size\" asks for 4000000 pixels"},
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
        {"unknown path", false, "/draw", SmallChart(), 404, "no such path"},
        {"a path that would forge a log line", false, "/draw%0AGET /forged 200", SmallChart(), 404, "no such path"},
    };
    Service plain({"--workers", "1", "--max-body", "4096", "--max-pixels", "1000000"});
    Service confined({"--workers", "1", "--data-dir", data.string()});
    for (const Case& c : cases) {
        auto r = (c.dataDir ? confined : plain).Client().Post(c.path, c.body, "application/json");
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what << ": " << r->body;
        EXPECT_EQ(r->body.find('\n'), r->body.size() - 1) << c.what << ": not one line: " << r->body;
        const auto j = nlohmann::json::parse(r->body, nullptr, false);
        ASSERT_TRUE(j.is_object() && j.contains("error")) << c.what << ": " << r->body;
        EXPECT_NE(j["error"].get<std::string>().find(c.message), std::string::npos) << c.what << ": " << r->body;
        // No cell of a file outside reaches the answer.
        EXPECT_EQ(r->body.find("root:"), std::string::npos) << c.what;
    }
    // Inside the directory, its files are read.
    auto ok = confined.Client().Post("/render", R"({"kind": "bar", "data": "inner/sales.csv", "size": {"width": 64, "height": 48}})",
                                     "application/json");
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
            auto c = s.Client();
            while (next.fetch_add(1) < total) {
                auto r = c.Post("/render", chart, "application/json");
                if (r && r->status == 200) {
                    ++load.ok;
                    if (!IsPng(r->body, 96, 72)) ++load.badPng;
                } else if (r && r->status == 500) {
                    ++load.failed;
                } else {
                    ++load.other;
                    std::lock_guard lock(load.mutex);
                    load.others += (r ? std::to_string(r->status) + " " + r->body : "no answer: " + httplib::to_string(r.error())) + "\n";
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
    // One line per request: method, path, status, bytes, milliseconds.
    const std::string log = s.Log();
    const std::regex line(R"(POST /render 200 [0-9]+ [0-9.]+\n)");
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
    auto r = s.Client().Post("/render", SmallChart(), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(s.Stop(), 0);
}

TEST(Service, ReplacesAWorkerThatCrashesAndRetriesItsRequestOnce) {
    Service s({"--workers", "2"}, {"ZARAZI_TEST_CRASH_TITLE=crash"});
    auto c = s.Client();
    auto r = c.Post("/render", SmallChart("crash"), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_NE(r->body.find("died twice (killed by signal 9)"), std::string::npos) << r->body;
    EXPECT_EQ(s.Metric("zarazi_worker_restarts_total"), 2);
    EXPECT_TRUE(Eventually([&] { return s.Workers().size() == 2; }));
    auto next = c.Post("/render", SmallChart(), "application/json");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 200);
    EXPECT_EQ(s.Stop(), 0);
}

TEST(Service, FullQueueAnswers503AndAStuckWorkerIsKilledAt504) {
    Service s({"--workers", "1", "--queue", "1", "--timeout", "2"}, {"ZARAZI_TEST_HANG_TITLE=hang"});
    std::vector<std::thread> threads;
    std::atomic<int> stuck{0}, queued{0};
    threads.emplace_back([&] {
        auto r = s.Client().Post("/render", SmallChart("hang"), "application/json");
        stuck = r ? r->status : -1;
    });
    ASSERT_TRUE(Eventually([&] { return s.Metric("zarazi_workers_busy") == 1; }));
    threads.emplace_back([&] {
        auto r = s.Client().Post("/render", SmallChart(), "application/json");
        queued = r ? r->status : -1;
    });
    ASSERT_TRUE(Eventually([&] { return s.Metric("zarazi_queue_length") == 1; }));
    const auto start = std::chrono::steady_clock::now();
    auto full = s.Client().Post("/render", SmallChart(), "application/json");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->status, 503);
    EXPECT_EQ(full->get_header_value("Retry-After"), "1");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "the 503 did not come at once";
    for (auto& t : threads) t.join();
    EXPECT_EQ(stuck, 504);
    EXPECT_EQ(queued, 200);
    EXPECT_EQ(s.Metric("zarazi_worker_restarts_total"), 1);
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
    auto r = s.Client().Post("/render", body, "application/json");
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
        auto r = s.Client().Post("/render", slow, "application/json");
        status = r ? r->status : -1;
    });
    ASSERT_TRUE(Eventually([&] { return s.Metric("zarazi_workers_busy") == 1; }));
    EXPECT_EQ(s.Stop(), 0);
    t.join();
    EXPECT_EQ(status, 200);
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
    auto c = s.Client();
    const auto warm = [&] {
        for (int i = 0; i < 5; ++i) {
            auto r = c.Post("/render", SmallChart(), "application/json");
            ASSERT_TRUE(r && r->status == 200);
        }
    };
    warm();
    ASSERT_EQ(s.Workers().size(), 1u);
    const pid_t worker = s.Workers().front();
    const long before = ResidentKiB(worker);
    auto r = c.Post("/render", chart, "application/json");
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
