#include "Workers.h"

#include <ZARazi/Platform/Font.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace ZARaziWorkers {

namespace {

// send may take only part of the bytes: of 10 with 4 sent, 6 remain for the next round. With n at
// 0 it succeeds at once, as an empty payload needs. MSG_NOSIGNAL turns a vanished peer into a
// false return instead of a SIGPIPE.
bool WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t k = send(fd, p, n, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= size_t(k);
    }
    return true;
}

// Reads n bytes, polling so that the deadline holds while a reply is awaited.
Receive ReadAll(int fd, char* p, size_t n, std::optional<std::chrono::steady_clock::time_point> deadline) {
    while (n > 0) {
        int wait = -1;
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return Receive::TimedOut;
            // The cast cuts fractions off, so 5.7 ms left counts as 5, and the added one keeps
            // poll from waking just short of the deadline. The cap keeps the value within int.
            wait = int(std::min<long long>(left.count() + 1, 1 << 30));
        }
        pollfd pfd{fd, POLLIN, 0};
        const int r = poll(&pfd, 1, wait);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return Receive::Closed;
        if (r == 0) continue;
        const ssize_t k = recv(fd, p, n, 0);
        if (k < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // recv gives 0 once the peer has closed, so a message cut off halfway counts as Closed
        // too.
        if (k <= 0) return Receive::Closed;
        p += k;
        n -= size_t(k);
    }
    return Receive::Ok;
}

std::string Ending(int status) {
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    return "ended";
}

// Last step of Kill, Retire and Reap. It blocks until the process ends, so the caller must first
// have given it cause to. Resetting w makes a second call harmless and keeps a later kill from
// hitting a reused pid.
std::string WaitFor(Worker& w) {
    int status = 0;
    std::string how = "ended";
    if (w.pid > 0) {
        while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
        }
        how = Ending(status);
    }
    if (w.fd >= 0) close(w.fd);
    w = Worker{};
    return how;
}

}  // namespace

// The length goes out in the machine's own byte order. Header and body are separate sends, so only
// one thread may write to a socket at a time.
bool SendMessage(int fd, const std::string& payload) {
    const uint64_t n = payload.size();
    return WriteAll(fd, reinterpret_cast<const char*>(&n), sizeof n) && WriteAll(fd, payload.data(), payload.size());
}

// The deadline is a point in time, so header and body share it. After TimedOut the stream may
// stand in mid-message, and the socket must not be used again.
Receive ReceiveMessage(int fd, std::string& payload, std::optional<std::chrono::steady_clock::time_point> deadline) {
    uint64_t n = 0;
    if (const Receive r = ReadAll(fd, reinterpret_cast<char*>(&n), sizeof n, deadline); r != Receive::Ok) return r;
    // Both ends are this program; a length beyond any picture means the peer is broken.
    if (n > (uint64_t(1) << 34)) return Receive::Closed;
    payload.resize(size_t(n));
    return ReadAll(fd, payload.data(), payload.size(), deadline);
}

