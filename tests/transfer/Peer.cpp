#include "Peer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "tests/support/Files.h"

namespace orvane::test {

PeerResult RunPeer(const std::vector<std::string>& args, const std::string& input) {
    // Files, not pipes: neither side ever waits on the other.
    const TempFolder io("kdbx-peer-io");
    WriteBytes(io / "in", input);
    const std::string in = io / "in";
    const std::string out = io / "out";
    const std::string err = io / "err";
    std::vector<std::string> argv = {"keepassxc-cli"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv) {
        pointers.push_back(arg.data());
    }
    pointers.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        setsid();
        dup2(open(in.c_str(), O_RDONLY), 0);
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        for (int fd = 3; fd < 256; ++fd) {
            close(fd);
        }
        execvp(pointers[0], pointers.data());
        _exit(127);
    }
    PeerResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    result.out = TryReadBytes(out).value_or("");
    result.err = TryReadBytes(err).value_or("");
    return result;
}

}  // namespace orvane::test
