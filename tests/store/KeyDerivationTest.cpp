// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/KeyDerivation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "StoreTestSupport.h"
#include "store/SecretText.h"

namespace orvane {
namespace {

using test::ReferenceKeyText;
using test::ReferenceVerifier;
using test::Sha1;

// First password "probe<i>" whose digest byte 17 is (or is not) 64 or more.
std::string FindPassword(bool highByte17) {
    // The search has no upper limit and relies on SHA-1 spreading byte 17 over its range: about
    // three in four candidates have 64 or more. Counting from 0 makes each run pick the same
    // password.
    for (int i = 0;; ++i) {
        const std::string password = "probe" + std::to_string(i);
        // Without the cast, a signed char would turn bytes from 128 up into negative numbers,
        // which would count as below 64.
        if ((static_cast<std::uint8_t>(Sha1(password)[17]) >= 64) == highByte17) {
            return password;
        }
    }
}

TEST(KeyText, DigestMatchesReferenceSha1) {
    // The explicit length 3 keeps the text from ending at its leading zero byte.
    for (const std::string& text : {std::string(), std::string("abc"), std::string("\0\xff\x80", 3),
                                    std::string(1000, 'q')}) {
        EXPECT_EQ(DigestText(text), Sha1(text)) << text.size();
    }
}

TEST(KeyText, KeyTextAndVerifierMatchIndependentDerivation) {
    const std::vector<std::string> passwords = {"a",
                                                "password",
                                                "Secret1",
                                                "secret1",
                                                std::string("z\0y", 3),
                                                "\xe9t\xe9",
                                                std::string(300, 'x'),
                                                FindPassword(true),
                                                FindPassword(false)};
    for (const std::string& password : passwords) {
        SCOPED_TRACE(password);
        const std::string keyText = MakeKeyText(password);
        // A digest of 20 bytes gives 28 characters: 18 bytes fill 24, and the last two give three
        // more and one '='. The assertion also stops an empty text from reaching back().
        ASSERT_EQ(keyText.size(), 28u);
        EXPECT_EQ(keyText.back(), '=');
        EXPECT_EQ(keyText, ReferenceKeyText(password));
        const std::string verifier = MakeVerifier(keyText);
        EXPECT_EQ(verifier.size(), 28u);
        EXPECT_EQ(verifier, ReferenceVerifier(keyText));
        EXPECT_NE(verifier, keyText);
    }
}

// Character 27 takes the two high bits of digest byte 17: only then it differs from textbook.
TEST(KeyText, FillRuleDecidesCharacter27) {
    const std::string high = FindPassword(true);
    const std::string textbookHigh = test::TextbookBase64(Sha1(high));
    // Index 26 carries the last four digest bits and two fill bits. With byte 17 at 0x40, for
    // example, the fill is 01, where the textbook has 00.
    EXPECT_NE(MakeKeyText(high)[26], textbookHigh[26]);
    EXPECT_EQ(MakeKeyText(high).substr(0, 26), textbookHigh.substr(0, 26));

    const std::string low = FindPassword(false);
    // Below 64 the two high bits are zero, just like the textbook's fill, so the whole text
    // agrees.
    EXPECT_EQ(MakeKeyText(low), test::TextbookBase64(Sha1(low)));
}

TEST(SecretTextWipe, WipeZeroesTheWholeBuffer) {
    SecretText secret(std::string(100, 'k'));
    const char* buffer = secret.str().data();
    const std::size_t capacity = secret.str().capacity();
    secret.Wipe();
    EXPECT_TRUE(secret.empty());
    // This must hold before the next line reads through the old pointer, which would dangle had
    // the wipe released the buffer.
    ASSERT_EQ(secret.str().data(), buffer);  // the same buffer, now zero
    EXPECT_EQ(std::string(buffer, capacity), std::string(capacity, '\0'));
}

TEST(SecretTextWipe, MovedFromTextLeavesNoBytesBehind) {
    // Moving a string this short copies its characters, so the source keeps them unless the move
    // clears them.
    SecretText source(std::string("short pw"));  // held in the text's inline buffer
    const char* buffer = source.str().data();
    const std::size_t capacity = source.str().capacity();
    SecretText target(std::move(source));
    EXPECT_EQ(target.str(), "short pw");
    EXPECT_EQ(std::string(buffer, capacity), std::string(capacity, '\0'));

    const char* targetBuffer = target.str().data();
    SecretText other(std::string("another"));
    // Move assignment needs its own check, as it runs apart from the move constructor above.
    other = std::move(target);
    EXPECT_EQ(other.str(), "short pw");
    EXPECT_EQ(std::string(targetBuffer, capacity), std::string(capacity, '\0'));
}

}  // namespace
}  // namespace orvane
