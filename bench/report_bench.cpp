// SPDX-License-Identifier: GPL-3.0-or-later
// orvane-cli report on 100,000 accounts against a breach list ordered by hash of 1 GB (made
// here, every byte written, in a folder of its own): the whole command as a child, measured by
// wait4 (wall time, processor time, peak resident memory: the list is never read whole), with
// and without the list; keepassxc-cli analyze --hibp on the same passwords (a KeePass export of
// the same store) as the peer; and the look-up rate alone, the program's breach list against a
// bisection in Python over the same file (bench/hibp_bisect.py).
//
// Usage: report_bench ORVANE_CLI [ACCOUNTS] [LIST_MB] [FOLDER]
//        (100,000 accounts, 1024 MB, the current folder by default)
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/Processor.h"
#include "front/BreachList.h"
#include "tests/support/Files.h"

namespace {

using orvane::bench::Processor;
using orvane::bench::Run;
using orvane::bench::WaitForRun;

using Clock = std::chrono::steady_clock;

std::array<unsigned char, 20> Sha1(const std::string& text) {
    std::array<unsigned char, 20> digest{};
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha1(), nullptr);
    return digest;
}

std::string Hex(const std::array<unsigned char, 20>& digest) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (const unsigned char b : digest) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

// The accounts' passwords: most unique and strong, every tenth the one before it again, every
// fiftieth a weak one, every hundredth one the breach list holds.
std::vector<std::string> Passwords(const long count) {
    std::mt19937_64 random(29);
    static constexpr char kAlphabet[] =
        "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789!#$%&*+-=?@";
    std::vector<std::string> passwords;
    for (long i = 0; i < count; ++i) {
        if (i % 100 == 99) {
            passwords.push_back("breached-" + std::to_string(i));
        } else if (i % 50 == 49) {
            passwords.push_back("summer" + std::to_string(i % 100));
        } else if (i % 10 == 9) {
            passwords.push_back(passwords.back());
        } else {
            std::string password;
            for (int c = 0; c < 16; ++c) {
                password += kAlphabet[random() % (sizeof kAlphabet - 1)];
            }
            passwords.push_back(password);
        }
    }
    return passwords;
}

// About megaBytes of "HASH:COUNT\r\n" lines ordered by hash: random hashes spread evenly (each
// one's first 64 bits in a slot of its own, so they come out ordered without a sort), with the
// hashes of known merged in where they belong.
std::vector<std::string> WriteList(const std::string& path, const long megaBytes,
                                   std::vector<std::string> known) {
    std::sort(known.begin(), known.end());
    const auto lines = static_cast<unsigned long long>(megaBytes) * 1024ULL * 1024ULL / 47ULL;
    const unsigned long long slot = ~0ULL / lines;
    std::mt19937_64 random(7);
    std::FILE* const file = std::fopen(path.c_str(), "wb");
    std::vector<char> buffer(1 << 20);
    std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
    std::size_t next = 0;
    char line[64];
    for (unsigned long long i = 0; i < lines; ++i) {
        const unsigned long long high = i * slot + random() % slot;
        std::snprintf(line, sizeof line, "%016llX%016llX%08llX:%llu\r\n", high,
                      static_cast<unsigned long long>(random()),
                      static_cast<unsigned long long>(random() & 0xFFFFFFFFULL),
                      static_cast<unsigned long long>(random() % 1000 + 1));
        while (next < known.size() && known[next].compare(0, 40, line, 40) < 0) {
            std::fprintf(file, "%s:%zu\r\n", known[next].c_str(), next + 1000);
            ++next;
        }
        std::fputs(line, file);
    }
    for (; next < known.size(); ++next) {
        std::fprintf(file, "%s:%zu\r\n", known[next].c_str(), next + 1000);
    }
    std::fclose(file);
    return known;
}

