// SPDX-License-Identifier: GPL-3.0-or-later
// The merge of two large copies of one store changed apart, beside `list` of the same store: both
// as `orvane-cli` runs a user starts, measured by wait4 (wall time, processor time, peak resident
// memory). The store holds accounts 0 to N-1; the other copy holds accounts N/2 to 3N/2-1, with
// the password of every hundredth shared account changed, so the merge matches N/2 accounts, adds
// N/2 and names N/200 accounts with two versions.
//
// Usage: merge_bench ORVANE_CLI [ACCOUNTS]   (100,000 by default)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/Processor.h"
#include "store/KeyDerivation.h"
#include "store/Record.h"
#include "tests/support/Files.h"

namespace {

using Clock = std::chrono::steady_clock;
using orvane::bench::Processor;
using orvane::bench::Run;
using orvane::bench::WaitForRun;
constexpr const char* kPassword = "benchmark";

// Accounts first to last - 1; changed ones (every hundredth from changedFrom) get another password.
void WriteStore(const std::string& path, const long first, const long last,
                const long changedFrom) {
    const std::string keyText = orvane::MakeKeyText(kPassword);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    char name[48];
    char account[48];
    char password[48];
    for (long i = first; i < last; ++i) {
        std::snprintf(name, sizeof name, "site%07ld.example.com", i);
        std::snprintf(account, sizeof account, "user%07ld@example.org", i);
        const bool changed = i >= changedFrom && i % 100 == 0;
        std::snprintf(password, sizeof password, changed ? "changed-%07ld" : "p%07ld-xyz!", i);
        const orvane::AccountRecord record = orvane::PackAccount(keyText, name, account, password);
        out.write(reinterpret_cast<const char*>(&record), sizeof record);
    }
}

Run RunCli(const std::vector<std::string>& args, const std::string& config,
           const std::string& passwords) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        dup2(open(passwords.c_str(), O_RDONLY), 3);
        dup2(open("/dev/null", O_WRONLY), 1);
        dup2(open("/dev/null", O_WRONLY), 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return WaitForRun(child, start);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "Usage: merge_bench ORVANE_CLI [ACCOUNTS]\n");
        return 1;
    }
    const std::string program = argv[1];
    const long accounts = argc > 2 ? std::atol(argv[2]) : 100'000;
    std::printf("Processor: %s, %ld cores\n", Processor().c_str(), sysconf(_SC_NPROCESSORS_ONLN));

    const orvane::test::TempFolder work("orvane-merge-bench");
    const std::string app = work / "app";
    std::filesystem::create_directories(app);
    const std::string store = app + "/data.dat";
    const std::string original = work / "original.dat";
    const std::string copy = work / "other-machine.dat";
    WriteStore(original, 0, accounts, accounts);
    WriteStore(copy, accounts / 2, accounts + accounts / 2, accounts / 2);
    std::printf("two copies of %ld accounts, %.1f MB each\n", accounts,
                static_cast<double>(std::filesystem::file_size(copy)) / (1024.0 * 1024.0));

    const std::string config = work / "config";
    const std::string passwords = work / "passwords";
    // The first run registers the master password, typed twice.
    orvane::test::WriteBytes(passwords, std::string(kPassword) + "\n" + kPassword + "\n");
    constexpr int kRuns = 5;
    std::vector<Run> lists;
    std::vector<Run> merges;
    for (int i = 0; i < kRuns; ++i) {
        std::filesystem::copy_file(original, store,
                                   std::filesystem::copy_options::overwrite_existing);
        lists.push_back(
            RunCli({program, "--store", app, "--password-fd", "3", "list"}, config, passwords));
        merges.push_back(RunCli({program, "--store", app, "--password-fd", "3", "merge", copy},
                                config, passwords));
    }
    const auto median = [](std::vector<Run> runs, double Run::*field) {
        std::vector<double> values;
        for (const Run& run : runs) {
            values.push_back(run.*field);
        }
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    int failures = 0;
    for (const auto& [what, runs] : {std::pair{"list", &lists}, std::pair{"merge", &merges}}) {
        for (const Run& run : *runs) {
            failures += run.status == 0 ? 0 : 1;
        }
        std::printf("  orvane-cli %-6s %8.3f s  processor %.3f s  peak %7.1f MB  (median of %d)\n",
                    what, median(*runs, &Run::wall), median(*runs, &Run::processor),
                    median(*runs, &Run::peakMb), kRuns);
    }
    // The store's accounts, the copy's own and the changed versions of shared ones.
    long expected = accounts + accounts / 2;
    for (long i = accounts / 2; i < accounts; ++i) {
        expected += i % 100 == 0 ? 1 : 0;
    }
    const auto stored = std::filesystem::file_size(store) / orvane::kRecordSize;
    std::printf("  merged store: %ju accounts\n", static_cast<std::uintmax_t>(stored));
    std::printf("RATIO merge_vs_list_wall %.2f\n",
                median(merges, &Run::wall) / median(lists, &Run::wall));
    std::printf("RATIO merge_vs_list_peak_memory %.2f\n",
                median(merges, &Run::peakMb) / median(lists, &Run::peakMb));
    return failures == 0 && stored == static_cast<std::uintmax_t>(expected) ? 0 : 1;
}
