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
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace ZARaziWorkers {

namespace {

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
            wait = int(std::min<long long>(left.count() + 1, 1 << 30));
        }
        pollfd pfd{fd, POLLIN, 0};
        const int r = poll(&pfd, 1, wait);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return Receive::Closed;
        if (r == 0) continue;
        const ssize_t k = recv(fd, p, n, 0);
        if (k < 0 && (errno == EINTR || errno == EAGAIN)) continue;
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

bool SendMessage(int fd, const std::string& payload) {
    const uint64_t n = payload.size();
    return WriteAll(fd, reinterpret_cast<const char*>(&n), sizeof n) && WriteAll(fd, payload.data(), payload.size());
}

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
        if (getppid() != parent) _exit(127);
        // Opened anew, the copy of standard input has an offset of its own (opened first: its
        // descriptor may be the one the socket is about to take).
        if (input[0]) {
            const int in = open(input, O_RDONLY);
            if (in < 0 || dup2(in, 0) < 0) _exit(127);
        }
        // The socket becomes descriptor 3, which exec keeps (dup2 clears close-on-exec).
        if (fds[1] == cChildFd) {
            fcntl(cChildFd, F_SETFD, 0);
        } else if (dup2(fds[1], cChildFd) < 0) {
            _exit(127);
        }
        // Nothing else of the parent's (its listening socket, its clients' connections) stays
        // open in the worker.
        if (close_range(cChildFd + 1, ~0U, 0) != 0)
            for (int fd = cChildFd + 1; fd < 65536; ++fd) close(fd);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        execv(exe, cargv.data());
        _exit(127);
    }
    close(fds[1]);
    return Worker{pid, fds[0]};
}

std::string Kill(Worker& w) {
    if (w.pid > 0) kill(w.pid, SIGKILL);
    return WaitFor(w);
}

void Retire(Worker& w) {
    if (w.fd >= 0) {
        close(w.fd);
        w.fd = -1;
    }
    WaitFor(w);
}

std::string Reap(Worker& w) {
    // The socket closed: the worker is ending or has ended; a worker that closed it and lives on
    // is made to end.
    if (w.pid > 0) kill(w.pid, SIGKILL);
    return WaitFor(w);
}

int Serve(int fd, const std::function<std::string(const std::string&)>& handle) {
    std::string request;
    while (ReceiveMessage(fd, request) == Receive::Ok) {
        if (!SendMessage(fd, handle(request))) return 1;
        // What a chart of unusual text took goes back before the next request.
        Vevoror::Chart::ZARazi::Platform::TrimTextCaches();
    }
    return 0;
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
    lseek(fd, 0, SEEK_SET);
    dup2(fd, 0);
    return fd;
}

void RemoveLeftovers(const std::string& path, pid_t pid) {
    const std::filesystem::path target(path);
    const std::string prefix = target.filename().string() + ".tmp" + std::to_string(pid) + "-";
    std::error_code ec;
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0) std::filesystem::remove(e.path(), ec);
}

