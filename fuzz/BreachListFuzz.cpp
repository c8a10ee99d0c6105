// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a breach list file: opening it ends normally or refuses it (BreachListRefused),
// and a list that opens answers each look-up or refuses the list. Where the bytes are a whole
// list ordered by hash (checked here line by line, letter case aside), every line's hash is
// found with its count and a hash of no line is not found: the search agrees with a plain scan.
// Any other error, a crash, a hang or a sanitizer report is a finding.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "front/BreachList.h"
#include "tests/support/Files.h"

namespace {

using namespace orvane;
using fuzz::Check;

const std::string& File() {
    static const test::TempFolder folder("orvane-fuzz-breach", fuzz::ScratchParent());
    static const std::string file = folder / "list.txt";
    return file;
}

struct Line {
    std::string hash;  // upper case
    std::uint64_t count = 0;
};

// The lines of a well-formed list (40 hex digits, a colon, a count of 1 to 19 digits, LF or
// CR LF, the last break optional), or nothing.
std::optional<std::vector<Line>> WellFormed(const std::string& bytes) {
    std::vector<Line> lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\n', at);
        std::string text = bytes.substr(at, end == std::string::npos ? end : end - at);
        at = end == std::string::npos ? bytes.size() : end + 1;
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        if (text.size() < 42 || text.size() > 60 || text[40] != ':') {
            return std::nullopt;
        }
        Line line;
        for (std::size_t i = 0; i < 40; ++i) {
            if (!std::isxdigit(static_cast<unsigned char>(text[i]))) {
                return std::nullopt;
            }
            line.hash += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
        }
        const std::string digits = text.substr(41);
        if (digits.size() > 19 || !std::all_of(digits.begin(), digits.end(),
                                               [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        line.count = std::stoull(digits);
        lines.push_back(line);
    }
    return lines;
}

std::string Digest(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i < 40; i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, const std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    test::WriteBytes(File(), bytes);
    std::optional<BreachList> list;
    try {
        list.emplace(File());
    } catch (const BreachListRefused&) {
        return 0;
    }
    const std::optional<std::vector<Line>> lines = WellFormed(bytes);
    const bool ordered =
        lines && !lines->empty() &&
        std::is_sorted(lines->begin(), lines->end(),
                       [](const Line& a, const Line& b) { return a.hash < b.hash; }) &&
        std::adjacent_find(lines->begin(), lines->end(), [](const Line& a, const Line& b) {
            return a.hash == b.hash;
        }) == lines->end();
    std::vector<std::string> targets;
    if (lines) {
        for (const Line& line : *lines) {
            targets.push_back(line.hash);
        }
    }
    targets.push_back(std::string(40, '0'));
    targets.push_back(std::string(40, 'F'));
    targets.push_back("5BAA61E4C9B93F3F0682250B6CF8331B7EE68FD8");
    for (const std::string& target : targets) {
        const std::string digest = Digest(target);
        try {
            const std::uint64_t count =
                list->Count(reinterpret_cast<const std::uint8_t*>(digest.data()));
            if (ordered) {
                const auto line = std::find_if(lines->begin(), lines->end(),
                                               [&](const Line& l) { return l.hash == target; });
                Check(count == (line == lines->end() ? 0 : line->count),
                      "the search disagrees with a plain scan of an ordered list");
            }
        } catch (const BreachListRefused&) {
            Check(!ordered, "a well-formed list ordered by hash was refused");
        }
    }
    return 0;
}
