// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every benchmark prints beside its figures: the processor they were measured on, and
// times from getrusage and wait4 in seconds.
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <string>

namespace orvane::bench {

// The model name of the first processor in /proc/cpuinfo.
inline std::string Processor() {
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);) {
        if (line.rfind("model name", 0) == 0) {
            return line.substr(line.find(':') + 2);
        }
    }
    return "unknown";
}

inline double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// What one child process took: wall and processor seconds, peak resident memory, exit status.
struct Run {
    double wall = 0;
    double processor = 0;
    double peakMb = 0;
    int status = -1;
};

// Waits for child, started at start, and measures it through wait4.
inline Run WaitForRun(const pid_t child, const std::chrono::steady_clock::time_point start) {
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    Run run;
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.processor = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

}  // namespace orvane::bench