BatchResult RunBatch(size_t n, size_t workers, const std::vector<std::string>& args, int sharedInput,
                     const std::function<std::string(size_t)>& request,
                     const std::function<void(size_t, const std::string&)>& done,
                     const std::function<void(size_t, const std::string&)>& failed,
                     const std::function<void(size_t, pid_t)>& died) {
    BatchResult result;
    struct Slot {
        Worker w;
        size_t item = SIZE_MAX;
        int attempt = 0;
    };
    std::vector<Slot> slots(std::min(workers, n));
    size_t next = 0, finished = 0;
    // Gives the slot's worker its next item, or retires it when none is left.
    auto give = [&](Slot& s) {
        if (s.item == SIZE_MAX) {
            if (next >= n) {
                Retire(s.w);
                return;
            }
            s.item = next++;
            s.attempt = 1;
        }
        if (s.w.pid < 0) s.w = Spawn(args, sharedInput);
        if (!SendMessage(s.w.fd, request(s.item))) {
            // Died before it was given the work: seen as a crash on the next poll.
        }
    };
    for (auto& s : slots) give(s);
    while (finished < n) {
        std::vector<pollfd> pfds;
        std::vector<Slot*> polled;
        for (auto& s : slots)
            if (s.w.fd >= 0 && s.item != SIZE_MAX) {
                pfds.push_back({s.w.fd, POLLIN, 0});
                polled.push_back(&s);
            }
        if (pfds.empty()) break;
        if (poll(pfds.data(), pfds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        }
        for (size_t k = 0; k < pfds.size(); ++k) {
            if (!pfds[k].revents) continue;
            Slot& s = *polled[k];
            std::string reply;
            if (ReceiveMessage(s.w.fd, reply) == Receive::Ok) {
                done(s.item, reply);
                ++finished;
                s.item = SIZE_MAX;
            } else {
                const pid_t pid = s.w.pid;
                const std::string how = Reap(s.w);
                if (died) died(s.item, pid);
                ++result.restarts;
                if (s.attempt >= 2) {
                    failed(s.item, how);
                    ++finished;
                    s.item = SIZE_MAX;
                } else {
                    ++s.attempt;
                }
            }
            give(s);
        }
    }
    for (auto& s : slots) Retire(s.w);
    return result;
}

Pool::Pool(size_t workers, size_t queue, std::vector<std::string> args, std::function<void(pid_t)> died)
    : m_nWorkers(workers), m_nQueue(queue), m_Args(std::move(args)), m_Died(std::move(died)) {
    for (size_t i = 0; i < workers; ++i) {
        m_IdleWorkers.push_back(Spawn(m_Args));
        ++m_nAlive;
    }
    m_Watcher = std::thread([this] { Watch(); });
}

Pool::~Pool() { Stop(); }

void Pool::Stop() {
    std::vector<Worker> idle;
    {
        std::unique_lock lock(m_Mutex);
        m_bStopped = true;
        idle.swap(m_IdleWorkers);
        m_Idle.notify_all();
        m_Stopping.notify_all();
    }
    if (m_Watcher.joinable()) m_Watcher.join();
    for (auto& w : idle) Retire(w);
}

void Pool::Watch() {
    std::unique_lock lock(m_Mutex);
    while (!m_bStopped) {
        m_Stopping.wait_for(lock, std::chrono::milliseconds(100));
        // An idle worker's socket says nothing unless the worker is gone.
        std::vector<pollfd> pfds;
        for (const Worker& w : m_IdleWorkers) pfds.push_back({w.fd, POLLIN, 0});
        if (pfds.empty() || poll(pfds.data(), pfds.size(), 0) <= 0) continue;
        std::vector<Worker> dead;
        for (size_t i = pfds.size(); i-- > 0;)
            if (pfds[i].revents) {
                dead.push_back(m_IdleWorkers[i]);
                m_IdleWorkers.erase(m_IdleWorkers.begin() + long(i));
            }
        lock.unlock();
        for (Worker& w : dead) {
            const pid_t pid = w.pid;
            Reap(w);
            if (!Replace(w, pid)) continue;
            std::lock_guard relock(m_Mutex);
            if (m_bStopped) {
                Retire(w);
                continue;
            }
            m_IdleWorkers.push_back(w);
            m_Idle.notify_one();
        }
        lock.lock();
    }
}

size_t Pool::Alive() const {
    std::lock_guard lock(m_Mutex);
    return m_nAlive;
}
size_t Pool::Waiting() const {
    std::lock_guard lock(m_Mutex);
    return m_nWaiting;
}
size_t Pool::Busy() const {
    std::lock_guard lock(m_Mutex);
    return m_nBusy;
}

bool Pool::Replace(Worker& w, pid_t dead) {
    ++m_nRestarts;
    if (m_Died) m_Died(dead);
    try {
        w = Spawn(m_Args);
        return true;
    } catch (const std::exception&) {
        std::lock_guard lock(m_Mutex);
        --m_nAlive;
        return false;
    }
}

Pool::Result Pool::Call(const std::string& request, std::chrono::milliseconds timeout) {
    Worker w;
    {
        std::unique_lock lock(m_Mutex);
        if (m_bStopped) return {Outcome::Stopped, {}, {}};
        if (m_IdleWorkers.empty() && m_nWaiting >= m_nQueue) return {Outcome::Busy, {}, {}};
        ++m_nWaiting;
        m_Idle.wait(lock, [&] { return m_bStopped || !m_IdleWorkers.empty() || m_nAlive == 0; });
        --m_nWaiting;
        if (m_bStopped || m_IdleWorkers.empty()) return {Outcome::Stopped, {}, {}};
        w = m_IdleWorkers.back();
        m_IdleWorkers.pop_back();
        ++m_nBusy;
    }
    Result result;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::string reply;
        const Receive r = SendMessage(w.fd, request) ? ReceiveMessage(w.fd, reply, deadline) : Receive::Closed;
        if (r == Receive::Ok) {
            result = {Outcome::Ok, std::move(reply), {}};
            break;
        }
        const pid_t pid = w.pid;
        if (r == Receive::TimedOut) {
            // A worker stuck in the renderer cannot be trusted to stop itself.
            Kill(w);
            result = {Outcome::TimedOut, {}, "timed out"};
            if (!Replace(w, pid)) w = Worker{};
            break;
        }
        result = {Outcome::Crashed, {}, Reap(w)};
        if (!Replace(w, pid)) {
            w = Worker{};
            break;
        }
    }
    {
        std::lock_guard lock(m_Mutex);
        --m_nBusy;
        if (w.pid > 0) {
            if (m_bStopped) {
                // Retired below, outside the lock.
            } else {
                m_IdleWorkers.push_back(w);
                w = Worker{};
            }
        }
        m_Idle.notify_one();
    }
    if (w.pid > 0) Retire(w);
    return result;
}

}  // namespace ZARaziWorkers
