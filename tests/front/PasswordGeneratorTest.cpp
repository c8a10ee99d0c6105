// Generated passwords: 10,000 of each kind checked for their length, their classes, the
// characters left out and the character set; no two alike; every character as likely as any
// other (a modulo bias would make some half as likely again as the rest).
#include "front/PasswordGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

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
         {4, true, true, {}},
         kLower + kUpper + kDigits + kSymbols,
         {kLower, kUpper, kDigits, kSymbols},
         false},
        {"letters and digits, confusables out",
         {16, true, false, QString::fromLatin1(confusable.c_str())},
         Without(kLower + kUpper + kDigits, confusable),
         {Without(kLower, confusable), Without(kUpper, confusable), Without(kDigits, confusable)},
         true},
        {"letters alone, a field's length",
         {189, false, false, {}},
         kLower + kUpper,
         {kLower, kUpper},
         true},
        {"every lower-case letter excluded",
         {12, true, true, QString::fromLatin1(kLower.c_str())},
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
        {0, true, true, {}},
        {190, true, true, {}},
        {3, true, true, {}},   // four classes
        {2, false, true, {}},  // three
        {30, true, true, QString::fromLatin1(everything.c_str())},
        {30, false, false, QString::fromLatin1((kLower + kUpper).c_str())},
    };
    for (const PasswordRules& rules : refused) {
        EXPECT_THROW(GeneratePassword(rules), PasswordRulesRefused)
            << rules.length << " " << rules.exclude.toStdString();
    }
    EXPECT_EQ(GeneratePassword({2, false, false, {}}).size(), 2U);
}

}  // namespace
}  // namespace orvane
