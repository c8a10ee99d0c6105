#include "store/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <utility>

#include "store/StoreErrors.h"

namespace orvane {

namespace {

LockFaultHook& Hook() {
    static LockFaultHook hook;
    return hook;
}

// flock, or the failure the test seam asks for.
int TryLock(const int fd, const std::string& folder) {
    const LockFaultHook& hook = Hook();
    if (const int fault = hook ? hook(folder) : 0) {
        errno = fault;
        return -1;
    }
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result;
}

// The name of the program pid runs, as the kernel names its executable.
std::string ProgramName(const pid_t pid) {
    std::string target(4096, '\0');
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length <= 0) {
        return {};
    }
    target.resize(static_cast<std::size_t>(length));
    // A program file replaced while it runs (an update) is still that program.
    const std::string deleted = " (deleted)";
    if (target.size() > deleted.size() &&
        target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0) {
        target.resize(target.size() - deleted.size());
    }
    return target.substr(target.find_last_of('/') + 1);
}

LockHolder HolderOf(const std::string& folder) {
    const std::optional<pid_t> pid = FlockHolder(folder);
    if (!pid || *pid == ::getpid()) {
        return LockHolder::Unknown;
    }
    const std::string name = ProgramName(*pid);
    if (name == "orvane-cli") {
        return LockHolder::Cli;
    }
    return name == "orvane" ? LockHolder::Windows : LockHolder::Unknown;
}

}  // namespace

FolderLock::FolderLock(const std::string& folder)
    : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return;
        }
        // A folder this user may search and write but not read gives no descriptor to lock.
        throw NoLockAvailable();
    }
    if (TryLock(fd_, folder) == 0) {
        return;
    }
    const int error = errno;
    ::close(std::exchange(fd_, -1));
    if (error == EWOULDBLOCK) {
        throw StoreBusy(HolderOf(folder));
    }
    // Anything else means this file system has no lock to give: ENOLCK, EOPNOTSUPP, EINVAL, or
    // EBADF from an NFS mount, whose emulated exclusive locks want a descriptor open for
    // writing, which a folder cannot have.
    throw NoLockAvailable();
}

FolderLock::~FolderLock() {
    // Closing the only descriptor of the open folder releases its lock.
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::optional<pid_t> FlockHolder(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // "1: FLOCK  ADVISORY  WRITE 7875 fe:00:10953285 0 EOF": the device's major and minor
    // numbers in hexadecimal, the inode in decimal. Waiters show as "1: -> FLOCK ...".
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string id, kind, mode, access, file;
        long pid = 0;
        if (!(fields >> id >> kind >> mode >> access >> pid >> file) || kind != "FLOCK" ||
            pid <= 0) {
            continue;
        }
        // Compared as numbers: the device is printed with leading zeros ("fe:00").
        unsigned int major = 0, minor = 0;
        unsigned long long inode = 0;
        char colon1 = 0, colon2 = 0;
        std::istringstream parts(file);
        if (parts >> std::hex >> major >> colon1 >> minor >> colon2 >> std::dec >> inode &&
            colon1 == ':' && colon2 == ':' && major == ::major(info.st_dev) &&
            minor == ::minor(info.st_dev) && inode == info.st_ino) {
            return static_cast<pid_t>(pid);
        }
    }
    return std::nullopt;
}

ScopedLockFault::ScopedLockFault(LockFaultHook hook) : previous_(std::move(Hook())) {
    Hook() = std::move(hook);
}

ScopedLockFault::~ScopedLockFault() {
    Hook() = std::move(previous_);
}

}  // namespace orvane
