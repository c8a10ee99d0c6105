// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/Twofish.h"

#include <botan/block_cipher.h>
#include <botan/cipher_mode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "Paths.h"
#include "VectorFiles.h"
#include "crypto/Error.h"
#include "tests/support/Random.h"

namespace orvane {
namespace {

using test::Bytes;
using test::ToHex;

// Tests Twofish against known answers and against Botan as an independent implementation. A test
// sets up a context from a key and an optional vector, runs block, chain or feedback calls on it,
// and compares the output and often the context state too. The chain vector inside the context
// carries the stream from one call to the next, so the order of calls on one context matters, and
// TwofishRewind takes it back to the start. The lane calls use a register held in each lane
// instead and must leave the context unchanged. Random inputs come from engines with fixed seeds.
constexpr auto RandomBytes = &test::RandomBytes<Bytes>;

// Every check runs on each Twofish kernel in turn.
class Twofish : public test::OnEveryPath<TwofishPath> {
protected:
    // GoogleTest calls this before the first test of the suite, so TwofishInitTables has run by
    // the time a test body sets a key.
    static void SetUpTestSuite() { TwofishInitTables(); }

    // Without a vector the context starts its chain from zero. A bad key length makes
    // TwofishSetKey throw, and the exception passes through to the test.
    static TwofishContext Keyed(const Bytes& key, const std::uint8_t* iv = nullptr) {
        TwofishContext context;
        TwofishSetKey(context, key.data(), static_cast<int>(key.size()), iv);
        return context;
    }

    // Encrypts one block directly, without the chain vector: the context is const here, so the
    // call can serve as a reference beside a context that is in the middle of a chain.
    static Bytes Encrypt(const TwofishContext& context, const Bytes& block) {
        Bytes out(kTwofishBlockSize);
        TwofishEncryptBlock(context, block.data(), out.data());
        return out;
    }

    // Gives the full-length key that a short key stands for: 5 bytes grow to 16, 20 to 24 and 25
    // to 32. Keys must not exceed 32 bytes, since resize would cut a longer one down to 32.
    static Bytes Padded(const Bytes& key) {
        Bytes padded = key;
        padded.resize(key.size() <= 16 ? 16 : key.size() <= 24 ? 24 : 32, 0);
        return padded;
    }

    // Returns a mode that is already keyed and started, so the caller can go straight to process.
    // The key is padded first because Botan takes Twofish keys of 16, 24 or 32 bytes only.
    static std::unique_ptr<Botan::Cipher_Mode> BotanMode(const std::string& name,
                                                         Botan::Cipher_Dir direction,
                                                         const Bytes& key, const Bytes& iv) {
        auto mode = Botan::Cipher_Mode::create_or_throw(name, direction);
        const Bytes padded = Padded(key);
        mode->set_key(padded.data(), padded.size());
        mode->start(iv.data(), iv.size());
        return mode;
    }

    // Random cut points of [0, n): piece sizes that add up to n, zero-size pieces included.
    static std::vector<std::size_t> RandomPieces(std::mt19937& random, std::size_t n) {
        std::vector<std::size_t> pieces;
        std::size_t total = 0;
        // A zero-size piece leaves the total where it was and the loop draws again. The minimum
        // trims the last piece: with n = 50 and 35 already covered, a draw of 40 becomes 15. For n
        // = 0 the list is empty, so the caller's loop makes no call at all.
        while (total < n) {
            const std::size_t piece =
                std::min(std::uniform_int_distribution<std::size_t>(0, 40)(random), n - total);
            pieces.push_back(piece);
            total += piece;
        }
        return pieces;
    }

