// zarazi-serve: renders charts over HTTP. The chart descriptions are those of the render
// command's chart files; the pictures are drawn by a pool of worker processes kept warm, so that
// a crash inside the renderer costs one request, never the service.
//
// The HTTP side is event-driven (Boost.Beast on Boost.Asio): a few threads serve every
// connection, so that slow or idle clients cost a socket and a little memory, never a thread;
// health answers on a listener and thread of its own.
#include "charts/description/ChartFile.h"
#include "ChartWorker.h"
#include "Help.h"
#include "Workers.h"

// Boost 1.74's Asio uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using ZARaziWorkers::Supervisor;

// What one request's head may take: more bytes or more fields are answered 431.
constexpr size_t cMaxHeaderBytes = 16 * 1024;
constexpr size_t cMaxHeaderFields = 100;
// Connections to the health listener at once.
constexpr size_t cMaxHealthConnections = 64;

struct Options {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string healthHost;
    int healthPort = -1;
    size_t workers = std::max(1u, std::thread::hardware_concurrency());
    size_t queue = 64;
    size_t maxBody = size_t(1) << 20;
    uint64_t maxPixels = uint64_t(4096) * 4096;
    double timeout = 30;
    double readTimeout = 5;
    double keepAlive = 5;
    double drainTimeout = 20;
    size_t maxConnections = 1024;
    size_t maxClientConnections = 256;
    uint64_t maxRequests = 0;
    int maxBootFailures = 5;
    std::string dataDir;
};

