#pragma once

#include <bit>
#include <cstdint>

namespace orvane {

// value rotated left by count modulo 32. Inline: the digest and cipher rounds use it in their
// innermost loops.
inline std::uint32_t RotateLeft32(std::uint32_t value, std::uint8_t count) {
    return std::rotl(value, count & 31);
}
// value rotated right by count modulo 32.
inline std::uint32_t RotateRight32(std::uint32_t value, std::uint8_t count) {
    return std::rotr(value, count & 31);
}
// out[i] = a[i] ^ b[i] for i = 0 .. count-1 in increasing order; count <= 0 does nothing.
// out may be the same storage as a or b.
void XorBytes(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, int count);

}  // namespace orvane
