// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/Descriptor.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace orvane {

// Reached with an open file only when an error is already on its way out, or for a file whose
// close reports nothing the user could act on.
Descriptor::~Descriptor() {
    // A negative fd_ means nothing is owned, either from the start or since Release() or Close()
    // gave it up, so there is nothing to close.
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    // Without this check a self-move would close the file and then keep its dead number as if it
    // were open.
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        // The file held before is closed by now and its close result dropped; other is left with
        // -1, so just one of the two objects closes the new one.
        fd_ = other.Release();
    }
    return *this;
}

int Descriptor::Release() {
    return std::exchange(fd_, -1);
}

int Descriptor::Close() {
    // Ownership ends before the close is tried. If fd_ kept the number, the destructor would close
    // it again, by which time another open might have been given the same number.
    const int fd = Release();
    if (fd < 0) {
        return 0;
    }
    // Linux has already freed the descriptor when close reports EINTR, so it counts as success and
    // is not retried. EIO, by contrast, is returned as EIO.
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

int OpenDescriptor(const std::string& path, const int flags, const mode_t mode) {
    // O_CLOEXEC is set in the open itself, which leaves no moment when a program started by
    // another thread could inherit the file. The kernel uses mode just when a file is created, and
    // the umask still applies to it.
    return ::open(path.c_str(), flags | O_CLOEXEC, mode);
}

Descriptor OpenFile(const std::string& path, const int flags, const mode_t mode) {
    Descriptor fd(OpenDescriptor(path, flags, mode));
    if (!fd.IsOpen()) {
        // errno still belongs to the open here, because wrapping the number and testing it make no
        // system call.
        ThrowFileError(errno, path);
    }
    return fd;
}

Descriptor CreateUniqueFile(std::string& pattern) {
    // mkostemp creates exclusively, with mode 0600, and tries other names while one is taken.
    Descriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
    // mkostemp needs the six X characters at the end and fails with EINVAL otherwise. It edits the
    // string in place, which is why the caller's own pattern is passed and not a copy.
    if (!fd.IsOpen()) {
        ThrowFileError(errno, pattern);
    }
    return fd;
}

std::optional<Descriptor> CreateUnnamedFile(const std::string& folder, int& error) {
    // O_TMPFILE takes the folder as its path. O_EXCL is left out because it would forbid naming
    // the file later, as LinkDescriptor does; a file that is never linked vanishes when it is
    // closed.
    Descriptor fd(OpenDescriptor(folder, O_TMPFILE | O_WRONLY, 0600));
    if (!fd.IsOpen()) {
        error = errno;
        return std::nullopt;
    }
    error = 0;
    return fd;
}

FileIdentity StatusOf(const int fd, const std::string& path) {
    const std::optional<FileIdentity> identity = IdentityOfDescriptor(fd);
    if (!identity) {
        // A failed statx leaves its errno behind, and that becomes the code of the error.
        ThrowFileError(errno, path);
    }
    return *identity;
}

std::size_t ReadSome(const int fd, void* data, const std::size_t size, const std::string& path) {
    for (;;) {
        const ssize_t got = ::read(fd, data, size);
        // A count smaller than size is a normal answer, so a caller that needs an exact amount has
        // to call again.
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        // EINTR means the signal came before any byte was read, so trying again loses nothing.
        if (errno != EINTR) {
            ThrowFileError(errno, path);
        }
    }
}

std::size_t ReadSomeAt(const int fd, void* data, const std::size_t size, const std::uint64_t offset,
                       const std::string& path) {
    for (;;) {
        // pread neither uses nor moves the file's position, so it can be mixed with ReadSome on
        // the same descriptor. A pipe fails here with ESPIPE.
        const ssize_t got = ::pread(fd, data, size, static_cast<off_t>(offset));
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            ThrowFileError(errno, path);
        }
    }
}

void WriteAllBytes(const int fd, const void* data, std::size_t size, const std::string& path) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The system may take less than it was offered: if 4 of 10 bytes are written, the pointer
    // moves on by 4 and the next round offers the remaining 6. A size of 0 writes nothing and
    // succeeds.
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        // This has to come before the test below, which would turn an interrupted write into an
        // error.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A write that returns 0 sets no errno, so ENOSPC is supplied and the user sees the
            // disk full message.
            ThrowFileError(written < 0 ? errno : ENOSPC, path);
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

bool WriteAllBytesAt(const int fd, const void* data, const std::size_t size,
                     const std::uint64_t offset, const std::string& path) {
    const auto* const bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        // Memory and file advance together through done: with offset 100 and size 10, a first
        // write of 4 bytes is followed by one of 6 bytes at 104.
        const ssize_t count =
            ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowFileError(errno, path);
        }
        if (count == 0) {
            return false;
        }
        done += static_cast<std::size_t>(count);
    }
    return true;
}

void SyncContent(const int fd, const std::string& path) {
    if (::fsync(fd) != 0) {
        ThrowFileError(errno, path);
    }
}

void TruncateTo(const int fd, const std::uint64_t size, const std::string& path) {
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        ThrowFileError(errno, path);
    }
}

void NarrowToOwner(const int fd, const std::string& path) {
    // The mode is changed just when the file is regular, belongs to the effective user and has
    // some group or other bit. 0644 becomes 0600 and 0750 loses its execute bit too, while 0700
    // stays as it is.
    const FileIdentity identity = StatusOf(fd, path);
    // Another user's file this one may write (written in place) keeps its owner's mode.
    if (identity.IsRegular() && identity.owner == ::geteuid() &&
        (identity.mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        ThrowFileError(errno, path);
    }
}

void MakeBlocking(const int fd, const std::string& path) {
    // F_SETFL replaces the status flags as a whole, so they are read first and written back with
    // the one bit cleared. They belong to the open file, so duplicates of the descriptor see the
    // change as well.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ThrowFileError(errno, path);
    }
}

bool Rewind(const int fd) {
    return ::lseek(fd, 0, SEEK_SET) == 0;
}

int LinkDescriptor(const int fd, const std::string& target) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // The /proc entry is itself a link to the open file. AT_SYMLINK_FOLLOW makes linkat name that
    // file; without it the link would be attempted on the /proc entry.
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    // Without /proc, AT_EMPTY_PATH does the same (for a privileged process).
    if (errno != ENOENT || FileExists("/proc/self/fd")) {
        // ENOENT while /proc is there has another cause, such as a missing folder in target, so it
        // is reported and the second way is not tried.
        return errno;
    }
    return ::linkat(fd, "", AT_FDCWD, target.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

int LinkName(const std::string& existing, const std::string& target) {
    // With no flags, a symbolic link at existing is itself given the second name, not the file it
    // points to.
    return ::linkat(AT_FDCWD, existing.c_str(), AT_FDCWD, target.c_str(), 0) == 0 ? 0 : errno;
}

int ExchangeNames(const std::string& first, const std::string& second) {
    // Both names must exist already, since an exchange with a free name fails with ENOENT.
    return ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0
               ? 0
               : errno;
}

ssize_t ReadOnce(const int fd, void* data, const std::size_t size) {
    // There is no retry and no exception here: a signal handler may not allocate or throw, so the
    // caller sees EINTR and short counts itself.
    return ::read(fd, data, size);
}

ssize_t WriteOnce(const int fd, const void* data, const std::size_t size) {
    return ::write(fd, data, size);
}

}  // namespace orvane