// Runs argv as a child with XDG_CONFIG_HOME=config, descriptor 3 (and standard input) reading
// input, its standard output to outPath.
Run RunChild(const std::vector<std::string>& argv, const std::string& config,
             const std::string& input, const std::string& outPath) {
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        dup2(open(input.c_str(), O_RDONLY), 3);
        dup2(open(input.c_str(), O_RDONLY), 0);
        dup2(open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        dup2(open("/dev/null", O_WRONLY), 2);
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return WaitForRun(child, start);
}

void Print(const char* what, const Run& run) {
    std::printf("  %-34s %8.2f s  peak %7.1f MB  (processor %.2f s, exit %d)\n", what, run.wall,
                run.peakMb, run.processor, run.status);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "Usage: report_bench ORVANE_CLI [ACCOUNTS] [LIST_MB] [FOLDER]\n");
        return 1;
    }
    const std::string program = argv[1];
    const long accounts = argc > 2 ? std::atol(argv[2]) : 100'000;
    const long listMb = argc > 3 ? std::atol(argv[3]) : 1024;
    const std::filesystem::path parent =
        argc > 4 ? std::filesystem::path(argv[4]) : std::filesystem::current_path();
    std::printf("Processor: %s, %ld cores\n", Processor().c_str(), sysconf(_SC_NPROCESSORS_ONLN));
    const orvane::test::TempFolder work("orvane-report-bench", parent);
    const std::string app = work / "app";
    const std::string config = work / "config";
    std::filesystem::create_directories(app);

    // The store: the accounts imported from a CSV file by the program itself.
    const std::vector<std::string> passwords = Passwords(accounts);
    {
        std::FILE* const csv = std::fopen((work / "accounts.csv").c_str(), "w");
        std::fputs("name,account,password\r\n", csv);
        for (long i = 0; i < accounts; ++i) {
            std::fprintf(csv, "site%07ld,user%07ld,%s\r\n", i, i,
                         passwords[static_cast<std::size_t>(i)].c_str());
        }
        std::fclose(csv);
    }
    orvane::test::WriteBytes(work / "register", "benchmark\nbenchmark\n");
    const Run imported = RunChild(
        {program, "--store", app, "--password-fd", "3", "import", "--csv", work / "accounts.csv"},
        config, work / "register", "/dev/null");
    std::printf("%ld accounts imported (exit %d)\n", accounts, imported.status);

    std::vector<std::string> breached;
    for (const std::string& password : passwords) {
        if (password.rfind("breached-", 0) == 0) {
            breached.push_back(Hex(Sha1(password)));
        }
    }
    const std::string list = work / "pwned-passwords-sha1-ordered-by-hash.txt";
    const auto writeStart = Clock::now();
    WriteList(list, listMb, breached);
    std::printf("breach list: %.1f MB written in %.1f s, %zu of its hashes the accounts'\n",
                static_cast<double>(std::filesystem::file_size(list)) / (1024.0 * 1024.0),
                std::chrono::duration<double>(Clock::now() - writeStart).count(), breached.size());

    orvane::test::WriteBytes(work / "password", "benchmark\n");
    const Run plain = RunChild({program, "--store", app, "--password-fd", "3", "report"}, config,
                               work / "password", work / "plain.out");
    const Run withList =
        RunChild({program, "--store", app, "--password-fd", "3", "report", "--hibp", list}, config,
                 work / "password", work / "report.out");
    Print("orvane-cli report", plain);
    Print("orvane-cli report --hibp", withList);
    const std::string summary = [&] {
        const std::string out = orvane::test::ReadBytes(work / "report.out");
        const std::size_t last = out.rfind('\n', out.size() - 2);
        return out.substr(last == std::string::npos ? 0 : last + 1);
    }();
    std::printf("  its last line: %s", summary.c_str());

    // The peer: the same passwords in a KeePass database, analyzed against the same list.
    orvane::test::WriteBytes(work / "export", "benchmark\nkdbx-pass\nkdbx-pass\n");
    const Run exported = RunChild(
        {program, "--store", app, "--password-fd", "3", "export", "--kdbx", work / "accounts.kdbx"},
        config, work / "export", "/dev/null");
    orvane::test::WriteBytes(work / "kdbx-password", "kdbx-pass\n");
    Run peer;
    if (exported.status == 0) {
        peer = RunChild({"keepassxc-cli", "analyze", "-q", "--hibp", list, work / "accounts.kdbx"},
                        config, work / "kdbx-password", work / "peer.out");
        Print("keepassxc-cli analyze --hibp", peer);
    } else {
        std::printf("  the KeePass export failed (exit %d): no peer run\n", exported.status);
    }

    // Look-ups alone: every distinct password's hash, in this process, then by bisection in
    // Python over the same file.
    std::vector<std::string> distinct = passwords;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::string hashes;
    for (const std::string& password : distinct) {
        hashes += Hex(Sha1(password)) + "\n";
    }
    orvane::test::WriteBytes(work / "hashes", hashes);
    const auto lookStart = Clock::now();
    std::size_t found = 0;
    {
        const orvane::BreachList breachList(list);
        for (const std::string& password : distinct) {
            const std::array<unsigned char, 20> digest = Sha1(password);
            found += breachList.Count(digest.data()) > 0 ? 1U : 0U;
        }
    }
    const double ours = std::chrono::duration<double>(Clock::now() - lookStart).count();
    const std::string script =
        (std::filesystem::path(__FILE__).parent_path() / "hibp_bisect.py").string();
    const Run python =
        RunChild({"python3", script, list, work / "hashes"}, config, "/dev/null", work / "py.out");
    const double pythonSeconds = std::atof(orvane::test::ReadBytes(work / "py.out").c_str());
    const double rate = static_cast<double>(distinct.size()) / ours;
    const double pythonRate = static_cast<double>(distinct.size()) / pythonSeconds;
    std::printf("  look-ups: %zu hashes, %zu found; %.0f a second here, %.0f by Python bisection\n",
                distinct.size(), found, rate, pythonRate);

    std::printf("RATIO report_hibp_wall_seconds_per_100k_accounts %.3f\n",
                withList.wall * 100'000.0 / static_cast<double>(accounts));
    std::printf("RATIO report_hibp_peak_mb_per_list_mb %.4f\n",
                withList.peakMb / static_cast<double>(listMb));
    if (peer.status >= 0) {
        std::printf("RATIO report_hibp_vs_keepassxc_analyze_wall %.3f\n",
                    withList.wall / peer.wall);
        std::printf("RATIO report_hibp_vs_keepassxc_analyze_peak %.3f\n",
                    withList.peakMb / peer.peakMb);
    }
    std::printf("RATIO lookup_rate_vs_python_bisect %.2f\n", rate / pythonRate);
    return withList.status == 1 && python.status == 0 ? 0 : 1;
}
