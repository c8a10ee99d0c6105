// SPDX-License-Identifier: GPL-3.0-or-later
// The KeePass export and import: the export's key derivation (Argon2id, 64 MiB, two lanes, as
// KeePassXC makes it) against Debian's argon2 command with the same parameters, then the
// writing and the reading of 10,000 accounts apart from the key derivation (a database under a
// negligible one), each the median of several runs.
//
// Usage: kdbx_bench [ITERATIONS] [RUNS]   (10 iterations and 5 runs by default)
#include <botan/argon2.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/Processor.h"
#include "transfer/KdbxAccounts.h"
#include "transfer/KdbxReader.h"
#include "transfer/KdbxWriter.h"

namespace {

using orvane::bench::Processor;

using namespace orvane::kdbx;
using Clock = std::chrono::steady_clock;

// Three Argon2id implementations derive a key from the same inputs in alternating rounds. Each
// round adds one wall and one processor sample per implementation, and the medians of these make
// the ratios printed at the end. The second half times writing first, because reading parses the
// database that the last writing run left in main. Its small key derivation is timed by itself and
// subtracted from the reading.
constexpr std::uint64_t kMemory = 64ULL * 1024 * 1024;
constexpr std::uint32_t kLanes = 2;
constexpr const char* kPassword = "benchmark password";
constexpr const char* kSalt = "0123456789abcdef0123456789abcdef";

// Takes the samples by value, so sorting leaves the caller's order alone. An even count gives the
// upper of the two middle values: 1, 2, 3, 4 has index 4 / 2 = 2, so 3. There must be at least one
// sample.
double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double Median(const int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    return Median(times);
}

// Processor time (user and system) of this process and its waited-for children so far.
double ProcessorSeconds() {
    double total = 0;
    // A child's time joins RUSAGE_CHILDREN only once it has been waited for, so the tool's cost
    // shows up because RunArgon2Tool reaps it before returning.
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        for (const timeval& t : {usage.ru_utime, usage.ru_stime}) {
            total += static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
        }
    }
    return total;
}

struct Times {
    std::vector<double> wall, processor;
};

// The processor time is read outside the wall interval at both ends, so the getrusage calls add
// nothing to the wall figure.
void Measure(Times& times, const std::function<void()>& work) {
    const double processor = ProcessorSeconds();
    const auto start = Clock::now();
    work();
    times.wall.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    times.processor.push_back(ProcessorSeconds() - processor);
}