Worker Spawn(const std::vector<std::string>& args, int sharedInput) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        throw std::runtime_error(std::string("cannot make a worker's socket: ") + std::strerror(errno));
    // Everything the child needs is made before fork: between fork and exec a child of a
    // threaded parent may only make system calls.
    constexpr int cChildFd = 3;
    std::vector<std::string> argv = {"zarazi-worker", cWorkerArgument, std::to_string(cChildFd)};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    char exe[] = "/proc/self/exe";
    char input[64] = {};
    if (sharedInput >= 0) snprintf(input, sizeof input, "/proc/self/fd/%d", sharedInput);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        throw std::runtime_error(std::string("cannot start a worker: ") + std::strerror(errno));
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that died before the prctl call sends no signal; the child then has another
        // parent and must leave by itself.
        if (getppid() != parent) _exit(127);
        // Opened anew, the copy of standard input has an offset of its own (opened first: its
        // descriptor may be the one the socket is about to take).
        if (input[0]) {
            const int in = open(input, O_RDONLY);
            if (in < 0 || dup2(in, 0) < 0) _exit(127);
        }
        // The socket becomes descriptor 3, which exec keeps (dup2 clears close-on-exec).
        if (fds[1] == cChildFd) {
            // dup2 onto the same number would change nothing and leave close-on-exec set, so the
            // flag is cleared by hand.
            fcntl(cChildFd, F_SETFD, 0);
        } else if (dup2(fds[1], cChildFd) < 0) {
            _exit(127);
        }
        // Nothing else of the parent's (its listening socket, its clients' connections) stays
        // open in the worker.
        if (close_range(cChildFd + 1, ~0U, 0) != 0)
            for (int fd = cChildFd + 1; fd < 65536; ++fd) close(fd);
        // Blocked and ignored signals survive exec, so without these resets a worker could start
        // deaf to SIGTERM.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        execv(exe, cargv.data());
        _exit(127);
    }
    // With the child's end still open here, the parent would never see the socket close when the
    // worker dies.
    close(fds[1]);
    return Worker{pid, fds[0]};
}

std::string Kill(Worker& w) {
    if (w.pid > 0) kill(w.pid, SIGKILL);
    return WaitFor(w);
}

void Retire(Worker& w) {
    // Closing comes before the wait: an idle worker sits in Serve until its socket closes, so
    // waiting first would block for good.
    if (w.fd >= 0) {
        close(w.fd);
        w.fd = -1;
    }
    WaitFor(w);
}

// A dead child keeps its pid until WaitFor collects it, so the kill cannot hit another process.
// Nor does it alter a status already recorded: a worker ended by signal 11 still reports 11.
std::string Reap(Worker& w) {
    // The socket closed: the worker is ending or has ended; a worker that closed it and lives on
    // is made to end.
    if (w.pid > 0) kill(w.pid, SIGKILL);
    return WaitFor(w);
}

int WorkerDescriptor(int argc, char** argv) {
    if (argc < 3 || std::strcmp(argv[1], cWorkerArgument) != 0) return -1;
    return std::atoi(argv[2]);
}

int ShareStandardInput() {
    const int fd = memfd_create("zarazi-standard-input", MFD_CLOEXEC);
    if (fd < 0) throw std::runtime_error(std::string("cannot keep standard input: ") + std::strerror(errno));
    char buffer[65536];
    for (;;) {
        const ssize_t k = read(0, buffer, sizeof buffer);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) throw std::runtime_error(std::string("cannot read standard input: ") + std::strerror(errno));
        if (k == 0) break;
        for (ssize_t done = 0; done < k;) {
            const ssize_t w = write(fd, buffer + done, size_t(k - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) throw std::runtime_error(std::string("cannot keep standard input: ") + std::strerror(errno));
            done += w;
        }
    }
    // Writing left the offset at the end. Descriptor 0, made by dup2, shares this offset, so the
    // rewind lets the parent read from the start as well.
    lseek(fd, 0, SEEK_SET);
    dup2(fd, 0);
    return fd;
}

void RemoveLeftovers(const std::string& path, pid_t pid) {
    const std::filesystem::path target(path);
    // For out/a.png and pid 42 the prefix is "a.png.tmp42-"; the closing dash keeps files of pid
    // 421 from matching.
    const std::string prefix = target.filename().string() + ".tmp" + std::to_string(pid) + "-";
    std::error_code ec;
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0) std::filesystem::remove(e.path(), ec);
}

// A message on the wire: its type, its status, its id (little-endian), then its body.
bool Send(int fd, const Message& m) {
    std::string payload(10, '\0');
    payload[0] = char(m.type);
    payload[1] = char(m.status);
    for (int i = 0; i < 8; ++i) payload[2 + i] = char((m.id >> (8 * i)) & 0xFF);
    payload += m.body;
    return SendMessage(fd, payload);
}

