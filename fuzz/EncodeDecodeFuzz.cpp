// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes through EncodeBase64 and back: the encoding has the expected length and
// characters, equals an independent statement of the fill rule (the standard encoding, with
// the unused low bits of a final short group taken from byte n-3), and decodes to the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "crypto/Base64.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::string Reference(const std::uint8_t* s, std::size_t n) {
    std::string out;
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const std::uint32_t v =
            (std::uint32_t{s[i]} << 16) | (std::uint32_t{s[i + 1]} << 8) | s[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) {
            out += kAlphabet[(v >> shift) & 63];
        }
    }
    const std::uint32_t y = n >= 3 ? s[n - 3] : 0;
    if (n % 3 == 1) {
        const std::uint32_t x = s[n - 1];
        out += kAlphabet[x >> 2];
        out += kAlphabet[((x & 3) << 4) | (y >> 4)];
        out += "==";
    } else if (n % 3 == 2) {
        const std::uint32_t x = s[n - 2];
        const std::uint32_t z = s[n - 1];
        out += kAlphabet[x >> 2];
        out += kAlphabet[((x & 3) << 4) | (z >> 4)];
        out += kAlphabet[((z & 15) << 2) | (y >> 6)];
        out += '=';
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string source(reinterpret_cast<const char*>(data), size);
    std::string encoded = "earlier content that is longer than some encodings";
    orvane::EncodeBase64(source, encoded);
    Check(encoded.size() == 4 * ((size + 2) / 3));
    Check(encoded == Reference(data, size));

    std::string decoded = "earlier content";
    orvane::DecodeBase64(encoded, decoded);
    Check(decoded == source);
    return 0;
}