    // Compares raw memory, including any padding between fields. Snapshots to be compared here are
    // therefore taken with memcpy, because plain assignment need not copy padding.
    static bool Same(const TwofishContext& a, const TwofishContext& b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    }
};

// Runs each TEST_P below once for every entry of kTwofishPaths; a new kernel listed there is
// covered without touching the tests.
INSTANTIATE_TEST_SUITE_P(Paths, Twofish, testing::ValuesIn(kTwofishPaths), test::PathNamer());

// Encrypts each plaintext once under its own key and compares with the expected ciphertext. The
// key length is checked first, so a vector filed under the wrong key size is not blamed on the
// cipher. A failed ASSERT leaves only this function, not the test that called it.
void CheckVectors(const std::vector<test::CipherVector>& vectors) {
    for (const auto& v : vectors) {
        ASSERT_EQ(static_cast<int>(v.key.size()) * 8, v.keyBits) << "line " << v.index;
        TwofishContext context;
        TwofishSetKey(context, v.key.data(), static_cast<int>(v.key.size()), nullptr);
        EXPECT_EQ(context.keySize, v.keyBits);
        Bytes out(kTwofishBlockSize);
        TwofishEncryptBlock(context, v.plain.data(), out.data());
        EXPECT_EQ(ToHex(out), ToHex(v.cipher))
            << v.keyBits << "-bit key " << ToHex(v.key) << " entry/line " << v.index;
    }
}

TEST_P(Twofish, TablesKnownAnswers) {
    const auto vectors = test::ReadDesignerKat("twofish/ECB_TBL.TXT");
    // CheckVectors passes on an empty list, so the count is what proves that the entries were
    // really read. The 147 entries are 3 key sizes with 49 each.
    ASSERT_EQ(vectors.size(), 147u);
    for (const int bits : {128, 192, 256}) {
        EXPECT_EQ(std::count_if(vectors.begin(), vectors.end(),
                                [bits](const auto& v) { return v.keyBits == bits; }),
                  49);
    }
    CheckVectors(vectors);
}

// The variable-key and variable-text known answers and the paper's examples.
TEST_P(Twofish, VectorLineFiles) {
    const struct {
        const char* file;
        std::size_t count;
    } files[] = {
        {"twofish/ECB_VK_normalized.txt", 576},
        {"twofish/ECB_VT_normalized.txt", 384},
        {"twofish/paper_examples.txt", 5},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        const auto vectors = test::ReadVectorLines(f.file);
        // A wrong count ends the whole test here, so the files after this one are not checked in
        // that run.
        ASSERT_EQ(vectors.size(), f.count);
        CheckVectors(vectors);
    }
}

// From KEY and PT, 10,000 encryptions under KEY, each output the next input; CT is the last.
TEST_P(Twofish, MonteCarloEncryption) {
    const auto vectors = test::ReadDesignerKat("twofish/ECB_E_M.TXT");
    ASSERT_EQ(vectors.size(), 1200u);
    for (const auto& v : vectors) {
        const TwofishContext context = Keyed(v.key);
        // The block serves as both input and output, so 10,000 rounds need no copying and also
        // exercise encryption in place. One wrong round spoils all later ones, which makes the
        // final block enough to compare.
        Bytes block = v.plain;
        for (int i = 0; i < 10000; ++i) {
            TwofishEncryptBlock(context, block.data(), block.data());
        }
        ASSERT_EQ(ToHex(block), ToHex(v.cipher)) << v.keyBits << "-bit entry I=" << v.index;
    }
}

// Every key length from 1 to 32 against Botan with the key zero-padded to 16, 24 or 32 bytes.
TEST_P(Twofish, EveryKeyLengthMatchesBotanOnPaddedKey) {
    std::mt19937 random(1);
    const auto botan = Botan::BlockCipher::create_or_throw("Twofish");
    for (std::size_t length = 1; length <= 32; ++length) {
        for (int round = 0; round < 4; ++round) {
            const Bytes key = RandomBytes(random, length);
            const TwofishContext context = Keyed(key);
            EXPECT_EQ(context.keySize, static_cast<int>(Padded(key).size()) * 8);
            // The two Padded calls build separate temporaries with equal contents. Both live until
            // the end of the statement, so the pointer stays valid while Botan reads the key.
            botan->set_key(Padded(key).data(), Padded(key).size());
            for (int block = 0; block < 8; ++block) {
                const Bytes plain = RandomBytes(random, kTwofishBlockSize);
                Bytes expected(kTwofishBlockSize);
                botan->encrypt(plain.data(), expected.data());
                ASSERT_EQ(ToHex(Encrypt(context, plain)), ToHex(expected)) << "key " << ToHex(key);
            }
        }
    }
}

// A short key is set up exactly as the same bytes followed by zero bytes: 20 bytes as 24,
// 1 as 16, 25 as 32, and so on. The whole context is the same.
TEST_P(Twofish, ShortKeyIsItsZeroPaddedKey) {
    std::mt19937 random(2);
    for (std::size_t length = 1; length <= 32; ++length) {
        const Bytes key = RandomBytes(random, length);
        // Lengths 16, 24 and 32 pad to themselves, so for them this only shows that key setup
        // gives the same result twice.
        EXPECT_TRUE(Same(Keyed(key), Keyed(Padded(key)))) << length << " bytes";
    }
}

TEST_P(Twofish, KeyLengthChoosesKeySize) {
    // The cases sit on both sides of each step: 16 and 17 bytes give 128 and 192 bits, 24 and 25
    // give 192 and 256.
    const std::pair<int, int> cases[] = {{1, 128},  {15, 128}, {16, 128}, {17, 192},
                                         {20, 192}, {24, 192}, {25, 256}, {32, 256}};
    for (const auto& [length, bits] : cases) {
        const Bytes key(static_cast<std::size_t>(length), 0x3C);
        EXPECT_EQ(Keyed(key).keySize, bits) << length << " bytes";
    }
}

TEST_P(Twofish, BadKeyLengthThrowsAndLeavesContextAsItWas) {
    std::mt19937 random(3);
    const Bytes iv = RandomBytes(random, kTwofishBlockSize);
    TwofishContext context = Keyed(RandomBytes(random, 20), iv.data());
    std::uint8_t byte = 7;
    TwofishFeedbackEncrypt(context, &byte, &byte, 1);  // chain vector away from the IV
    TwofishContext before;
    std::memcpy(&before, &context, sizeof context);
    const Bytes key(64, 0x11);
    // The lengths include both neighbours of the valid range and both ends of int. The buffer
    // holds 64 bytes, so lengths such as INT_MAX must be refused before any key byte is read. The
    // null vector matters as well: if setup cleared the vectors before checking the length, the
    // comparison below would fail.
    for (const int length : {0, 33, -1, 64, INT_MIN, INT_MAX}) {
        try {
            TwofishSetKey(context, key.data(), length, nullptr);
            ADD_FAILURE() << "no error for length " << length;
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), "Key length must be between 1 and 32 bytes");
        }
        EXPECT_TRUE(Same(context, before)) << "context changed for length " << length;
    }
}

