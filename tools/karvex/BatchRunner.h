// Runs a list of independent jobs in worker processes and hands their
// results back in input order, with a progress line and Ctrl-C handling.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace cli {

struct JobResult {
    bool failed = false;
    std::string output;  // printed to standard output, in input order
    std::string error;   // printed to standard error with the output
};

struct BatchSummary {
    size_t done = 0, failed = 0;
    double seconds = 0;
    bool interrupted = false;
};

// Runs job(i) for i in [0, count): in this process when workers <= 1, else
// in `workers` forked processes (each keeps its own state between jobs).
// `emit` is called in this process for every finished job, in index order.
// With `progress`, a progress line is kept on standard error. Ctrl-C stops
// handing out jobs, ends the workers and returns what was done.
BatchSummary RunBatch(size_t count, int workers, const std::function<JobResult(size_t)> &job,
                      const std::function<void(size_t, const JobResult &)> &emit, bool progress);

// Whether standard error is a terminal (a progress line makes sense).
bool StderrIsTerminal();

}  // namespace cli
