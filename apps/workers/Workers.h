// Worker processes: renderers that run apart from the process that hands them work, so that a
// crash inside the renderer costs one picture, not the batch or the service. A worker is this
// program run again (exec of /proc/self/exe with a hidden first argument), so that it starts
// with nothing of the parent's renderer state, whatever threads or contexts the parent has.
// Parent and worker talk over a socket pair in messages: a 64-bit length, then the bytes;
// Message below gives them their types.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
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

// Parses "--worker-fd FD" at argv[1]; the descriptor, or -1 when this is no worker.
int WorkerDescriptor(int argc, char** argv);

// A copy of standard input that every worker reads again from its start: the parent's standard
// input is read once, into memory, and becomes that copy for the parent too. Call once, before
// the parent reads standard input; returns the copy's descriptor, for Spawn and RunBatch.
int ShareStandardInput();

// Removes what a worker of that pid left of a file it was writing when it died: the library
// writes PATH beside itself, as PATH.tmpPID-N, and renames it into place when it is whole.
void RemoveLeftovers(const std::string& path, pid_t pid);

// What parent and worker say to each other, one typed message at a time. The parent first sends
// Options (the one record of everything a worker needs to know); the worker warms itself and
// answers Ready; then each Request is answered with a Reply of the same id. Cancel asks the
// worker to abandon the request it is drawing; Ping, sent to an idle worker, is answered Pong.
enum class MessageType : uint8_t { Options = 1, Ready, Request, Reply, Cancel, Ping, Pong };
// A reply's status: the work was done, the input was refused (tooLarge: refused by a limit), the
// work failed, or it was abandoned on a Cancel.
enum class Status : uint8_t { Ok = 0, BadInput, TooLarge, Failed, Abandoned };

struct Message {
    MessageType type = MessageType::Request;
    Status status = Status::Ok;
    uint64_t id = 0;
    std::string body;
};

