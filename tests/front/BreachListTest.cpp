// SPDX-License-Identifier: GPL-3.0-or-later
// The offline breach list: a file of HASH:COUNT lines ordered by hash, written by the test in
// HIBP's published form (upper case, CR LF) with the SHA-1 digests of known passwords (Botan's)
// amid a million random hashes, searched without being read whole; and the folder of range files.
#include "front/BreachList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "StoreOracle.h"
#include "store/StoreErrors.h"
#include "tests/support/Files.h"

namespace orvane::test {
namespace {

std::string Digest(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

struct Known {
    std::string password;  // UTF-8
    std::uint64_t count;
};
// "Caf\xC3\xA9" is hashed as UTF-8, the form the list is made from.
const std::vector<Known> kKnown = {
    {"password", 9545824}, {"letmein", 1}, {"Caf\xC3\xA9", 77}, {"Tr0ub4dor&3", 12}};

struct Line {
    std::string hash;
    std::uint64_t count;
};

// The known passwords' lines amid count random ones, sorted as HIBP sorts its file.
std::vector<Line> ListLines(const std::size_t count) {
    std::mt19937_64 random(29);
    std::vector<Line> lines;
    lines.reserve(count + kKnown.size());
    char hex[41];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(hex, sizeof hex, "%016llX%016llX%08llX",
                      static_cast<unsigned long long>(random()),
                      static_cast<unsigned long long>(random()),
                      static_cast<unsigned long long>(random() & 0xFFFFFFFFu));
        lines.push_back({hex, random() % 5000 + 1});
    }
    for (const Known& known : kKnown) {
        lines.push_back({Sha1Hex(known.password), known.count});
    }
    std::sort(lines.begin(), lines.end(),
              [](const Line& a, const Line& b) { return a.hash < b.hash; });
    return lines;
}

class BreachListTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder("orvane-breach");
        lines_ = new std::vector<Line>(ListLines(1000000));
        std::string text;
        text.reserve(lines_->size() * 52);
        for (const Line& line : *lines_) {
            text += line.hash + ":" + std::to_string(line.count) + "\r\n";
        }
        WriteBytes(*folder_ / "pwned-passwords-sha1-ordered-by-hash.txt", text);
    }
    static void TearDownTestSuite() {
        delete lines_;
        delete folder_;
    }
    static std::string ListPath() { return *folder_ / "pwned-passwords-sha1-ordered-by-hash.txt"; }

    static TempFolder* folder_;
    static std::vector<Line>* lines_;
};
TempFolder* BreachListTest::folder_ = nullptr;
std::vector<Line>* BreachListTest::lines_ = nullptr;

TEST_F(BreachListTest, FindsKnownPasswordsFirstAndLastLinesAndNothingElse) {
    const BreachList list(ListPath());
    EXPECT_FALSE(list.IsRangeFolder());
    for (const Known& known : kKnown) {
        SCOPED_TRACE(known.password);
        EXPECT_EQ(list.CountPassword(known.password), known.count);
    }
    // The file's first and last lines, and lines around its middle.
    for (const std::size_t at : {std::size_t{0}, std::size_t{1}, lines_->size() / 2,
                                 lines_->size() - 2, lines_->size() - 1}) {
        SCOPED_TRACE(at);
        const std::string digest = Digest((*lines_)[at].hash);
        EXPECT_EQ(list.Count(reinterpret_cast<const std::uint8_t*>(digest.data())),
                  (*lines_)[at].count);
    }
    // Hashes not in the file: below the first, above the last, one more than a line's hash,
    // passwords nobody put there.
    EXPECT_EQ(list.Count(reinterpret_cast<const std::uint8_t*>(std::string(20, '\0').data())), 0U);
    EXPECT_EQ(list.Count(reinterpret_cast<const std::uint8_t*>(std::string(20, '\xFF').data())),
              0U);
    std::string nextHex = (*lines_)[500000].hash;
    nextHex.back() =
        nextHex.back() == 'F' ? 'E' : (nextHex.back() == '9' ? 'A' : nextHex.back() + 1);
    if (nextHex != (*lines_)[500001].hash && nextHex != (*lines_)[499999].hash) {
        const std::string next = Digest(nextHex);
        EXPECT_EQ(list.Count(reinterpret_cast<const std::uint8_t*>(next.data())), 0U);
    }
    EXPECT_EQ(list.CountPassword("correct horse battery staple, not in the list"), 0U);
    EXPECT_EQ(list.CountPassword("Caf\xE9"), 0U);  // Windows-1252 bytes hash otherwise
}

