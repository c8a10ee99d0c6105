// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/Tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace orvane {
namespace {

// Checks the word and byte helpers against fixed expected values: rotations, loads and stores of
// 32-bit words in both byte orders, and XOR of byte runs. The tests share no state, so they can
// run in any order. Output buffers start out filled with a marker value, so a byte that was
// missed, or written when it should not be, shows up in the comparison.
TEST(Tools, RotationsTakeCountModulo32) {
    struct Case {
        std::uint32_t value;
        std::uint8_t count;
        std::uint32_t left;
        std::uint32_t right;
    };
    // Counts above 31 wrap: 33 acts as 1, and 255 acts as 31 because 255 = 7 * 32 + 31. Counts 0
    // and 32 must give the value back unchanged, although a plain C++ shift of a 32-bit value by
    // 32 is undefined.
    const Case cases[] = {
        {0x80000001u, 0, 0x80000001u, 0x80000001u},   {0x80000001u, 1, 0x00000003u, 0xC0000000u},
        {0x12345678u, 8, 0x34567812u, 0x78123456u},   {0x12345678u, 31, 0x091A2B3Cu, 0x2468ACF0u},
        {0x12345678u, 32, 0x12345678u, 0x12345678u},  {0x12345678u, 33, 0x2468ACF0u, 0x091A2B3Cu},
        {0x12345678u, 255, 0x091A2B3Cu, 0x2468ACF0u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RotateLeft32(c.value, c.count), c.left) << int{c.count};
        EXPECT_EQ(RotateRight32(c.value, c.count), c.right) << int{c.count};
    }
}

// Words from bytes at every alignment, and back, in both byte orders.
TEST(Tools, WordsOfBytesInBothOrders) {
    const std::vector<std::uint8_t> bytes = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xFF};
    struct Case {
        std::size_t at;
        std::uint32_t little;
        std::uint32_t big;
    };
    // Offset 4 is the last that leaves four of the eight bytes. At offset 1 the bytes 01 02 03 04
    // read as 0x04030201 little-endian and 0x01020304 big-endian.
    const Case cases[] = {{0, 0x03020100u, 0x00010203u},
                          {1, 0x04030201u, 0x01020304u},
                          {2, 0x05040302u, 0x02030405u},
                          {3, 0x06050403u, 0x03040506u},
                          {4, 0xFF060504u, 0x040506FFu}};
    for (const Case& c : cases) {
        EXPECT_EQ(LoadLe32(bytes.data() + c.at), c.little) << c.at;
        EXPECT_EQ(LoadBe32(bytes.data() + c.at), c.big) << c.at;
        // 0xEE occurs nowhere in the source bytes, so a byte that the store missed cannot pass for
        // a correct one.
        std::vector<std::uint8_t> stored(8, 0xEE);
        StoreLe32(stored.data() + c.at, c.little);
        EXPECT_TRUE(std::equal(stored.begin() + static_cast<std::ptrdiff_t>(c.at),
                               stored.begin() + static_cast<std::ptrdiff_t>(c.at) + 4,
                               bytes.begin() + static_cast<std::ptrdiff_t>(c.at)))
            << c.at;
        std::vector<std::uint8_t> storedBig(8, 0xEE);
        StoreBe32(storedBig.data() + c.at, c.big);
        EXPECT_EQ(storedBig, stored) << c.at;  // the same bytes, so nothing else written
    }
}

TEST(Tools, XorBytesIntoSeparateOrSharedStorage) {
    const std::vector<std::uint8_t> a = {0x00, 0xFF, 0x0F, 0xA5, 0x3C};
    const std::vector<std::uint8_t> b = {0xFF, 0xFF, 0xF0, 0x5A, 0x3C};
    const std::vector<std::uint8_t> expected = {0xFF, 0x00, 0xFF, 0xFF, 0x00};

    std::vector<std::uint8_t> out(5, 0x99);
    XorBytes(a.data(), b.data(), out.data(), 5);
    EXPECT_EQ(out, expected);

    std::vector<std::uint8_t> sharedA = a;
    XorBytes(sharedA.data(), b.data(), sharedA.data(), 5);
    EXPECT_EQ(sharedA, expected);

    std::vector<std::uint8_t> sharedB = b;
    XorBytes(a.data(), sharedB.data(), sharedB.data(), 5);
    EXPECT_EQ(sharedB, expected);
}

TEST(Tools, XorBytesWithCountZeroOrLessDoesNothing) {
    const std::vector<std::uint8_t> a(4, 0x0F);
    // The count is signed: a negative one must not turn into a huge unsigned length.
    for (const int count : {0, -1, -100}) {
        std::vector<std::uint8_t> out(4, 0x99);
        XorBytes(a.data(), a.data(), out.data(), count);
        EXPECT_EQ(out, std::vector<std::uint8_t>(4, 0x99)) << count;
    }
}

}  // namespace
}  // namespace orvane