// A mistake on the command line. It derives from runtime_error, so main has to catch it before
// std::exception to give it exit code 2 instead of 1.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Converts the whole of v or throws. strtoll sets errno on overflow but does not clear it, hence
// the reset before the call. With "80a" the conversion stops at the a, so *end is not the
// terminator and the value is refused. An empty string needs its own test, because there end
// already points at the terminator.
long long ParseCount(const std::string& option, const std::string& v, long long low, long long high) {
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(v.c_str(), &end, 10);
    if (v.empty() || errno || *end || n < low || n > high)
        throw UsageError(option + " expects a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ", not '" + v + "'");
    return n;
}

// Works as ParseCount does, for fractions too: "0.5" is half a second. Writing !(s > 0) instead of
// s <= 0 also refuses NaN, and the upper limit of one day refuses infinity and keeps the later
// conversion to milliseconds well within range.
double ParseSeconds(const std::string& option, const std::string& v) {
    char* end = nullptr;
    errno = 0;
    const double s = std::strtod(v.c_str(), &end);
    if (v.empty() || errno || *end || !(s > 0) || s > 86400) throw UsageError(option + " expects seconds above 0, not '" + v + "'");
    return s;
}

void ParseAddress(const std::string& option, const std::string& v, std::string& host, int& port) {
    const size_t colon = v.rfind(':');
    if (colon == std::string::npos || colon == 0) throw UsageError(option + " expects ADDR:PORT, e.g. 127.0.0.1:8080, not '" + v + "'");
    host = v.substr(0, colon);
    port = int(ParseCount(option + "'s port", v.substr(colon + 1), 0, 65535));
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
            ParseAddress(a, value(), o.host, o.port);
        } else if (a == "--health-listen") {
            ParseAddress(a, value(), o.healthHost, o.healthPort);
        } else if (a == "--workers") {
            o.workers = size_t(ParseCount(a, value(), 1, 1024));
        } else if (a == "--queue") {
            o.queue = size_t(ParseCount(a, value(), 0, 100000));
        } else if (a == "--max-body") {
            o.maxBody = size_t(ParseCount(a, value(), 1, (long long)(ZARaziCharts::cMaxFileBytes)));
        } else if (a == "--max-pixels") {
            o.maxPixels = uint64_t(ParseCount(a, value(), 1, (long long)(ZARaziCharts::cMaxPictureSide) * ZARaziCharts::cMaxPictureSide));
        } else if (a == "--max-connections") {
            o.maxConnections = size_t(ParseCount(a, value(), 1, 1000000));
        } else if (a == "--max-client-connections") {
            o.maxClientConnections = size_t(ParseCount(a, value(), 1, 1000000));
        } else if (a == "--max-requests") {
            o.maxRequests = uint64_t(ParseCount(a, value(), 0, 1LL << 40));
        } else if (a == "--timeout") {
            o.timeout = ParseSeconds(a, value());
        } else if (a == "--read-timeout") {
            o.readTimeout = ParseSeconds(a, value());
        } else if (a == "--keep-alive-timeout") {
            o.keepAlive = ParseSeconds(a, value());
        } else if (a == "--drain-timeout") {
            o.drainTimeout = ParseSeconds(a, value());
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

// The message may quote bytes sent by the client, such as a format name. By default dump throws on
// invalid UTF-8; the replace handler puts a replacement character there instead. An indent of -1
// keeps the object on one line.
std::string ErrorBody(const std::string& message) {
    return nlohmann::json{{"error", message}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::chrono::milliseconds Ms(double seconds) { return std::chrono::milliseconds((long long)(seconds * 1000)); }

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
    std::string Text(const Supervisor& pool, size_t connections) const {
        std::ostringstream s;
        std::lock_guard lock(m_Mutex);
        s << "# HELP zarazi_requests_total Requests answered, by status (499: the client went first).\n"
             "# TYPE zarazi_requests_total counter\n";
        for (auto [status, n] : m_ByStatus) s << "zarazi_requests_total{status=\"" << status << "\"} " << n << "\n";
        s << "# HELP zarazi_request_duration_seconds Time from a request's arrival to its answer.\n"
             "# TYPE zarazi_request_duration_seconds histogram\n";
        for (size_t i = 0; i < c_Buckets.size(); ++i)
            s << "zarazi_request_duration_seconds_bucket{le=\"" << c_Buckets[i] << "\"} " << m_Counts[i] << "\n";
        s << "zarazi_request_duration_seconds_bucket{le=\"+Inf\"} " << m_nCount << "\n"
          << "zarazi_request_duration_seconds_sum " << m_fSum << "\n"
          << "zarazi_request_duration_seconds_count " << m_nCount << "\n";
        auto gauge = [&](const char* name, const char* help, const char* type, double value) {
            s << "# HELP " << name << " " << help << "\n# TYPE " << name << " " << type << "\n" << name << " " << value << "\n";
        };
        gauge("zarazi_connections", "Client connections open.", "gauge", double(connections));
        gauge("zarazi_queue_length", "Requests waiting for a worker.", "gauge", double(pool.Waiting()));
        gauge("zarazi_workers_busy", "Workers drawing a chart.", "gauge", double(pool.Busy()));
        gauge("zarazi_workers", "Worker processes alive.", "gauge", double(pool.Alive()));
        gauge("zarazi_workers_ready", "Workers started and warm.", "gauge", double(pool.Ready()));
        gauge("zarazi_worker_restarts_total", "Workers replaced after a crash, a timeout or a missed ping.", "counter", double(pool.Restarts()));
        gauge("zarazi_worker_boot_failures_total", "Workers that failed to start.", "counter", double(pool.BootFailures()));
        gauge("zarazi_workers_given_up", "1 once workers failed to start too often in a row and no more are started.", "gauge",
              pool.GaveUp() ? 1 : 0);
        return s.str();
    }

private:
    // Upper bounds in seconds, in ascending order. m_Counts takes its length from this array and
    // shares its indexes, so a bound can be added here without touching the loops.
    static constexpr std::array<double, 12> c_Buckets = {0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30};
    // Mutable so that Text, which is const, can lock it. It guards the four members below.
    mutable std::mutex m_Mutex;
    std::map<int, uint64_t> m_ByStatus;
    std::array<uint64_t, c_Buckets.size()> m_Counts{};
    uint64_t m_nCount = 0;
    double m_fSum = 0;
};

class Connection;

// What every connection shares: the options, the pool, the counts of connections.
struct Server {
    const Options& options;
    // Set once the ports are bound, before any connection is taken.
    Supervisor* pool = nullptr;
    Metrics metrics;
    std::atomic<bool> draining{false};
    // When the request loop last turned, for liveness.
    std::atomic<int64_t> lastTurn{0};
    std::atomic<uint64_t> nextRequest{0};
    std::mutex mutex;
    std::map<std::string, size_t> perClient;
    std::list<std::weak_ptr<Connection>> connections;
    size_t open = 0, healthOpen = 0;

    explicit Server(const Options& o) : options(o) {}
    size_t Open() {
        std::lock_guard lock(mutex);
        return open;
    }
};

// A line of plain text from what a client sent: any byte that could break the log's lines is '?'.
std::string Printable(std::string_view text, size_t most) {
    std::string s(text.substr(0, most));
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    return s;
}

std::string Now() {
    const auto t = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char text[64];
    const int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000);
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec, ms);
    return text;
}

// One client connection. Requests on it are read one after the other and answered in order
// (pipelined ones wait in the buffer); while a chart is drawn the socket is still read, so that
// a client that goes away cancels its request.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    // counted: the connection is one of the server's open ones, to be let go when it ends.
    Connection(Server& server, tcp::socket socket, bool health, bool counted = true)
        : m_Server(server), m_Socket(std::move(socket)), m_Timer(m_Socket.get_executor()), m_bHealth(health), m_bCounted(counted) {
        beast::error_code ec;
        const auto peer = m_Socket.remote_endpoint(ec);
        m_Address = ec ? "?" : peer.address().to_string();
        m_Client = ec ? "?" : (peer.address().is_v6() ? "[" + m_Address + "]" : m_Address) + ":" + std::to_string(peer.port());
    }
    ~Connection() {
        if (!m_bCounted) return;
        std::lock_guard lock(m_Server.mutex);
        if (m_bHealth) {
            --m_Server.healthOpen;
            return;
        }
        --m_Server.open;
        if (--m_Server.perClient[m_Address] == 0) m_Server.perClient.erase(m_Address);
    }
    const std::string& Address() const { return m_Address; }

    void Start() {
        m_Arrival = Clock::now();
        ReadHeader();
    }
    // Over the connection limits: answered 503 at once.
    void Refuse() {
        m_Arrival = Clock::now();
        asio::dispatch(m_Socket.get_executor(), [self = shared_from_this()] {
            self->Fail(503, "too many connections; try again", true, {{"Retry-After", "1"}});
        });
    }
    // The service is stopping: a connection waiting for its next request ends now.
    void Drain() {
        asio::dispatch(m_Socket.get_executor(), [self = shared_from_this()] {
            // So does one that has not begun its request.
            if (self->m_State == State::Idle || (self->m_State == State::Reading && self->m_Parser && !self->m_Parser->got_some()))
                self->Close();
        });
    }

private:
    enum class State { Idle, Reading, Drawing, Writing, Closing };

    void SetDeadline(double seconds) {
        const uint64_t turn = ++m_nDeadline;
        m_Timer.expires_after(Ms(seconds));
        m_Timer.async_wait([self = shared_from_this(), turn](beast::error_code ec) {
            if (ec || turn != self->m_nDeadline) return;
            self->m_bTimedOut = true;
            beast::error_code ignored;
            // A read is cancelled and answered 408; a write or an idle wait ends the connection.
            if (self->m_State == State::Reading)
                self->m_Socket.cancel(ignored);
            else
                self->m_Socket.close(ignored);
        });
    }
    void ClearDeadline() {
        ++m_nDeadline;
        m_Timer.cancel();
    }

    void NextRequest() {
        if (m_Server.draining) return Close();
        m_bTimedOut = false;
        if (m_Buffer.size() > 0) {
            m_Arrival = Clock::now();
            return ReadHeader();
        }
        // Waiting for the next request of a kept-alive connection: its first byte within the
        // keep-alive timeout, its head within the read timeout after that.
        m_State = State::Idle;
        SetDeadline(m_Server.options.keepAlive);
        m_Socket.async_read_some(m_Buffer.prepare(4096), [self = shared_from_this()](beast::error_code ec, size_t n) {
            self->m_Buffer.commit(n);
            if (ec || n == 0) return self->Close();
            self->m_Arrival = Clock::now();
            self->ReadHeader();
        });
    }

    void ReadHeader() {
        m_State = State::Reading;
        m_Parser.emplace();
        m_Parser->header_limit(uint32_t(cMaxHeaderBytes));
        m_Parser->body_limit(m_bHealth ? 0 : m_Server.options.maxBody);
        m_RequestId.clear();
        m_Method = "-";
        m_Target = "-";
        SetDeadline(m_Server.options.readTimeout);
        http::async_read_header(m_Socket, m_Buffer, *m_Parser,
                                [self = shared_from_this()](beast::error_code ec, size_t) { self->OnHeader(ec); });
    }

    // Whether the error says the client has gone (or sent nothing), not that it sent a bad request.
    bool Gone(const beast::error_code& ec) const {
        return !m_bTimedOut && (ec == http::error::end_of_stream || ec == asio::error::eof || ec == asio::error::connection_reset ||
                                ec == asio::error::operation_aborted || ec == asio::error::broken_pipe);
    }

    void OnHeader(beast::error_code ec) {
        if (ec) {
            // A connection that never said anything is closed without a word.
            if (m_bTimedOut && !m_Parser->got_some()) return Close();
            if (m_bTimedOut) return Fail(408, "the request's head took longer than --read-timeout allows", true);
            if (ec == http::error::header_limit)
                return Fail(431, "the request's head is larger than " + std::to_string(cMaxHeaderBytes) + " bytes", true);
            if (ec == http::error::body_limit) return Fail(413, "the request body is larger than --max-body allows", true);
            if (Gone(ec) || ec == http::error::partial_message) return Close();
            return Fail(400, "not a well-formed HTTP request (" + ec.message() + ")", true);
        }
        const auto& req = m_Parser->get();
        m_Method = Printable(req.method_string(), 16);
        m_Target = Printable(req.target(), 200);
        const std::string_view id = req["X-Request-Id"];
        m_RequestId = !id.empty() && id.size() <= 64 && id.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-") == std::string::npos
                          ? std::string(id)
                          : std::to_string(getpid()) + "-" + std::to_string(++m_Server.nextRequest);
        if (size_t(std::distance(req.begin(), req.end())) > cMaxHeaderFields)
            return Fail(431, "the request has more than " + std::to_string(cMaxHeaderFields) + " header fields", true);
        // Framing is Content-Length or chunked, nothing else: another coding could not be told
        // from the next request.
        if (const auto te = req[http::field::transfer_encoding]; !te.empty() && !m_Parser->chunked())
            return Fail(400, "Transfer-Encoding other than chunked is not understood", true);
        if (req.version() != 11 && req.version() != 10) return Fail(400, "only HTTP/1.0 and HTTP/1.1 are spoken here", true);
        if (m_Parser->is_done()) return Route();
        auto read = [self = shared_from_this()] {
            http::async_read(self->m_Socket, self->m_Buffer, *self->m_Parser,
                             [self](beast::error_code e, size_t) { self->OnBody(e); });
        };
        if (beast::iequals(req[http::field::expect], "100-continue")) {
            static const std::string cContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            asio::async_write(m_Socket, asio::buffer(cContinue), [self = shared_from_this(), read](beast::error_code e, size_t) {
                if (e) return self->Close();
                read();
            });
            return;
        }
        read();
    }

    void OnBody(beast::error_code ec) {
        if (ec) {
            if (m_bTimedOut) return Fail(408, "the request body took longer than --read-timeout allows", true);
            if (ec == http::error::body_limit) return Fail(413, "the request body is larger than --max-body allows", true);
            if (Gone(ec) || ec == http::error::partial_message) return Close();
            return Fail(400, "the request body could not be read (" + ec.message() + ")", true);
        }
        Route();
    }

    void Route() {
        ClearDeadline();
        const auto& req = m_Parser->get();
        const std::string_view target = req.target();
        const size_t q = target.find('?');
        const std::string_view path = target.substr(0, q);
        const std::string_view query = q == std::string_view::npos ? std::string_view() : target.substr(q + 1);
        Supervisor& pool = *m_Server.pool;
        auto get = [&](auto&& answer) {
            if (req.method() != http::verb::get) return Fail(405, "use GET for " + std::string(path), false);
            answer();
        };
        if (path == "/healthz")
            return get([&] {
                const auto turned = std::chrono::steady_clock::duration(m_Server.lastTurn.load());
                const double still = std::chrono::duration<double>(Clock::now().time_since_epoch() - turned).count();
                if (pool.GaveUp()) return Respond(503, "workers fail to start; see the log\n", "text/plain");
                if (still > 10) return Respond(503, "the request loop has not turned for " + std::to_string(int(still)) + " s\n", "text/plain");
                Respond(200, "ok\n", "text/plain");
            });
        if (path == "/readyz")
            return get([&] {
                if (m_Server.draining) return Respond(503, "stopping\n", "text/plain");
                if (pool.Ready() == 0) return Respond(503, "no worker is ready\n", "text/plain");
                Respond(200, "ready\n", "text/plain");
            });
        if (path == "/metrics") return get([&] { Respond(200, m_Server.metrics.Text(pool, m_Server.Open()), "text/plain; version=0.0.4"); });
        if (path != "/render" || m_bHealth)
            return Fail(404, m_bHealth ? "no such path: this listener answers GET /healthz, /readyz and /metrics"
                                       : "no such path: the service answers POST /render, GET /healthz, /readyz and /metrics",
                        false);
        if (req.method() != http::verb::post) return Fail(405, "use POST for /render", false);
        m_Format = ZARaziServe::Format::Png;
        for (size_t at = 0; at <= query.size();) {
            const size_t end = std::min(query.find('&', at), query.size());
            const std::string_view pair = query.substr(at, end - at);
            if (pair.substr(0, 7) == "format=") {
                const std::string_view f = pair.substr(7);
                if (f == "html")
                    m_Format = ZARaziServe::Format::Html;
                else if (f != "png")
                    return Fail(400, "format must be png or html, not \"" + Printable(f, 40) + "\"", false);
            }
            at = end + 1;
        }
        auto job = std::make_shared<Supervisor::Job>();
        job->body = ZARaziServe::MakeRequest(m_Format, req.body());
        job->deadline = m_Arrival + Ms(m_Server.options.timeout);
        job->done = [weak = weak_from_this(), executor = m_Socket.get_executor()](Supervisor::Result r) {
            asio::post(executor, [weak, r = std::move(r)]() mutable {
                if (auto self = weak.lock()) self->OnDrawn(std::move(r));
            });
        };
        m_Job = job;
        m_State = State::Drawing;
        if (!pool.Submit(job)) {
            m_Job.reset();
            return Fail(503, "every worker is busy and the queue is full", false, {{"Retry-After", "1"}});
        }
        Watch();
    }

    // Reads on while the chart is drawn: bytes of a pipelined request are kept; the end of the
    // stream, or a reset, means the client has gone.
    void Watch() {
        if (m_bWatching || m_State != State::Drawing || m_Buffer.size() >= cMaxHeaderBytes + m_Server.options.maxBody) return;
        m_bWatching = true;
        m_Socket.async_read_some(m_Buffer.prepare(4096), [self = shared_from_this()](beast::error_code ec, size_t n) {
            self->m_bWatching = false;
            self->m_Buffer.commit(n);
            if (ec && ec != asio::error::operation_aborted) {
                // Dropped from the queue, or abandoned by its worker; the answer is not awaited.
                self->Log(499, 0);
                return self->Close();
            }
            if (self->m_Drawn) return self->Deliver();
            if (!ec) self->Watch();
        });
    }

    void OnDrawn(Supervisor::Result r) {
        m_Drawn = std::move(r);
        m_Job.reset();
        if (m_bWatching) {
            beast::error_code ignored;
            m_Socket.cancel(ignored);
            return;
        }
        Deliver();
    }

    void Deliver() {
        const Supervisor::Result r = std::move(*m_Drawn);
        m_Drawn.reset();
        using Outcome = Supervisor::Outcome;
        using ZARaziWorkers::Status;
        switch (r.outcome) {
            case Outcome::Ok: break;
            case Outcome::TimedOut: return Fail(504, "the chart took longer than --timeout allows, waiting included", false);
            case Outcome::Crashed: return Fail(500, "the worker drawing the chart died twice (" + r.how + ")", false);
            case Outcome::Cancelled: Log(499, 0); return Close();
            case Outcome::Unavailable: return Fail(503, "no worker can be started; see the service's log", false);
            case Outcome::Stopped: return Fail(503, "the service is stopping", true);
        }
        switch (r.reply.status) {
            case Status::Ok:
                return m_Format == ZARaziServe::Format::Png ? Respond(200, r.reply.body, "image/png")
                                                            : Respond(200, r.reply.body, "text/html; charset=utf-8");
            case Status::BadInput: return Fail(400, r.reply.body, false);
            case Status::TooLarge: return Fail(413, r.reply.body, false);
            case Status::Failed: return Fail(500, r.reply.body, false);
            case Status::Abandoned: return Fail(503, "the chart was abandoned", false);
        }
        Fail(500, "the worker's reply was not understood", false);
    }

    void Fail(int status, const std::string& message, bool close, std::vector<std::pair<std::string, std::string>> extra = {}) {
        Respond(status, ErrorBody(message), "application/json", close, std::move(extra));
    }

    void Log(int status, size_t bytes) {
        const double seconds = std::chrono::duration<double>(Clock::now() - m_Arrival).count();
        m_Server.metrics.Record(status, seconds);
        char line[600];
        std::snprintf(line, sizeof line, "%s %s %s %s %s %d %zu %.1f\n", Now().c_str(), m_Client.c_str(),
                      m_RequestId.empty() ? "-" : m_RequestId.c_str(), m_Method.c_str(), m_Target.c_str(), status, bytes, seconds * 1000);
        std::fputs(line, stderr);
    }

    void Respond(int status, std::string body, const char* type, bool close = false, std::vector<std::pair<std::string, std::string>> extra = {}) {
        ClearDeadline();
        auto res = std::make_shared<http::response<http::string_body>>(http::status(status), 11);
        const bool keep = !close && !m_Server.draining && m_Parser && m_Parser->is_header_done() && m_Parser->get().keep_alive();
        res->set(http::field::content_type, type);
        res->set("X-Content-Type-Options", "nosniff");
        res->set(http::field::cache_control, "no-store");
        if (std::string_view(type).rfind("text/html", 0) == 0)
            res->set("Content-Security-Policy", "default-src 'none'; img-src data:; style-src 'unsafe-inline'; frame-ancestors 'none'");
        if (!m_RequestId.empty()) res->set("X-Request-Id", m_RequestId);
        for (auto& [k, v] : extra) res->set(k, v);
        res->keep_alive(keep);
        res->body() = std::move(body);
        res->prepare_payload();
        Log(status, res->body().size());
        m_State = State::Writing;
        SetDeadline(std::max(m_Server.options.readTimeout, 10.0));
        http::async_write(m_Socket, *res, [self = shared_from_this(), res, keep](beast::error_code ec, size_t) {
            if (ec) return self->Close();
            if (keep) return self->NextRequest();
            self->Linger();
        });
    }

    // Ends a connection after its last answer: sends no more, and reads what the client still
    // sends for a moment, so that the answer is not lost to a reset.
    void Linger() {
        ClearDeadline();
        m_State = State::Closing;
        beast::error_code ignored;
        m_Socket.shutdown(tcp::socket::shutdown_send, ignored);
        SetDeadline(1);
        auto scratch = std::make_shared<std::array<char, 4096>>();
        auto drain = std::make_shared<std::function<void()>>();
        *drain = [self = shared_from_this(), scratch, drain] {
            self->m_Socket.async_read_some(asio::buffer(*scratch), [self, scratch, drain](beast::error_code ec, size_t) {
                if (ec) {
                    *drain = nullptr;
                    return self->Close();
                }
                (*drain)();
            });
        };
        (*drain)();
    }

    void Close() {
        if (m_Job) {
            m_Server.pool->Cancel(m_Job);
            m_Job.reset();
        }
        ClearDeadline();
        m_State = State::Closing;
        beast::error_code ignored;
        m_Socket.close(ignored);
    }

    Server& m_Server;
    tcp::socket m_Socket;
    asio::steady_timer m_Timer;
    const bool m_bHealth, m_bCounted;
    std::string m_Address, m_Client;
    beast::flat_buffer m_Buffer;
    std::optional<http::request_parser<http::string_body>> m_Parser;
    State m_State = State::Reading;
    uint64_t m_nDeadline = 0;
    bool m_bTimedOut = false, m_bWatching = false;
    Clock::time_point m_Arrival;
    std::string m_RequestId, m_Method = "-", m_Target = "-";
    ZARaziServe::Format m_Format = ZARaziServe::Format::Png;
    std::shared_ptr<Supervisor::Job> m_Job;
    std::optional<Supervisor::Result> m_Drawn;
};

