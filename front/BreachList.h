// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/StoreErrors.h"
#include "system/ReadOnlyFile.h"

// An offline list of breached passwords as Have I Been Pwned publishes it, looked up without
// reading it whole: either one file of "HASH:COUNT" lines (SHA-1, 40 hex digits) ordered by
// hash, searched by halving; or a folder of range files named by the first five hex digits
// ("XXXXX.txt", or bare "XXXXX"), each of "SUFFIX:COUNT" lines for the other 35. Letter case
// of the hex digits does not matter; lines may end in CR LF.
namespace orvane {

// A breach list that is not in either form, or not ordered by hash: nothing was looked up.
class BreachListRefused : public InputRefused {
public:
    using InputRefused::InputRefused;
};

class BreachList {
public:
    // Opens the list at path: the file ordered by hash, the folder of range files, or one range
    // file (which stands for its folder). Throws FileError when path cannot be read, and
    // BreachListRefused, with a message naming path, when the file is not such a list.
    explicit BreachList(const std::string& path);

    // How often a password with this SHA-1 digest (20 bytes) was seen in breaches; 0 when the
    // list does not hold it. A range file missing from the folder, or a line out of the form
    // met on the way, throws BreachListRefused.
    std::uint64_t Count(const std::uint8_t* digest) const;
    // The same for a password in UTF-8 (the bytes HIBP hashes).
    std::uint64_t CountPassword(const std::string& password) const;

    // The file or folder looked up.
    const std::string& Path() const { return path_; }
    bool IsRangeFolder() const { return !sorted_.has_value(); }

private:
    std::uint64_t CountSorted(const std::string& hex) const;
    std::uint64_t CountInRange(const std::string& hex) const;
    // Reads lines spread evenly over the sorted file into index_, refusing a file whose lines
    // are not in order there.
    void BuildIndex();

    // A line of the sorted file, kept so that a search starts between two of them.
    struct Sample {
        std::array<char, 40> hash{};  // upper case
        std::uint64_t start = 0;      // where the line starts
        std::uint64_t end = 0;        // where the next one starts
        std::uint64_t count = 0;
    };

    std::string path_;
    std::optional<ReadOnlyFile> sorted_;
    std::vector<Sample> index_;
};

}  // namespace orvane
