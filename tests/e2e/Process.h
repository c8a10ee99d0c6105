// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Child processes for the end-to-end suite, started with posix_spawn from an argument list
// (never a shell line), each with its own environment.
namespace orvane::e2e {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// "NAME=value" entries, exactly the environment a child gets.
using Environment = std::vector<std::string>;

// A running child. Stopping it (or destroying it) sends SIGTERM, then SIGKILL if it lingers,
// and reaps it.
class Process {
public:
    // Starts argv[0] (searched on PATH when it has no slash). Its standard output and error go
    // to logPath (appended), or nowhere when logPath is empty. extraFd, when given, is a
    // descriptor of this process passed to the child under the number extraFd->second.
    Process(const std::vector<std::string>& argv, const Environment& env,
            const std::string& logPath = {},
            std::optional<std::pair<int, int>> extraFd = std::nullopt);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t Pid() const { return pid_; }
    const std::string& Name() const { return name_; }
    // True while the child has not ended; reaps it when it has.
    bool Running();
    // Waits up to timeout for the child to end: its exit status, or 128 + the signal that
    // ended it; nothing when it is still running.
    std::optional<int> WaitFor(milliseconds timeout);
    // The status of an ended child (after Running() turned false or WaitFor gave one).
    std::optional<int> Status() const { return status_; }
    void Stop();

private:
    void Reap(int waitStatus);

    std::string name_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

struct RunResult {
    int status = -1;  // exit status, 128 + signal, or -1 when it was killed for the timeout
    std::string out;
    std::string err;
};

// Runs a short command to its end and collects what it prints. A command still running after
// timeout is killed and gives status -1.
RunResult Run(const std::vector<std::string>& argv, const Environment& env,
              milliseconds timeout = milliseconds(10000));

// The command line, for messages.
std::string Describe(const std::vector<std::string>& argv);

}  // namespace orvane::e2e
