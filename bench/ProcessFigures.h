#pragma once

#include <sys/time.h>

#include <fstream>
#include <string>

// What the benchmarks that run whole processes print beside their figures: the processor they
// ran on, and wait4's times in seconds.
namespace orvane::bench {

// The processor's model name, as lscpu names it.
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
