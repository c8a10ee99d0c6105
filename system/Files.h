// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "system/FileError.h"

// The door's steps on names: what a file is, erasing, renaming, folders and links. Every step of
// the program that talks to the file system goes through system/, under one fault seam.
namespace orvane {

// The message the user is shown for errno errorNumber from a step on path. ENOENT names a
// missing file only when path's folder exists; otherwise the name itself is at fault. An errno
// without a message of its own gives "I/O error N: " and words for it.
std::string FileErrorMessage(int errorNumber, const std::string& path);
// Throws the FileError of errorNumber on path, carrying path.
[[noreturn]] void ThrowFileError(int errorNumber, const std::string& path);

// Every step of the file layer that talks to the system.
enum class FileStep {
    Open,
    Create,
    Size,
    Read,
    Write,
    Seek,
    Sync,
    Close,
    Erase,
    Rename,
    SyncFolder,
    Truncate,
    Link
};

// Test seam: called before each step with the step and its path. It answers 0 to let the step
// run, or an errno with which the step then fails as if the system had refused it. The program
// never installs one; tests (and fault-injection runs) do, through ScopedFileFault.
using FileFaultHook = std::function<int(FileStep step, const std::string& path)>;

class ScopedFileFault {
public:
    explicit ScopedFileFault(FileFaultHook hook);
    ~ScopedFileFault();
    ScopedFileFault(const ScopedFileFault&) = delete;
    ScopedFileFault& operator=(const ScopedFileFault&) = delete;

private:
    FileFaultHook previous_;
};

// What the installed fault hook answers for a step on path (0 without a hook).
int InjectedFault(FileStep step, const std::string& path);
// Throws the injected fault of step on path, when there is one.
void FailIfInjected(FileStep step, const std::string& path);

// The beginning of every unique name the program makes for a file of its own.
inline constexpr const char* kUniqueNamePrefix = ".orvane-";

// Which file a name leads to: the same device and inode is the same file, whatever its name.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    uid_t owner = 0;
    std::uint64_t size = 0;
    std::uint64_t links = 0;
    // When the file was made, where the file system keeps it (0 and 0 where it does not): an
    // inode number a removed file had is given again, its birth time never.
    std::int64_t bornSeconds = 0;
    std::uint32_t bornNanoseconds = 0;

    bool IsRegular() const;
    bool IsFolder() const;
    bool IsLink() const;
    bool SameFileAs(const FileIdentity& other) const {
        return device == other.device && inode == other.inode;
    }
    // The same file and the same birth: the very file, not another one given a removed file's
    // inode since.
    bool SameBirthAs(const FileIdentity& other) const {
        return SameFileAs(other) && bornSeconds == other.bornSeconds &&
               bornNanoseconds == other.bornNanoseconds;
    }
};

// What holds path, every link followed (or, with followLinks false, the link itself); nothing
// when no file holds it or it cannot be reached. Never fails.
std::optional<FileIdentity> IdentityOf(const std::string& path, bool followLinks = true);

// True when a file (of any kind) of that name exists. Never fails.
bool FileExists(const std::string& path);
// True when path leads to a regular file (through links).
bool IsRegularFileAt(const std::string& path);
// Deletes a closed file.
void EraseFile(const std::string& path);
// Fails ("File access denied") when a file of that name exists that its user may not write.
void CheckMayWrite(const std::string& path);
// True when this process may write the file path leads to.
bool MayWriteFile(const std::string& path);
// True when this process may create and remove names in folder.
bool MayWriteFolder(const std::string& folder);
// Deletes whatever holds the name (a link itself, never the file it points to); nothing when
// the name is free.
void EraseIfPresent(const std::string& path);
// Deletes the name without a word (no fault seam, no failure): for a temporary on a path that
// is already failing, or a signal's cleanup.
void EraseQuietly(const std::string& path);
// Renames a closed file; an existing file of the new name is replaced atomically.
void RenameFile(const std::string& from, const std::string& to);
// Makes the folder's entries (a rename, a new file) durable.
void SyncFolder(const std::string& folder);
// The folder part of path: "." for a bare name, "/" for a name in the root.
std::string FolderOf(const std::string& path);
// The file path names once every symbolic link is followed, even to a file that does not exist
// yet; path itself when it is no link, or when its links go round in a loop.
std::string ResolveLinks(const std::string& path);
// Makes folder with mode; false when it could not be made (it may exist already: errno says).
bool MakeFolder(const std::string& folder, mode_t mode);
// Sets path's mode; false when the system refused.
bool SetMode(const std::string& path, mode_t mode);
// The names in folder (neither "." nor ".."); none when it cannot be listed.
std::vector<std::string> NamesIn(const std::string& folder);

}  // namespace orvane
