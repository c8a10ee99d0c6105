// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/Wipe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace orvane {
namespace {

bool AllZero(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; });
}

TEST(Wipe, WipeBytesZeroesExactlyTheRange) {
    unsigned char buffer[32];
    std::memset(buffer, 0xAB, sizeof buffer);
    WipeBytes(buffer + 8, 16);
    EXPECT_TRUE(AllZero(buffer + 8, 16));
    EXPECT_EQ(buffer[7], 0xAB);
    EXPECT_EQ(buffer[24], 0xAB);
    WipeBytes(buffer, 0);
    EXPECT_EQ(buffer[0], 0xAB);
}

// A text that once held a longer content keeps it behind size(); the wipe covers the whole
// buffer and leaves the text empty with its buffer kept.
TEST(Wipe, WipeTextZeroesTheWholeBuffer) {
    std::string text(200, 's');
    text.resize(10);
    const std::size_t capacity = text.capacity();
    ASSERT_GE(capacity, 200u);
    const char* buffer = text.data();
    WipeText(text);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text.capacity(), capacity);
    ASSERT_EQ(text.data(), buffer);
    EXPECT_TRUE(AllZero(buffer, capacity));  // the buffer is still ours: capacity bytes
}

TEST(Wipe, WipeTextOfShortAndEmptyTexts) {
    for (const std::size_t n : {0u, 1u, 15u}) {
        std::string text(n, 'k');
        WipeText(text);
        EXPECT_TRUE(text.empty());
        EXPECT_TRUE(AllZero(text.data(), text.capacity()));
    }
}

TEST(Wipe, ScopedWipeZeroesOnScopeExitAlsoOnThrow) {
    struct Secret {
        std::uint32_t words[8];
    } secret;
    std::memset(&secret, 0x5A, sizeof secret);
    {
        const ScopedWipe<Secret> wipe(secret);
        EXPECT_FALSE(AllZero(&secret, sizeof secret));
    }
    EXPECT_TRUE(AllZero(&secret, sizeof secret));

    std::memset(&secret, 0x5A, sizeof secret);
    try {
        const ScopedWipe<Secret> wipe(secret);
        throw std::runtime_error("leave");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(AllZero(&secret, sizeof secret));
}

}  // namespace
}  // namespace orvane
