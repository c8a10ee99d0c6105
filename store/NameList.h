// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

// The names of a store in file order, plain text: every byte they leave behind is wiped, when
// the list grows and when it goes.
class NameList {
public:
    NameList() = default;
    ~NameList();
    NameList(const NameList&) = delete;
    NameList& operator=(const NameList&) = delete;

    // Takes name's bytes, with the place of its record in the file, and leaves name wiped.
    void Append(std::string& name, std::uint64_t record);
    const std::vector<std::string>& names() const { return names_; }
    // The place of each name's record, in the same order.
    const std::vector<std::uint64_t>& records() const { return records_; }
    std::size_t size() const { return names_.size(); }

private:
    std::vector<std::string> names_;
    std::vector<std::uint64_t> records_;
};

}  // namespace orvane
