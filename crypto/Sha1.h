// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace orvane {

constexpr int kSha1DigestSize = 20;

// Caller-owned running state of one SHA-1 computation (FIPS 180-1).
// Between calls every byte of block at or after fill is zero.
struct Sha1Context {
    std::uint32_t chain[5];    // H0..H4
    std::uint32_t lengthHigh;  // message length in bits, high word
    std::uint32_t lengthLow;   // message length in bits, low word
    std::uint8_t block[64];    // bytes of the current, incomplete block
    std::int32_t fill;         // bytes in block, 0..63 between calls
};

void Sha1Start(Sha1Context& context);
// count >= 0; count == 0 changes nothing.
void Sha1Feed(Sha1Context& context, const std::uint8_t* bytes, int count);
// Writes the 20-byte digest, then zeroes every field of the context.
void Sha1Finish(Sha1Context& context, std::uint8_t* digest);

}  // namespace orvane
