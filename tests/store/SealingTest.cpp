// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Sealing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "StoreTestSupport.h"
#include "crypto/Error.h"
#include "store/Record.h"
#include "tests/support/Random.h"

namespace orvane {
namespace {

using test::RandomBytes;

// Checks the sealing of single fields, first as raw bytes and then as packed slots, against a
// reference made apart from the code under test. Sealing and unsealing change a string in place,
// while packing wraps the sealed bytes as Base64 text in a slot of fixed size behind one length
// byte. The remaining tests cover the limits: a field too long to pack, a slot whose text cannot
// be decoded and a key text that does not match. Each test builds its own keys and slots, so their
// order does not matter.
std::string SlotText(const FieldSlot& slot) {
    return std::string(reinterpret_cast<const char*>(slot.bytes + 1), slot.bytes[0]);
}

// Botan's Twofish in CFB with 8-bit feedback, started from E(0), for random key texts (the
// empty one and real key texts among them) and every field length.
TEST(Sealing, MatchesReferenceCfb8ForEveryFieldLength) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> keyLength(0, 40);
    for (std::size_t length = 0; length <= kMaxFieldBytes; ++length) {
        const std::string keyText = length % 3 == 0 ? test::ReferenceKeyText(RandomBytes(random, 8))
                                                    : RandomBytes(random, keyLength(random));
        const std::string plain = RandomBytes(random, length);
        SCOPED_TRACE(length);

        // SealText overwrites its argument, so plain stays apart for both comparisons.
        std::string text = plain;
        SealText(keyText, text);
        ASSERT_EQ(text, test::ReferenceSeal(keyText, plain));
        UnsealText(keyText, text);
        ASSERT_EQ(text, plain);
    }
}

TEST(Sealing, PackedSlotHoldsFillRuleBase64OfSealedBytes) {
    const std::string keyText = test::ReferenceKeyText("Secret1");
    struct Case {
        std::string plain;
        std::size_t slotLength;
    };
    // Every three bytes, or a padded remainder, take four characters: 16 bytes make 6 groups, so
    // 24, and 189 make 63, so 252. The explicit length 3 keeps the leading zero byte in the
    // string.
    const Case cases[] = {{"", 0},
                          {"a", 4},
                          {std::string("\0\x80\xff", 3), 4},
                          {std::string(16, 'x'), 24},
                          {std::string(kMaxFieldBytes, 'y'), 252}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain.size());
        const FieldSlot slot = PackField(keyText, c.plain);
        EXPECT_EQ(slot.bytes[0], c.slotLength);
        EXPECT_EQ(SlotText(slot), test::FillRuleBase64(test::ReferenceSeal(keyText, c.plain)));
        // The rest of the slot must be zero; for the empty field that is everything after the
        // length byte.
        for (std::size_t i = 1 + c.slotLength; i < kSlotSize; ++i) {
            ASSERT_EQ(slot.bytes[i], 0) << i;
        }
        EXPECT_EQ(UnpackField(keyText, slot), c.plain);
    }
}

TEST(Sealing, TooLongFieldIsRefused) {
    try {
        // 190 bytes would need 64 groups, 256 characters, one more than the length byte can state.
        PackField("key", std::string(kMaxFieldBytes + 1, 'z'));
        FAIL() << "190 bytes were packed";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), kFieldTooLongMessage);
    }
}

TEST(Sealing, SlotOfWrongLengthCannotBeUnpacked) {
    FieldSlot slot{};
    // 255 characters are 63 groups and 3 left over. 'A' is a valid Base64 character, so only the
    // length can be refused.
    slot.bytes[0] = 255;
    std::memset(slot.bytes + 1, 'A', 255);
    try {
        UnpackField("key", slot);
        FAIL() << "a 255-character slot was unpacked";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "Base64: Incorrect string format");
    }
}

// A wrong key text is not detected: the field comes back as other bytes of the same length.
TEST(Sealing, WrongKeyGivesOtherBytesOfSameLength) {
    const FieldSlot slot = PackField(test::ReferenceKeyText("right"), "Mailbox");
    // The key plays no part in the Base64 layer, and CFB with 8-bit feedback gives one byte for
    // each byte, so the length survives.
    const std::string other = UnpackField(test::ReferenceKeyText("wrong"), slot);
    EXPECT_EQ(other.size(), 7u);
    EXPECT_NE(other, "Mailbox");
}

}  // namespace
}  // namespace orvane
