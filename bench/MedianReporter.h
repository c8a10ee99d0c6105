// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::bench {

// The command line with "--benchmark_enable_random_interleaving=true" put in front unless it
// names that flag itself. A ratio compares two benchmarks; run one after the other, they run
// seconds apart, and on a machine whose speed drifts (a virtual machine) that biases the ratio.
// Interleaved repetitions see the same drift.
class InterleavedArguments {
public:
    InterleavedArguments(int argc, char** argv) : values_(argv, argv + argc) {
        bool named = false;
        for (const char* value : values_) {
            named = named || std::string_view(value).starts_with(kFlagName);
        }
        if (!named && !values_.empty()) {
            values_.insert(values_.begin() + 1, flag_.data());
        }
        count_ = static_cast<int>(values_.size());
        values_.push_back(nullptr);
    }
    InterleavedArguments(const InterleavedArguments&) = delete;
    InterleavedArguments& operator=(const InterleavedArguments&) = delete;
    int* Count() { return &count_; }
    char** Values() { return values_.data(); }

private:
    static constexpr std::string_view kFlagName = "--benchmark_enable_random_interleaving";
    std::string flag_ = std::string(kFlagName) + "=true";
    std::vector<char*> values_;
    int count_ = 0;
};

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