// Takes connections on one listening socket; over the limits a client is told 503 and closed.
class Listener {
public:
    Listener(Server& server, asio::io_context& io, const std::string& host, int port, bool health)
        : m_Server(server), m_Io(io), m_Acceptor(io), m_Retry(io), m_bHealth(health) {
        tcp::resolver resolver(io);
        beast::error_code ec;
        const auto found = resolver.resolve(host, std::to_string(port), tcp::resolver::passive | tcp::resolver::numeric_service, ec);
        if (ec || found.empty()) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message());
        const tcp::endpoint at = found.begin()->endpoint();
        // SO_REUSEADDR lets a restarted service bind past old connections in TIME_WAIT; it never
        // lets two services share a port on Linux (that would be SO_REUSEPORT, not set).
        m_Acceptor.open(at.protocol(), ec);
        if (!ec) m_Acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec) m_Acceptor.bind(at, ec);
        if (!ec) m_Acceptor.listen(asio::socket_base::max_listen_connections, ec);
        if (ec) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message());
        m_nPort = m_Acceptor.local_endpoint().port();
    }
    int Port() const { return m_nPort; }
    void Start() { Accept(); }
    void Stop() {
        asio::post(m_Io, [this] {
            beast::error_code ignored;
            m_Acceptor.close(ignored);
            m_Retry.cancel();
        });
    }

