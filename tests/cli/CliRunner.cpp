// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "tests/support/ChildEnvironment.h"
#include "tests/support/Files.h"

namespace orvane::test {

namespace {

// A run that lasts longer is killed, so one hanging program cannot stall the whole test run.
constexpr auto kLongest = std::chrono::seconds(60);

}  // namespace

std::string CliProgram() {
    const char* const program = std::getenv("ORVANE_CLI_PROGRAM");
    // A variable that is set but empty counts as not set.
    if (program == nullptr || *program == '\0') {
        throw std::runtime_error("ORVANE_CLI_PROGRAM does not name the built orvane-cli");
    }
    return program;
}

CliResult RunCli(const CliCall& call) {
    CliCall program = call;
    // Drops the copied arguments and builds them anew, while input, environment and passwords stay
    // for RunProgram. With passwords given, {"list"} becomes the program's path, --password-fd 3
    // and list.
    program.args = {CliProgram()};
    if (call.passwords) {
        program.args.insert(program.args.end(), {"--password-fd", "3"});
    }
    program.args.insert(program.args.end(), call.args.begin(), call.args.end());
    return RunProgram(program);
}

CliResult RunProgram(const CliCall& call) {
    // Files, not pipes: the child never waits on a reader, and the test never waits on a writer.
    const TempFolder io("orvane-cli-io");
    WriteBytes(io / "in", call.input);
    std::vector<std::string> argv = call.args;
    if (call.passwords) {
        std::string lines;
        for (const std::string& line : *call.passwords) {
            lines += line + "\n";
        }
        WriteBytes(io / "passwords", lines);
    }
    // Everything the child needs is prepared before fork. Between fork and exec it makes system
    // calls only, as allocating there could hang on a lock another thread held.
    std::vector<std::string> env = EnvironmentWith(call.env);
    std::vector<char*> args = ExecPointers(argv);
    std::vector<char*> envp = ExecPointers(env);
    const std::string in = io / "in";
    const std::string out = io / "out";
    const std::string err = io / "err";
    const std::string passwords = io / "passwords";
    const bool withPasswords = call.passwords.has_value();

    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    if (pid == 0) {
        setsid();
        const int fdIn = open(in.c_str(), O_RDONLY);
        const int fdOut = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int fdErr = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fdIn, 0);
        dup2(fdOut, 1);
        dup2(fdErr, 2);
        if (withPasswords) {
            const int fdPasswords = open(passwords.c_str(), O_RDONLY);
            dup2(fdPasswords, 3);
        }
        // Starts after the last descriptor the program should have, so it inherits none of the
        // test's own open files below 256.
        for (int fd = withPasswords ? 4 : 3; fd < 256; ++fd) {
            close(fd);
        }
        execvpe(args[0], args.data(), envp.data());
        // Reached only when exec failed; 127 is what a shell reports for that. _exit skips the
        // test process's exit handlers and buffered output, which the child has copies of.
        _exit(127);
    }
    CliResult result;
    const auto deadline = std::chrono::steady_clock::now() + kLongest;
    int waitStatus = 0;
    for (;;) {
        struct rusage usage {};
        // Does not block, so the deadline below is still checked; it returns 0 while the child
        // runs. The usage is that of this child alone.
        const pid_t done = wait4(pid, &waitStatus, WNOHANG, &usage);
        if (done == pid) {
            result.peakKiB = usage.ru_maxrss;
            result.status =
                WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // Collects the killed child so that no zombie stays. The status is left at -1, which
            // tells this end from a death by signal.
            waitpid(pid, &waitStatus, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Read after the child has ended. A file it never created gives an empty text.
    result.out = TryReadBytes(out).value_or("");
    result.err = TryReadBytes(err).value_or("");
    return result;
}

}  // namespace orvane::test