TEST_P(Twofish, WithoutVectorChainStartsAtZero) {
    std::mt19937 random(4);
    TwofishContext context;
    // Filling the context with 0xEE first means the zeros found below must have been written by
    // TwofishSetKey and were not there by chance.
    std::memset(&context, 0xEE, sizeof context);
    TwofishSetKey(context, RandomBytes(random, 20).data(), 20, nullptr);
    const Bytes zero(kTwofishBlockSize, 0);
    EXPECT_EQ(ToHex(context.initialVector, 16), ToHex(zero));
    EXPECT_EQ(ToHex(context.chainVector, 16), ToHex(zero));
    const Bytes plain = RandomBytes(random, kTwofishBlockSize);
    Bytes out(kTwofishBlockSize);
    // Chaining XORs the plaintext with the chain vector before encrypting. With a zero vector that
    // changes nothing, so the result must equal plain block encryption.
    TwofishChainEncryptBlock(context, plain.data(), out.data());
    EXPECT_EQ(ToHex(out), ToHex(Encrypt(context, plain)));
}

// Both copies are needed: the chain vector moves on with each chained block or feedback byte,
// while the initial vector stays as the value that a rewind returns to.
TEST_P(Twofish, GivenVectorLoadsBothVectors) {
    std::mt19937 random(5);
    const Bytes iv = RandomBytes(random, kTwofishBlockSize);
    const TwofishContext context = Keyed(RandomBytes(random, 20), iv.data());
    EXPECT_EQ(ToHex(context.initialVector, 16), ToHex(iv));
    EXPECT_EQ(ToHex(context.chainVector, 16), ToHex(iv));
}

