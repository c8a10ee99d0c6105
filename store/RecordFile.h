#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "store/Record.h"
#include "store/StoreErrors.h"

namespace orvane {

// The message the user is shown for errno errorNumber from a step on path. ENOENT names a
// missing file only when path's folder exists; otherwise the name itself is at fault. An errno
// without a message of its own gives "I/O error N: " and words for it.
std::string FileErrorMessage(int errorNumber, const std::string& path);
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
    Truncate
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

// What the installed fault hook answers for a step on path (0 without a hook), for file steps
// taken outside this layer.
int InjectedFault(FileStep step, const std::string& path);

// True when a file (of any kind) of that name exists. Never fails.
bool FileExists(const std::string& path);
// Deletes a closed file.
void EraseFile(const std::string& path);
// Fails ("File access denied") when a file of that name exists that its user may not write.
void CheckMayWrite(const std::string& path);
// Deletes whatever holds the name (a link itself, never the file it points to); nothing when
// the name is free.
void EraseIfPresent(const std::string& path);
// Renames a closed file; an existing file of the new name is replaced atomically.
void RenameFile(const std::string& from, const std::string& to);
// Makes the folder's entries (a rename, a new file) durable.
void SyncFolder(const std::string& folder);
// The folder part of path: "." for a bare name, "/" for a name in the root.
std::string FolderOf(const std::string& path);
// The file path names once every symbolic link is followed, even to a file that does not exist
// yet; path itself when it is no link, or when its links go round in a loop.
std::string ResolveLinks(const std::string& path);

// A file of 768-byte records, opened for reading and writing. The destructor closes a file
// that is still open, so every path closes it; only Close() reports a failure of closing.
//
// Reading goes through a read-ahead buffer of whole records, and the end test compares the
// position with the size last seen, asking the system again only when that size is reached:
// a sequential pass costs the unsealing of its fields, not two system calls per record. The
// file is shared and not locked; a change by another program during a pass shows at the
// latest as a short read ("Read beyond end of file"), never as a record made of two versions.
// The beginning of every name CreateUnique makes.
inline constexpr const char* kUniqueNamePrefix = ".orvane-";

class RecordFile {
public:
    RecordFile() = default;
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Opens an existing file for reading and writing; position 0.
    void OpenExisting(const std::string& path);
    // Opens an existing file for reading alone (a file to copy from, which may be read-only).
    // Opening never waits: a pipe without a writer opens at once (IsRegular() tells).
    void OpenForReading(const std::string& path);
    // Creates the file (mode 0600) or truncates an existing one; position 0.
    void Create(const std::string& path);
    // Creates a new file (mode 0600); fails when anything, a link included, holds the name.
    void CreateExclusive(const std::string& path);
    // Creates a new file (mode 0600) in folder under a name nobody else uses: kUniqueNamePrefix
    // and a unique tail. path() then names it.
    void CreateUnique(const std::string& folder);
    // True when the position is at or beyond the file's size in bytes.
    bool AtEnd();
    // Reads the next 768 bytes; fewer than 768 left fails with "Read beyond end of file".
    void ReadRecord(AccountRecord& record);
    // The same, without the copy: the record is read in place in the read-ahead buffer and
    // stays valid until the next call on this file.
    const AccountRecord& NextRecord();
    // Writes 768 bytes at the position; a short write fails with "Disk full".
    void WriteRecord(const AccountRecord& record);
    // Whole records in the file: its size divided by 768, rounded down.
    std::uint64_t RecordCount();
    // The file's size in bytes.
    std::uint64_t ByteSize() { return Size(); }
    // Position := 768 * index.
    void Seek(std::uint64_t index);
    // Flushes the file's content to the disk (nothing for a device or a pipe).
    void Sync();
    // Cuts the file back to its first `records` records (nothing for a device or a pipe).
    void Truncate(std::uint64_t records);
    // Narrows a regular file that others may read or write to its owner's reading and writing
    // (0600): records are for the owner alone, whatever made the file wider.
    void KeepPrivate();
    void Close();

    bool IsOpen() const { return fd_ >= 0; }
    // False for a device, a pipe or a folder.
    bool IsRegular() const { return regular_; }
    const std::string& path() const { return path_; }

private:
    void Open(const std::string& path, int flags, FileStep step);
    void Adopt(int fd, const std::string& path, FileStep step);
    std::uint64_t Size();
    void FillBuffer();

    int fd_ = -1;
    bool regular_ = false;
    std::uint64_t position_ = 0;
    std::uint64_t knownSize_ = 0;       // the size last seen; the end is checked anew when reached
    std::vector<std::uint8_t> buffer_;  // bytes read ahead from bufferStart_
    std::uint64_t bufferStart_ = 0;
    std::size_t bufferFill_ = 0;
    std::string path_;
};

}  // namespace orvane
