// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-1 compression with the processor's SHA instructions: the same 80 steps with the standard
// functions, constants and schedule, in about a third of the portable kernel's time. The
// message schedule lives in vector registers only, so there is nothing in memory to wipe.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "crypto/x86/KernelsX86.h"

namespace orvane {

namespace {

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

[[gnu::target("sha,sse4.1")]] void CompressSha(std::uint32_t (&chain)[5],
                                               const std::uint8_t* blocks, std::size_t count) {
    const __m128i byteOrder = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    __m128i abcd =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chain)), 0x1B);
    __m128i e0 = _mm_set_epi32(static_cast<int>(chain[4]), 0, 0, 0);
    for (; count > 0; --count, blocks += 64) {
        const __m128i abcdBefore = abcd;
        const __m128i eBefore = e0;
        __m128i m[4];
        for (int i = 0; i < 4; ++i) {
            m[i] = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)), byteOrder);
        }
        __m128i e[2] = {e0, _mm_setzero_si128()};
        ShaGroups(abcd, e, m, std::make_integer_sequence<int, 20>());
        e0 = _mm_sha1nexte_epu32(e[0], eBefore);
        abcd = _mm_add_epi32(abcd, abcdBefore);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chain), _mm_shuffle_epi32(abcd, 0x1B));
    chain[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e0, 3));
}

}  // namespace

const Sha1Kernel kSha1ShaInstructions = {Sha1Path::ShaInstructions, &CompressSha};

}  // namespace orvane