TEST_P(Twofish, EncryptBlockInPlace) {
    std::mt19937 random(6);
    const TwofishContext context = Keyed(RandomBytes(random, 32));
    const Bytes plain = RandomBytes(random, kTwofishBlockSize);
    // The reference result is computed from the untouched plaintext, so a kernel that overwrites
    // input it still needs gives a different block.
    Bytes block = plain;
    TwofishEncryptBlock(context, block.data(), block.data());
    EXPECT_EQ(ToHex(block), ToHex(Encrypt(context, plain)));
}

// Chain encryption is one step of CBC: compare a run of blocks with Botan's CBC, alternating
// separate and shared storage.
TEST_P(Twofish, ChainEncryptMatchesBotanCbc) {
    std::mt19937 random(7);
    for (const std::size_t length : {5u, 16u, 20u, 24u, 31u}) {
        const Bytes key = RandomBytes(random, length);
        const Bytes iv = RandomBytes(random, kTwofishBlockSize);
        const Bytes plain = RandomBytes(random, 10 * kTwofishBlockSize);
        Bytes expected = plain;
        BotanMode("Twofish/CBC/NoPadding", Botan::ENCRYPTION, key, iv)
            ->process(expected.data(), expected.size());

        TwofishContext context = Keyed(key, iv.data());
        Bytes ours(plain.size());
        for (std::size_t i = 0; i < 10; ++i) {
            const std::size_t at = i * kTwofishBlockSize;
            // Even blocks go from one buffer to the other. Odd blocks are first copied into the
            // output buffer and encrypted there, so both storage forms occur within a single
            // chain.
            if (i % 2 == 0) {
                TwofishChainEncryptBlock(context, plain.data() + at, ours.data() + at);
            } else {
                std::memcpy(ours.data() + at, plain.data() + at, kTwofishBlockSize);
                TwofishChainEncryptBlock(context, ours.data() + at, ours.data() + at);
            }
            // In CBC the ciphertext just produced is the vector for the next block, so it is
            // checked after each step and not only at the end.
            EXPECT_EQ(ToHex(context.chainVector, 16), ToHex(ours.data() + at, 16));
        }
        EXPECT_EQ(ToHex(ours), ToHex(expected)) << length << "-byte key";
        EXPECT_EQ(ToHex(context.initialVector, 16), ToHex(iv));  // only the chain moves
    }
}

// 8-bit feedback in both directions, our pieces and Botan's cut at different random points.
TEST_P(Twofish, FeedbackMatchesBotanCfb8InRandomPieces) {
    std::mt19937 random(8);
    for (int round = 0; round < 60; ++round) {
        const Bytes key =
            RandomBytes(random, std::uniform_int_distribution<std::size_t>(1, 32)(random));
        const Bytes iv = RandomBytes(random, kTwofishBlockSize);
        // Length 0 is possible, in which case no feedback call is made and all results are empty.
        const Bytes plain =
            RandomBytes(random, std::uniform_int_distribution<std::size_t>(0, 300)(random));

        Bytes expected = plain;
        {
            const auto mode = BotanMode("Twofish/CFB(8)", Botan::ENCRYPTION, key, iv);
            std::size_t at = 0;
            for (const std::size_t piece : RandomPieces(random, expected.size())) {
                mode->process(expected.data() + at, piece);
                at += piece;
            }
        }

        TwofishContext context = Keyed(key, iv.data());
        Bytes sealed(plain.size());
        std::size_t at = 0;
        // The engine has moved on since Botan's pieces were drawn, so the cuts here are
        // independent of those. Equal output shows that cut points have no effect on the stream.
        for (const std::size_t piece : RandomPieces(random, plain.size())) {
            TwofishFeedbackEncrypt(context, plain.data() + at, sealed.data() + at,
                                   static_cast<int>(piece));
            at += piece;
        }
        ASSERT_EQ(ToHex(sealed), ToHex(expected)) << "key " << ToHex(key);

        // Back again, in place, in other pieces; and Botan opens what we sealed.
        TwofishRewind(context);
        Bytes opened = sealed;
        at = 0;
        for (const std::size_t piece : RandomPieces(random, opened.size())) {
            // In place, each ciphertext byte must be kept for the register before the plaintext
            // byte overwrites it.
            TwofishFeedbackDecrypt(context, opened.data() + at, opened.data() + at,
                                   static_cast<int>(piece));
            at += piece;
        }
        EXPECT_EQ(ToHex(opened), ToHex(plain));

        Bytes botanOpened = sealed;
        BotanMode("Twofish/CFB(8)", Botan::DECRYPTION, key, iv)
            ->process(botanOpened.data(), botanOpened.size());
        EXPECT_EQ(ToHex(botanOpened), ToHex(plain));
    }
}

