#pragma once

// What the file targets share: findings reported by abort, a scratch folder of their own and
// whole-file reads and writes through plain descriptors (no stream state between runs).
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace orvane::fuzz {

// Ends the run as a finding when condition does not hold.
inline void Check(const bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "finding: %s\n", what);
        std::abort();
    }
}

// The folder made by MakeScratchFolder.
inline std::string& ScratchFolder() {
    static std::string folder;
    return folder;
}

// Makes the scratch folder (in memory, tmpfs, when there is one), removed at exit.
inline const std::string& MakeScratchFolder(const char* name) {
    std::string pattern = std::filesystem::is_directory("/dev/shm")
                              ? "/dev/shm"
                              : std::filesystem::temp_directory_path().string();
    pattern += "/" + std::string(name) + "-XXXXXX";
    Check(::mkdtemp(pattern.data()) != nullptr, "cannot make the scratch folder");
    ScratchFolder() = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(ScratchFolder(), ignored);
    });
    return ScratchFolder();
}

// Writes path with bytes; with stamp, gives it that access and modification time.
inline void WriteWholeFile(const std::string& path, const std::string& bytes,
                           const timespec* stamp = nullptr) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Check(fd >= 0, "cannot write a file");
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        Check(n > 0, "cannot write a file");
        done += static_cast<std::size_t>(n);
    }
    if (stamp != nullptr) {
        const timespec times[2] = {*stamp, *stamp};
        Check(::futimens(fd, times) == 0, "cannot set the time of a file");
    }
    ::close(fd);
}

// The bytes of path, or nothing when it cannot be opened.
inline std::optional<std::string> ReadWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string bytes;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

}  // namespace orvane::fuzz
