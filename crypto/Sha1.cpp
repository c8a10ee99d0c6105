#include "crypto/Sha1.h"

#include <cstddef>
#include <cstring>
#include <utility>

#if defined(__GNUC__) && defined(__x86_64__) && !defined(ORVANE_PORTABLE_CRYPTO)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "crypto/Tools.h"
#include "crypto/Wipe.h"

namespace orvane {

namespace {

constexpr std::uint32_t kInitialChain[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u,
                                            0xC3D2E1F0u};

inline std::uint32_t LoadBe32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

inline void StoreBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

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

// Compresses one 64-byte block into the chaining value. w is the caller's schedule storage,
// which the caller wipes when it is done with it.
void CompressPortable(std::uint32_t (&chain)[5], const std::uint8_t* block,
                      std::uint32_t (&w)[16]) {
    for (int i = 0; i < 16; ++i) {
        w[i] = LoadBe32(block + 4 * i);
    }
    std::uint32_t v[5] = {chain[0], chain[1], chain[2], chain[3], chain[4]};
    AllSteps(v, w, std::make_index_sequence<80>());
    for (int i = 0; i < 5; ++i) {
        chain[i] += v[i];
    }
}

#if defined(__GNUC__) && defined(__x86_64__) && !defined(ORVANE_PORTABLE_CRYPTO)
#define ORVANE_SHA1_X86 1

// The processor's SHA-1 instructions, where it has them: the same compression (80 steps with
// the standard functions, constants and schedule) in about a third of the time. The message
// schedule lives in vector registers only.
bool HasShaInstructions() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) {
        return false;
    }
    const bool ssse3 = (c & bit_SSSE3) != 0;
    const bool sse41 = (c & bit_SSE4_1) != 0;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) {
        return false;
    }
    return ssse3 && sse41 && (b & bit_SHA) != 0;
}

const bool kHasShaInstructions = HasShaInstructions();

// Four steps: group G of the 20, with message words m[G % 4] final and the schedule of the
// later groups advanced as the instructions require.
template <int G>
[[gnu::always_inline, gnu::target("sha,sse4.1")]] inline void ShaGroup(__m128i& abcd,
                                                                       __m128i (&e)[2],
                                                                       __m128i (&m)[4]) {
    __m128i& current = e[G % 2];
    if constexpr (G == 0) {
        current = _mm_add_epi32(current, m[0]);
    } else {
        current = _mm_sha1nexte_epu32(current, m[G % 4]);
    }
    e[(G + 1) % 2] = abcd;
    if constexpr (G >= 3 && G <= 18) {
        m[(G + 1) % 4] = _mm_sha1msg2_epu32(m[(G + 1) % 4], m[G % 4]);
    }
    abcd = _mm_sha1rnds4_epu32(abcd, current, G / 5);
    if constexpr (G >= 1 && G <= 16) {
        m[(G - 1) % 4] = _mm_sha1msg1_epu32(m[(G - 1) % 4], m[G % 4]);
    }
    if constexpr (G >= 2 && G <= 17) {
        m[(G - 2) % 4] = _mm_xor_si128(m[(G - 2) % 4], m[G % 4]);
    }
}

template <int... G>
[[gnu::always_inline, gnu::target("sha,sse4.1")]] inline void ShaGroups(
    __m128i& abcd, __m128i (&e)[2], __m128i (&m)[4], std::integer_sequence<int, G...>) {
    (ShaGroup<G>(abcd, e, m), ...);
}

[[gnu::target("sha,sse4.1")]] void CompressSha(std::uint32_t (&chain)[5], const std::uint8_t* data,
                                               std::size_t blocks) {
    const __m128i byteOrder = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    __m128i abcd =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chain)), 0x1B);
    __m128i e0 = _mm_set_epi32(static_cast<int>(chain[4]), 0, 0, 0);
    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abcdBefore = abcd;
        const __m128i eBefore = e0;
        __m128i m[4];
        for (int i = 0; i < 4; ++i) {
            m[i] = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), byteOrder);
        }
        __m128i e[2] = {e0, _mm_setzero_si128()};
        ShaGroups(abcd, e, m, std::make_integer_sequence<int, 20>());
        e0 = _mm_sha1nexte_epu32(e[0], eBefore);
        abcd = _mm_add_epi32(abcd, abcdBefore);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chain), _mm_shuffle_epi32(abcd, 0x1B));
    chain[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e0, 3));
}
#endif

// Compresses count consecutive blocks. Returns whether the portable schedule storage w was
// used (and so needs a wipe).
bool CompressBlocks(std::uint32_t (&chain)[5], const std::uint8_t* data, std::size_t count,
                    std::uint32_t (&w)[16]) {
#if defined(ORVANE_SHA1_X86)
    if (kHasShaInstructions) {
        CompressSha(chain, data, count);
        return false;
    }
#endif
    for (std::size_t i = 0; i < count; ++i) {
        CompressPortable(chain, data + 64 * i, w);
    }
    return count > 0;
}

}  // namespace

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

    std::uint32_t w[16];
    bool scheduleUsed = false;
    auto remaining = static_cast<std::size_t>(count);
    auto fill = static_cast<std::size_t>(context.fill);
    if (fill > 0) {
        const std::size_t take = remaining < 64 - fill ? remaining : 64 - fill;
        std::memcpy(context.block + fill, bytes, take);
        fill += take;
        bytes += take;
        remaining -= take;
        if (fill == 64) {
            scheduleUsed = CompressBlocks(context.chain, context.block, 1, w);
            std::memset(context.block, 0, sizeof context.block);
            fill = 0;
        }
    }
    // Whole blocks are compressed straight from the caller's bytes: the buffer is empty (and
    // zero) here, which is the state it would be left in after taking them one by one.
    if (remaining >= 64) {
        scheduleUsed |= CompressBlocks(context.chain, bytes, remaining / 64, w);
        bytes += remaining / 64 * 64;
        remaining %= 64;
    }
    if (remaining > 0) {
        std::memcpy(context.block + fill, bytes, remaining);
        fill += remaining;
    }
    context.fill = static_cast<std::int32_t>(fill);
    if (scheduleUsed) {
        WipeBytes(w, sizeof w);
    }
}

void Sha1Finish(Sha1Context& context, std::uint8_t* digest) {
    std::uint32_t w[16];
    bool scheduleUsed = false;
    // The marker goes at the fill position; the bytes behind it are already zero.
    context.block[context.fill] = 0x80;
    if (context.fill >= 56) {
        scheduleUsed = CompressBlocks(context.chain, context.block, 1, w);
        std::memset(context.block, 0, sizeof context.block);
    }
    StoreBe32(context.block + 56, context.lengthHigh);
    StoreBe32(context.block + 60, context.lengthLow);
    scheduleUsed |= CompressBlocks(context.chain, context.block, 1, w);
    for (int i = 0; i < 5; ++i) {
        StoreBe32(digest + 4 * i, context.chain[i]);
    }
    if (scheduleUsed) {
        WipeBytes(w, sizeof w);
    }
    WipeBytes(&context, sizeof context);
}

}  // namespace orvane
