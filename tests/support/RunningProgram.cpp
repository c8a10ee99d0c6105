// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/RunningProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <utility>

#include "store/FolderLock.h"
#include "tests/support/ChildEnvironment.h"
#include "tests/support/Files.h"

namespace orvane::test {

namespace {

// Starts a program in a child process, feeds it lines through a pipe on its descriptor 3, and
// watches it from outside through its wait status, /proc and the folder's lock. The waits share
// Poll, which asks its condition about every 10 ms until it holds or the limit has passed; a limit
// of zero fails without asking. Running reaps the program once and keeps its status, which Finish
// later reports. Finish closes the pipe, so Send and WaitUntilReading belong before it.
template <typename Ready>
bool Poll(const std::chrono::milliseconds limit, const Ready& ready) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ready()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

RunningProgram::RunningProgram(const std::vector<std::string>& argv,
                               const std::vector<std::string>& env) {
    char pattern[] = "/tmp/orvane-running-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("no folder for the program's output");
    }
    io_ = pattern;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipe");
    }
    // The argument and environment arrays are built before the fork, so the child has only system
    // calls left to make before it becomes the program.
    std::vector<std::string> arguments = argv;
    std::vector<std::string> environment = EnvironmentWith(env);
    std::vector<char*> args = ExecPointers(arguments);
    std::vector<char*> envp = ExecPointers(environment);
    // Files take output of any length while nobody reads, where a full pipe would block the
    // program.
    const std::string out = io_ + "/out";
    const std::string err = io_ + "/err";
    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    if (pid_ == 0) {
        ::setsid();
        const int in = ::open("/dev/null", O_RDONLY);
        const int fdOut = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int fdErr = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, 0);
        ::dup2(fdOut, 1);
        ::dup2(fdErr, 2);
        if (ends[0] == 3) {
            ::fcntl(3, F_SETFD, 0);  // dup2 onto itself would leave it closed across exec
        } else {
            ::dup2(ends[0], 3);  // the copy is kept across exec
        }
        // Closes whatever else was inherited, the pipe's writing end included: a copy left open in
        // the program would keep it from ever seeing the end of its input.
        for (int fd = 4; fd < 256; ++fd) {
            ::close(fd);
        }
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    ::close(ends[0]);
    feed_ = ends[1];
}

RunningProgram::~RunningProgram() {
    if (feed_ >= 0) {
        ::close(feed_);
    }
    if (Running()) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status_, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(io_, ignored);
}

bool RunningProgram::Running() {
    // A child can be reaped only once, so a stored status answers from then on; -1 stands for not
    // ended yet.
    if (pid_ <= 0 || status_ != -1) {
        return false;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // A normal exit keeps its code, so 127 may mean that execve failed; death by SIGTERM (15)
        // gives 128 + 15 = 143.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

void RunningProgram::Send(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(feed_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        throw std::runtime_error("the program's descriptor 3 took no line");
    }
}

bool RunningProgram::WaitUntilReading(const int fd, const std::chrono::milliseconds limit) {
    // /proc/PID/syscall: "0 0x3 ..." while it is blocked in read (system call 0) of fd 3.
    const std::string wanted = "0 0x" + std::to_string(fd) + " ";
    const std::string syscall = "/proc/" + std::to_string(pid_) + "/syscall";
    // An empty pipe alone is not enough, as the program may still be working on the last line;
    // being blocked in the read as well shows that it is done. The space that ends the wanted
    // prefix keeps 0x3 from matching 0x30.
    return Poll(limit, [&] {
        int unread = 0;
        return Running() && ::ioctl(feed_, FIONREAD, &unread) == 0 && unread == 0 &&
               TryReadBytes(syscall).value_or("").rfind(wanted, 0) == 0;
    });
}

bool RunningProgram::WaitUntilHolding(const std::string& folder,
                                      const std::chrono::milliseconds limit) {
    return Poll(limit, [&] { return Running() && FlockHolder(folder) == pid_; });
}

RunningProgram::Ending RunningProgram::Finish(const std::chrono::milliseconds limit) {
    ::close(feed_);
    feed_ = -1;
    Ending ending;
    // After the limit the program is killed and reaped here, and pid_ becomes -1, so the
    // destructor won't signal a process number that may since belong to another process.
    if (!Poll(limit, [&] { return !Running(); })) {
        ::kill(pid_, SIGKILL);
        ::waitpid(std::exchange(pid_, -1), nullptr, 0);
    }
    // With pid_ at -1 the ending is reported as -1, not as the 137 that a SIGKILL from elsewhere
    // would give.
    ending.status = pid_ > 0 ? status_ : -1;
    ending.out = TryReadBytes(io_ + "/out").value_or("");
    ending.err = TryReadBytes(io_ + "/err").value_or("");
    return ending;
}

}  // namespace orvane::test