TEST_P(Twofish, FeedbackIsOneStreamAcrossCalls) {
    std::mt19937 random(9);
    const Bytes key = RandomBytes(random, 20);
    const Bytes iv = RandomBytes(random, kTwofishBlockSize);
    const Bytes plain = RandomBytes(random, 40);

    TwofishContext whole = Keyed(key, iv.data());
    Bytes once(plain.size());
    TwofishFeedbackEncrypt(whole, plain.data(), once.data(), 40);

    TwofishContext split = Keyed(key, iv.data());
    Bytes twice = plain;  // in place this time
    // After these 10 bytes the register holds the last 6 bytes of the vector followed by 10
    // ciphertext bytes. The second call must go on from that mixed state.
    TwofishFeedbackEncrypt(split, twice.data(), twice.data(), 10);
    TwofishFeedbackEncrypt(split, twice.data() + 10, twice.data() + 10, 30);

    EXPECT_EQ(ToHex(twice), ToHex(once));
    EXPECT_TRUE(Same(whole, split));
    // After 16 or more bytes the register is the last 16 ciphertext bytes.
    EXPECT_EQ(ToHex(whole.chainVector, 16), ToHex(once.data() + 24, 16));
}

TEST_P(Twofish, FeedbackDecryptAfterRewindOrNewKey) {
    std::mt19937 random(10);
    const Bytes key = RandomBytes(random, 20);
    const Bytes iv = RandomBytes(random, kTwofishBlockSize);
    // 189 is 11 * 16 + 13, so the run ends part of the way through a block. The last 16 ciphertext
    // bytes start at 189 - 16 = 173, the offset used in the final check.
    const Bytes plain = RandomBytes(random, 189);
    TwofishContext context = Keyed(key, iv.data());
    Bytes sealed(plain.size());
    TwofishFeedbackEncrypt(context, plain.data(), sealed.data(), 189);

    TwofishRewind(context);
    Bytes separate(plain.size());
    TwofishFeedbackDecrypt(context, sealed.data(), separate.data(), 189);
    EXPECT_EQ(ToHex(separate), ToHex(plain));

    TwofishContext fresh = Keyed(key, iv.data());
    Bytes inPlace = sealed;
    TwofishFeedbackDecrypt(fresh, inPlace.data(), inPlace.data(), 189);
    EXPECT_EQ(ToHex(inPlace), ToHex(plain));
    // Decryption feeds the ciphertext back, so both directions end on the same register.
    EXPECT_EQ(ToHex(fresh.chainVector, 16), ToHex(sealed.data() + 173, 16));
}

