// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/Sha1.h"

#include <botan/hash.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "Paths.h"
#include "VectorFiles.h"
#include "tests/support/Random.h"

namespace orvane {
namespace {

using test::Bytes;
using test::FromHex;
using test::ToHex;

// Digest of a message fed in the given piece sizes (the last piece takes the rest).
Bytes Digest(const Bytes& message, const std::vector<std::size_t>& pieces = {}) {
    Sha1Context context;
    Sha1Start(context);
    std::size_t at = 0;
    for (const std::size_t piece : pieces) {
        // Cuts a piece down to what is left. Once the message is used up, n is 0 and any further
        // pieces become zero-byte feeds, so callers may pass sizes that add up to more than the
        // message.
        const std::size_t n = std::min(piece, message.size() - at);
        Sha1Feed(context, message.data() + at, static_cast<int>(n));
        at += n;
    }
    // Runs even when nothing is left; with no pieces given, this one call feeds the whole message.
    Sha1Feed(context, message.data() + at, static_cast<int>(message.size() - at));
    Bytes digest(kSha1DigestSize);
    Sha1Finish(context, digest.data());
    return digest;
}

Bytes BotanDigest(const Bytes& message) {
    const auto hash = Botan::HashFunction::create_or_throw("SHA-1");
    hash->update(message.data(), message.size());
    const auto out = hash->final();
    return Bytes(out.begin(), out.end());
}

// Names the instance of the template that returns Bytes, so the tests can call it without the
// template argument.
constexpr auto RandomBytes = &test::RandomBytes<Bytes>;

// Every check runs on each SHA-1 kernel in turn.
class Sha1 : public test::OnEveryPath<Sha1Path> {};
INSTANTIATE_TEST_SUITE_P(Paths, Sha1, testing::ValuesIn(kSha1Paths), test::PathNamer());

// Shared by the two NIST files. The expected record count makes a missing or shortened file fail
// instead of passing with few checks.
void CheckMessageFile(const std::string& file, std::size_t expectedCount) {
    const auto records = test::ReadRspRecords(file);
    ASSERT_EQ(records.size(), expectedCount);
    for (const auto& record : records) {
        // The files give the length in bits, so "Len = 24" means three bytes.
        const std::size_t bytes = std::stoul(record.at("Len")) / 8;
        Bytes message = FromHex(record.at("Msg"));
        message.resize(bytes);  // "Len = 0" comes with Msg = 00
        // The expected value is decoded and encoded again so that upper or lower case in the file
        // makes no difference, and a mismatch is still printed as readable hex.
        EXPECT_EQ(ToHex(Digest(message)), ToHex(FromHex(record.at("MD"))))
            << file << " Len = " << record.at("Len");
    }
}

TEST_P(Sha1, NistShortMessages) {
    CheckMessageFile("sha1/SHA1ShortMsg.rsp", 65);
}

TEST_P(Sha1, NistLongMessages) {
    CheckMessageFile("sha1/SHA1LongMsg.rsp", 64);
}

// Each of the 100 rounds starts from three copies of the seed and computes 1000 digests, each over
// the last three values joined together, 60 bytes in all. The last digest is checked and becomes
// the seed of the next round.
TEST_P(Sha1, NistMonteCarlo) {
    const auto records = test::ReadRspRecords("sha1/SHA1Monte.rsp");
    ASSERT_EQ(records.size(), 101u);  // the seed, then COUNT = 0 .. 99
    Bytes seed = FromHex(records[0].at("Seed"));
    for (std::size_t j = 1; j < records.size(); ++j) {
        Bytes m[3] = {seed, seed, seed};
        // Counting from 3 to 1002 gives the 1000 digests; the first three places are taken by the
        // copies of the seed.
        for (int i = 3; i < 1003; ++i) {
            Bytes message;
            for (const Bytes& part : m) {
                message.insert(message.end(), part.begin(), part.end());
            }
            m[0] = m[1];
            m[1] = m[2];
            m[2] = Digest(message);
        }
        seed = m[2];
        // Stops at the first mismatch, because every later round builds on this seed and would
        // fail too. Record 0 is the seed, hence j - 1.
        ASSERT_EQ(ToHex(seed), ToHex(FromHex(records[j].at("MD")))) << "COUNT = " << j - 1;
    }
}

// Random messages, with every length around the one- and two-block padding boundaries, fed in
// random pieces and compared with Botan fed at once.
TEST_P(Sha1, RandomMessagesInRandomPieces) {
    // The fixed seed gives the same draws from the generator each run, so a failure can be
    // repeated.
    std::mt19937 random(20240601);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 200; ++n) {
        lengths.push_back(n);
    }
    for (const std::size_t n : {247u, 248u, 255u, 256u, 1000u, 4096u, 10007u}) {
        lengths.push_back(n);
    }
    for (const std::size_t n : lengths) {
        const Bytes message = RandomBytes(random, n);
        const Bytes expected = BotanDigest(message);
        EXPECT_EQ(ToHex(Digest(message)), ToHex(expected)) << n << " bytes at once";
        for (int round = 0; round < 3; ++round) {
            std::vector<std::size_t> pieces;
            std::size_t total = 0;
            // Pieces of 0 to 70 bytes include empty ones and ones longer than a block. The last
            // may overshoot n, which Digest cuts down; for n = 0 the list stays empty.
            while (total < n) {
                const std::size_t piece = std::uniform_int_distribution<std::size_t>(0, 70)(random);
                pieces.push_back(piece);
                total += piece;
            }
            EXPECT_EQ(ToHex(Digest(message, pieces)), ToHex(expected)) << n << " bytes in pieces";
        }
    }
}

// 1 + 63 fills the first block exactly, 66 is a whole block and two bytes over, and the remaining
// 170 bytes start behind those two.
TEST_P(Sha1, OneThenSixtyThreeThenSixtySixThenRest) {
    std::mt19937 random(7);
    const Bytes message = RandomBytes(random, 300);
    EXPECT_EQ(ToHex(Digest(message, {1, 63, 66})), ToHex(Digest(message)));
}

TEST_P(Sha1, NoFeedAndZeroFeedGiveTheEmptyDigest) {
    const std::string empty = "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709";
    // Digest still makes one feed of zero bytes here, while the second half of the test goes from
    // start to finish with no feed at all.
    EXPECT_EQ(ToHex(Digest({})), empty);

    Sha1Context context;
    Sha1Start(context);
    Bytes digest(kSha1DigestSize);
    Sha1Finish(context, digest.data());
    EXPECT_EQ(ToHex(digest), empty);
}

TEST_P(Sha1, ZeroOrNegativeCountChangesNothing) {
    Sha1Context context;
    Sha1Start(context);
    const std::uint8_t some[7] = {1, 2, 3, 4, 5, 6, 7};
    // Puts seven bytes in the buffer first, so the unchanged state compared below is not merely
    // the fresh one.
    Sha1Feed(context, some, 7);
    Sha1Context before;
    // Copies the raw bytes, any padding between members included, because the memcmp below
    // compares those as well.
    std::memcpy(&before, &context, sizeof context);
    Sha1Feed(context, some, 0);
    EXPECT_EQ(std::memcmp(&before, &context, sizeof context), 0);
    Sha1Feed(context, some, -1);
    EXPECT_EQ(std::memcmp(&before, &context, sizeof context), 0);
}

TEST_P(Sha1, LengthAndFillAfterFiveBytes) {
    Sha1Context context;
    Sha1Start(context);
    const std::uint8_t five[5] = {'h', 'e', 'l', 'l', 'o'};
    Sha1Feed(context, five, 5);
    EXPECT_EQ(context.lengthHigh, 0u);
    // The length is kept in bits: 5 bytes are 40.
    EXPECT_EQ(context.lengthLow, 40u);
    EXPECT_EQ(context.fill, 5);
    EXPECT_EQ(std::memcmp(context.block, five, 5), 0);
}

// Finishing relies on the bytes behind the fill being zero; every way of feeding keeps that.
TEST_P(Sha1, BufferBehindFillStaysZero) {
    std::mt19937 random(99);
    Sha1Context context;
    Sha1Start(context);
    for (int i = 0; i < 200; ++i) {
        // Up to 150 bytes at a time covers feeds that stay inside the buffer, that complete a
        // block, and that span more than two blocks.
        const auto n = std::uniform_int_distribution<int>(0, 150)(random);
        const Bytes piece = RandomBytes(random, static_cast<std::size_t>(n));
        Sha1Feed(context, piece.data(), n);
        ASSERT_GE(context.fill, 0);
        // A fill of 64 must never remain after a feed: a full block is compressed at once and the
        // fill goes back to 0.
        ASSERT_LT(context.fill, 64);
        for (int k = context.fill; k < 64; ++k) {
            ASSERT_EQ(context.block[k], 0) << "byte " << k << " after fill " << context.fill;
        }
    }
}

TEST_P(Sha1, LengthCarriesIntoHighWord) {
    Sha1Context context;
    Sha1Start(context);
    // (2^29 - 1) * 8 = 2^32 - 8, so one more byte brings the low word to exactly 2^32, which wraps
    // to 0 and carries 1.
    context.lengthLow = 0xFFFFFFF8u;  // as if 2^29 - 1 bytes had been fed
    const std::uint8_t one = 0x61;
    Sha1Feed(context, &one, 1);
    EXPECT_EQ(context.lengthHigh, 1u);
    EXPECT_EQ(context.lengthLow, 0u);
    // A second byte shows that the carry happens once and that the low word counts on from 0.
    Sha1Feed(context, &one, 1);
    EXPECT_EQ(context.lengthHigh, 1u);
    EXPECT_EQ(context.lengthLow, 8u);
}

// The finish writes the length as it stands, high word first, into the last eight bytes of the
// padding block. A length past 2^32 bits is set by hand; the expected digest is the compression
// of the padding block written out, whose compression the known answers cover.
TEST_P(Sha1, FinishWritesHighThenLowLengthWord) {
    Sha1Context context;
    Sha1Start(context);
    // The two words spell the bytes 1 to 8 in order, so swapped words or reversed bytes would give
    // a different block.
    context.lengthHigh = 0x01020304u;
    context.lengthLow = 0x05060708u;
    Bytes digest(kSha1DigestSize);
    Sha1Finish(context, digest.data());

    Bytes block(64, 0);
    // Nothing was fed, so the padding block is the 0x80 marker, zeros up to byte 55, and the
    // length in bytes 56 to 63.
    block[0] = 0x80;
    for (std::size_t i = 0; i < 8; ++i) {
        block[56 + i] = static_cast<std::uint8_t>(i + 1);
    }
    Sha1Context raw;
    Sha1Start(raw);
    Sha1Feed(raw, block.data(), 64);  // a whole block is compressed at once
    Bytes expected(kSha1DigestSize);
    for (std::size_t i = 0; i < 5; ++i) {
        for (std::size_t k = 0; k < 4; ++k) {
            // Takes the chaining words directly, most significant byte first, as a digest is
            // written; finishing this context would compress another padding block.
            expected[4 * i + k] = static_cast<std::uint8_t>(raw.chain[i] >> (24 - 8 * k));
        }
    }
    EXPECT_EQ(ToHex(digest), ToHex(expected));
}

TEST_P(Sha1, FinishLeavesEveryByteZero) {
    // 55 bytes are the most that leave room for the marker and the length in one block; 56 force a
    // second. 64 leaves the buffer empty before finishing, and 100 leaves 36 bytes in it.
    for (const int n : {0, 5, 55, 56, 64, 100}) {
        Sha1Context context;
        // Fills the whole object with a non-zero pattern first, so any byte that neither start,
        // feed nor finish clears is found, padding included.
        std::memset(&context, 0xA5, sizeof context);
        Sha1Start(context);
        const Bytes message(static_cast<std::size_t>(n), 0x5C);
        Sha1Feed(context, message.data(), n);
        Bytes digest(kSha1DigestSize);
        Sha1Finish(context, digest.data());
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&context);
        EXPECT_TRUE(std::all_of(bytes, bytes + sizeof context, [](std::uint8_t b) {
            return b == 0;
        })) << n;
    }
}

}  // namespace
}  // namespace orvane
