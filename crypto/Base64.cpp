// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/Base64.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "crypto/Error.h"

namespace orvane {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of every byte for the decoder: the alphabet gives 0..63 and every other byte, "/" and
// "=" included, counts as 63. Nothing is rejected.
constexpr std::array<std::uint8_t, 256> MakeDecodeTable() {
    std::array<std::uint8_t, 256> table{};
    for (auto& v : table) {
        v = 63;
    }
    for (int i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> kDecode = MakeDecodeTable();

// Every 12-bit value as its two characters: a group of three bytes is two lookups.
struct CharPairs {
    char pair[4096][2];
};

constexpr CharPairs MakeCharPairs() {
    CharPairs table{};
    for (int i = 0; i < 4096; ++i) {
        table.pair[i][0] = kAlphabet[i >> 6];
        table.pair[i][1] = kAlphabet[i & 63];
    }
    return table;
}

constexpr CharPairs kPairs = MakeCharPairs();

inline void EncodeGroup(std::uint32_t b0, std::uint32_t b1, std::uint32_t b2, char* out) {
    const std::uint32_t v = (b0 << 16) | (b1 << 8) | b2;
    std::memcpy(out, kPairs.pair[v >> 12], 2);
    std::memcpy(out + 2, kPairs.pair[v & 0xFFF], 2);
}

inline std::uint32_t Value(char c) {
    return kDecode[static_cast<unsigned char>(c)];
}

}  // namespace

void EncodeBase64(const std::string& source, std::string& destination) {
    const std::size_t n = source.size();
    const std::size_t whole = n / 3;
    const std::size_t rest = n % 3;
    destination.resize(4 * (whole + (rest != 0 ? 1 : 0)));
    const auto* in = reinterpret_cast<const std::uint8_t*>(source.data());
    char* out = destination.data();
    for (std::size_t g = 0; g < whole; ++g, in += 3, out += 4) {
        EncodeGroup(in[0], in[1], in[2], out);
    }
    if (rest == 0) {
        return;
    }
    // The final short group overwrites only the leading bytes of the group buffer; the bytes it
    // does not reach keep the previous group's values, and they supply the fill bits of the
    // last significant character. Stored data depends on this rule.
    std::uint8_t b1 = whole > 0 ? in[-2] : 0;
    const std::uint8_t b2 = whole > 0 ? in[-1] : 0;
    if (rest == 2) {
        b1 = in[1];
    }
    EncodeGroup(in[0], b1, b2, out);
    out[3] = '=';
    if (rest == 1) {
        out[2] = '=';
    }
}

void DecodeBase64(const std::string& source, std::string& destination) {
    const std::size_t n = source.size();
    if (n % 4 != 0) {
        throw Error(kBase64FormatMessage);
    }
    if (n == 0) {
        destination.clear();
        return;
    }
    // Only the last quartet may carry padding, and only in its third and fourth places.
    std::size_t tail = 3;
    if (source[n - 2] == '=') {
        tail = 1;
    } else if (source[n - 1] == '=') {
        tail = 2;
    }
    const std::size_t quartets = n / 4;
    destination.resize(3 * (quartets - 1) + tail);
    const char* in = source.data();
    auto* out = reinterpret_cast<std::uint8_t*>(destination.data());
    for (std::size_t q = 0; q + 1 < quartets; ++q, in += 4, out += 3) {
        const std::uint32_t v =
            (Value(in[0]) << 18) | (Value(in[1]) << 12) | (Value(in[2]) << 6) | Value(in[3]);
        out[0] = static_cast<std::uint8_t>(v >> 16);
        out[1] = static_cast<std::uint8_t>(v >> 8);
        out[2] = static_cast<std::uint8_t>(v);
    }
    const std::uint32_t s0 = Value(in[0]);
    const std::uint32_t s1 = Value(in[1]);
    out[0] = static_cast<std::uint8_t>((s0 << 2) | (s1 >> 4));
    if (tail == 1) {
        return;  // the fourth character is not looked at
    }
    const std::uint32_t s2 = Value(in[2]);
    out[1] = static_cast<std::uint8_t>((s1 << 4) | (s2 >> 2));
    if (tail == 3) {
        out[2] = static_cast<std::uint8_t>((s2 << 6) | Value(in[3]));
    }
}

}  // namespace orvane
