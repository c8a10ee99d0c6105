// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/Sha256.h"

#include <algorithm>
#include <cstring>

#include "crypto/Dispatch.h"
#include "crypto/Tools.h"
#include "crypto/Wipe.h"

namespace orvane {

namespace {

// Computes SHA-256 over a message that arrives in pieces of any length. Feed gathers bytes in a
// 64-byte buffer and hands whole blocks to the kernel picked in crypto/Dispatch.cpp, which folds
// them into the chaining value. Finish pads by calling Feed itself, reads the digest out of the
// chaining value and returns the object to its starting state, so another message can follow. The
// portable kernel here is the fallback where no processor-specific one runs.
constexpr std::uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// The 64 rounds as the standard writes them.
void CompressPortable(std::uint32_t (&chain)[8], const std::uint8_t* blocks, std::size_t count) {
    std::uint32_t w[64];
    for (; count > 0; --count, blocks += 64) {
        for (int t = 0; t < 16; ++t) {
            w[t] = LoadBe32(blocks + 4 * t);
        }
        for (int t = 16; t < 64; ++t) {
            const std::uint32_t s0 =
                RotateRight32(w[t - 15], 7) ^ RotateRight32(w[t - 15], 18) ^ (w[t - 15] >> 3);
            const std::uint32_t s1 =
                RotateRight32(w[t - 2], 17) ^ RotateRight32(w[t - 2], 19) ^ (w[t - 2] >> 10);
            w[t] = w[t - 16] + s0 + w[t - 7] + s1;
        }
        std::uint32_t v[8];
        std::memcpy(v, chain, sizeof v);
        for (int t = 0; t < 64; ++t) {
            const std::uint32_t e = v[4];
            const std::uint32_t a = v[0];
            const std::uint32_t s1 =
                RotateRight32(e, 6) ^ RotateRight32(e, 11) ^ RotateRight32(e, 25);
            const std::uint32_t choose = (e & v[5]) ^ (~e & v[6]);
            const std::uint32_t t1 = v[7] + s1 + choose + kSha256RoundConstants[t] + w[t];
            const std::uint32_t s0 =
                RotateRight32(a, 2) ^ RotateRight32(a, 13) ^ RotateRight32(a, 22);
            const std::uint32_t majority = (a & v[1]) ^ (a & v[2]) ^ (v[1] & v[2]);
            // Moves each working word one role along (a to b, up to g to h); the ranges overlap,
            // hence memmove. Afterwards v[4] holds the old d, so adding t1 makes the new e, and
            // v[0] is free for the new a.
            std::memmove(v + 1, v, 7 * sizeof v[0]);
            v[4] += t1;
            v[0] = t1 + s0 + majority;
        }
        for (int i = 0; i < 8; ++i) {
            chain[i] += v[i];
        }
    }
    WipeBytes(w, sizeof w);
}

}  // namespace

const std::uint32_t kSha256RoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

const Sha256Kernel kSha256Portable = {false, &CompressPortable};

Sha256::Sha256() {
    std::memcpy(chain_, kInitial, sizeof chain_);
}

Sha256::~Sha256() {
    WipeBytes(block_, sizeof block_);
    WipeBytes(chain_, sizeof chain_);
}

void Sha256::Feed(const void* bytes, std::size_t count) {
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    const Sha256Kernel& kernel = Sha256KernelInUse();
    length_ += count;
    if (fill_ > 0) {
        // With 60 bytes held and 10 arriving, take is 4: the block is compressed and the other 6
        // start the next one.
        const std::size_t take = std::min(count, sizeof block_ - fill_);
        std::memcpy(block_ + fill_, in, take);
        fill_ += take;
        in += take;
        count -= take;
        if (fill_ < sizeof block_) {
            return;
        }
        kernel.compress(chain_, block_, 1);
        fill_ = 0;
    }
    if (count >= 64) {
        kernel.compress(chain_, in, count / 64);
        in += count / 64 * 64;
        count %= 64;
    }
    // The buffer is empty here and count is at most 63. Bytes past fill_ keep old contents, so
    // Finish has to feed its zeros explicitly.
    std::memcpy(block_, in, count);
    fill_ = count;
}

std::string Sha256::Finish() {
    // Taken before any padding, because Feed adds the padding bytes to length_ too.
    const std::uint64_t bits = length_ * 8;
    const std::uint8_t one = 0x80;
    Feed(&one, 1);
    const std::uint8_t zeros[64] = {};
    // Zeros run up to offset 56, leaving eight bytes for the length. A 3-byte message has fill_ 4
    // and gets 52 zeros; a 60-byte one has fill_ 61 and gets 59, spilling into a second block.
    Feed(zeros, (fill_ <= 56 ? 56 : 120) - fill_);
    std::uint8_t lengthBytes[8];
    for (int i = 0; i < 8; ++i) {
        lengthBytes[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    }
    // These eight bytes fill the block exactly, so Feed compresses it and chain_ is final.
    Feed(lengthBytes, sizeof lengthBytes);
    std::string digest(kSha256DigestSize, '\0');
    for (int i = 0; i < 8; ++i) {
        for (int b = 0; b < 4; ++b) {
            digest[static_cast<std::size_t>(4 * i + b)] =
                static_cast<char>(chain_[i] >> (24 - 8 * b));
        }
    }
    std::memcpy(chain_, kInitial, sizeof chain_);
    length_ = 0;
    fill_ = 0;
    return digest;
}

}  // namespace orvane
