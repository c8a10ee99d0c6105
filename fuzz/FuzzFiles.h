// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the file targets share: findings reported by abort and the folder their scratch folders
// go in. Whole-file reads and writes and the folders themselves are the tests' own
// (tests/support).
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace orvane::fuzz {

// Ends the run as a finding when condition does not hold.
inline void Check(const bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "finding: %s\n", what);
        std::abort();
    }
}

// Where scratch folders go: /dev/shm, in memory, when there is one; else the system's temporary
// folder. Every run writes its files anew.
inline std::filesystem::path ScratchParent() {
    return std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                     : std::filesystem::temp_directory_path();
}

}  // namespace orvane::fuzz
