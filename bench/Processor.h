// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every benchmark prints beside its figures: the processor they were measured on, and
// times from getrusage and wait4 in seconds.
#include <sys/time.h>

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

}  // namespace orvane::bench
