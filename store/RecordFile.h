// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/Record.h"
#include "store/StoreErrors.h"
#include "system/Files.h"

namespace orvane {

// A file of 768-byte records, opened for reading and writing. The destructor closes a file
// that is still open, so every path closes it; only Close() reports a failure of closing.
//
// Reading goes through a read-ahead buffer of whole records, and the end test compares the
// position with the size last seen, asking the system again only when that size is reached:
// a sequential pass costs the unsealing of its fields, not two system calls per record. The
// file is shared and not locked; a change by another program during a pass shows at the
// latest as a short read ("Read beyond end of file"), never as a record made of two versions.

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
    // (system/Files.h) and a unique tail. path() then names it.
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
