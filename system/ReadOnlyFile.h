// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// A file read at chosen offsets and never whole (a breach list of many gigabytes): opened
// read-only, closed on every path.
namespace orvane {

class ReadOnlyFile {
public:
    // Throws FileError, naming path, when it cannot be opened or is no regular file.
    explicit ReadOnlyFile(const std::string& path);
    // The file at path, or nothing when no file has that name.
    static std::optional<ReadOnlyFile> OpenIfPresent(const std::string& path);
    ~ReadOnlyFile();
    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&&) = delete;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    std::uint64_t Size() const { return size_; }
    // Up to count bytes from offset into data; fewer only at the file's end. Throws FileError.
    std::size_t ReadAt(std::uint64_t offset, char* data, std::size_t count) const;

private:
    ReadOnlyFile(int fd, std::string path);

    int fd_ = -1;
    std::string path_;
    std::uint64_t size_ = 0;
};

// True when path names a folder (links followed).
bool IsFolder(const std::string& path);

}  // namespace orvane