ByteView View(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Debian's argon2 over the same password, salt and parameters, its output to /dev/null.
void RunArgon2Tool(const std::uint64_t iterations) {
    int input[2];
    if (pipe(input) != 0) {
        std::abort();
    }
    // Text still buffered at the fork would exist in both processes, and the child's freopen would
    // flush it a second time.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(input[0], 0);
        // While the child held a write end of its own, its standard input would never reach end of
        // file.
        close(input[1]);
        if (std::freopen("/dev/null", "w", stdout) == nullptr) {
            _exit(126);
        }
        const std::string t = std::to_string(iterations);
        // The tool takes memory as a power of two in KiB: 2^16 KiB is 64 MiB, the same as kMemory.
        // Lanes and the 32-byte output are also literals here, so they must change together with
        // kLanes and the size of out.
        execlp("argon2", "argon2", kSalt, "-id", "-t", t.c_str(), "-m", "16", "-p", "2", "-l", "32",
               "-r", static_cast<char*>(nullptr));
        // Reached only when execlp fails; the status makes the parent's check below stop the
        // benchmark.
        _exit(127);
    }
    close(input[0]);
    const std::string password = kPassword;
    // No newline is sent, since the tool would take it as part of the password.
    if (write(input[1], password.data(), password.size()) < 0) {
        std::abort();
    }
    // End of file tells the tool that the password is complete. This must come before waitpid, or
    // each process would wait for the other.
    close(input[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "argon2 failed: is Debian's argon2 installed?\n");
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t iterations = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    std::printf("Processor: %s, %ld cores\n", Processor().c_str(), sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("Argon2id: %llu iterations, 64 MiB, 2 lanes; median of %d runs\n",
                static_cast<unsigned long long>(iterations), runs);

    Argon2Parameters parameters;
    parameters.memoryBytes = kMemory;
    parameters.parallelism = kLanes;
    parameters.iterations = iterations;
    const std::string salt = kSalt;
    // The salt's 32 characters serve as raw bytes, not as decoded hex, just as the tool takes them
    // from its command line.
    parameters.salt.assign(salt.begin(), salt.end());
    const std::string password = kPassword;
    std::vector<std::uint8_t> out(32);
    // In turns, so that the other builds' load falls on all three alike.
    Times ours, tool, botan;
    for (int i = 0; i < runs; ++i) {
        Measure(ours, [&] { Argon2(parameters, View(password)); });
        Measure(tool, [&] { RunArgon2Tool(iterations); });
        Measure(botan, [&] {
            // The literal 2 selects the Argon2id variant. Botan counts memory in KiB, hence 64 MiB
            // / 1024 = 65536.
            Botan::argon2(out.data(), out.size(), password.data(), password.size(),
                          parameters.salt.data(), parameters.salt.size(), nullptr, 0, nullptr, 0, 2,
                          kLanes, kMemory / 1024, iterations);
        });
    }
    std::printf("                               wall       processor\n");
    std::printf("kdf (libargon2, in process)   %8.3f s  %8.3f s\n", Median(ours.wall),
                Median(ours.processor));
    std::printf("argon2 tool (whole process)   %8.3f s  %8.3f s\n", Median(tool.wall),
                Median(tool.processor));
    std::printf("Botan 2 Argon2id (for choice) %8.3f s  %8.3f s\n", Median(botan.wall),
                Median(botan.processor));

    // 10,000 accounts of realistic length, written and read under a negligible key derivation.
    constexpr int kAccounts = 10000;
    KdbxWriteOptions cheap;
    cheap.argon2Iterations = 1;
    cheap.argon2MemoryBytes = 64 * 1024;
    cheap.argon2Parallelism = 1;
    // Derived once, outside the timed work, so that the write figure holds no key derivation.
    const KdbxWriteKey key = DeriveWriteKey(View(password), cheap);
    std::vector<std::uint8_t> database;
    const double write = Median(runs, [&] {
        KdbxWriter writer;
        for (int i = 0; i < kAccounts; ++i) {
            const std::string n = std::to_string(i);
            writer.Add("Account name " + n, "user" + n + "@example.org",
                       "p4ssw0rd-" + n + "-xyzXYZ");
        }
        database = writer.Finish(key);
    });
    // The parameters come from the key itself, so the time subtracted below belongs to the same
    // derivation the database was written under.
    Argon2Parameters negligible = key.argon2;
    const double kdf = Median(runs, [&] { Argon2(negligible, View(password)); });
    std::size_t read = 0;
    const double readAll = Median(runs, [&] {
        read = AccountsOf(ReadKdbx(database, View(password))).imported.accounts.size();
    });
    std::printf("export_10000 (write)          %8.3f s  %zu bytes\n", write, database.size());
    std::printf(
        "import_10000 (read, rules)    %8.3f s  %zu accounts (its key derivation %.4f s "
        "left out)\n",
        readAll - kdf, read, kdf);
    // The tool's wall time includes starting its process. The goal is only printed: a ratio above
    // it does not change the exit status.
    std::printf("RATIO kdf_vs_argon2 %.3f (goal <= 1.1)\n", Median(ours.wall) / Median(tool.wall));
    std::printf("RATIO kdf_vs_argon2_processor %.3f\n",
                Median(ours.processor) / Median(tool.processor));
    std::printf("RATIO botan_argon2_vs_argon2 %.3f\n", Median(botan.wall) / Median(tool.wall));
    return 0;
}