bool Send(int fd, const Message& m);
Receive Read(int fd, Message& m, std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

// The worker's side of the conversation. boot(options) warms the worker and throws when it
// cannot (the worker then exits 1: a boot failure); handle(request, abandoned) answers each
// request, and may call abandoned() between passes to learn whether the parent has cancelled it
// (or gone). Returns the exit status for main.
using Abandoned = std::function<bool()>;
int ServeWorker(int fd, const std::function<void(const std::string& options)>& boot,
                const std::function<Message(const Message& request, const Abandoned& abandoned)>& handle);

// Keeps a number of warm workers and hands them work, as a web server's arbiter does: a worker
// counts as ready once it says so; one that dies is replaced, and its request given once more to
// a fresh worker; respawns after failed boots back off, and after maxBootFailures in a row the
// supervisor stops respawning and says so (GaveUp). An idle worker is pinged now and then and
// replaced when it does not answer; a worker that has drawn maxRequests requests is replaced
// (0: never). Reload replaces every worker, each once it has finished its request.
struct SupervisorOptions {
    size_t workers = 1;
    // The worker's command line after --worker-fd FD, and its options record.
    std::vector<std::string> args;
    std::string options;
    int sharedInput = -1;
    // Requests that may wait for a worker; Submit refuses more.
    size_t queue = SIZE_MAX;
    std::chrono::milliseconds bootTimeout{60000};
    int maxBootFailures = 5;
    std::chrono::milliseconds backoffFirst{100}, backoffMost{10000};
    std::chrono::milliseconds pingEvery{2000}, pingTimeout{5000};
    // How long a cancelled request may go on before its worker is killed.
    std::chrono::milliseconds abandonGrace{2000};
    uint64_t maxRequests = 0;
    // Told of every worker that died or was killed, with the request it had (0: none).
    std::function<void(pid_t, uint64_t)> died;
    // One line for the operator (standard error by default).
    std::function<void(const std::string&)> log;
};

class Supervisor {
public:
    using Clock = std::chrono::steady_clock;
    enum class Outcome { Ok, TimedOut, Crashed, Cancelled, Unavailable, Stopped };
    struct Result {
        Outcome outcome = Outcome::Ok;
        Message reply;
        // How the worker ended, for a crash.
        std::string how;
    };
    // A request: it must be answered by `deadline`, and may be drawn for `drawTimeout` from
    // when a worker takes it, whichever comes first. done is called once, from a supervisor
    // thread.
    struct Job {
        std::string body;
        std::optional<Clock::time_point> deadline;
        std::optional<std::chrono::milliseconds> drawTimeout;
        std::function<void(Result)> done;
        std::atomic<bool> cancelled{false};
        std::atomic<bool> answered{false};
        int attempts = 0;
        uint64_t id = 0;
    };

    explicit Supervisor(SupervisorOptions options);
    ~Supervisor();
    Supervisor(const Supervisor&) = delete;
    Supervisor& operator=(const Supervisor&) = delete;

    // Queues the job; false (and done not called) when the queue is full.
    bool Submit(const std::shared_ptr<Job>& job);
    // The client has gone: a queued job is dropped, one being drawn is abandoned.
    void Cancel(const std::shared_ptr<Job>& job);
    // Replaces every worker, without dropping a request.
    void Reload();
    // Ends every worker; jobs not yet answered answer Stopped.
    void Stop();

    size_t Workers() const { return m_Options.workers; }
    size_t Alive() const { return m_nAlive.load(); }
    size_t Ready() const { return m_nReady.load(); }
    size_t Busy() const { return m_nBusy.load(); }
    size_t Waiting() const;
    bool GaveUp() const { return m_bGaveUp.load(); }
    uint64_t Restarts() const { return m_nRestarts.load(); }
    uint64_t BootFailures() const { return m_nBootFailures.load(); }

private:
    struct Slot;
    void Run(Slot& slot);
    bool Boot(Slot& slot);
    void Draw(Slot& slot, const std::shared_ptr<Job>& job);
    void Finish(const std::shared_ptr<Job>& job, Result result);
    void Lost(Slot& slot, uint64_t job, bool killed);
    // Answers queued jobs whose deadline has passed, while they wait.
    void Expire();
    void Log(const std::string& line) const;
    // A worker late with its answer: its threads' stacks go to the log, then it is killed, on a
    // thread of its own, while its slot starts a fresh one. Called with the mutex held.
    void Condemn(Slot& slot, uint64_t job);
    // Writes each thread's stack of a worker that is late with its answer to the log.
    void RecordStacks(pid_t pid) const;

    const SupervisorOptions m_Options;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed, m_Stopping;
    std::deque<std::shared_ptr<Job>> m_Queue;
    std::vector<std::unique_ptr<Slot>> m_Slots;
    std::thread m_Expirer;
    bool m_bStopped = false;
    uint64_t m_nGeneration = 0, m_nNextId = 0;
    int m_nFailedBoots = 0;
    size_t m_nCondemned = 0;
    std::atomic<size_t> m_nAlive{0}, m_nReady{0}, m_nBusy{0};
    std::atomic<bool> m_bGaveUp{false}, m_bStopping{false};
    std::atomic<uint64_t> m_nRestarts{0}, m_nBootFailures{0};
};

// Renders n items in worker processes, at most `workers` at once. request(i) is the body of
// item i's request; done(i, reply) gets the worker's reply, failed(i, how) an item whose worker
// died twice or ran past the timeout; died(i, pid) is told of every worker that died on item i,
// so that what it left half-written can be removed. One stopped worker costs its item the
// timeout, never the batch.
struct BatchResult {
    size_t restarts = 0;
};
BatchResult RunBatch(size_t n, SupervisorOptions options, std::chrono::milliseconds timeout,
                     const std::function<std::string(size_t)>& request,
                     const std::function<void(size_t, const Message&)>& done,
                     const std::function<void(size_t, const std::string&)>& failed,
                     const std::function<void(size_t, pid_t)>& died = {});

}  // namespace ZARaziWorkers
