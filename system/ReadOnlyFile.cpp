// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/ReadOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "system/FileError.h"
#include "system/Files.h"

namespace orvane {

namespace {

// Opens a regular file and serves reads at given offsets from its descriptor. Both ways of opening
// by path end in the private constructor, which checks the file's type and records its size once,
// so Size() does not follow later growth. Failed system calls on this path leave through Fail as a
// FileError.
[[noreturn]] void Fail(const int error, const std::string& path) {
    throw FileError(error, path + ": " + FileErrorMessage(error, path));
}

}  // namespace

// Takes ownership of fd at once. The destructor does not run for an object whose constructor
// throws, so each failure branch closes fd itself.
ReadOnlyFile::ReadOnlyFile(const int fd, std::string path) : fd_(fd), path_(std::move(path)) {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        // Saved first, since close may overwrite errno.
        const int error = errno;
        ::close(fd_);
        Fail(error, path_);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd_);
        // A folder or a device is no list of lines that can be searched.
        Fail(S_ISDIR(info.st_mode) ? EISDIR : EINVAL, path_);
    }
    size_ = static_cast<std::uint64_t>(info.st_size);
}

ReadOnlyFile::ReadOnlyFile(const std::string& path)
    : ReadOnlyFile(
          [&path] {
              FailIfInjected(FileStep::Open, path);
              // Without O_NONBLOCK, opening a pipe that has no writer would wait here and never
              // reach the type check.
              const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
              if (fd < 0) {
                  Fail(errno, path);
              }
              return fd;
          }(),
          path) {}

std::optional<ReadOnlyFile> ReadOnlyFile::OpenIfPresent(const std::string& path) {
    FailIfInjected(FileStep::Open, path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Only a missing name counts as absent; a refused permission, for example, still throws.
        if (errno == ENOENT) {
            return std::nullopt;
        }
        Fail(errno, path);
    }
    return ReadOnlyFile(fd, path);
}

// The source is left with -1, so its destructor closes nothing and the descriptor has one owner.
ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), size_(other.size_) {}

ReadOnlyFile::~ReadOnlyFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::size_t ReadOnlyFile::ReadAt(const std::uint64_t offset, char* const data,
                                 const std::size_t count) const {
    FailIfInjected(FileStep::Read, path_);
    std::size_t done = 0;
    // One pread may give less than asked. With offset 100 and count 10, a first read of 4 bytes is
    // followed by a request for 6 at offset 104.
    while (done < count) {
        const ssize_t got =
            ::pread(fd_, data + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail(errno, path_);
        }
        // Zero means the end of the file, so an offset at or past it returns 0 rather than
        // failing.
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace orvane
