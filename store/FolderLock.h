#pragma once

#include <string>

namespace orvane {

// One writer per store: an advisory exclusive lock (flock) on the program folder itself, held
// for the object's lifetime. It guards the store and every file the program keeps beside it,
// whatever their names, and the system drops it when the process ends, however it ends.
//
// A folder whose file system offers no locks, or that this user may not open for reading,
// gives no lock at all: the program then runs as it would without one, rather than refuse a
// store it can use.
class FolderLock {
public:
    // Takes the lock on folder without waiting; throws StoreBusy while another holder (another
    // process, or another lock in this one) has it.
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;  // the open folder whose lock is held, or -1 when there is none to hold
};

}  // namespace orvane