private:
    void Accept() {
        m_Acceptor.async_accept(asio::make_strand(m_Io), [this](beast::error_code ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted || !m_Acceptor.is_open()) return;
            if (ec) {
                // Out of descriptors, say: tried again shortly rather than at once.
                m_Retry.expires_after(std::chrono::milliseconds(100));
                m_Retry.async_wait([this](beast::error_code e) {
                    if (!e) Accept();
                });
                return;
            }
            Admit(std::move(socket));
            Accept();
        });
    }
    void Admit(tcp::socket socket) {
        beast::error_code ec;
        const auto peer = socket.remote_endpoint(ec);
        if (ec) return;
        const std::string address = peer.address().to_string();
        bool admitted = false;
        {
            std::lock_guard lock(m_Server.mutex);
            if (m_bHealth) {
                admitted = m_Server.healthOpen < cMaxHealthConnections;
                if (admitted) ++m_Server.healthOpen;
            } else {
                size_t& mine = m_Server.perClient[address];
                admitted = m_Server.open < m_Server.options.maxConnections && mine < m_Server.options.maxClientConnections;
                if (admitted) {
                    ++m_Server.open;
                    ++mine;
                } else if (mine == 0) {
                    m_Server.perClient.erase(address);
                }
            }
        }
        if (!admitted) {
            // Told so, and closed, without a request read.
            std::make_shared<Connection>(m_Server, std::move(socket), m_bHealth, false)->Refuse();
            return;
        }
        auto c = std::make_shared<Connection>(m_Server, std::move(socket), m_bHealth);
        if (!m_bHealth) {
            std::lock_guard lock(m_Server.mutex);
            // Forgotten connections are swept out as new ones come.
            for (auto i = m_Server.connections.begin(); i != m_Server.connections.end();) i = i->expired() ? m_Server.connections.erase(i) : std::next(i);
            m_Server.connections.push_back(c);
        }
        c->Start();
    }

    Server& m_Server;
    asio::io_context& m_Io;
    tcp::acceptor m_Acceptor;
    asio::steady_timer m_Retry;
    const bool m_bHealth;
    int m_nPort = 0;
};

