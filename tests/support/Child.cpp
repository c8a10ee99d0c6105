// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/Child.h"

#include <sys/wait.h>
#include <unistd.h>

namespace orvane::test {

// Forks a child that sends the action's string back through a pipe; the parent reads the pipe to
// its end before it waits for the child, so an answer larger than the pipe's buffer cannot leave
// both blocked.
std::string InChild(const std::function<std::string()>& action, const unsigned limitSeconds) {
    int channel[2];
    if (::pipe(channel) != 0) {
        return "no pipe";
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return "no child";
    }
    if (child == 0) {
        ::close(channel[0]);
        ::alarm(limitSeconds);
        std::string answer;
        try {
            answer = action();
        } catch (...) {
            ::_exit(1);  // never back into the test runner from the child
        }
        const ssize_t written = ::write(channel[1], answer.data(), answer.size());
        ::_exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
    }
    ::close(channel[1]);
    std::string answer;
    char buffer[256];
    ssize_t count = 0;
    // read returns 0 only once no write end is open, which is why the parent closes its own copy
    // first.
    while ((count = ::read(channel[0], buffer, sizeof buffer)) > 0) {
        answer.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by SIGALRM gives "killed by signal 14" on Linux, whatever it had already
    // written.
    if (WIFSIGNALED(status)) {
        return "killed by signal " + std::to_string(WTERMSIG(status));
    }
    return answer;
}

}  // namespace orvane::test