Receive Read(int fd, Message& m, std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::string payload;
    if (const Receive r = ReceiveMessage(fd, payload, deadline); r != Receive::Ok) return r;
    if (payload.size() < 10 || payload[0] < char(MessageType::Options) || payload[0] > char(MessageType::Pong)) return Receive::Closed;
    m.type = MessageType(payload[0]);
    m.status = Status(payload[1]);
    m.id = 0;
    for (int i = 0; i < 8; ++i) m.id |= uint64_t(static_cast<unsigned char>(payload[2 + i])) << (8 * i);
    m.body = payload.substr(10);
    return Receive::Ok;
}

int ServeWorker(int fd, const std::function<void(const std::string& options)>& boot,
                const std::function<Message(const Message& request, const Abandoned& abandoned)>& handle) {
    Message m;
    if (Read(fd, m) != Receive::Ok || m.type != MessageType::Options) return 1;
    try {
        boot(m.body);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zarazi worker %d: cannot start: %s\n", int(getpid()), e.what());
        return 1;
    }
    if (!Send(fd, {MessageType::Ready, Status::Ok, 0, {}})) return 1;
    uint64_t current = 0;
    bool cancelled = false;
    // Between passes: a Cancel of the request being drawn, or a parent that has gone, abandons it.
    // Asked thousands of times a frame, it looks at the socket at most every few milliseconds.
    auto looked = std::chrono::steady_clock::time_point();
    const Abandoned abandoned = [&] {
        const auto now = std::chrono::steady_clock::now();
        if (cancelled || now - looked < std::chrono::milliseconds(5)) return cancelled;
        looked = now;
        pollfd pfd{fd, POLLIN, 0};
        while (!cancelled && poll(&pfd, 1, 0) > 0) {
            Message c;
            if (Read(fd, c, std::chrono::steady_clock::now() + std::chrono::seconds(1)) != Receive::Ok)
                cancelled = true;
            else if (c.type == MessageType::Cancel && c.id == current)
                cancelled = true;
            else if (c.type == MessageType::Ping)
                Send(fd, {MessageType::Pong, Status::Ok, c.id, {}});
        }
        return cancelled;
    };
    while (Read(fd, m) == Receive::Ok) {
        if (m.type == MessageType::Ping) {
            if (!Send(fd, {MessageType::Pong, Status::Ok, m.id, {}})) return 1;
            continue;
        }
        // A Cancel that came after its reply went is stale.
        if (m.type != MessageType::Request) continue;
        current = m.id;
        cancelled = false;
        looked = std::chrono::steady_clock::time_point();
        Message reply = handle(m, abandoned);
        reply.type = MessageType::Reply;
        reply.id = m.id;
        if (cancelled && reply.status == Status::Ok) reply = {MessageType::Reply, Status::Abandoned, m.id, {}};
        if (!Send(fd, reply)) return 1;
        // What a chart of unusual text took goes back before the next request.
        Vevoror::Chart::ZARazi::Platform::TrimTextCaches();
    }
    return 0;
}

namespace {

enum class Wait { Readable, TimedOut, Interrupted };

// Waits for the worker's socket to hold a message, until the deadline or until interrupted()
// (looked at every 50 ms).
Wait WaitReadable(int fd, std::chrono::steady_clock::time_point deadline, const std::function<bool()>& interrupted) {
    for (;;) {
        if (interrupted && interrupted()) return Wait::Interrupted;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return Wait::TimedOut;
        pollfd pfd{fd, POLLIN, 0};
        const int r = poll(&pfd, 1, int(std::min<long long>(left, interrupted ? 50 : 1 << 30)));
        if (r < 0 && errno != EINTR) return Wait::Readable;
        if (r > 0) return Wait::Readable;
    }
}

std::string SecondsText(std::chrono::milliseconds ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g s", double(ms.count()) / 1000);
    return text;
}

}  // namespace

struct Supervisor::Slot {
    Worker w;
    bool ready = false;
    uint64_t served = 0, generation = 0;
    std::thread thread;
};

