// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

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

// The bytes of a word in the other order; compilers turn the shifts into one swap instruction.
constexpr std::uint32_t ByteSwap32(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// 32-bit words of byte strings, least or most significant byte first. memcpy compiles to one
// plain load or store (with a swap where the order differs from the machine's), which keeps
// store-to-load forwarding intact when one call stores what the next one loads.
inline std::uint32_t LoadLe32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return std::endian::native == std::endian::little ? v : ByteSwap32(v);
}
inline std::uint32_t LoadBe32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return std::endian::native == std::endian::big ? v : ByteSwap32(v);
}
inline void StoreLe32(std::uint8_t* p, std::uint32_t v) {
    const std::uint32_t ordered = std::endian::native == std::endian::little ? v : ByteSwap32(v);
    std::memcpy(p, &ordered, sizeof ordered);
}
inline void StoreBe32(std::uint8_t* p, std::uint32_t v) {
    const std::uint32_t ordered = std::endian::native == std::endian::big ? v : ByteSwap32(v);
    std::memcpy(p, &ordered, sizeof ordered);
}

}  // namespace orvane
