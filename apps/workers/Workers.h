// Worker processes: renderers that run apart from the process that hands them work, so that a
// crash inside the renderer costs one picture, not the batch or the service. A worker is this
// program run again (exec of /proc/self/exe with a hidden first argument), so that it starts
// with nothing of the parent's renderer state, whatever threads or contexts the parent has.
// Parent and worker talk over a socket pair in messages: a 64-bit length, then the bytes.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ZARaziWorkers {

// The first argument that makes a program a worker: PROGRAM --worker-fd FD ARGS...
inline constexpr const char* cWorkerArgument = "--worker-fd";

// Sends one message; false when the peer is gone.
bool SendMessage(int fd, const std::string& payload);

enum class Receive { Ok, Closed, TimedOut };
// Receives one message, waiting until the deadline (none: for ever).
Receive ReceiveMessage(int fd, std::string& payload,
                       std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

struct Worker {
    pid_t pid = -1;
    int fd = -1;
};

// Starts PROGRAM --worker-fd FD args... where PROGRAM is the running executable. The worker is
// killed when the parent dies. A sharedInput from ShareStandardInput becomes the worker's
// standard input, opened anew so that it reads from the start. Throws std::runtime_error when
// it cannot be started.
Worker Spawn(const std::vector<std::string>& args, int sharedInput = -1);
// Kills the worker (SIGKILL), closes its socket and reaps it; returns a description of how it
// ended ("killed by signal 9", "exit status 1").
std::string Kill(Worker& w);
// Closes the worker's socket, which ends its loop, and reaps it.
void Retire(Worker& w);
// Reaps a worker whose socket closed and says how it ended.
std::string Reap(Worker& w);

// The worker's side: answers each message with handle's reply until the parent closes the
// socket. Returns the exit status for main.
int Serve(int fd, const std::function<std::string(const std::string&)>& handle);

// Parses "--worker-fd FD" at argv[1]; the descriptor, or -1 when this is no worker.
int WorkerDescriptor(int argc, char** argv);

// A copy of standard input that every worker reads again from its start: the parent's standard
// input is read once, into memory, and becomes that copy for the parent too. Call once, before
// the parent reads standard input; returns the copy's descriptor, for Spawn and RunBatch.
int ShareStandardInput();

// Renders n items in worker processes, at most `workers` at once, each worker taking the next
// item when it finishes one; sharedInput (or -1) is each worker's standard input, as for Spawn.
// request(i) is the message for item i; done(i, reply) gets the
// worker's reply. A worker that dies is replaced and its item sent once more to the new one;
// when that one dies too, failed(i, how) is called and the other items go on. died(i, pid) is
// told of every worker that died on item i, so that what it left half-written can be removed.
struct BatchResult {
    size_t restarts = 0;
};
BatchResult RunBatch(size_t n, size_t workers, const std::vector<std::string>& args, int sharedInput,
                     const std::function<std::string(size_t)>& request,
                     const std::function<void(size_t, const std::string&)>& done,
                     const std::function<void(size_t, const std::string&)>& failed,
                     const std::function<void(size_t, pid_t)>& died = {});

// Removes what a worker of that pid left of a file it was writing when it died: the library
// writes PATH beside itself, as PATH.tmpPID-N, and renames it into place when it is whole.
void RemoveLeftovers(const std::string& path, pid_t pid);

// A pool of warm workers for a service: callers take an idle worker, waiting in a bounded queue
// while none is idle. Thread-safe.
class Pool {
public:
    enum class Outcome { Ok, Busy, TimedOut, Crashed, Stopped };
    struct Result {
        Outcome outcome = Outcome::Ok;
        std::string reply;
        // How the last worker ended, for a crash.
        std::string how;
    };

    // died(pid) is told of every worker that died or was killed, for what it left behind.
    Pool(size_t workers, size_t queue, std::vector<std::string> args, std::function<void(pid_t)> died = {});
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // Sends the request to an idle worker and waits for its reply. Busy at once when the queue
    // is full; a worker that runs past the timeout is killed and replaced (TimedOut); one that
    // dies is replaced and the request sent once more to a fresh worker (Crashed when that one
    // dies too).
    Result Call(const std::string& request, std::chrono::milliseconds timeout);
    // Ends every worker; calls still waiting answer Stopped.
    void Stop();

    size_t Workers() const { return m_nWorkers; }
    size_t Alive() const;
    size_t Waiting() const;
    size_t Busy() const;
    uint64_t Restarts() const { return m_nRestarts.load(); }

private:
    // Starts a worker in place of the one of pid `dead`, which has been reaped.
    bool Replace(Worker& w, pid_t dead);
    // Replaces idle workers that died (killed from outside, say) so that the pool stays whole.
    void Watch();

    const size_t m_nWorkers, m_nQueue;
    const std::vector<std::string> m_Args;
    const std::function<void(pid_t)> m_Died;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Idle;
    std::vector<Worker> m_IdleWorkers;
    size_t m_nAlive = 0, m_nWaiting = 0, m_nBusy = 0;
    bool m_bStopped = false;
    std::atomic<uint64_t> m_nRestarts{0};
    std::condition_variable m_Stopping;
    std::thread m_Watcher;
};

}  // namespace ZARaziWorkers
