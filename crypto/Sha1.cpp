// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/Sha1.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "crypto/Dispatch.h"
#include "crypto/Tools.h"
#include "crypto/Wipe.h"

namespace orvane {

namespace {

constexpr std::uint32_t kInitialChain[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u,
                                            0xC3D2E1F0u};

// One of the 80 steps. The five working words stay in place and their roles move by one slot
// per step, so nothing is copied; the message schedule is kept as a rolling window of 16 words,
// which holds every word a later step still needs.
template <int T>
inline void Step(std::uint32_t (&v)[5], std::uint32_t (&w)[16]) {
    constexpr int a = (100 - T) % 5;
    constexpr int b = (101 - T) % 5;
    constexpr int c = (102 - T) % 5;
    constexpr int d = (103 - T) % 5;
    constexpr int e = (104 - T) % 5;
    std::uint32_t word;
    if constexpr (T < 16) {
        word = w[T];
    } else {
        word = RotateLeft32(w[(T - 3) & 15] ^ w[(T - 8) & 15] ^ w[(T - 14) & 15] ^ w[T & 15], 1);
        w[T & 15] = word;
    }
    std::uint32_t f;
    std::uint32_t k;
    if constexpr (T < 20) {
        f = v[d] ^ (v[b] & (v[c] ^ v[d]));  // choose
        k = 0x5A827999u;
    } else if constexpr (T < 40) {
        f = v[b] ^ v[c] ^ v[d];
        k = 0x6ED9EBA1u;
    } else if constexpr (T < 60) {
        f = (v[b] & v[c]) + (v[d] & (v[b] ^ v[c]));  // majority; the two terms share no bit
        k = 0x8F1BBCDCu;
    } else {
        f = v[b] ^ v[c] ^ v[d];
        k = 0xCA62C1D6u;
    }
    v[e] += RotateLeft32(v[a], 5) + f + k + word;
    v[b] = RotateLeft32(v[b], 30);
}

template <std::size_t... T>
inline void AllSteps(std::uint32_t (&v)[5], std::uint32_t (&w)[16], std::index_sequence<T...>) {
    (Step<static_cast<int>(T)>(v, w), ...);
}

// The schedule holds message words, so it is wiped before the kernel returns.
void CompressPortable(std::uint32_t (&chain)[5], const std::uint8_t* blocks, std::size_t count) {
    std::uint32_t w[16];
    const ScopedWipe<decltype(w)> wipeSchedule(w);
    for (; count > 0; --count, blocks += 64) {
        for (int i = 0; i < 16; ++i) {
            w[i] = LoadBe32(blocks + 4 * i);
        }
        std::uint32_t v[5] = {chain[0], chain[1], chain[2], chain[3], chain[4]};
        AllSteps(v, w, std::make_index_sequence<80>());
        for (int i = 0; i < 5; ++i) {
            chain[i] += v[i];
        }
    }
}

}  // namespace

const Sha1Kernel kSha1Portable = {Sha1Path::Portable, &CompressPortable};

void Sha1Start(Sha1Context& context) {
    std::memcpy(context.chain, kInitialChain, sizeof context.chain);
    context.lengthHigh = 0;
    context.lengthLow = 0;
    std::memset(context.block, 0, sizeof context.block);
    context.fill = 0;
}

void Sha1Feed(Sha1Context& context, const std::uint8_t* bytes, int count) {
    if (count <= 0) {
        return;
    }
    // The length grows first, as a 64-bit count of bits carried over two words.
    const std::uint64_t bits = static_cast<std::uint64_t>(count) << 3;
    const std::uint32_t low = context.lengthLow + static_cast<std::uint32_t>(bits);
    context.lengthHigh +=
        static_cast<std::uint32_t>(bits >> 32) + (low < context.lengthLow ? 1u : 0u);
    context.lengthLow = low;

    const auto compress = Sha1KernelInUse().compress;
    auto remaining = static_cast<std::size_t>(count);
    auto fill = static_cast<std::size_t>(context.fill);
    if (fill > 0) {
        const std::size_t take = remaining < 64 - fill ? remaining : 64 - fill;
        std::memcpy(context.block + fill, bytes, take);
        fill += take;
        bytes += take;
        remaining -= take;
        if (fill == 64) {
            compress(context.chain, context.block, 1);
            std::memset(context.block, 0, sizeof context.block);
            fill = 0;
        }
    }
    // Whole blocks are compressed straight from the caller's bytes: the buffer is empty (and
    // zero) here, which is the state it would be left in after taking them one by one.
    if (remaining >= 64) {
        compress(context.chain, bytes, remaining / 64);
        bytes += remaining / 64 * 64;
        remaining %= 64;
    }
    if (remaining > 0) {
        std::memcpy(context.block + fill, bytes, remaining);
        fill += remaining;
    }
    context.fill = static_cast<std::int32_t>(fill);
}

void Sha1Finish(Sha1Context& context, std::uint8_t* digest) {
    const auto compress = Sha1KernelInUse().compress;
    // The marker goes at the fill position; the bytes behind it are already zero.
    context.block[context.fill] = 0x80;
    if (context.fill >= 56) {
        compress(context.chain, context.block, 1);
        std::memset(context.block, 0, sizeof context.block);
    }
    StoreBe32(context.block + 56, context.lengthHigh);
    StoreBe32(context.block + 60, context.lengthLow);
    compress(context.chain, context.block, 1);
    for (int i = 0; i < 5; ++i) {
        StoreBe32(digest + 4 * i, context.chain[i]);
    }
    WipeBytes(&context, sizeof context);
}

}  // namespace orvane