// Lanes of unequal lengths, 0 to 189 bytes, in numbers that are and are not multiples of the
// lanes run side by side, each from its own register, in place or into separate storage. Each
// lane must give Botan's CFB-8 decryption and single-chain decryption from its register, and end
// on the last 16 bytes of register and ciphertext; the context is only read.
TEST_P(Twofish, FeedbackDecryptLanesMatchBotanAndSingleChains) {
    std::mt19937 random(13);
    std::uniform_int_distribution<std::size_t> length(0, 189);
    for (const std::size_t laneCount : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 13u, 64u, 131u}) {
        SCOPED_TRACE(laneCount);
        const Bytes key =
            RandomBytes(random, std::uniform_int_distribution<std::size_t>(1, 32)(random));
        // The context gets a random vector of its own, so a lane that wrongly started from it
        // instead of its own register would give different output.
        const TwofishContext context = Keyed(key, RandomBytes(random, kTwofishBlockSize).data());
        std::vector<Bytes> registers;
        std::vector<Bytes> sealed;
        std::vector<Bytes> opened;
        for (std::size_t i = 0; i < laneCount; ++i) {
            registers.push_back(RandomBytes(random, kTwofishBlockSize));
            // Every sixth lane is empty, starting with lane 5, so finished and unfinished lanes
            // occur side by side. An empty vector may return a null data pointer, so a lane with
            // count 0 may carry null pointers.
            sealed.push_back(RandomBytes(random, i % 6 == 5 ? 0 : length(random)));
            opened.push_back(i % 2 == 0 ? sealed.back() : Bytes(sealed.back().size(), 0xEE));
        }
        std::vector<TwofishLane> lanes(laneCount);
        for (std::size_t i = 0; i < laneCount; ++i) {
            std::memcpy(lanes[i].chainVector, registers[i].data(), kTwofishBlockSize);
            // Even lanes read and write the same buffer, which already holds the ciphertext; odd
            // lanes write over the 0xEE fill. The lanes only point into these vectors, which must
            // not be resized until the call is done.
            lanes[i].in = i % 2 == 0 ? opened[i].data() : sealed[i].data();
            lanes[i].out = opened[i].data();
            lanes[i].count = sealed[i].size();
        }
        TwofishContext before;
        std::memcpy(&before, &context, sizeof context);

        TwofishFeedbackDecryptLanes(context, lanes);

        EXPECT_TRUE(Same(context, before));
        for (std::size_t i = 0; i < laneCount; ++i) {
            SCOPED_TRACE(i);
            Bytes expected = sealed[i];
            BotanMode("Twofish/CFB(8)", Botan::DECRYPTION, key, registers[i])
                ->process(expected.data(), expected.size());
            EXPECT_EQ(ToHex(opened[i]), ToHex(expected));
            // Joining register and ciphertext covers short lanes too. For 5 bytes of ciphertext
            // the last 16 of 21 bytes are 11 from the register and 5 from the ciphertext; for an
            // empty lane they are the register unchanged.
            Bytes stream = registers[i];
            stream.insert(stream.end(), sealed[i].begin(), sealed[i].end());
            EXPECT_EQ(ToHex(lanes[i].chainVector, kTwofishBlockSize),
                      ToHex(stream.data() + stream.size() - kTwofishBlockSize, kTwofishBlockSize));

            // The copy has the same key schedule, and only its chain vector is replaced, so the
            // single-chain call starts exactly where the lane did.
            TwofishContext single = context;
            std::memcpy(single.chainVector, registers[i].data(), kTwofishBlockSize);
            Bytes singleOpened(sealed[i].size());
            TwofishFeedbackDecrypt(single, sealed[i].data(), singleOpened.data(),
                                   static_cast<int>(sealed[i].size()));
            EXPECT_EQ(ToHex(opened[i]), ToHex(singleOpened));
            EXPECT_EQ(ToHex(lanes[i].chainVector, 16), ToHex(single.chainVector, 16));
        }
    }
}

