// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The EFF long word list as Debian's diceware package ships it (lines of five dice, a tab and a
// word), read by the tests themselves: the oracle of the list built into the program.
#include <fstream>
#include <string>
#include <vector>

namespace orvane::test {

inline std::vector<std::string> DicewareWords(const char* path) {
    std::ifstream file(path);
    std::vector<std::string> words;
    std::string dice;
    std::string word;
    while (file >> dice >> word) {
        words.push_back(word);
    }
    return words;
}

}  // namespace orvane::test
