// SPDX-License-Identifier: GPL-3.0-or-later
// The strength estimate against the library itself, called here on the UTF-8 form of each
// password, and the words the estimate is shown in.
#include "front/PasswordStrength.h"

#include <gtest/gtest.h>
#include <zxcvbn.h>

#include <string>

namespace orvane::test {
namespace {

TEST(PasswordStrength, StoredBytesAreEstimatedAsTheLibraryEstimatesTheirUtf8) {
    struct Case {
        const char* stored;  // Windows-1252
        const char* utf8;
    };
    const Case cases[] = {
        {"password", "password"},
        {"Tr0ub4dor&3", "Tr0ub4dor&3"},
        {"correct horse battery staple", "correct horse battery staple"},
        {"Caf\xE9-M\xFCller-\x80uro-2027!", "Caf\xC3\xA9-M\xC3\xBCller-\xE2\x82\xACuro-2027!"},
        {"qwertyuiop", "qwertyuiop"},
        {"x", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_DOUBLE_EQ(StrengthBits(c.stored), ZxcvbnMatch(c.utf8, nullptr, nullptr));
    }
    // "password" is among the library's commonest words: weak; the long passphrase is not.
    EXPECT_LT(ZxcvbnMatch("password", nullptr, nullptr), kWeakBelowBits);
    EXPECT_GE(ZxcvbnMatch("correct horse battery staple", nullptr, nullptr), kWeakBelowBits);
}

TEST(PasswordStrength, TheLineSaysTheWordAndTheRoundedBits) {
    struct Case {
        double bits;
        const char* line;
    };
    const Case cases[] = {
        {0.0, "Strength: weak (about 0 bits)"},       {28.4, "Strength: weak (about 28 bits)"},
        {39.99, "Strength: weak (about 40 bits)"},    {40.0, "Strength: fair (about 40 bits)"},
        {74.9, "Strength: fair (about 75 bits)"},     {75.0, "Strength: good (about 75 bits)"},
        {100.0, "Strength: strong (about 100 bits)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrengthLine(c.bits).toStdString(), c.line);
    }
}

}  // namespace
}  // namespace orvane::test
