#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace orvane {

// One writer per store: an advisory exclusive lock (flock) on a folder, held for the object's
// lifetime. The session takes it on the folder of the file "data.dat" resolves to, so that two
// program folders linking one store share one lock; it guards the store and every file the
// program keeps beside it, and the system drops it when the process ends, however it ends.
class FolderLock {
public:
    // Takes the lock on folder without waiting. Throws StoreBusy, naming the holder when the
    // system tells it, while another holder (another process, or another lock in this one) has
    // it; NoLockAvailable when the folder cannot be opened or its file system gives no lock.
    // A folder that does not exist holds no store to guard: nothing is locked, and the store's
    // own steps report the missing folder.
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;  // the open folder whose lock is held, or -1 when there is none to hold
};

// The process that holds the flock of folder, as /proc/locks tells it; nothing when it holds
// none or it cannot be told. Reads only: nothing is created anywhere.
std::optional<pid_t> FlockHolder(const std::string& folder);

// Test seam: asked before each flock with the folder; 0 lets it run, an errno makes it fail as
// if the system had refused it (EOPNOTSUPP, ENOLCK: a file system without locks). The program
// never installs one; tests do, through ScopedLockFault.
using LockFaultHook = std::function<int(const std::string& folder)>;

class ScopedLockFault {
public:
    explicit ScopedLockFault(LockFaultHook hook);
    ~ScopedLockFault();
    ScopedLockFault(const ScopedLockFault&) = delete;
    ScopedLockFault& operator=(const ScopedLockFault&) = delete;

private:
    LockFaultHook previous_;
};

}  // namespace orvane
