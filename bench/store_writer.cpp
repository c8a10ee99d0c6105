// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the store of the open benchmark through the independent oracle (Botan's Twofish and
// SHA-1, a textbook Base64), never through the program's own sealing:
//   store_writer COUNT PASSWORD FOLDER
// makes FOLDER/data.dat with COUNT accounts sealed under PASSWORD's key text and prints the
// bytes of all names together, the measure of what a list of them holds.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "StoreOracle.h"

namespace {

// Names as people give them: 6 to 30 characters of letters, digits and a little punctuation,
// drawn from a fixed seed so that every run measures the same store.
std::string RandomText(std::mt19937& random) {
    static constexpr std::string_view kCharacters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .-_@";
    std::uniform_int_distribution<std::size_t> length(6, 30);
    std::uniform_int_distribution<std::size_t> pick(0, kCharacters.size() - 1);
    std::string text(length(random), ' ');
    for (char& c : text) {
        c = kCharacters[pick(random)];
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) try {
    if (argc != 4) {
        std::fprintf(stderr, "usage: store_writer COUNT PASSWORD FOLDER\n");
        return 2;
    }
    const auto count = static_cast<std::size_t>(std::stoull(argv[1]));
    const std::string keyText = orvane::test::ReferenceKeyText(argv[2]);
    std::mt19937 random(20261216);
    std::vector<orvane::test::ReferenceAccount> accounts;
    accounts.reserve(count);
    std::uint64_t nameBytes = 0;
    for (std::size_t i = 0; i < count; ++i) {
        accounts.push_back({RandomText(random), RandomText(random), RandomText(random)});
        nameBytes += accounts.back().name.size();
    }
    const std::string bytes = orvane::test::ReferencePackStore(accounts, keyText);
    std::ofstream out(std::string(argv[3]) + "/data.dat", std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "store_writer: cannot write %s/data.dat\n", argv[3]);
        return 1;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(nameBytes));
    return 0;
} catch (const std::exception& failure) {
    std::fprintf(stderr, "store_writer: %s\n", failure.what());
    return 1;
}