Supervisor::Supervisor(SupervisorOptions options) : m_Options(std::move(options)) {
    std::lock_guard lock(m_Mutex);
    for (size_t i = 0; i < m_Options.workers; ++i) m_Slots.push_back(std::make_unique<Slot>());
    for (auto& s : m_Slots) s->thread = std::thread([this, slot = s.get()] { Run(*slot); });
    m_Expirer = std::thread([this] { Expire(); });
}

void Supervisor::Expire() {
    std::unique_lock lock(m_Mutex);
    while (!m_bStopped) {
        m_Stopping.wait_for(lock, std::chrono::milliseconds(50));
        const auto now = Clock::now();
        std::vector<std::shared_ptr<Job>> late;
        for (auto i = m_Queue.begin(); i != m_Queue.end();)
            if ((*i)->deadline && *(*i)->deadline <= now) {
                late.push_back(*i);
                i = m_Queue.erase(i);
            } else {
                ++i;
            }
        if (late.empty()) continue;
        lock.unlock();
        for (auto& job : late) Finish(job, {Outcome::TimedOut, {}, {}});
        lock.lock();
    }
}

Supervisor::~Supervisor() { Stop(); }

void Supervisor::Log(const std::string& line) const {
    if (m_Options.log)
        m_Options.log(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

size_t Supervisor::Waiting() const {
    std::lock_guard lock(m_Mutex);
    return m_Queue.size();
}

bool Supervisor::Submit(const std::shared_ptr<Job>& job) {
    std::unique_lock lock(m_Mutex);
    if (m_bStopped || (m_bGaveUp && m_nReady == 0)) {
        lock.unlock();
        Finish(job, {m_bStopped ? Outcome::Stopped : Outcome::Unavailable, {}, {}});
        return true;
    }
    const size_t idle = m_nReady - std::min(m_nReady.load(), m_nBusy.load());
    if (m_Queue.size() >= m_Options.queue + idle) return false;
    if (job->id == 0) job->id = ++m_nNextId;
    m_Queue.push_back(job);
    m_Changed.notify_all();
    return true;
}

void Supervisor::Cancel(const std::shared_ptr<Job>& job) {
    job->cancelled = true;
    std::unique_lock lock(m_Mutex);
    for (auto i = m_Queue.begin(); i != m_Queue.end(); ++i)
        if (*i == job) {
            m_Queue.erase(i);
            lock.unlock();
            Finish(job, {Outcome::Cancelled, {}, {}});
            return;
        }
}

void Supervisor::Reload() {
    std::lock_guard lock(m_Mutex);
    ++m_nGeneration;
    m_nFailedBoots = 0;
    m_bGaveUp = false;
    m_Changed.notify_all();
}

void Supervisor::Stop() {
    std::deque<std::shared_ptr<Job>> left;
    {
        std::lock_guard lock(m_Mutex);
        if (m_bStopped && m_Slots.empty()) return;
        m_bStopped = true;
        m_bStopping = true;
        m_Changed.notify_all();
        m_Stopping.notify_all();
    }
    for (auto& s : m_Slots)
        if (s->thread.joinable()) s->thread.join();
    if (m_Expirer.joinable()) m_Expirer.join();
    std::unique_lock lock(m_Mutex);
    m_Stopping.wait(lock, [this] { return m_nCondemned == 0; });
    m_Slots.clear();
    left.swap(m_Queue);
    for (auto& job : left) Finish(job, {Outcome::Stopped, {}, {}});
}

void Supervisor::Finish(const std::shared_ptr<Job>& job, Result result) {
    if (job->answered.exchange(true)) return;
    if (job->done) job->done(std::move(result));
}

void Supervisor::Lost(Slot& slot, uint64_t job, bool killed) {
    const pid_t pid = slot.w.pid;
    if (killed)
        Kill(slot.w);
    else
        slot.w = Worker{};
    --m_nAlive;
    if (slot.ready) --m_nReady;
    slot.ready = false;
    ++m_nRestarts;
    if (m_Options.died) m_Options.died(pid, job);
}

void Supervisor::Condemn(Slot& slot, uint64_t job) {
    Worker w = slot.w;
    slot.w = Worker{};
    --m_nAlive;
    if (slot.ready) --m_nReady;
    slot.ready = false;
    ++m_nRestarts;
    ++m_nCondemned;
    std::thread([this, w, job]() mutable {
        RecordStacks(w.pid);
        const pid_t pid = w.pid;
        Kill(w);
        if (m_Options.died) m_Options.died(pid, job);
        std::lock_guard lock(m_Mutex);
        if (--m_nCondemned == 0) m_Stopping.notify_all();
    }).detach();
}

void Supervisor::RecordStacks(pid_t pid) const {
    std::string text = "zarazi: worker " + std::to_string(pid) + " is late; its threads:";
    std::error_code ec;
    for (const auto& t : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        auto read = [&](const char* what) {
            std::FILE* f = std::fopen((t.path() / what).c_str(), "r");
            char line[256] = {};
            if (f) {
                if (!std::fgets(line, sizeof line, f)) line[0] = 0;
                std::fclose(f);
            }
            std::string s(line);
            while (!s.empty() && s.back() == '\n') s.pop_back();
            return s;
        };
        const std::string stat = read("stat");
        const size_t close = stat.rfind(')');
        text += "\n  thread " + t.path().filename().string() + " state " + (close != std::string::npos ? stat.substr(close + 2, 1) : "?") +
                " in " + read("wchan") + " (system call " + read("syscall") + ")";
    }
    // With a debugger at hand, the stacks themselves (unless the supervisor is stopping).
    if (!m_bStopping && access("/usr/bin/gdb", X_OK) == 0) {
        const std::string cmd = "timeout -s KILL 10 /usr/bin/gdb -q -n -batch -p " + std::to_string(pid) +
                                " -ex 'thread apply all bt 25' 2>/dev/null | grep -E '^(Thread|#)'";
        if (std::FILE* p = popen(cmd.c_str(), "r")) {
            char line[512];
            while (std::fgets(line, sizeof line, p)) text += std::string("\n  ") + std::string(line).substr(0, std::strlen(line) - 1);
            pclose(p);
        }
    }
    Log(text);
}

bool Supervisor::Boot(Slot& slot) {
    try {
        slot.w = Spawn(m_Options.args, m_Options.sharedInput);
    } catch (const std::exception& e) {
        Log(std::string("zarazi: cannot start a worker: ") + e.what());
        return false;
    }
    ++m_nAlive;
    const auto deadline = std::chrono::steady_clock::now() + m_Options.bootTimeout;
    Message m;
    const bool sent = Send(slot.w.fd, {MessageType::Options, Status::Ok, 0, m_Options.options});
    const Wait wait = sent ? WaitReadable(slot.w.fd, deadline, [this] { return m_bStopping.load(); }) : Wait::Readable;
    if (wait == Wait::Readable && Read(slot.w.fd, m, deadline) == Receive::Ok && m.type == MessageType::Ready) {
        slot.ready = true;
        slot.served = 0;
        ++m_nReady;
        return true;
    }
    const pid_t pid = slot.w.pid;
    const std::string how = wait == Wait::TimedOut ? "not ready within " + SecondsText(m_Options.bootTimeout) : Kill(slot.w);
    if (slot.w.pid > 0) Kill(slot.w);
    --m_nAlive;
    if (m_Options.died) m_Options.died(pid, 0);
    if (wait != Wait::Interrupted) Log("zarazi: worker " + std::to_string(pid) + " failed to start (" + how + ")");
    return false;
}

void Supervisor::Run(Slot& slot) {
    auto backoff = m_Options.backoffFirst;
    std::unique_lock lock(m_Mutex);
    while (!m_bStopped) {
        if (slot.w.pid < 0) {
            if (m_bGaveUp) {
                m_Changed.wait(lock, [&] { return m_bStopped || !m_bGaveUp; });
                continue;
            }
            slot.generation = m_nGeneration;
            lock.unlock();
            const bool booted = Boot(slot);
            lock.lock();
            if (booted) {
                m_nFailedBoots = 0;
                backoff = m_Options.backoffFirst;
                continue;
            }
            if (m_bStopped) break;
            ++m_nBootFailures;
            if (++m_nFailedBoots >= m_Options.maxBootFailures && !m_bGaveUp) {
                m_bGaveUp = true;
                Log("zarazi: " + std::to_string(m_nFailedBoots) + " workers in a row failed to start; no more are started until a reload (SIGHUP)");
                m_Changed.notify_all();
                if (m_nReady == 0) {
                    std::deque<std::shared_ptr<Job>> left;
                    left.swap(m_Queue);
                    lock.unlock();
                    for (auto& job : left) Finish(job, {Outcome::Unavailable, {}, {}});
                    lock.lock();
                }
                continue;
            }
            m_Changed.wait_for(lock, backoff, [&] { return m_bStopped; });
            backoff = std::min(backoff * 2, m_Options.backoffMost);
            continue;
        }
        const bool woken = m_Changed.wait_for(lock, m_Options.pingEvery, [&] {
            return m_bStopped || !m_Queue.empty() || slot.generation != m_nGeneration;
        });
        if (m_bStopped) break;
        if (slot.generation != m_nGeneration) {
            // A reload: this worker ends once idle, and a fresh one starts in its place.
            --m_nReady;
            slot.ready = false;
            --m_nAlive;
            lock.unlock();
            Retire(slot.w);
            lock.lock();
            continue;
        }
        if (!woken) {
            lock.unlock();
            const Worker w = slot.w;
            Message pong;
            const bool answered = Send(w.fd, {MessageType::Ping, Status::Ok, 0, {}}) &&
                                  WaitReadable(w.fd, std::chrono::steady_clock::now() + m_Options.pingTimeout,
                                               [this] { return m_bStopping.load(); }) == Wait::Readable &&
                                  Read(w.fd, pong, std::chrono::steady_clock::now() + m_Options.pingTimeout) == Receive::Ok &&
                                  pong.type == MessageType::Pong;
            if (!answered && !m_bStopping)
                Log("zarazi: idle worker " + std::to_string(w.pid) + " did not answer within " + SecondsText(m_Options.pingTimeout) +
                    "; it is replaced");
            lock.lock();
            if (!answered) Condemn(slot, 0);
            continue;
        }
        std::shared_ptr<Job> job = m_Queue.front();
        m_Queue.pop_front();
        ++m_nBusy;
        lock.unlock();
        Draw(slot, job);
        lock.lock();
        --m_nBusy;
        if (slot.w.pid > 0 && m_Options.maxRequests > 0 && slot.served >= m_Options.maxRequests) {
            --m_nReady;
            slot.ready = false;
            --m_nAlive;
            lock.unlock();
            Retire(slot.w);
            lock.lock();
        }
    }
    if (slot.w.pid > 0) {
        if (slot.ready) --m_nReady;
        --m_nAlive;
        lock.unlock();
        Retire(slot.w);
    }
}

void Supervisor::Draw(Slot& slot, const std::shared_ptr<Job>& job) {
    const auto now = Clock::now();
    if (job->cancelled) return Finish(job, {Outcome::Cancelled, {}, {}});
    auto end = job->deadline.value_or(Clock::time_point::max());
    if (job->drawTimeout) end = std::min(end, now + *job->drawTimeout);
    if (end <= now) return Finish(job, {Outcome::TimedOut, {}, {}});
    ++job->attempts;
    ++slot.served;
    const pid_t pid = slot.w.pid;
    const auto interrupted = [&] { return job->cancelled.load() || m_bStopping.load(); };
    Wait wait = Send(slot.w.fd, {MessageType::Request, Status::Ok, job->id, job->body}) ? WaitReadable(slot.w.fd, end, interrupted)
                                                                                           : Wait::Readable;
    if (wait == Wait::Interrupted && m_bStopping) {
        Finish(job, {Outcome::Stopped, {}, {}});
        std::lock_guard lock(m_Mutex);
        return Lost(slot, job->id, true);
    }
    if (wait == Wait::Interrupted) {
        // Abandoned at the worker's next pass, or killed when it does not stop in time.
        Send(slot.w.fd, {MessageType::Cancel, Status::Ok, job->id, {}});
        Finish(job, {Outcome::Cancelled, {}, {}});
        wait = WaitReadable(slot.w.fd, Clock::now() + m_Options.abandonGrace, {});
        Message reply;
        if (wait == Wait::Readable && Read(slot.w.fd, reply, Clock::now() + m_Options.abandonGrace) == Receive::Ok) return;
        std::lock_guard lock(m_Mutex);
        return Lost(slot, job->id, true);
    }
    if (wait == Wait::TimedOut) {
        Finish(job, {Outcome::TimedOut, {}, "timed out"});
        std::lock_guard lock(m_Mutex);
        return Condemn(slot, job->id);
    }
    Message reply;
    if (Read(slot.w.fd, reply, Clock::now() + std::chrono::seconds(30)) == Receive::Ok && reply.type == MessageType::Reply && reply.id == job->id)
        return Finish(job, {Outcome::Ok, std::move(reply), {}});
    // The worker died on it: once more on a fresh worker, unless that was the second try.
    const std::string how = Reap(slot.w);
    std::unique_lock lock(m_Mutex);
    slot.w.pid = pid;
    Lost(slot, job->id, false);
    if (job->attempts < 2 && !job->cancelled && !m_bStopped) {
        m_Queue.push_front(job);
        m_Changed.notify_all();
        return;
    }
    lock.unlock();
    Finish(job, {Outcome::Crashed, {}, how});
}

BatchResult RunBatch(size_t n, SupervisorOptions options, std::chrono::milliseconds timeout,
                     const std::function<std::string(size_t)>& request,
                     const std::function<void(size_t, const Message&)>& done,
                     const std::function<void(size_t, const std::string&)>& failed,
                     const std::function<void(size_t, pid_t)>& died) {
    BatchResult result;
    if (n == 0) return result;
    options.workers = std::min(options.workers, n);
    options.queue = SIZE_MAX;
    std::mutex mutex;
    std::condition_variable finished;
    size_t left = n;
    // Replies are handed on from this thread, in the order they come.
    std::deque<std::pair<size_t, Supervisor::Result>> answers;
    options.died = [&, user = options.died](pid_t pid, uint64_t job) {
        if (user) user(pid, job);
        if (died && job > 0) died(size_t(job - 1), pid);
    };
    Supervisor supervisor(options);
    for (size_t i = 0; i < n; ++i) {
        auto job = std::make_shared<Supervisor::Job>();
        job->body = request(i);
        job->drawTimeout = timeout;
        job->id = i + 1;
        job->done = [&, i](Supervisor::Result r) {
            std::lock_guard lock(mutex);
            answers.emplace_back(i, std::move(r));
            finished.notify_one();
        };
        supervisor.Submit(job);
    }
    std::unique_lock lock(mutex);
    while (left > 0) {
        finished.wait(lock, [&] { return !answers.empty(); });
        auto [i, r] = std::move(answers.front());
        answers.pop_front();
        --left;
        lock.unlock();
        using Outcome = Supervisor::Outcome;
        switch (r.outcome) {
            case Outcome::Ok: done(i, r.reply); break;
            case Outcome::TimedOut: failed(i, "its worker ran past the timeout of " + SecondsText(timeout) + " and was killed"); break;
            case Outcome::Crashed: failed(i, "the worker rendering it died twice (" + r.how + ")"); break;
            default: failed(i, "no worker could be started for it"); break;
        }
        lock.lock();
    }
    lock.unlock();
    supervisor.Stop();
    result.restarts = supervisor.Restarts();
    return result;
}

}  // namespace ZARaziWorkers