// The same for encryption: each lane gives Botan's CFB-8 encryption from its register, in
// place or not, and ends on the last 16 bytes of register and ciphertext.
TEST_P(Twofish, FeedbackEncryptLanesMatchBotan) {
    std::mt19937 random(29);
    std::uniform_int_distribution<std::size_t> length(0, 189);
    // When encrypting, each byte depends on the ciphertext byte before it, so work within one lane
    // is strictly serial and can only be spread across lanes. The counts therefore mix full groups
    // with leftovers.
    for (const std::size_t laneCount : {0u, 1u, 3u, 4u, 5u, 8u, 9u, 131u}) {
        SCOPED_TRACE(laneCount);
        const Bytes key =
            RandomBytes(random, std::uniform_int_distribution<std::size_t>(1, 32)(random));
        const TwofishContext context = Keyed(key, RandomBytes(random, kTwofishBlockSize).data());
        std::vector<Bytes> registers;
        std::vector<Bytes> plain;
        std::vector<Bytes> sealed;
        for (std::size_t i = 0; i < laneCount; ++i) {
            registers.push_back(RandomBytes(random, kTwofishBlockSize));
            plain.push_back(RandomBytes(random, i % 6 == 5 ? 0 : length(random)));
            // Even lanes start with the plaintext in the output buffer and are encrypted in place.
            // The separate copy in plain stays intact as Botan's input.
            sealed.push_back(i % 2 == 0 ? plain.back() : Bytes(plain.back().size(), 0xEE));
        }
        std::vector<TwofishLane> lanes(laneCount);
        for (std::size_t i = 0; i < laneCount; ++i) {
            std::memcpy(lanes[i].chainVector, registers[i].data(), kTwofishBlockSize);
            lanes[i].in = i % 2 == 0 ? sealed[i].data() : plain[i].data();
            lanes[i].out = sealed[i].data();
            lanes[i].count = plain[i].size();
        }
        TwofishContext before;
        std::memcpy(&before, &context, sizeof context);

        TwofishFeedbackEncryptLanes(context, lanes);

        EXPECT_TRUE(Same(context, before));
        for (std::size_t i = 0; i < laneCount; ++i) {
            SCOPED_TRACE(i);
            Bytes expected = plain[i];
            BotanMode("Twofish/CFB(8)", Botan::ENCRYPTION, key, registers[i])
                ->process(expected.data(), expected.size());
            EXPECT_EQ(ToHex(sealed[i]), ToHex(expected));
            // The expected register is built from Botan's ciphertext, so it does not depend on the
            // output under test.
            Bytes stream = registers[i];
            stream.insert(stream.end(), expected.begin(), expected.end());
            EXPECT_EQ(ToHex(lanes[i].chainVector, kTwofishBlockSize),
                      ToHex(stream.data() + stream.size() - kTwofishBlockSize, kTwofishBlockSize));
        }
    }
}

TEST_P(Twofish, FeedbackWithCountZeroOrLessDoesNothing) {
    std::mt19937 random(11);
    // C++ leaves the order of the two random draws open. That does no harm, as the test relies on
    // neither value, and both temporaries live until Keyed returns.
    TwofishContext context = Keyed(RandomBytes(random, 20), RandomBytes(random, 16).data());
    TwofishContext before;
    std::memcpy(&before, &context, sizeof context);
    const Bytes input = RandomBytes(random, 8);
    // INT_MIN is included because it has no positive counterpart in int, so code that negates the
    // count would overflow.
    for (const int count : {0, -1, INT_MIN}) {
        Bytes output(8, 0x77);
        TwofishFeedbackEncrypt(context, input.data(), output.data(), count);
        TwofishFeedbackDecrypt(context, input.data(), output.data(), count);
        EXPECT_EQ(output, Bytes(8, 0x77)) << count;
        EXPECT_TRUE(Same(context, before)) << count;
    }
}

TEST_P(Twofish, WipeLeavesEveryByteZero) {
    std::mt19937 random(12);
    TwofishContext context = Keyed(RandomBytes(random, 32), RandomBytes(random, 16).data());
    TwofishWipe(context);
    // Viewing the object as bytes covers the key material, both vectors and any padding, with no
    // need to list the fields.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&context);
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof context, [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace orvane
