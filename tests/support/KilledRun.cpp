// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/KilledRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "store/FolderLock.h"

namespace orvane::test {

// Forks a child that takes the folder's lock, creates a small file for each name, records each one
// and then kills itself with SIGKILL. The parent reaps the child and accepts no other ending: a
// normal exit with 2, 3 or 4 means a step failed, and becomes an exception. The parent builds the
// returned paths itself from the same names, since nothing but the wait status comes back.
std::vector<std::string> LeaveAsKilledRun(const std::string& folder,
                                          const std::vector<std::string>& names) {
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("no child");
    }
    if (child == 0) {
        try {
            const FolderLock lock(folder);
            for (const std::string& name : names) {
                const std::string path = folder + "/" + name;
                // O_EXCL refuses a file that already exists, so a name given twice ends the child
                // with 2 and the call throws.
                const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                if (fd < 0 || ::write(fd, "left", 4) != 4) {
                    ::_exit(2);
                }
                ::close(fd);
                RecordMadeFile(path);
            }
        } catch (...) {
            ::_exit(3);
        }
        ::raise(SIGKILL);
        ::_exit(4);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSIGNALED(status) ||
        WTERMSIG(status) != SIGKILL) {
        throw std::runtime_error("the killed run did not get as far as its kill");
    }
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        paths.push_back(folder + "/" + name);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace orvane::test