TEST_F(BreachListTest, LowerCaseAndLineFeedsAndNoFinalLineBreakAreTakenToo) {
    const TempFolder folder("orvane-breach-small");
    std::string text;
    const std::vector<Line> lines = ListLines(3000);
    for (const Line& line : lines) {
        std::string hash = line.hash;
        std::transform(hash.begin(), hash.end(), hash.begin(),
                       [](const char c) { return static_cast<char>(std::tolower(c)); });
        text += hash + ":" + std::to_string(line.count) + "\n";
    }
    text.pop_back();
    WriteBytes(folder / "lower.txt", text);
    const BreachList list(folder / "lower.txt");
    for (const Known& known : kKnown) {
        EXPECT_EQ(list.CountPassword(known.password), known.count);
    }
    const std::string last = Digest(lines.back().hash);
    EXPECT_EQ(list.Count(reinterpret_cast<const std::uint8_t*>(last.data())), lines.back().count);
}

TEST_F(BreachListTest, MissingFilesAndFilesOutOfTheFormAreRefusedWithAMessage) {
    const TempFolder folder("orvane-breach-bad");
    try {
        const BreachList list(folder / "nowhere.txt");
        ADD_FAILURE() << "a missing file was taken";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), folder / "nowhere.txt" + ": File not found");
    }
    struct Case {
        const char* name;
        std::string text;
    };
    std::string unordered;
    for (const Line& line : ListLines(2000)) {
        unordered.insert(0, line.hash + ":" + std::to_string(line.count) + "\r\n");
    }
    const Case cases[] = {
        {"empty.txt", ""},
        {"accounts.csv", "name,account,password\r\nBank,bob,hunter2\r\n"},
        {"short-hash.txt", "5BAA61E4C9B93F3F0682250B6CF8331B7EE68FD:3\r\n"},
        {"no-count.txt", "5BAA61E4C9B93F3F0682250B6CF8331B7EE68FD8:\r\n"},
        {"ntlm.txt", "8846F7EAEE8FB117AD06BDD830B7586C:1\r\n"},
        // A range file's lines outside a range folder.
        {"lines.txt", "1E4C9B93F3F0682250B6CF8331B7EE68FD8:3\r\n"},
        {"by-prevalence.txt", unordered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(folder / c.name, c.text);
        try {
            const BreachList list(folder / c.name);
            ADD_FAILURE() << "taken";
        } catch (const BreachListRefused& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind(folder / c.name + ": ", 0), 0U) << message;
            EXPECT_NE(
                message.find(std::string(c.name) == "by-prevalence.txt" ? "not ordered by hash"
                                                                        : "Have I Been Pwned"),
                std::string::npos)
                << message;
        }
    }
    // A line broken in the middle of the file is refused where it is met: opening or searching.
    std::string broken;
    const std::vector<Line> lines = ListLines(20000);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        broken += (i == 9000 ? std::string("garbage") : lines[i].hash) + ":" +
                  std::to_string(lines[i].count) + "\r\n";
    }
    WriteBytes(folder / "broken.txt", broken);
    const std::string digest = Digest(lines[9001].hash);
    EXPECT_THROW(BreachList(folder / "broken.txt")
                     .Count(reinterpret_cast<const std::uint8_t*>(digest.data())),
                 BreachListRefused);
}

TEST_F(BreachListTest, RangeFolderIsSearchedByPrefixWithOrWithoutTxt) {
    const TempFolder folder("orvane-breach-range");
    // Each known password in its range file among random suffixes; "letmein"'s range file has a
    // bare name.
    std::mt19937 random(5);
    std::string someRangeFile;
    for (const Known& known : kKnown) {
        const std::string hash = Sha1Hex(known.password);
        std::vector<std::string> suffixes;
        for (int i = 0; i < 800; ++i) {
            char suffix[36];
            const auto draw = [&random] { return static_cast<unsigned>(random()); };
            std::snprintf(suffix, sizeof suffix, "%08X%08X%08X%08X%03X", draw(), draw(), draw(),
                          draw(), draw() & 0xFFFu);
            suffixes.push_back(std::string(suffix) + ":" + std::to_string(random() % 100 + 1));
        }
        suffixes.push_back(hash.substr(5) + ":" + std::to_string(known.count));
        std::sort(suffixes.begin(), suffixes.end());
        std::string text;
        for (const std::string& line : suffixes) {
            text += line + "\r\n";
        }
        const std::string name = hash.substr(0, 5) + (known.password == "letmein" ? "" : ".txt");
        WriteBytes(folder / name, text);
        someRangeFile = folder / name;
    }
    const BreachList list(folder.path());
    EXPECT_TRUE(list.IsRangeFolder());
    for (const Known& known : kKnown) {
        SCOPED_TRACE(known.password);
        EXPECT_EQ(list.CountPassword(known.password), known.count);
    }
    // One of its range files stands for the folder.
    const BreachList byFile(someRangeFile);
    EXPECT_TRUE(byFile.IsRangeFolder());
    EXPECT_EQ(byFile.CountPassword("password"), 9545824U);
    // A password whose range file is not there: the folder is incomplete, said so.
    try {
        list.CountPassword("a password of no range file here");
        ADD_FAILURE() << "an incomplete folder was taken";
    } catch (const BreachListRefused& e) {
        EXPECT_NE(std::string(e.what()).find("range file is missing"), std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace orvane::test
