// SPDX-License-Identifier: GPL-3.0-or-later
#include "Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace orvane::e2e {
namespace {

// A pipe whose ends close themselves.
class Pipe {
public:
    // O_CLOEXEC keeps both ends out of every child this process starts; a child gets only the
    // copies that a dup2 action makes on its descriptors 1 and 2, since dup2 drops the flag.
    Pipe() {
        if (pipe2(fds_, O_CLOEXEC) != 0) {
            throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
        }
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    int Read() const { return fds_[0]; }
    int Write() const { return fds_[1]; }
    void CloseRead() { Close(fds_[0]); }
    void CloseWrite() { Close(fds_[1]); }

private:
    // Setting fd to -1 makes a second close do nothing, so the destructor can follow an explicit
    // CloseWrite() without closing a number that has since been reused.
    static void Close(int& fd) {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
    int fds_[2] = {-1, -1};
};

// Ties the action list to a scope, so it is destroyed also when Spawn throws.
class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// The result borrows the characters of texts, which must outlive it unchanged. The closing nullptr
// is how posix_spawn finds the end of the list.
std::vector<char*> Pointers(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (const std::string& text : texts) {
        pointers.push_back(const_cast<char*>(text.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

// The PATH the child will search, taken from its own environment.
std::string SearchPath(const Environment& env) {
    for (const std::string& entry : env) {
        // Matches only at position 0, so an entry such as "MYPATH=/x" is passed over.
        if (entry.rfind("PATH=", 0) == 0) {
            return entry.substr(5);
        }
    }
    return "/usr/bin:/bin";
}

// posix_spawn does no PATH search, so it happens here, against the child's environment rather than
// this process's own.
std::string Resolve(const std::string& program, const Environment& env) {
    if (program.find('/') != std::string::npos) {
        return program;
    }
    const std::string path = SearchPath(env);
    std::size_t start = 0;
    while (start <= path.size()) {
        // The last entry has no colon after it, so npos is cut to the length. For "/usr/bin:/bin"
        // (13 characters) the entries are 0 to 8 and 9 to 13; start then becomes 14 and the loop
        // ends.
        const std::size_t end = std::min(path.find(':', start), path.size());
        const std::string candidate = path.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    throw std::runtime_error("the program \"" + program + "\" is not installed (not on PATH " +
                             path + "); scripts/install-deps.sh installs it");
}

// Throws when argv is empty, the program is not found or the start fails. The child sees argv[0]
// as the caller wrote it, not the resolved path.
pid_t Spawn(const std::vector<std::string>& argv, const Environment& env,
            posix_spawn_file_actions_t* actions) {
    const std::string program = Resolve(argv.at(0), env);
    const std::vector<char*> args = Pointers(argv);
    const std::vector<char*> envp = Pointers(env);
    pid_t pid = -1;
    // posix_spawn returns the error number itself, so the message is built from that and not from
    // errno.
    const int failure =
        posix_spawn(&pid, program.c_str(), actions, nullptr, args.data(), envp.data());
    if (failure != 0) {
        throw std::runtime_error("cannot start " + Describe(argv) + ": " + std::strerror(failure));
    }
    return pid;
}

// Folds both kinds of ending into one number, as a shell does: exit(3) gives 3, death by SIGKILL
// (9) gives 137.
int DecodeStatus(const int waitStatus) {
    if (WIFEXITED(waitStatus)) {
        return WEXITSTATUS(waitStatus);
    }
    if (WIFSIGNALED(waitStatus)) {
        return 128 + WTERMSIG(waitStatus);
    }
    return -1;
}

}  // namespace

std::string Describe(const std::vector<std::string>& argv) {
    std::string text;
    for (const std::string& arg : argv) {
        text += (text.empty() ? "" : " ") + arg;
    }
    return text;
}

Process::Process(const std::vector<std::string>& argv, const Environment& env,
                 const std::string& logPath, std::optional<std::pair<int, int>> extraFd)
    : name_(argv.at(0)) {
    FileActions actions;
    posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    const std::string log = logPath.empty() ? std::string("/dev/null") : logPath;
    posix_spawn_file_actions_addopen(actions.get(), 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    // The actions run in the order added: descriptor 1 must already be the log when 2 becomes a
    // copy of it.
    posix_spawn_file_actions_adddup2(actions.get(), 1, 2);
    if (extraFd) {
        posix_spawn_file_actions_adddup2(actions.get(), extraFd->first, extraFd->second);
    }
    pid_ = Spawn(argv, env, actions.get());
}

// May block for about three seconds when the child ignores SIGTERM.
Process::~Process() {
    Stop();
}

void Process::Reap(const int waitStatus) {
    status_ = DecodeStatus(waitStatus);
}

// Once status_ is set the pid is not asked about again: a reaped pid may belong to another
// process.
bool Process::Running() {
    if (status_ || pid_ <= 0) {
        return false;
    }
    int waitStatus = 0;
    const pid_t done = waitpid(pid_, &waitStatus, WNOHANG);
    if (done == pid_) {
        Reap(waitStatus);
        return false;
    }
    return done == 0;
}

std::optional<int> Process::WaitFor(const milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // The child is checked before the clock, so one that has already ended gives its status even
    // with a zero timeout.
    while (Running()) {
        if (Clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
    return status_;
}

void Process::Stop() {
    // This check also reaps, so no signal goes to a pid that has already been collected.
    if (!Running()) {
        return;
    }
    kill(pid_, SIGTERM);
    if (WaitFor(milliseconds(3000))) {
        return;
    }
    kill(pid_, SIGKILL);
    int waitStatus = 0;
    // SIGKILL cannot be caught or ignored, hence a wait without a time limit.
    if (waitpid(pid_, &waitStatus, 0) == pid_) {
        Reap(waitStatus);
    }
}

RunResult Run(const std::vector<std::string>& argv, const Environment& env,
              const milliseconds timeout) {
    Pipe out;
    Pipe err;
    FileActions actions;
    posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(actions.get(), out.Write(), 1);
    posix_spawn_file_actions_adddup2(actions.get(), err.Write(), 2);
    const pid_t pid = Spawn(argv, env, actions.get());
    // The parent's write ends must go, or read would never report the end of the output and the
    // loop would run until the timeout.
    out.CloseWrite();
    err.CloseWrite();

    RunResult result;
    const auto deadline = Clock::now() + timeout;
    // Both streams are polled together, so a child that fills one pipe is not stuck while the
    // other is being read.
    pollfd fds[2] = {{out.Read(), POLLIN, 0}, {err.Read(), POLLIN, 0}};
    int open = 2;
    bool timedOut = false;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        // The deadline covers the whole run, not each read. Less than one millisecond left rounds
        // down to 0 and counts as timed out.
        if (left <= 0) {
            timedOut = true;
            break;
        }
        if (poll(fds, 2, static_cast<int>(left)) < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                // poll skips negative descriptors, so a finished stream no longer wakes the loop;
                // the Pipe still owns and closes the real one.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    if (timedOut) {
        kill(pid, SIGKILL);
    }
    int waitStatus = 0;
    while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    // A timeout gives -1 rather than the 137 its SIGKILL would decode to; output read until then
    // is still returned.
    result.status = timedOut ? -1 : DecodeStatus(waitStatus);
    return result;
}

}  // namespace orvane::e2e
