// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "system/Descriptor.h"

// The door's locks: a lock file only its user can open, its advisory lock, and who holds it.
namespace orvane {

// Opens the lock file path for reading and writing: created exclusively (0600) when missing,
// never through a link, and taken only when it is a regular file of this user's that nobody
// else may open (0600 or narrower). Nothing, with error set (ENOENT when the folder is missing,
// EPERM for a file that is not this user's alone), when it cannot be had.
std::optional<Descriptor> OpenPrivateLockFile(const std::string& path, int& error);

// flock(LOCK_EX | LOCK_NB): 0, or the errno (EWOULDBLOCK while another holds it).
int TryLockExclusive(int fd);

// The process that holds the flock of file, as /proc/locks tells it; nothing when it holds
// none or it cannot be told.
std::optional<pid_t> FlockHolderOf(const FileIdentity& file);

// The executable pid runs, as the kernel knows it (/proc/PID/exe): nothing when it cannot be
// told (another user's process, one that ended).
std::optional<FileIdentity> ExecutableOf(pid_t pid);

// The folder of this process's own executable; empty when it cannot be told.
std::string OwnExecutableFolder();

}  // namespace orvane
