// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-256 against Botan's: the unit fed in uneven pieces, and each kernel this processor runs
// over messages padded by hand.
#include <botan/hash.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crypto/Dispatch.h"
#include "crypto/Sha256.h"

namespace orvane {
namespace {

// Compares SHA-256 with Botan at two levels. The Sha256 class is fed whole messages in random
// pieces, which exercises its buffering and padding; the kernels are then called directly with
// blocks the test pads itself, so a fault in a kernel can be told from one in the class. Botan's
// digest of the same message is the reference in both cases, and one known answer for "abc" stands
// apart from it.
std::string Botan256(const std::string& message) {
    const auto hash = Botan::HashFunction::create_or_throw("SHA-256");
    hash->update(reinterpret_cast<const std::uint8_t*>(message.data()), message.size());
    const auto digest = hash->final();
    return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

std::string RandomText(std::mt19937& random, std::size_t length) {
    std::string text(length, '\0');
    for (char& c : text) {
        c = static_cast<char>(random() & 0xFF);
    }
    return text;
}

TEST(Sha256, KnownAnswers) {
    Sha256 hash;
    hash.Feed("abc", 3);
    // The explicit length of 32 is needed because the digest contains a zero byte, at which a
    // plain literal would end.
    EXPECT_EQ(hash.Finish(), std::string("\xba\x78\x16\xbf\x8f\x01\xcf\xea\x41\x41\x40\xde\x5d\xae"
                                         "\x22\x23\xb0\x03\x61\xa3\x96\x17\x7a\x9c\xb4\x10\xff\x61"
                                         "\xf2\x00\x15\xad",
                                         32));
    // Finish starts over: the empty message next.
    EXPECT_EQ(hash.Finish(), Botan256(""));
}

// Every length up to past four blocks, then a mebibyte, fed in pieces of random sizes.
TEST(Sha256, MatchesBotanForAnyLengthAndPieces) {
    std::mt19937 random(256);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 300; ++n) {
        lengths.push_back(n);
    }
    // Adds 768,005 bytes, that is 12,000 whole blocks and five bytes.
    lengths.push_back(768 * 1000 + 5);
    for (const std::size_t length : lengths) {
        SCOPED_TRACE(length);
        const std::string message = RandomText(random, length);
        Sha256 hash;
        for (std::size_t at = 0; at < message.size();) {
            // A piece has 1 to 150 bytes, never 0, so the loop always advances, and never more
            // than what is left. An empty message is finished without any feed.
            const std::size_t piece =
                std::min<std::size_t>(message.size() - at, 1 + random() % 150);
            hash.Feed(message.data() + at, piece);
            at += piece;
        }
        EXPECT_EQ(hash.Finish(), Botan256(message));
    }
}

TEST(Sha256, EveryKernelMatchesBotan) {
    std::mt19937 random(257);
    for (const bool sha : {false, true}) {
        const Sha256Kernel* kernel = FindSha256Kernel(sha);
        // A kernel that is not available is passed over, so the test checks only those that can
        // run here.
        if (kernel == nullptr) {
            continue;
        }
        SCOPED_TRACE(sha ? "SHA instructions" : "portable");
        EXPECT_EQ(kernel->shaInstructions, sha);
        // 55 and 119 are the longest messages that pad to one and two blocks; 56 and 64 spill
        // their length into a second.
        for (const std::size_t length : {0u, 55u, 56u, 64u, 119u, 1000u}) {
            const std::string message = RandomText(random, length);
            std::string padded = message + '\x80';
            // The size already includes the 0x80 byte. For length 55 it is 56 and (120 - 56) % 64
            // = 0 zeros follow; for length 56 it is 57 and 63 follow. Using 120 instead of 56
            // keeps the unsigned subtraction from going below zero.
            padded.append((120 - padded.size() % 64) % 64, '\0');  // to 56 bytes past a block
            const std::uint64_t bits = 8 * static_cast<std::uint64_t>(length);
            // Appends the bit length as eight bytes, highest first: 55 bytes are 440 bits, so the
            // block ends in 01 B8. The total is then a multiple of 64.
            for (int i = 7; i >= 0; --i) {
                padded.push_back(static_cast<char>(bits >> (8 * i)));
            }
            // The standard SHA-256 starting values, set anew for each message because compress
            // updates the array in place.
            std::uint32_t chain[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
            kernel->compress(chain, reinterpret_cast<const std::uint8_t*>(padded.data()),
                             padded.size() / 64);
            std::string digest;
            for (const std::uint32_t word : chain) {
                // Each word goes out most significant byte first, whatever the byte order of the
                // machine.
                for (int b = 3; b >= 0; --b) {
                    digest.push_back(static_cast<char>(word >> (8 * b)));
                }
            }
            EXPECT_EQ(digest, Botan256(message)) << length;
        }
    }
}

}  // namespace
}  // namespace orvane
