// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Files for tests, benchmarks and fuzz targets: a temporary folder, whole-file reads and writes,
// and the count of open descriptors. Header-only and free of the program's libraries, so that
// builds without the tests (benchmarks, fuzz targets) can use it as well.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::test {

// A fresh folder, removed with everything in it. Its name is prefix followed by a unique tail;
// it lies in parent, or in the system's temporary folder when parent is empty.
class TempFolder {
public:
    explicit TempFolder(std::string_view prefix = "orvane-test",
                        const std::filesystem::path& parent = {}) {
        const std::filesystem::path where =
            parent.empty() ? std::filesystem::temp_directory_path() : parent;
        std::string pattern = (where / prefix).string() + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder in " + where.string());
        }
        path_ = std::move(pattern);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // The path of name inside the folder.
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
};

// The bytes of the file at path, or nothing when it cannot be read.
inline std::optional<std::string> TryReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

// The bytes of the file at path; throws std::runtime_error when it cannot be read.
inline std::string ReadBytes(const std::filesystem::path& path) {
    std::optional<std::string> bytes = TryReadBytes(path);
    if (!bytes) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return std::move(*bytes);
}

// Makes the file at path hold exactly bytes; throws std::runtime_error when it cannot.
inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// The names of the entries of folder, sorted.
inline std::vector<std::string> FileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The descriptors open in this process (to show that failures close their files).
inline int OpenDescriptorCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

}  // namespace orvane::test
