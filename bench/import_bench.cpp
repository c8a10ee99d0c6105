// SPDX-License-Identifier: GPL-3.0-or-later
// The import of a large CSV file, in time and peak memory, for this program's own layout and for
// a Chrome export (URLs, a name taken from the URL's host on every tenth row): the file's rows
// read into accounts (the reader, the recognition of the layout and the import rules, in this
// process), then the whole `orvane-cli import` into an empty store as a child, measured by wait4
// (wall time, processor time, peak resident memory).
//
// Usage: import_bench ORVANE_CLI [ROWS]   (100,000 rows by default)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/Processor.h"
#include "tests/support/Files.h"
#include "transfer/AccountCsv.h"
#include "transfer/Csv.h"

namespace {

using orvane::bench::Processor;
using orvane::bench::Seconds;

using Clock = std::chrono::steady_clock;

double MegaBytes(const long kiloBytes) {
    return static_cast<double>(kiloBytes) / 1024.0;
}

// rows lines after the header: this program's own (32 bytes a line,
// "n0000001,u0000001,p0000001-xyz\r\n"), or Chrome's, with a URL and every tenth name empty.
void WriteCsv(const std::string& path, const long rows, const bool chrome) {
    std::FILE* const file = std::fopen(path.c_str(), "w");
    std::fputs(chrome ? "name,url,username,password,note\r\n" : "name,account,password\r\n", file);
    for (long i = 0; i < rows; ++i) {
        if (!chrome) {
            std::fprintf(file, "n%07ld,u%07ld,p%07ld-xyz\r\n", i, i, i);
        } else if (i % 10 == 0) {
            std::fprintf(file, ",https://site%07ld.example.com/login,u%07ld,p%07ld-xyz,\r\n", i, i,
                         i);
        } else {
            std::fprintf(file,
                         "site%07ld.example.com,https://site%07ld.example.com/login,u%07ld,"
                         "p%07ld-xyz,\r\n",
                         i, i, i, i);
        }
    }
    std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "Usage: import_bench ORVANE_CLI [ROWS]\n");
        return 1;
    }
    const std::string program = argv[1];
    const long rows = argc > 2 ? std::atol(argv[2]) : 100'000;
    std::printf("Processor: %s, %ld cores\n", Processor().c_str(), sysconf(_SC_NPROCESSORS_ONLN));
    int failures = 0;
    for (const bool chrome : {false, true}) {
        const char* const layout = chrome ? "chrome" : "orvane";
        const orvane::test::TempFolder work("orvane-import-bench");
        const std::string csv = work / "accounts.csv";
        WriteCsv(csv, rows, chrome);
        const double fileMb =
            static_cast<double>(std::filesystem::file_size(csv)) / (1024.0 * 1024.0);
        std::printf("%s layout: %ld rows, %.1f MB\n", layout, rows, fileMb);

        const auto readStart = Clock::now();
        std::size_t accounts = 0;
        {
            const orvane::transfer::CsvInput input(csv);
            accounts = orvane::transfer::ReadCsvAccounts(input).accounts.size();
        }
        const double readSeconds = std::chrono::duration<double>(Clock::now() - readStart).count();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        std::printf("  read_csv          %8.2f s  peak %7.1f MB (this process)  %zu accounts\n",
                    readSeconds, MegaBytes(after.ru_maxrss), accounts);

        const std::string app = work / "app";
        std::filesystem::create_directories(app);
        const std::string passwords = work / "passwords";
        // A first use registers the master password, typed twice.
        orvane::test::WriteBytes(passwords, "benchmark\nbenchmark\n");
        const std::string config = work / "config";
        const auto importStart = Clock::now();
        const pid_t child = fork();
        if (child == 0) {
            setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            dup2(open(passwords.c_str(), O_RDONLY), 3);
            dup2(open("/dev/null", O_WRONLY), 2);
            execl(program.c_str(), program.c_str(), "--store", app.c_str(), "--password-fd", "3",
                  "import", "--csv", csv.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        const double wall = std::chrono::duration<double>(Clock::now() - importStart).count();
        const auto storeBytes = std::filesystem::exists(app + "/data.dat")
                                    ? std::filesystem::file_size(app + "/data.dat")
                                    : 0;
        std::printf(
            "  orvane-cli_import %8.2f s  peak %7.1f MB  (processor %.2f s, exit %d, store %.1f "
            "MB)\n",
            wall, MegaBytes(usage.ru_maxrss), Seconds(usage.ru_utime) + Seconds(usage.ru_stime),
            WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
            static_cast<double>(storeBytes) / (1024.0 * 1024.0));
        std::printf("RATIO import_%s_wall_seconds_per_100k_rows %.3f\n", layout,
                    wall * 100'000.0 / static_cast<double>(rows));
        std::printf("RATIO import_%s_peak_mb_per_csv_mb %.2f\n", layout,
                    MegaBytes(usage.ru_maxrss) / fileMb);
        failures += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}
