// SPDX-License-Identifier: GPL-3.0-or-later
// Twofish for x86-64 processors with BMI1: the block function of crypto/TwofishRounds.h with
// the byte extraction and one-bit rotations written as the instructions that keep a round's
// critical path shortest. Plain x86-64 instructions apart from "bextr", written in assembly, so
// the file needs no compiler flags.

#include <cstdint>

#include "crypto/TwofishRounds.h"
#include "crypto/x86/KernelsX86.h"

namespace orvane {

namespace {

struct BitFieldExtractOps {
    // Byte n as a 64-bit index, which spares the compiler a separate zero extension after a
    // "movzbl %ah"-style extraction of byte 1. Byte 2 of the word entering a round is on the
    // round's critical path: "bextr" takes it in one step, where shift and mask take two.
    [[gnu::always_inline]] static std::uint64_t Index(std::uint32_t w, int n) {
        if (n == 2) {
            const std::uint64_t control = 0x0810;  // 8 bits from bit 16
            const std::uint64_t word = w;
            std::uint64_t index;
            __asm__("bextrq %2, %1, %0" : "=r"(index) : "r"(word), "r"(control));
            return index;
        }
        return (static_cast<std::uint64_t>(w) >> (8 * n)) & 0xFFu;
    }
    // Compilers encode rotations by one as the short "ror r, 1" and "rol r, 1", two
    // micro-operations each; the same rotations by 31 the other way are one.
    [[gnu::always_inline]] static std::uint32_t RotateRightOne(std::uint32_t v) {
        __asm__("roll $31, %0" : "+r"(v));
        return v;
    }
    [[gnu::always_inline]] static std::uint32_t RotateLeftOne(std::uint32_t v) {
        __asm__("rorl $31, %0" : "+r"(v));
        return v;
    }
    // Holds the value in a register as it stands: the compiler keeps the order of operations
    // the round gives.
    [[gnu::always_inline]] static void Settle(std::uint32_t& v) { __asm__("" : "+r"(v)); }
};

}  // namespace

const TwofishKernel kTwofishBitFieldExtract =
    twofish::MakeKernel<BitFieldExtractOps>(TwofishPath::BitFieldExtract);

}  // namespace orvane
