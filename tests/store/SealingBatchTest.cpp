// SPDX-License-Identifier: GPL-3.0-or-later
// Unsealing many texts under one key setup: the same bytes as unsealing each alone, checked
// against Botan's Twofish/CFB(8) through the store oracle.
#include <botan/block_cipher.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "StoreOracle.h"
#include "crypto/Twofish.h"
#include "crypto/Wipe.h"
#include "store/Record.h"
#include "store/Sealing.h"
#include "tests/support/Errors.h"
#include "tests/support/Random.h"

namespace orvane {
namespace {

using test::RandomBytes;

// A slot as the store file holds it, made by the oracle alone.
FieldSlot ReferenceSlot(const std::string& keyText, const std::string& plain) {
    const std::string text = test::FillRuleBase64(test::ReferenceSeal(keyText, plain));
    FieldSlot slot{};
    slot.bytes[0] = static_cast<std::uint8_t>(text.size());
    std::memcpy(slot.bytes + 1, text.data(), text.size());
    return slot;
}

// Plain texts of every field length from 0 to 189, in random order and repeated as needed.
std::vector<std::string> RandomFields(std::mt19937& random, std::size_t count) {
    std::uniform_int_distribution<std::size_t> length(0, kMaxFieldBytes);
    std::vector<std::string> fields;
    for (std::size_t i = 0; i < count; ++i) {
        fields.push_back(RandomBytes(random, i <= kMaxFieldBytes ? i : length(random)));
    }
    std::shuffle(fields.begin(), fields.end(), random);
    return fields;
}

// Batches below, at and above the lanes run side by side and the lanes handed over at once.
constexpr std::size_t kBatchSizes[] = {0, 1, 2, 3, 4, 5, 7, 127, 128, 129, 190, 300};

TEST(SealingBatch, UnsealTextsGivesTheReferenceOfEveryText) {
    std::mt19937 random(20240612);
    struct Case {
        std::string keyText;
        std::size_t count;
    };
    std::vector<Case> cases;
    for (const std::size_t count : kBatchSizes) {
        cases.push_back({test::ReferenceKeyText(RandomBytes(random, 12)), count});
    }
    // Key texts of other lengths, the empty one among them, go through the same digest.
    for (const std::size_t keyLength : {0u, 1u, 27u, 29u, 64u, 200u}) {
        cases.push_back({RandomBytes(random, keyLength), 9});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " texts, key text of " << c.keyText.size());
        const std::vector<std::string> plain = RandomFields(random, c.count);
        std::vector<std::string> texts;
        for (const std::string& p : plain) {
            texts.push_back(test::ReferenceSeal(c.keyText, p));
        }
        std::vector<std::string> alone = texts;
        for (std::string& text : alone) {
            UnsealText(c.keyText, text);
        }

        UnsealTexts(c.keyText, texts);

        EXPECT_EQ(texts, plain);
        EXPECT_EQ(texts, alone);
    }
}

TEST(SealingBatch, UnpackFieldsGivesEverySlotsFieldInOrder) {
    std::mt19937 random(11);
    for (const std::size_t count : kBatchSizes) {
        SCOPED_TRACE(count);
        const std::string keyText = test::ReferenceKeyText(RandomBytes(random, 10));
        const std::vector<std::string> plain = RandomFields(random, count);
        std::vector<FieldSlot> slots;
        for (const std::string& p : plain) {
            slots.push_back(ReferenceSlot(keyText, p));
        }
        // Each slot twice, the second time from the end, as pointers into records would be.
        std::vector<const FieldSlot*> pointers;
        for (const FieldSlot& slot : slots) {
            pointers.push_back(&slot);
        }
        for (auto slot = slots.rbegin(); slot != slots.rend(); ++slot) {
            pointers.push_back(&*slot);
        }
        std::vector<std::string> expected = plain;
        expected.insert(expected.end(), plain.rbegin(), plain.rend());

        EXPECT_EQ(UnpackFields(keyText, pointers), expected);
    }
}

// A slot whose text is no whole number of Base64 groups, anywhere in the batch, throws what
// UnpackField throws for it.
TEST(SealingBatch, UnpackFieldsRefusesWhatUnpackFieldRefuses) {
    std::mt19937 random(12);
    const std::string keyText = test::ReferenceKeyText("master");
    std::vector<FieldSlot> slots;
    for (const std::string& p : RandomFields(random, 6)) {
        slots.push_back(ReferenceSlot(keyText, p));
    }
    FieldSlot bad{};
    bad.bytes[0] = 255;
    std::memset(bad.bytes + 1, 'A', 255);
    const std::string expected = test::MessageOf([&] { UnpackField(keyText, bad); });
    ASSERT_EQ(expected, "Base64: Incorrect string format");
    for (const std::size_t at : {0u, 3u, 6u}) {
        SCOPED_TRACE(at);
        std::vector<const FieldSlot*> pointers;
        for (const FieldSlot& slot : slots) {
            pointers.push_back(&slot);
        }
        pointers.insert(pointers.begin() + static_cast<std::ptrdiff_t>(at), &bad);
        EXPECT_EQ(test::MessageOf([&] { UnpackFields(keyText, pointers); }), expected);
    }
}

// Copies of every range wiped while it lives.
class WipedRanges {
public:
    WipedRanges() { previous_ = SetWipeObserver(&Record); }
    ~WipedRanges() {
        SetWipeObserver(previous_);
        ranges_.clear();
    }
    WipedRanges(const WipedRanges&) = delete;
    WipedRanges& operator=(const WipedRanges&) = delete;

    // The sizes of the wiped ranges that held needle, in the order they were wiped.
    std::vector<std::size_t> SizesHolding(const std::string& needle) const {
        std::vector<std::size_t> sizes;
        for (const std::string& range : ranges_) {
            if (range.find(needle) != std::string::npos) {
                sizes.push_back(range.size());
            }
        }
        return sizes;
    }

private:
    static void Record(const void* data, std::size_t size) {
        ranges_.emplace_back(static_cast<const char*>(data), size);
    }
    static inline std::vector<std::string> ranges_;
    WipeObserver previous_ = nullptr;
};

// The field key, the keyed context and the lanes (an empty text's lane keeps the starting
// register, the encipherment of the zero block) are all wiped before the call returns.
TEST(SealingBatch, UnsealTextsWipesKeyContextAndLanes) {
    const std::string keyText = test::ReferenceKeyText("master password");
    const std::string fieldKey = test::Sha1(keyText);
    std::string padded = fieldKey + std::string(4, '\0');
    const auto cipher = Botan::BlockCipher::create_or_throw("Twofish");
    cipher->set_key(reinterpret_cast<const std::uint8_t*>(padded.data()), padded.size());
    std::string start(kTwofishBlockSize, '\0');
    cipher->encrypt(reinterpret_cast<std::uint8_t*>(start.data()));

    std::vector<std::string> texts = {test::ReferenceSeal(keyText, "a name"), ""};
    const WipedRanges wiped;
    UnsealTexts(keyText, texts);

    EXPECT_FALSE(wiped.SizesHolding(fieldKey).empty());
    const std::vector<std::size_t> sizes = wiped.SizesHolding(start);
    const auto contexts = std::count(sizes.begin(), sizes.end(), sizeof(TwofishContext));
    const auto larger = std::count_if(
        sizes.begin(), sizes.end(), [](std::size_t size) { return size > sizeof(TwofishContext); });
    EXPECT_EQ(contexts, 1) << "the keyed context";
    EXPECT_EQ(larger, 1) << "the lanes";
    EXPECT_EQ(texts[0], "a name");
}

}  // namespace
}  // namespace orvane
