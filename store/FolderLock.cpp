#include "store/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "store/StoreErrors.h"

namespace orvane {

FolderLock::FolderLock(const std::string& folder)
    : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    // A folder this user may search and write but not read (or one that is gone, whose store
    // steps will report that themselves) is no sign of another writer.
    if (fd_ < 0) {
        return;
    }
    int result = 0;
    do {
        result = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        return;
    }
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    if (error == EWOULDBLOCK) {
        throw StoreBusy();
    }
    // Anything else means this file system has no lock to give: ENOLCK, EOPNOTSUPP, EINVAL, or
    // EBADF from an NFS mount, whose emulated exclusive locks want a descriptor open for
    // writing, which a folder cannot have.
}

FolderLock::~FolderLock() {
    // Closing the only descriptor of the open folder releases its lock.
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

}  // namespace orvane
