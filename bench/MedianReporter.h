#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace orvane::bench {

// Console output as usual, and the median of every benchmark kept by its name ("name" and
// "name/arg"), in wall-clock or CPU time, for the closing RATIO lines.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    enum class Clock { Real, Cpu };
    explicit MedianReporter(Clock clock) : clock_(clock) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                const double median =
                    clock_ == Clock::Real ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
                // Kept under the bare name too, for benchmarks registered once with one argument.
                medians_[run.run_name.function_name] = median;
                if (!run.run_name.args.empty()) {
                    medians_[run.run_name.function_name + "/" + run.run_name.args] = median;
                }
            }
        }
    }

    // The median of a benchmark, or 0 when it did not run (filtered out).
    double Median(const std::string& name) const {
        const auto found = medians_.find(name);
        return found == medians_.end() ? 0.0 : found->second;
    }

private:
    Clock clock_;
    std::map<std::string, double> medians_;
};

// "RATIO <name> <peer> <numerator / denominator>", when both were measured.
inline void PrintRatio(const char* name, const char* peer, double numerator, double denominator) {
    if (numerator > 0 && denominator > 0) {
        std::printf("RATIO %s %s %.3f\n", name, peer, numerator / denominator);
    }
}

}  // namespace orvane::bench
