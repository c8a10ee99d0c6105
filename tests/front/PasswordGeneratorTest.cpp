// SPDX-License-Identifier: GPL-3.0-or-later
// Generated passwords: 10,000 of each kind checked for their length, their classes, the
// characters left out and the character set; no two alike; every character as likely as any
// other (a modulo bias would make some half as likely again as the rest).
#include "front/PasswordGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "tests/support/DicewareList.h"

namespace orvane {
namespace {

constexpr int kCount = 10'000;

const std::string kLower = "abcdefghijklmnopqrstuvwxyz";
const std::string kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::string kDigits = "0123456789";
const std::string kSymbols = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";

bool HasAny(const std::string& text, const std::string& members) {
    return text.find_first_of(members) != std::string::npos;
}

struct Kind {
    const char* what;
    PasswordRules rules;
    // The characters that may appear, and the groups of which one must.
    std::string allowed;
    std::vector<std::string> required;
    bool distinct;  // long enough that two alike would be a fault
};

std::string Without(std::string text, const std::string& gone) {
    text.erase(std::remove_if(text.begin(), text.end(),
                              [&gone](char c) { return gone.find(c) != std::string::npos; }),
               text.end());
    return text;
}

TEST(PasswordGenerator, TenThousandPasswordsOfEachKindKeepTheirRules) {
    const std::string confusable = "0O1lI|";
    const std::vector<Kind> kinds = {
        {"default",
         {},
         kLower + kUpper + kDigits + kSymbols,
         {kLower, kUpper, kDigits, kSymbols},
         true},
        {"as short as its classes",
         {4, true, true, true, true, {}},
         kLower + kUpper + kDigits + kSymbols,
         {kLower, kUpper, kDigits, kSymbols},
         false},
        {"letters and digits, confusables out",
         {16, true, true, true, false, QString::fromLatin1(confusable.c_str())},
         Without(kLower + kUpper + kDigits, confusable),
         {Without(kLower, confusable), Without(kUpper, confusable), Without(kDigits, confusable)},
         true},
        {"letters alone, a field's length",
         {189, true, true, false, false, {}},
         kLower + kUpper,
         {kLower, kUpper},
         true},
        {"upper case and digits alone",
         {24, false, true, true, false, {}},
         kUpper + kDigits,
         {kUpper, kDigits},
         true},
        {"lower case alone", {20, true, false, false, false, {}}, kLower, {kLower}, true},
        {"every lower-case letter excluded",
         {12, true, true, true, true, QString::fromLatin1(kLower.c_str())},
         kUpper + kDigits + kSymbols,
         {kUpper, kDigits, kSymbols},
         true},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        std::set<std::string> seen;
        for (int i = 0; i < kCount; ++i) {
            const std::string password = GeneratePassword(kind.rules).str();
            ASSERT_EQ(password.size(), kind.rules.length);
            for (const char c : password) {
                // Printable ASCII: the same byte in Windows-1252, and no space.
                ASSERT_TRUE(c > 0x20 && c < 0x7F) << static_cast<int>(c);
                ASSERT_NE(kind.allowed.find(c), std::string::npos) << password;
            }
            for (const std::string& members : kind.required) {
                ASSERT_TRUE(HasAny(password, members)) << password << " lacks one of " << members;
            }
            seen.insert(password);
        }
        if (kind.distinct) {
            EXPECT_EQ(seen.size(), static_cast<std::size_t>(kCount)) << "two passwords alike";
        }
    }
}

TEST(PasswordGenerator, EveryCharacterOfAClassIsAsLikelyAsAnyOther) {
    // 200,000 characters over 94. Within a class every character is as likely as the next;
    // across classes they are not quite, since a password that lacks one is drawn again (the
    // digits, the smallest class, gain). With a modulo bias (256 = 2 * 94 + 68) the first 68
    // characters of the pool would come up half as often again as the last 26: six symbols
    // against the other twenty-six.
    std::map<char, int> counts;
    for (int i = 0; i < kCount; ++i) {
        const SecretText password = GeneratePassword({});
        for (const char c : password.str()) {
            ++counts[c];
        }
    }
    ASSERT_EQ(counts.size(), 94U);
    for (const std::string& members : {kLower, kUpper, kDigits, kSymbols}) {
        double mean = 0;
        for (const char c : members) {
            mean += counts[c];
        }
        mean /= static_cast<double>(members.size());
        for (const char c : members) {
            EXPECT_NEAR(counts[c], mean, 0.15 * mean) << "character " << c;
        }
    }
}

TEST(PasswordGenerator, RequestsNoPasswordMeetsAreRefused) {
    const std::string everything = kLower + kUpper + kDigits + kSymbols;
    const PasswordRules refused[] = {
        {0, true, true, true, true, {}},
        {190, true, true, true, true, {}},
        {3, true, true, true, true, {}},   // four classes
        {2, true, true, false, true, {}},  // three
        {30, true, true, true, true, QString::fromLatin1(everything.c_str())},
        {30, true, true, false, false, QString::fromLatin1((kLower + kUpper).c_str())},
        {12, false, false, false, false, {}},  // no class chosen
    };
    for (const PasswordRules& rules : refused) {
        EXPECT_THROW(GeneratePassword(rules), PasswordRulesRefused)
            << rules.length << " " << rules.exclude.toStdString();
    }
    EXPECT_EQ(GeneratePassword({2, true, true, false, false, {}}).size(), 2U);
}

std::vector<std::string> DebianWordList() {
    return test::DicewareWords(ORVANE_EFF_WORDLIST);
}

TEST(Passphrase, WordsComeFromTheDebianListEveryOneAsLikelyAsAnother) {
    const std::vector<std::string> list = DebianWordList();
    ASSERT_EQ(list.size(), 7776U);
    EXPECT_EQ(PassphraseWords(), list);
    const std::set<std::string> known(list.begin(), list.end());

    // 60,000 words: each word's first letter as often as the list's share of it says (a bias
    // toward the low end of the list, as a modulo over two bytes would give, shows there).
    std::map<char, int> firstLetters;
    std::map<char, int> listed;
    for (const std::string& word : list) {
        ++listed[word.front()];
    }
    constexpr int kPhrases = 10'000;
    for (int i = 0; i < kPhrases; ++i) {
        // A space: four words of the list hold a "-", the default separator.
        const std::string phrase =
            GeneratePassphrase({kDefaultPassphraseWords, QStringLiteral(" ")}).str();
        std::vector<std::string> words;
        std::size_t start = 0;
        for (std::size_t dash; (dash = phrase.find(' ', start)) != std::string::npos;
             start = dash + 1) {
            words.push_back(phrase.substr(start, dash - start));
        }
        words.push_back(phrase.substr(start));
        ASSERT_EQ(words.size(), kDefaultPassphraseWords) << phrase;
        for (const std::string& word : words) {
            ASSERT_TRUE(known.count(word) == 1) << word << " is not on the list";
            ++firstLetters[word.front()];
        }
    }
    const double total = kPhrases * static_cast<double>(kDefaultPassphraseWords);
    for (const auto& [letter, count] : listed) {
        const double expected = total * count / 7776.0;
        // Five standard deviations of a binomial count.
        const double spread = 5 * std::sqrt(expected * (1 - count / 7776.0));
        EXPECT_NEAR(firstLetters[letter], expected, spread) << "words beginning with " << letter;
    }
}

TEST(Passphrase, SeparatorAndCountAreTheUsersAndAFieldBoundsThem) {
    const std::vector<std::string> list = DebianWordList();
    const std::set<std::string> known(list.begin(), list.end());
    // "\xE9" (é) in Windows-1252 bytes. No separator is "-", which four words of the list hold.
    const struct {
        std::size_t words;
        QString separator;
        std::string between;
    } cases[] = {{1, QStringLiteral("+"), "+"},
                 {4, QStringLiteral(" "), " "},
                 {3, QString::fromUtf8("\xC3\xA9"), "\xE9"},
                 {19, QStringLiteral("."), "."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        const std::string phrase = GeneratePassphrase({c.words, c.separator}).str();
        std::size_t found = 0;
        std::size_t start = 0;
        for (std::size_t at; (at = phrase.find(c.between, start)) != std::string::npos;
             start = at + c.between.size()) {
            EXPECT_EQ(known.count(phrase.substr(start, at - start)), 1U) << phrase;
            ++found;
        }
        EXPECT_EQ(known.count(phrase.substr(start)), 1U) << phrase;
        EXPECT_EQ(found + 1, c.words) << phrase;
        EXPECT_LE(phrase.size(), 189U);
    }
    const PassphraseRules refused[] = {
        {0, QStringLiteral("-")},
        {20, QStringLiteral("-")},  // 20 nine-letter words and their dashes pass 189
        {3, QString::fromUtf8("\xE2\x82\xAC\xE2\x82\xAC\xC4\x80")},  // U+0100 is not Windows-1252
    };
    for (const PassphraseRules& rules : refused) {
        EXPECT_THROW(GeneratePassphrase(rules), PasswordRulesRefused) << rules.words;
        EXPECT_THROW(PassphraseStrengthBits(rules), PasswordRulesRefused) << rules.words;
    }
}

// Python's whole numbers count the passwords that hold every class (inclusion and exclusion,
// exactly), and its log2 gives their bits.
double PythonBits(const std::vector<std::size_t>& classSizes, const std::size_t length) {
    std::string sizes;
    for (const std::size_t size : classSizes) {
        sizes += std::to_string(size) + ",";
    }
    const std::string command =
        "python3 -c 'import itertools, math\n"
        "c = [" +
        sizes + "]\nn = " + std::to_string(length) +
        "\n"
        "t = sum((-1) ** k * (sum(c) - sum(s)) ** n for k in range(len(c) + 1) "
        "for s in itertools.combinations(c, k))\n"
        "print(repr(math.log2(t)))'";
    FILE* const pipe = ::popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    char line[64] = {};
    const bool read = pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr;
    if (pipe != nullptr) {
        EXPECT_EQ(::pclose(pipe), 0);
    }
    EXPECT_TRUE(read) << command;
    return std::strtod(line, nullptr);
}

TEST(Strength, BitsAreTheLogOfThePasswordsTheRulesCanGive) {
    const struct {
        PasswordRules rules;
        std::vector<std::size_t> classes;
    } cases[] = {
        {{}, {26, 26, 10, 32}},
        {{4, true, true, true, true, {}}, {26, 26, 10, 32}},
        {{189, true, true, true, true, {}}, {26, 26, 10, 32}},
        {{16, true, true, true, false, QStringLiteral("0O1lI")}, {25, 24, 8}},
        {{12, false, true, true, false, {}}, {26, 10}},
        {{8, true, false, false, false, {}}, {26}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rules.length);
        EXPECT_NEAR(PasswordStrengthBits(c.rules), PythonBits(c.classes, c.rules.length), 1e-6);
    }
    // A passphrase: log2(7776) = 12.925 bits a word (the EFF's own figure).
    EXPECT_NEAR(PassphraseStrengthBits({6, QStringLiteral("-")}), 6 * 12.92481250360578, 1e-9);
    EXPECT_NEAR(PassphraseStrengthBits({1, QString()}), 12.92481250360578, 1e-9);
}

}  // namespace
}  // namespace orvane
