// SPDX-License-Identifier: GPL-3.0-or-later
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

// Runs a peer program as a child process with given input and hands back its exit status and both
// output streams; beside that, converts Windows-1252 text to UTF-8. RunPeer only puts the program
// name before the arguments and leaves the rest to RunProgram, which forks, redirects the child to
// files in a temporary folder and polls until it exits or time runs out. Carried filters bytes
// first and then passes the remainder to Utf8Of.
PeerResult RunPeer(const std::vector<std::string>& args, const std::string& input) {
    std::vector<std::string> argv = {"keepassxc-cli"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, input);
}

PeerResult RunProgram(std::vector<std::string> argv, const std::string& input) {
    // Files, not pipes: neither side ever waits on the other.
    const TempFolder io("kdbx-peer-io");
    WriteBytes(io / "in", input);
    const std::string in = io / "in";
    const std::string out = io / "out";
    const std::string err = io / "err";
    std::vector<char*> pointers;
    for (std::string& arg : argv) {
        // These pointers go into argv's own strings, so argv must not change before execvp has
        // used them.
        pointers.push_back(arg.data());
    }
    pointers.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        // A new session has no controlling terminal, so the child cannot prompt there and has to
        // read standard input.
        setsid();
        dup2(open(in.c_str(), O_RDONLY), 0);
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        for (int fd = 3; fd < 256; ++fd) {
            close(fd);
        }
        execvp(pointers[0], pointers.data());
        // Reached only when execvp fails; _exit skips the exit handlers and stdio buffers copied
        // from the parent. 127 is also the shell's status for a command not found.
        _exit(127);
    }
    PeerResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // A child ended by signal 11 gives 139.
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // Reaps the killed child; result.status keeps its initial -1, which tells a timeout
            // from an exit.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    result.out = TryReadBytes(out).value_or("");
    result.err = TryReadBytes(err).value_or("");
    return result;
}

// Windows-1252 to UTF-8 from the code page's published table (0x80-0x9F; the rest is Latin-1),
// the five undefined bytes as the C1 controls of the same number.
std::string Utf8Of(const std::string& windows1252) {
    static const char16_t k80[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    for (const char c : windows1252) {
        // Where char is signed, 0x80 would be negative and miss the table range.
        const auto byte = static_cast<unsigned char>(c);
        const char16_t unit = byte >= 0x80 && byte < 0xA0 ? k80[byte - 0x80] : byte;
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (unit < 0x800) {
            out += static_cast<char>(0xC0 | (unit >> 6));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            // Three bytes are enough, as no table entry exceeds 0xFFFF: 0x80 becomes 0x20AC, then
            // E2 82 AC.
            out += static_cast<char>(0xE0 | (unit >> 12));
            out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return out;
}

// What a KeePass database can hold of a field: XML 1.0 has no other control characters than
// tab, line feed and carriage return.
std::string Carried(const std::string& windows1252) {
    std::string kept;
    for (const char c : windows1252) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 || byte == '\t' || byte == '\n' || byte == '\r') {
            kept += c;
        }
    }
    return Utf8Of(kept);
}

}  // namespace orvane::test
