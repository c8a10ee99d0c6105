// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/Twofish.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "crypto/Dispatch.h"
#include "crypto/Error.h"
#include "crypto/Tools.h"
#include "crypto/TwofishRounds.h"
#include "crypto/Wipe.h"

namespace orvane {

namespace {

// Key-independent tables, filled once by TwofishInitTables and only read afterwards.
struct FixedTables {
    // The permutations as words: chains of lookups and xors with key bytes then need no
    // truncation to a byte between stages (every value stays below 256).
    std::uint32_t q0[256];
    std::uint32_t q1[256];
    // Column j of the MDS matrix times q(x), row 0 in the low byte; q is q1 for columns 0 and 2
    // and q0 for columns 1 and 3, so a key-dependent table only adds the inner stages.
    std::uint32_t mds[4][256];
    // Two q stages with a key byte between them: pairs[2a + b][k][x] = qb[qa[x] ^ k]. The key
    // setup reads one row of 256 bytes per pair of stages instead of two lookups per entry.
    std::uint8_t pairs[4][256][256];
    // The Reed-Solomon code is linear: rs[j][b] is the code word of a key piece whose byte j
    // is b and whose other bytes are zero, so a piece's code is the xor of eight lookups.
    std::uint32_t rs[8][256];
};

FixedTables g_fixed;
std::once_flag g_fixedOnce;
std::atomic<bool> g_fixedReady{false};

// The 4-bit substitutions from which the designers build the permutations q0 and q1.
constexpr std::uint8_t kQ0Nibbles[4][16] = {
    {0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
    {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
    {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
    {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA}};
constexpr std::uint8_t kQ1Nibbles[4][16] = {
    {0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
    {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
    {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
    {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA}};

constexpr std::uint8_t Ror4(std::uint8_t x) {
    return static_cast<std::uint8_t>(((x >> 1) | (x << 3)) & 15);
}

std::uint8_t QPermute(const std::uint8_t (&t)[4][16], std::uint8_t x) {
    std::uint8_t a = x >> 4;
    std::uint8_t b = x & 15;
    for (int stage = 0; stage < 2; ++stage) {
        const auto a1 = static_cast<std::uint8_t>(a ^ b);
        const auto b1 = static_cast<std::uint8_t>((a ^ Ror4(b) ^ (a << 3)) & 15);
        a = t[2 * stage][a1];
        b = t[2 * stage + 1][b1];
    }
    return static_cast<std::uint8_t>((b << 4) | a);
}

// Multiplication in GF(2^8) mod x^8+x^6+x^5+x^3+1 by the MDS constants, with the designers'
// shift-and-feedback rule.
constexpr std::uint8_t Lfsr1(std::uint8_t x) {
    return static_cast<std::uint8_t>((x >> 1) ^ ((x & 1) != 0 ? 0xB4 : 0));
}
constexpr std::uint8_t Lfsr2(std::uint8_t x) {
    return static_cast<std::uint8_t>((x >> 2) ^ ((x & 2) != 0 ? 0xB4 : 0) ^
                                     ((x & 1) != 0 ? 0x5A : 0));
}
constexpr std::uint8_t Mul5B(std::uint8_t x) {
    return static_cast<std::uint8_t>(x ^ Lfsr2(x));
}
constexpr std::uint8_t MulEF(std::uint8_t x) {
    return static_cast<std::uint8_t>(x ^ Lfsr1(x) ^ Lfsr2(x));
}

constexpr std::uint32_t Pack(std::uint8_t r0, std::uint8_t r1, std::uint8_t r2, std::uint8_t r3) {
    return static_cast<std::uint32_t>(r0) | (static_cast<std::uint32_t>(r1) << 8) |
           (static_cast<std::uint32_t>(r2) << 16) | (static_cast<std::uint32_t>(r3) << 24);
}

// Reed-Solomon code over GF(2^8) mod x^8+x^6+x^3+x^2+1 of one 8-byte piece of the key
// (as its two little-endian words), by the designers' remainder rule.
std::uint32_t ReedSolomonByRule(std::uint32_t even, std::uint32_t odd) {
    std::uint32_t r = 0;
    for (int half = 0; half < 2; ++half) {
        r ^= half == 0 ? odd : even;
        for (int step = 0; step < 4; ++step) {
            const auto b = static_cast<std::uint8_t>(r >> 24);
            const std::uint32_t g2 =
                ((static_cast<std::uint32_t>(b) << 1) ^ ((b & 0x80) != 0 ? 0x14Du : 0u)) & 0xFFu;
            const std::uint32_t g3 =
                ((static_cast<std::uint32_t>(b) >> 1) ^ ((b & 1) != 0 ? (0x14Du >> 1) : 0u)) ^ g2;
            r = (r << 8) ^ (g3 << 24) ^ (g2 << 16) ^ (g3 << 8) ^ b;
        }
    }
    return r;
}

void FillFixedTables() {
    for (int i = 0; i < 256; ++i) {
        const auto x = static_cast<std::uint8_t>(i);
        g_fixed.q0[i] = QPermute(kQ0Nibbles, x);
        g_fixed.q1[i] = QPermute(kQ1Nibbles, x);
    }
    for (int i = 0; i < 256; ++i) {
        const auto p1 = static_cast<std::uint8_t>(g_fixed.q1[i]);
        const auto p0 = static_cast<std::uint8_t>(g_fixed.q0[i]);
        // MDS = [01 EF 5B 5B; 5B EF EF 01; EF 5B 01 EF; EF 01 EF 5B], columns as words.
        g_fixed.mds[0][i] = Pack(p1, Mul5B(p1), MulEF(p1), MulEF(p1));
        g_fixed.mds[1][i] = Pack(MulEF(p0), MulEF(p0), Mul5B(p0), p0);
        g_fixed.mds[2][i] = Pack(Mul5B(p1), MulEF(p1), p1, MulEF(p1));
        g_fixed.mds[3][i] = Pack(Mul5B(p0), p0, MulEF(p0), Mul5B(p0));
    }
    for (int j = 0; j < 8; ++j) {
        for (std::uint32_t b = 0; b < 256; ++b) {
            const std::uint32_t word = b << (8 * (j % 4));
            g_fixed.rs[j][b] = j < 4 ? ReedSolomonByRule(word, 0) : ReedSolomonByRule(0, word);
        }
    }
    const std::uint32_t* q[2] = {g_fixed.q0, g_fixed.q1};
    for (int pair = 0; pair < 4; ++pair) {
        const std::uint32_t* first = q[pair >> 1];
        const std::uint32_t* second = q[pair & 1];
        for (std::uint32_t k = 0; k < 256; ++k) {
            for (std::uint32_t x = 0; x < 256; ++x) {
                g_fixed.pairs[pair][k][x] = static_cast<std::uint8_t>(second[first[x] ^ k]);
            }
        }
    }
    g_fixedReady.store(true, std::memory_order_release);
}

inline std::uint32_t Byte(std::uint32_t w, int n) {
    return (w >> (8 * n)) & 0xFFu;
}

// The stages of h for one column, innermost first, before the last q (which its MDS table
// holds): s4 and s3 (used by 256- and 192-bit keys), s2 and s1, each followed by the xor with
// a key byte. Column 0: q1 q1 q0 q0; column 1: q0 q1 q1 q0; column 2: q0 q0 q0 q1; column 3:
// q1 q0 q1 q1. inner and outer are the pairs tables of (s4, s3) and (s2, s1).
struct Column {
    int inner;
    int outer;
    bool s3IsQ1;
};
constexpr Column kColumns[4] = {{3, 0, true}, {1, 2, true}, {0, 1, false}, {2, 3, false}};

// Column C of h for input byte x over key bytes k[0] (outermost) .. k[K-1] (innermost),
// ending just before the MDS table.
template <int K, int C>
inline std::uint32_t Chain(std::uint32_t x, const std::uint32_t (&k)[4]) {
    const FixedTables& f = g_fixed;
    constexpr Column col = kColumns[C];
    if constexpr (K == 4) {
        x = static_cast<std::uint32_t>(f.pairs[col.inner][k[3]][x]) ^ k[2];
    } else if constexpr (K == 3) {
        x = (col.s3IsQ1 ? f.q1[x] : f.q0[x]) ^ k[2];
    }
    return static_cast<std::uint32_t>(f.pairs[col.outer][k[1]][x]) ^ k[0];
}

// Everything the key setup derives from the key, in one place so that one wipe covers it.
struct KeyWork {
    std::uint8_t padded[32];   // the key, zero-padded
    std::uint32_t words[8];    // the padded key as little-endian words
    std::uint32_t even[4][4];  // [column][stage]: byte column of key words 0, 2, 4, 6
    std::uint32_t odd[4][4];   // the same of key words 1, 3, 5, 7
    std::uint32_t sbox[4][4];  // the same of the S-box key words
};

// Key bytes per column: byte c of each of the K words, stage by stage.
template <int K>
void SplitColumns(const std::uint32_t* words, int stride, std::uint32_t (&k)[4][4]) {
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i < 4; ++i) {
            k[c][i] = i < K ? Byte(words[i * stride], c) : 0;
        }
    }
}

// h for an input word whose four bytes all equal x (the key schedule's only inputs).
template <int K>
inline std::uint32_t HOfByte(std::uint32_t x, const std::uint32_t (&k)[4][4]) {
    const FixedTables& f = g_fixed;
    return f.mds[0][Chain<K, 0>(x, k[0])] ^ f.mds[1][Chain<K, 1>(x, k[1])] ^
           f.mds[2][Chain<K, 2>(x, k[2])] ^ f.mds[3][Chain<K, 3>(x, k[3])];
}

template <int K>
void Schedule(TwofishContext& context, KeyWork& work) {
    const FixedTables& f = g_fixed;
    for (int i = 0; i < 4; ++i) {
        context.sboxKeys[i] = 0;
    }
    for (int i = 0; i < K; ++i) {
        std::uint32_t code = 0;
        for (int j = 0; j < 8; ++j) {
            code ^= f.rs[j][Byte(work.words[2 * i + j / 4], j % 4)];
        }
        context.sboxKeys[K - 1 - i] = code;  // the first piece gives the last word
    }
    SplitColumns<K>(work.words, 2, work.even);
    SplitColumns<K>(work.words + 1, 2, work.odd);
    SplitColumns<K>(context.sboxKeys, 1, work.sbox);

    for (std::uint32_t i = 0; i < 20; ++i) {
        const std::uint32_t a = HOfByte<K>(2 * i, work.even);
        const std::uint32_t b = RotateLeft32(HOfByte<K>(2 * i + 1, work.odd), 8);
        context.subkeys[2 * i] = a + b;
        context.subkeys[2 * i + 1] = RotateLeft32(a + 2 * b, 9);
    }

    // The key-dependent tables in full, two columns per pass so that each pass keeps its key
    // bytes in registers.
    const auto& k = work.sbox;
#pragma GCC unroll 4
    for (std::uint32_t x = 0; x < 256; ++x) {
        context.sbox01[x][0] = f.mds[0][Chain<K, 0>(x, k[0])];
        context.sbox01[x][1] = f.mds[1][Chain<K, 1>(x, k[1])];
    }
#pragma GCC unroll 4
    for (std::uint32_t x = 0; x < 256; ++x) {
        context.sbox23[x][0] = f.mds[2][Chain<K, 2>(x, k[2])];
        context.sbox23[x][1] = f.mds[3][Chain<K, 3>(x, k[3])];
    }
}

// The portable forms: byte extraction by shift and mask, rotation as the compiler writes it.
struct PortableOps {
    [[gnu::always_inline]] static std::uint64_t Index(std::uint32_t w, int n) {
        return (static_cast<std::uint64_t>(w) >> (8 * n)) & 0xFFu;
    }
    [[gnu::always_inline]] static std::uint32_t RotateRightOne(std::uint32_t v) {
        return RotateRight32(v, 1);
    }
    [[gnu::always_inline]] static std::uint32_t RotateLeftOne(std::uint32_t v) {
        return RotateLeft32(v, 1);
    }
    static void Settle(std::uint32_t&) {}
};

}  // namespace

const TwofishKernel kTwofishPortable = twofish::MakeKernel<PortableOps>(TwofishPath::Portable);

void TwofishInitTables() {
    std::call_once(g_fixedOnce, FillFixedTables);
}

void TwofishSetKey(TwofishContext& context, const std::uint8_t* key, int keyLength,
                   const std::uint8_t* initialVector) {
    if (keyLength < 1 || keyLength > 32) {
        throw Error("Key length must be between 1 and 32 bytes");
    }
    if (!g_fixedReady.load(std::memory_order_acquire)) {
        TwofishInitTables();
    }
    KeyWork work;
    const ScopedWipe wipe(work);
    std::memset(work.padded, 0, sizeof work.padded);
    std::memcpy(work.padded, key, static_cast<std::size_t>(keyLength));
    for (int i = 0; i < 8; ++i) {
        work.words[i] = LoadLe32(work.padded + 4 * i);
    }

    if (initialVector != nullptr) {
        std::memmove(context.initialVector, initialVector, sizeof context.initialVector);
    } else {
        std::memset(context.initialVector, 0, sizeof context.initialVector);
    }
    std::memcpy(context.chainVector, context.initialVector, sizeof context.chainVector);

    // 1..16 bytes: 128 bits; 17..24: 192; 25..32: 256 (64-bit pieces of the padded key).
    const int pieces = keyLength <= 16 ? 2 : keyLength <= 24 ? 3 : 4;
    context.keySize = 64 * pieces;
    switch (pieces) {
        case 2:
            Schedule<2>(context, work);
            break;
        case 3:
            Schedule<3>(context, work);
            break;
        default:
            Schedule<4>(context, work);
            break;
    }
}

void TwofishEncryptBlock(const TwofishContext& context, const std::uint8_t* in, std::uint8_t* out) {
    TwofishKernelInUse().encryptBlock(context, in, out);
}

void TwofishChainEncryptBlock(TwofishContext& context, const std::uint8_t* in, std::uint8_t* out) {
    XorBytes(in, context.chainVector, out, kTwofishBlockSize);
    TwofishEncryptBlock(context, out, out);
    std::memcpy(context.chainVector, out, sizeof context.chainVector);
}

void TwofishFeedbackEncrypt(TwofishContext& context, const std::uint8_t* in, std::uint8_t* out,
                            int count) {
    TwofishKernelInUse().feedbackEncrypt(context, in, out, count);
}

void TwofishFeedbackDecrypt(TwofishContext& context, const std::uint8_t* in, std::uint8_t* out,
                            int count) {
    TwofishKernelInUse().feedbackDecrypt(context, in, out, count);
}

void TwofishFeedbackDecryptLanes(const TwofishContext& context, std::span<TwofishLane> lanes) {
    TwofishKernelInUse().feedbackDecryptLanes(context, lanes);
}

void TwofishFeedbackEncryptLanes(const TwofishContext& context, std::span<TwofishLane> lanes) {
    TwofishKernelInUse().feedbackEncryptLanes(context, lanes);
}

void TwofishRewind(TwofishContext& context) {
    std::memcpy(context.chainVector, context.initialVector, sizeof context.chainVector);
}

void TwofishWipe(TwofishContext& context) {
    WipeBytes(&context, sizeof context);
}

}  // namespace orvane
