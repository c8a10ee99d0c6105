// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/Lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <sstream>

namespace orvane {

std::optional<Descriptor> OpenPrivateLockFile(const std::string& path, int& error) {
    Descriptor fd(OpenDescriptor(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600));
    if (!fd.IsOpen() && errno == EEXIST) {
        fd = Descriptor(OpenDescriptor(path, O_RDWR | O_NOFOLLOW | O_NONBLOCK));
    }
    if (!fd.IsOpen()) {
        error = errno;
        return std::nullopt;
    }
    const std::optional<FileIdentity> identity = IdentityOfDescriptor(fd.get());
    // Anyone else who may open it could hold it for ever; a link, a pipe or a device is no lock.
    if (!identity || !identity->IsRegular() || identity->owner != ::geteuid() ||
        (identity->mode & (S_IRWXG | S_IRWXO)) != 0) {
        error = EPERM;
        return std::nullopt;
    }
    error = 0;
    return fd;
}

int TryLockExclusive(const int fd) {
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

std::optional<pid_t> FlockHolderOf(const FileIdentity& file) {
    // "1: FLOCK  ADVISORY  WRITE 7875 fe:00:10953285 0 EOF": the device's major and minor
    // numbers in hexadecimal, the inode in decimal. Waiters show as "1: -> FLOCK ...".
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string id, kind, mode, access, where;
        long pid = 0;
        if (!(fields >> id >> kind >> mode >> access >> pid >> where) || kind != "FLOCK" ||
            pid <= 0) {
            continue;
        }
        // Compared as numbers: the device is printed with leading zeros ("fe:00").
        unsigned int major = 0, minor = 0;
        unsigned long long inode = 0;
        char colon1 = 0, colon2 = 0;
        std::istringstream parts(where);
        if (parts >> std::hex >> major >> colon1 >> minor >> colon2 >> std::dec >> inode &&
            colon1 == ':' && colon2 == ':' && major == ::major(file.device) &&
            minor == ::minor(file.device) && inode == file.inode) {
            return static_cast<pid_t>(pid);
        }
    }
    return std::nullopt;
}

std::optional<FileIdentity> ExecutableOf(const pid_t pid) {
    return IdentityOf("/proc/" + std::to_string(pid) + "/exe");
}

std::string OwnExecutableFolder() {
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) == target.size()) {
        return {};
    }
    target.resize(static_cast<std::size_t>(length));
    return FolderOf(target);
}

}  // namespace orvane
