// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A built program started and left running, for what only a living process shows: a lock it
// holds, a write it makes between two of its reads.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace orvane::test {

class RunningProgram {
public:
    // Starts argv[0] in a session of its own (no terminal), with env ("NAME=value") on top of
    // this process's environment, standard input empty, standard output and error to files, and
    // descriptor 3 a pipe whose writing end this object keeps.
    RunningProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env);
    // Kills the program when it still runs.
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    pid_t Pid() const { return pid_; }
    // Writes line and a line feed to its descriptor 3.
    void Send(const std::string& line);
    // True once it waits in a read of descriptor fd with nothing left in its descriptor 3: it has
    // done all it could with what it was sent. False when it ended or limit passed first.
    bool WaitUntilReading(int fd, std::chrono::milliseconds limit);
    // True once it holds the flock of folder; false when it ended or limit passed first.
    bool WaitUntilHolding(const std::string& folder, std::chrono::milliseconds limit);

    struct Ending {
        int status = -1;  // the exit status, 128 + a signal, or -1 when it had to be killed
        std::string out;
        std::string err;
    };
    // Closes its descriptor 3 (the end of its input) and waits for its end, killing it after
    // limit.
    Ending Finish(std::chrono::milliseconds limit);

private:
    bool Running();

    std::string io_;  // a folder for its output files
    pid_t pid_ = -1;
    int feed_ = -1;  // the writing end of its descriptor 3
    int status_ = -1;
};

}  // namespace orvane::test