int Serve(const Options& o) {
    // SIGTERM, SIGINT and SIGHUP are taken by a thread of their own, so that they are blocked in
    // every other thread (the workers unblock them).
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    // The server and the pool outlive the loops, whose handlers hold connections.
    auto server = std::make_unique<Server>(o);
    std::unique_ptr<Supervisor> pool;
    asio::io_context io, healthIo;
    // Bound before any worker starts: a busy port ends the service at once, with one line.
    std::optional<Listener> health;
    std::optional<Listener> listener;
    ZARaziWorkers::SupervisorOptions so;
    so.workers = o.workers;
    so.queue = o.queue;
    so.maxRequests = o.maxRequests;
    so.maxBootFailures = o.maxBootFailures;
    so.options = ZARaziServe::WorkerOptions{o.dataDir, o.maxPixels}.Record();
    listener.emplace(*server, io, o.host, o.port, false);
    if (o.healthPort >= 0) health.emplace(*server, healthIo, o.healthHost, o.healthPort, true);
    pool = std::make_unique<Supervisor>(so);
    server->pool = pool.get();
    std::fprintf(stderr, "zarazi-serve: listening on %s:%d with %zu workers\n", o.host.c_str(), listener->Port(), o.workers);
    if (health) std::fprintf(stderr, "zarazi-serve: health on %s:%d\n", o.healthHost.c_str(), health->Port());
    std::printf("%d\n", listener->Port());
    if (health) std::printf("%d\n", health->Port());
    std::fflush(stdout);

    // The request loop's heartbeat, for /healthz.
    asio::steady_timer beat(io);
    std::function<void()> turn = [&] {
        server->lastTurn = Clock::now().time_since_epoch().count();
        beat.expires_after(std::chrono::milliseconds(500));
        beat.async_wait([&](beast::error_code ec) {
            if (!ec) turn();
        });
    };
    turn();
    listener->Start();
    if (health) health->Start();
    auto work = asio::make_work_guard(io);
    auto healthWork = asio::make_work_guard(healthIo);
    const size_t nThreads = std::clamp<size_t>(std::thread::hardware_concurrency() / 4, 2, 4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < nThreads; ++i) threads.emplace_back([&] { io.run(); });
    std::thread healthThread([&] { healthIo.run(); });

    for (;;) {
        int sig = 0;
        sigwait(&signals, &sig);
        if (sig == SIGHUP) {
            std::fprintf(stderr, "zarazi-serve: reloading: each worker is replaced once it is idle\n");
            pool->Reload();
            continue;
        }
        std::fprintf(stderr, "zarazi-serve: stopping (signal %d): answering the requests in progress, for at most %g s\n", sig, o.drainTimeout);
        break;
    }
    // Drain: no new connections; idle ones end; the others end after their answer, or at the
    // drain timeout.
    server->draining = true;
    listener->Stop();
    // Held apart from the lock: a connection that ends meanwhile takes it in its destructor.
    std::vector<std::shared_ptr<Connection>> open;
    {
        std::lock_guard lock(server->mutex);
        for (auto& weak : server->connections)
            if (auto c = weak.lock()) open.push_back(std::move(c));
    }
    for (auto& c : open) c->Drain();
    open.clear();
    const auto end = Clock::now() + Ms(o.drainTimeout);
    while (server->Open() > 0 && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (server->Open() > 0) std::fprintf(stderr, "zarazi-serve: %zu connections still open at the drain timeout are closed\n", server->Open());
    work.reset();
    io.stop();
    for (auto& t : threads) t.join();
    pool->Stop();
    healthWork.reset();
    healthIo.stop();
    healthThread.join();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int fd = ZARaziWorkers::WorkerDescriptor(argc, argv); fd >= 0) return ZARaziServe::RunWorker(fd);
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
