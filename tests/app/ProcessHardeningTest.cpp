// SPDX-License-Identifier: GPL-3.0-or-later
// The running program keeps the master password out of core files and out of reach of the
// user's other processes: while it waits at the sign-in dialog its core size limit is 0 and it
// is not dumpable. Both are read from /proc, the second through the owner of /proc/<pid>/*,
// which the kernel gives to root for a process that is not dumpable. Root owns everything it
// runs, so as root the program runs as the unprivileged user "nobody" (65534).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/Nobody.h"

namespace {

namespace fs = std::filesystem;

using orvane::test::kNobody;

// The program may run as another user: it must be able to read its own executable, or the
// kernel makes it non-dumpable for that reason alone.
constexpr fs::perms kOpenToAll = fs::perms::owner_all | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read |
                                 fs::perms::others_exec;

// A program started as the user would start it, ended (SIGKILL) with the test.
class RunningProgram {
public:
    RunningProgram(const std::vector<std::string>& command, const fs::path& folder) {
        std::vector<char*> argv;
        for (const std::string& word : command) {
            argv.push_back(const_cast<char*>(word.c_str()));
        }
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ != 0) {
            return;
        }
        const std::string config = (folder / "config").string();
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::setenv("HOME", folder.c_str(), 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        // A limit the program inherits, so that a 0 seen later is the program's own doing.
        const rlimit some{1 << 20, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_CORE, &some) != 0) {
            ::_exit(125);
        }
        if (::geteuid() == 0 && !orvane::test::BecomeNobody()) {
            ::_exit(126);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ~RunningProgram() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    pid_t pid() const { return pid_; }
    bool Running() const {
        int status = 0;
        return ::waitpid(pid_, &status, WNOHANG) == 0;
    }

private:
    pid_t pid_ = -1;
};

// What /proc shows of a process: its real user, the owner of its /proc entries and its core
// size limits ("soft hard").
struct Observed {
    std::string user;
    std::string owner;
    std::string coreLimits;

    std::string Describe() const {
        return "user " + user + ", /proc owner " + owner + ", core limits " + coreLimits;
    }
};

Observed Observe(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    Observed observed;
    std::ifstream status(proc + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Uid:", 0) == 0) {
            std::istringstream(line.substr(4)) >> observed.user;
        }
    }
    struct stat info {};
    if (::stat((proc + "/status").c_str(), &info) == 0) {
        observed.owner = std::to_string(info.st_uid);
    }
    std::ifstream limits(proc + "/limits");
    for (std::string line; std::getline(limits, line);) {
        if (line.rfind("Max core file size", 0) == 0) {
            std::istringstream fields(line.substr(18));
            std::string soft;
            std::string hard;
            fields >> soft >> hard;
            observed.coreLimits = soft + " " + hard;
        }
    }
    return observed;
}

// Observes pid until done says so or 20 seconds have passed; gives the last observation.
template <typename Done>
Observed ObserveUntil(const RunningProgram& program, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    Observed observed = Observe(program.pid());
    while (!done(observed) && program.Running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        observed = Observe(program.pid());
    }
    return observed;
}

std::string ExpectedUser() {
    return std::to_string(::geteuid() == 0 ? kNobody : ::geteuid());
}

TEST(ProcessHardening, ProgramWaitingAtSignInWritesNoCoreAndIsNotDumpable) {
    const orvane::test::TempFolder folder("orvane-hardening");
    fs::permissions(folder.path(), kOpenToAll);
    const fs::path program = folder / "orvane";
    fs::copy_file(ORVANE_PROGRAM, program);
    fs::permissions(program, kOpenToAll);

    // The same start of a program that does nothing about it: dumpable (its /proc entries are
    // its user's), with the inherited limit. Without this the checks below could hold for
    // reasons of the test's own.
    {
        ASSERT_EQ(::access("/bin/sleep", X_OK), 0);
        const RunningProgram plain({"/bin/sleep", "30"}, folder.path());
        const Observed observed = ObserveUntil(plain, [](const Observed& o) {
            return o.user == ExpectedUser() && o.owner == ExpectedUser();
        });
        ASSERT_EQ(observed.owner, ExpectedUser()) << observed.Describe();
        ASSERT_EQ(observed.coreLimits, "1048576 unlimited") << observed.Describe();
    }

    const RunningProgram orvane({program.string()}, folder.path());
    const Observed observed = ObserveUntil(orvane, [](const Observed& o) {
        return o.user == ExpectedUser() && o.owner == "0" && o.coreLimits == "0 0";
    });
    EXPECT_EQ(observed.user, ExpectedUser()) << observed.Describe();
    EXPECT_EQ(observed.owner, "0") << "dumpable: " << observed.Describe();
    EXPECT_EQ(observed.coreLimits, "0 0") << observed.Describe();
    // Still there a moment later: it is waiting for the password, not ending.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(orvane.Running()) << "the program ended before the sign-in";
    EXPECT_FALSE(fs::exists(fs::path(folder.path()) / "config" / "tovik")) << "settings touched";
}

}  // namespace
