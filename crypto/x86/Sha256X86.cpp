// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-256 compression with the processor's SHA instructions: the standard's 64 rounds, two at a
// time, and its message schedule, in vector registers only (nothing in memory to wipe).

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "crypto/x86/KernelsX86.h"

namespace orvane {

namespace {

// Four rounds: group G of the 16, message words m[G % 4] final, the later groups' schedule
// advanced as the instructions require. state0 holds A, B, E, F and state1 C, D, G, H.
template <int G>
[[gnu::always_inline, gnu::target("sha,sse4.1")]] inline void ShaGroup(__m128i& state0,
                                                                       __m128i& state1,
                                                                       __m128i (&m)[4]) {
    __m128i words = _mm_add_epi32(
        m[G % 4], _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSha256RoundConstants + 4 * G)));
    state1 = _mm_sha256rnds2_epu32(state1, state0, words);
    if constexpr (G >= 3 && G <= 14) {
        const __m128i carried = _mm_alignr_epi8(m[G % 4], m[(G + 3) % 4], 4);
        m[(G + 1) % 4] = _mm_add_epi32(m[(G + 1) % 4], carried);
        m[(G + 1) % 4] = _mm_sha256msg2_epu32(m[(G + 1) % 4], m[G % 4]);
    }
    words = _mm_shuffle_epi32(words, 0x0E);
    state0 = _mm_sha256rnds2_epu32(state0, state1, words);
    if constexpr (G >= 1 && G <= 12) {
        m[(G + 3) % 4] = _mm_sha256msg1_epu32(m[(G + 3) % 4], m[G % 4]);
    }
}

template <int... G>
[[gnu::always_inline, gnu::target("sha,sse4.1")]] inline void ShaGroups(
    __m128i& state0, __m128i& state1, __m128i (&m)[4], std::integer_sequence<int, G...>) {
    (ShaGroup<G>(state0, state1, m), ...);
}

[[gnu::target("sha,sse4.1")]] void CompressSha(std::uint32_t (&chain)[8],
                                               const std::uint8_t* blocks, std::size_t count) {
    const __m128i byteOrder = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i dcba = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chain)),
                                     0xB1);  // C D A B
    __m128i hgfe = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chain + 4)),
                                     0x1B);              // E F G H
    __m128i state0 = _mm_alignr_epi8(dcba, hgfe, 8);     // A B E F
    __m128i state1 = _mm_blend_epi16(hgfe, dcba, 0xF0);  // C D G H
    for (; count > 0; --count, blocks += 64) {
        const __m128i before0 = state0;
        const __m128i before1 = state1;
        __m128i m[4];
        for (int i = 0; i < 4; ++i) {
            m[i] = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)), byteOrder);
        }
        ShaGroups(state0, state1, m, std::make_integer_sequence<int, 16>());
        state0 = _mm_add_epi32(state0, before0);
        state1 = _mm_add_epi32(state1, before1);
    }
    const __m128i feba = _mm_shuffle_epi32(state0, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(state1, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chain), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chain + 4), _mm_alignr_epi8(dchg, feba, 8));
}

}  // namespace

const Sha256Kernel kSha256ShaInstructions = {true, &CompressSha};

}  // namespace orvane
