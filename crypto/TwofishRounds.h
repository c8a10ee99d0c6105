// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Twofish block function and the feedback loops over it, written once for every kernel.
// A kernel supplies Ops, the few operations whose best form depends on the processor:
//   static std::uint64_t Index(std::uint32_t w, int n)  byte n of w as a table index;
//   static std::uint32_t RotateRightOne(std::uint32_t v) and RotateLeftOne(std::uint32_t v);
//   static void Settle(std::uint32_t& v)  keeps v as computed: where it can, stops the compiler
//                                         from reassociating the sums and xors of a round into
//                                         longer chains.
// Each kernel's file instantiates these with its own Ops, so every kernel is a separate copy.

#include <atomic>
#include <cstdint>
#include <utility>

#include "crypto/Kernels.h"
#include "crypto/Tools.h"
#include "crypto/Twofish.h"

namespace orvane::twofish {

// Column c of the key-dependent tables (MDS folded in) at index i.
template <int C>
[[gnu::always_inline]] inline std::uint32_t Column(const TwofishContext& ctx, std::uint64_t i) {
    return C < 2 ? ctx.sbox01[i][C] : ctx.sbox23[i][C - 2];
}

// g of the word rotated left by 8 * kTurn bits, with the rotation folded into the choice of
// column for each byte: four lookups joined as a tree (two levels of xor after the loads, not
// three), byte 2, the last one ready, paired with byte 1.
template <typename Ops, int kTurn>
[[gnu::always_inline]] inline std::uint32_t G(const TwofishContext& ctx, std::uint32_t x) {
    std::uint32_t lo =
        Column<kTurn % 4>(ctx, Ops::Index(x, 0)) ^ Column<(kTurn + 3) % 4>(ctx, Ops::Index(x, 3));
    std::uint32_t hi = Column<(kTurn + 1) % 4>(ctx, Ops::Index(x, 1)) ^
                       Column<(kTurn + 2) % 4>(ctx, Ops::Index(x, 2));
    Ops::Settle(lo);
    Ops::Settle(hi);
    return lo ^ hi;
}

// Round R: (a, b) feed g, (c, d) take the result.
template <int R, typename Ops>
[[gnu::always_inline]] inline void Round(const TwofishContext& ctx, std::uint32_t a,
                                         std::uint32_t b, std::uint32_t& c, std::uint32_t& d) {
    const std::uint32_t t0 = G<Ops, 0>(ctx, a);
    const std::uint32_t t1 = G<Ops, 1>(ctx, b);
    // b was ready a step before a (a took the extra rotation), so t1 is known before t0: the
    // subkeys join t1 first, leaving one addition after t0.
    std::uint32_t u = t1 + ctx.subkeys[8 + 2 * R];
    std::uint32_t v = t1 + t1 + ctx.subkeys[9 + 2 * R];
    Ops::Settle(u);
    Ops::Settle(v);
    c = Ops::RotateRightOne(c ^ (t0 + u));
    d = Ops::RotateLeftOne(d) ^ (t0 + v);
}

// The 16 rounds, unrolled; the pairs of words swap roles every round.
template <typename Ops, int... R>
[[gnu::always_inline]] inline void RoundPairs(const TwofishContext& ctx, std::uint32_t& x0,
                                              std::uint32_t& x1, std::uint32_t& x2,
                                              std::uint32_t& x3, std::integer_sequence<int, R...>) {
    ((Round<2 * R, Ops>(ctx, x0, x1, x2, x3), Round<2 * R + 1, Ops>(ctx, x2, x3, x0, x1)), ...);
}

// Enciphers the block held as four little-endian words, in place: input whitening, 16 rounds,
// output whitening with the last swap undone.
template <typename Ops>
[[gnu::always_inline]] inline void EncryptWords(const TwofishContext& ctx, std::uint32_t& w0,
                                                std::uint32_t& w1, std::uint32_t& w2,
                                                std::uint32_t& w3) {
    std::uint32_t x0 = w0 ^ ctx.subkeys[0];
    std::uint32_t x1 = w1 ^ ctx.subkeys[1];
    std::uint32_t x2 = w2 ^ ctx.subkeys[2];
    std::uint32_t x3 = w3 ^ ctx.subkeys[3];
    RoundPairs<Ops>(ctx, x0, x1, x2, x3, std::make_integer_sequence<int, 8>());
    w0 = x2 ^ ctx.subkeys[4];
    w1 = x3 ^ ctx.subkeys[5];
    w2 = x0 ^ ctx.subkeys[6];
    w3 = x1 ^ ctx.subkeys[7];
}

// The feedback register as four little-endian words, from and to its 16 bytes.
[[gnu::always_inline]] inline void LoadRegister(const std::uint8_t* bytes, std::uint32_t (&r)[4]) {
    for (int w = 0; w < 4; ++w) {
        r[w] = LoadLe32(bytes + 4 * w);
    }
}
[[gnu::always_inline]] inline void StoreRegister(const std::uint32_t (&r)[4], std::uint8_t* bytes) {
    for (int w = 0; w < 4; ++w) {
        StoreLe32(bytes + 4 * w, r[w]);
    }
}

// The register moves on by one byte: its first byte leaves, the ciphertext byte enters last.
[[gnu::always_inline]] inline void ShiftRegister(std::uint32_t (&r)[4], std::uint8_t cipherByte) {
    r[0] = (r[0] >> 8) | (r[1] << 24);
    r[1] = (r[1] >> 8) | (r[2] << 24);
    r[2] = (r[2] >> 8) | (r[3] << 24);
    r[3] = (r[3] >> 8) | (static_cast<std::uint32_t>(cipherByte) << 24);
}

// 8-bit cipher feedback. The register is kept in four words for the whole call: only the
// entering byte depends on the previous encipherment, so the processor can start most of the
// next block's first round before that byte is known.
template <bool kDecrypt, typename Ops>
void Feedback(TwofishContext& ctx, const std::uint8_t* in, std::uint8_t* out, int count) {
    if (count <= 0) {
        return;
    }
    std::uint32_t r[4];
    LoadRegister(ctx.chainVector, r);
    for (int i = 0; i < count; ++i) {
        std::uint32_t e0 = r[0];
        std::uint32_t e1 = r[1];
        std::uint32_t e2 = r[2];
        std::uint32_t e3 = r[3];
        EncryptWords<Ops>(ctx, e0, e1, e2, e3);
        const std::uint8_t source = in[i];  // read before out[i] is written: in place is fine
        const auto result = static_cast<std::uint8_t>(source ^ e0);
        out[i] = result;
        ShiftRegister(r, kDecrypt ? source : result);
    }
    StoreRegister(r, ctx.chainVector);
}

// Stores one word of a result on its own. Compilers like to gather the four words in a vector
// register and store them at once; the moves into that register, and word-sized reads of the
// vector store by the next block when blocks are chained, cost a block a tenth of its time.
// The fence orders the stores for the compiler only; it emits no instruction.
[[gnu::always_inline]] inline void StoreWord(std::uint8_t* p, std::uint32_t v) {
    StoreLe32(p, v);
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

// One block from bytes to bytes.
template <typename Ops>
void EncryptBlock(const TwofishContext& ctx, const std::uint8_t* in, std::uint8_t* out) {
    std::uint32_t w0 = LoadLe32(in);
    std::uint32_t w1 = LoadLe32(in + 4);
    std::uint32_t w2 = LoadLe32(in + 8);
    std::uint32_t w3 = LoadLe32(in + 12);
    EncryptWords<Ops>(ctx, w0, w1, w2, w3);
    StoreWord(out, w0);
    StoreWord(out + 4, w1);
    StoreWord(out + 8, w2);
    StoreWord(out + 12, w3);
}

// Round R on every lane, one lane after the other: the lanes are independent, so the processor
// runs their rounds side by side.
template <int R, typename Ops, std::size_t N, std::size_t... L>
[[gnu::always_inline]] inline void RoundOnLanes(const TwofishContext& ctx, std::uint32_t (&x)[N][4],
                                                std::index_sequence<L...>) {
    if constexpr (R % 2 == 0) {
        (Round<R, Ops>(ctx, x[L][0], x[L][1], x[L][2], x[L][3]), ...);
    } else {
        (Round<R, Ops>(ctx, x[L][2], x[L][3], x[L][0], x[L][1]), ...);
    }
}

template <typename Ops, std::size_t N, int... R>
[[gnu::always_inline]] inline void RoundsOnLanes(const TwofishContext& ctx,
                                                 std::uint32_t (&x)[N][4],
                                                 std::integer_sequence<int, R...>) {
    (RoundOnLanes<R, Ops>(ctx, x, std::make_index_sequence<N>()), ...);
}

// Byte 0 of the encipherment of each of N blocks (four little-endian words each), the blocks'
// rounds interleaved. The words are used up.
template <typename Ops, std::size_t N>
[[gnu::always_inline]] inline void FirstBytesOfLanes(const TwofishContext& ctx,
                                                     std::uint32_t (&x)[N][4],
                                                     std::uint8_t (&first)[N]) {
    for (std::size_t l = 0; l < N; ++l) {
        for (int w = 0; w < 4; ++w) {
            x[l][w] ^= ctx.subkeys[w];
        }
    }
    RoundsOnLanes<Ops>(ctx, x, std::make_integer_sequence<int, 16>());
    for (std::size_t l = 0; l < N; ++l) {
        first[l] = static_cast<std::uint8_t>(x[l][2] ^ ctx.subkeys[4]);
    }
}

// The running part of one lane: where it is and its register as four words.
struct LaneState {
    TwofishLane* lane;
    std::size_t at;
    std::uint32_t r[4];
};

// Takes the next lane with bytes to decrypt from [next, end) into state; false when none is left.
inline bool TakeLane(TwofishLane*& next, TwofishLane* end, LaneState& state) {
    while (next != end && next->count == 0) {
        ++next;
    }
    if (next == end) {
        state.lane = nullptr;
        return false;
    }
    state.lane = next++;
    state.at = 0;
    LoadRegister(state.lane->chainVector, state.r);
    return true;
}

// Feedback over many lanes, N in flight: when one ends, the next lane takes its place, so lanes
// of unequal lengths keep all N busy until the last few. A place without a lane runs on a zero
// register and its result is dropped.
template <bool kDecrypt, typename Ops, std::size_t N>
void FeedbackLanes(const TwofishContext& ctx, std::span<TwofishLane> lanes) {
    TwofishLane* next = lanes.data();
    TwofishLane* const end = next + lanes.size();
    LaneState state[N] = {};
    std::size_t running = 0;
    for (LaneState& s : state) {
        running += TakeLane(next, end, s) ? 1u : 0u;
    }
    while (running > 0) {
        std::uint32_t x[N][4];
        for (std::size_t l = 0; l < N; ++l) {
            for (int w = 0; w < 4; ++w) {
                x[l][w] = state[l].r[w];
            }
        }
        std::uint8_t key[N];
        FirstBytesOfLanes<Ops>(ctx, x, key);
        for (std::size_t l = 0; l < N; ++l) {
            LaneState& s = state[l];
            if (s.lane == nullptr) {
                continue;
            }
            const std::uint8_t source = s.lane->in[s.at];  // before out: in place is fine
            const auto result = static_cast<std::uint8_t>(source ^ key[l]);
            s.lane->out[s.at] = result;
            ShiftRegister(s.r, kDecrypt ? source : result);
            if (++s.at == s.lane->count) {
                StoreRegister(s.r, s.lane->chainVector);
                if (!TakeLane(next, end, s)) {
                    --running;
                    s = {};
                }
            }
        }
    }
}

// Lanes in flight at once: enough blocks to cover one block's latency with the others' work.
inline constexpr std::size_t kLanesInFlight = 4;

// The kernel table of one Ops.
template <typename Ops>
constexpr TwofishKernel MakeKernel(TwofishPath path) {
    return {path,
            &EncryptBlock<Ops>,
            &Feedback<false, Ops>,
            &Feedback<true, Ops>,
            &FeedbackLanes<true, Ops, kLanesInFlight>,
            &FeedbackLanes<false, Ops, kLanesInFlight>};
}

}  // namespace orvane::twofish
