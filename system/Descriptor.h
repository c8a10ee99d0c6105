// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "system/Files.h"

// The door's steps on open files. A Descriptor owns one open file and closes it on every path;
// the steps take the descriptor and the path they report failures on.
namespace orvane {

class Descriptor {
public:
    Descriptor() = default;
    // Adopts fd (-1: none).
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor();
    Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int Release();
    // Closes now: 0, or the errno of a failed close (EINTR counts as closed). The descriptor is
    // released whatever the answer, so it is never closed twice.
    int Close();

private:
    int fd_ = -1;
};

// open(2) with O_CLOEXEC added: the descriptor, or -1 with errno set. No fault seam: for
// callers that keep their own steps (a folder to lock, the terminal).
int OpenDescriptor(const std::string& path, int flags, mode_t mode = 0600);
// The same, throwing the FileError of path.
Descriptor OpenFile(const std::string& path, int flags, mode_t mode = 0600);
// Creates a new file (mode 0600) from pattern, whose last six characters "XXXXXX" are replaced
// with a tail that makes the name unused; pattern then names the file.
Descriptor CreateUniqueFile(std::string& pattern);
// A new file with no name in folder (O_TMPFILE), opened for writing; nothing, with error set,
// where the file system cannot make one (EOPNOTSUPP, EISDIR, EINVAL) or another step failed.
std::optional<Descriptor> CreateUnnamedFile(const std::string& folder, int& error);

// What the open file is; throws the FileError of path.
FileIdentity StatusOf(int fd, const std::string& path);
// The same, never failing.
std::optional<FileIdentity> IdentityOfDescriptor(int fd);

// Reads up to size bytes at the file's position (EINTR retried): 0 at the end.
std::size_t ReadSome(int fd, void* data, std::size_t size, const std::string& path);
// Reads up to size bytes at offset (EINTR retried): 0 at the end.
std::size_t ReadSomeAt(int fd, void* data, std::size_t size, std::uint64_t offset,
                       const std::string& path);
// Writes every byte at the file's position; a write that takes nothing fails with ENOSPC.
void WriteAllBytes(int fd, const void* data, std::size_t size, const std::string& path);
// Writes every byte at offset: false when the system took nothing (the disk is full), after
// what it did take.
bool WriteAllBytesAt(int fd, const void* data, std::size_t size, std::uint64_t offset,
                     const std::string& path);
// Flushes the file's content to the disk.
void SyncContent(int fd, const std::string& path);
// Cuts the file to size bytes.
void TruncateTo(int fd, std::uint64_t size, const std::string& path);
// A regular file of this user's that others may read or write narrowed to its owner's reading
// and writing.
void NarrowToOwner(int fd, const std::string& path);
// Clears O_NONBLOCK, so that a pipe is read as any file.
void MakeBlocking(int fd, const std::string& path);
// Back to the first byte; false when the file cannot seek (a pipe).
bool Rewind(int fd);
// Gives the open file fd the name target (linkat): 0, or the errno (EEXIST when a file holds
// the name). Never replaces anything.
int LinkDescriptor(int fd, const std::string& target);
// Gives the file existing the second name target: 0 or the errno; never replaces anything.
int LinkName(const std::string& existing, const std::string& target);
// Exchanges the files two names hold, atomically (renameat2 RENAME_EXCHANGE): 0 or the errno.
int ExchangeNames(const std::string& first, const std::string& second);

// For the terminal and signal handlers, async-signal-safe: one read(2) or write(2) as it is,
// errno kept.
ssize_t ReadOnce(int fd, void* data, std::size_t size);
ssize_t WriteOnce(int fd, const void* data, std::size_t size);

}  // namespace orvane
