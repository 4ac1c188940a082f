/*
 * Runs a fixed number of independent jobs and passes each result to `emit` in index order, either
 * inline or across forked worker processes. Each worker is linked to the parent by two pipes. The
 * parent sends 8-byte job indices down one, and the worker answers on the other with the index, a
 * failed byte and two length-prefixed strings. The parent polls the answer pipes, parks results
 * that arrive early in a map and emits them once all lower indices are out. A SIGINT handler only
 * sets a flag, which stops new dispatches; afterwards the pipes are closed, the workers are
 * signalled if interrupted, and all of them are reaped.
 */
#include "tools/karvex/BatchRunner.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace cli {
namespace {

// Set only by the handler and cleared at the start of each RunBatch; the inline loop, `dispatch`
// and the poll loop all read it.
volatile std::sig_atomic_t g_interrupted = 0;
void OnInterrupt(int) { g_interrupted = 1; }

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ShowProgress(const BatchSummary &s, size_t count, double seconds) {
    std::fprintf(stderr, "\r%zu/%zu cards, %zu failed, %.1f cards/s ", s.done, count, s.failed,
                 seconds > 0 ? s.done / seconds : 0.0);
    std::fflush(stderr);
}

// Every emitted result is counted here, so `done` always equals the number of results handed to
// `emit`.
void Emit(const std::function<void(size_t, const JobResult &)> &emit, size_t i,
          const JobResult &r, BatchSummary &s) {
    emit(i, r);
    ++s.done;
    if (r.failed) ++s.failed;
}

#ifndef _WIN32
// Keeps writing after short writes. A negative or zero return gives false, including writes to a
// dead worker, which SIGPIPE being ignored turns into errors.
bool WriteAll(int fd, const void *data, size_t size) {
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// End of file reads as 0 and gives false. That is how a worker sees its input close and how the
// parent sees a worker end.
bool ReadAll(int fd, void *data, size_t size) {
    char *p = static_cast<char *>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteText(int fd, const std::string &text) {
    const uint64_t n = text.size();
    return WriteAll(fd, &n, sizeof n) && WriteAll(fd, text.data(), text.size());
}

// Lengths over 1 << 30, that is 1073741824 bytes, are refused before resizing, so a garbled length
// cannot trigger a huge allocation.
bool ReadText(int fd, std::string &text) {
    uint64_t n = 0;
    if (!ReadAll(fd, &n, sizeof n) || n > (1u << 30)) return false;
    text.resize(n);
    return ReadAll(fd, text.data(), n);
}

struct Worker {
    pid_t pid = -1;
    int toWorker = -1, fromWorker = -1;
    bool busy = false;
    // The index in flight, used when the worker dies before answering.
    size_t job = 0;
};

// The worker's loop: job indices in, results out, until its input closes.
[[noreturn]] void WorkerMain(int in, int out, const std::function<JobResult(size_t)> &job) {
    std::signal(SIGINT, SIG_IGN);  // the parent decides when to stop
    uint64_t index = 0;
    while (ReadAll(in, &index, sizeof index)) {
        const JobResult r = job(static_cast<size_t>(index));
        const uint8_t failed = r.failed ? 1 : 0;
        if (!WriteAll(out, &index, sizeof index) || !WriteAll(out, &failed, 1) ||
            !WriteText(out, r.output) || !WriteText(out, r.error))
            break;
    }
    // Output buffered by jobs is flushed by hand, because `_exit` skips the stdio flushing and
    // destructors the child inherited from the parent.
    std::fflush(nullptr);
    _exit(0);
}
#endif

}  // namespace

bool StderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

BatchSummary RunBatch(size_t count, int workers, const std::function<JobResult(size_t)> &job,
                      const std::function<void(size_t, const JobResult &)> &emit, bool progress) {
    BatchSummary summary;
    const auto start = std::chrono::steady_clock::now();
    g_interrupted = 0;
    auto previous = std::signal(SIGINT, OnInterrupt);
#ifdef _WIN32
    workers = 1;  // worker processes are not built on this platform
#endif
    // With one worker or at most one job, everything runs inline and no process is forked.
    if (workers <= 1 || count <= 1) {
        for (size_t i = 0; i < count && !g_interrupted; ++i) {
            Emit(emit, i, job(i), summary);
            if (progress) ShowProgress(summary, count, Since(start));
        }
    }
#ifndef _WIN32
    else {
        // Unflushed parent output would otherwise be copied into every child and printed again.
        std::fflush(nullptr);
        // There are never more workers than jobs; for example, 8 workers and 3 jobs fork 3.
        std::vector<Worker> pool(static_cast<size_t>(std::min<size_t>(workers, count)));
        for (Worker &w : pool) {
            int down[2], up[2];
            // On a failed pipe, creation stops; workers never started keep pid -1 and are dropped
            // at the erase below.
            if (pipe(down) != 0 || pipe(up) != 0) break;
            const pid_t pid = fork();
            if (pid == 0) {
                // The child keeps only the read end of `down` and the write end of `up`.
                close(down[1]);
                close(up[0]);
                for (Worker &other : pool)  // the pipes of earlier workers are not ours
                    if (other.pid > 0) {
                        close(other.toWorker);
                        close(other.fromWorker);
                    }
                WorkerMain(down[0], up[1], job);
            }
            // The parent drops the child's ends so that a worker's exit shows as end of file on
            // `fromWorker`.
            close(down[0]);
            close(up[1]);
            if (pid < 0) {
                close(down[1]);
                close(up[0]);
                break;
            }
            w.pid = pid;
            w.toWorker = down[1];
            w.fromWorker = up[0];
        }
        pool.erase(std::remove_if(pool.begin(), pool.end(), [](const Worker &w) { return w.pid < 0; }),
                   pool.end());
        // Without this, writing to a dead worker's pipe would end the parent.
        std::signal(SIGPIPE, SIG_IGN);

        size_t next = 0, emitted = 0;
        std::map<size_t, JobResult> waiting;  // finished out of order
        // `next` moves on only after a successful write. A worker whose write fails stays idle and
        // holds no job.
        auto dispatch = [&](Worker &w) {
            if (next >= count || g_interrupted) return;
            const uint64_t index = next;
            if (WriteAll(w.toWorker, &index, sizeof index)) {
                w.busy = true;
                w.job = next++;
            }
        };
        for (Worker &w : pool) dispatch(w);
        while (!pool.empty() && !g_interrupted) {
            std::vector<pollfd> fds;
            for (const Worker &w : pool) fds.push_back(pollfd{w.fromWorker, POLLIN, 0});
            // The 200 ms timeout lets the loop notice the interrupt flag even while no worker
            // answers.
            if (poll(fds.data(), fds.size(), 200) < 0) continue;  // interrupted: look at the flag
            bool anyBusy = false;
            for (size_t k = 0; k < pool.size(); ++k) {
                Worker &w = pool[k];
                // Hang-up and error events are handled too, so a closed pipe is read, fails and
                // marks that job failed.
                if (w.busy && (fds[k].revents & (POLLIN | POLLHUP | POLLERR))) {
                    uint64_t index = 0;
                    uint8_t failed = 0;
                    JobResult r;
                    if (ReadAll(w.fromWorker, &index, sizeof index) && ReadAll(w.fromWorker, &failed, 1) &&
                        ReadText(w.fromWorker, r.output) && ReadText(w.fromWorker, r.error)) {
                        r.failed = failed != 0;
                    } else {  // the worker died with this job
                        index = w.job;
                        r.failed = true;
                        r.error = "worker process ended unexpectedly";
                    }
                    w.busy = false;
                    waiting[static_cast<size_t>(index)] = std::move(r);
                    dispatch(w);
                }
                anyBusy = anyBusy || w.busy;
            }
            // Emits only an unbroken run from `emitted`. For example, if jobs 1 and 2 are waiting
            // but 0 is not, nothing is emitted until 0 arrives, and then 0, 1 and 2 go out
            // together.
            while (!waiting.empty() && waiting.begin()->first == emitted) {
                Emit(emit, emitted, waiting.begin()->second, summary);
                waiting.erase(waiting.begin());
                ++emitted;
            }
            if (progress) ShowProgress(summary, count, Since(start));
            // No worker holds a job: either every job has come back, or every idle worker refused
            // its dispatch.
            if (!anyBusy) break;  // all done, or no worker left to take a job
        }
        // Jobs no worker could take are reported as failed, in order.
        while (!g_interrupted && emitted < count) {
            auto found = waiting.find(emitted);
            JobResult r;
            if (found != waiting.end()) {
                // A result that finished but was never emitted still goes out here, in place.
                r = std::move(found->second);
            } else {
                r.failed = true;
                r.error = "not read: no worker process left";
            }
            Emit(emit, emitted++, r, summary);
        }
        for (Worker &w : pool) {
            // Closing the job pipe gives each worker end of file, so it leaves its loop. An
            // interrupted batch also sends SIGTERM to workers that may still be busy.
            close(w.toWorker);
            if (g_interrupted) kill(w.pid, SIGTERM);
        }
        for (Worker &w : pool) {
            int status = 0;
            // Reaps each child so that none is left as a zombie.
            waitpid(w.pid, &status, 0);
            close(w.fromWorker);
        }
    }
#endif
    if (progress) std::fputc('\n', stderr);
    // Puts back the handler that was in place before the batch.
    std::signal(SIGINT, previous);
    summary.interrupted = g_interrupted != 0;
    summary.seconds = Since(start);
    return summary;
}

}  // namespace cli
