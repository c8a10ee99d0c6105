// SPDX-License-Identifier: GPL-3.0-or-later
// Any text into DecodeBase64: it fails exactly on lengths that are not a multiple of four (with
// its message, leaving the destination alone), gives the length the padding rule says
// otherwise, and what it gives survives encoding and decoding again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "crypto/Base64.h"
#include "crypto/Error.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string source(reinterpret_cast<const char*>(data), size);
    std::string decoded = "earlier content";
    try {
        orvane::DecodeBase64(source, decoded);
    } catch (const orvane::Error& error) {
        Check(size % 4 != 0);
        Check(std::string(error.what()) == "Base64: Incorrect string format");
        Check(decoded == "earlier content");
        return 0;
    }
    Check(size % 4 == 0);
    std::size_t expected = 0;
    if (size > 0) {
        const std::size_t tail = source[size - 2] == '=' ? 1 : source[size - 1] == '=' ? 2 : 3;
        expected = 3 * (size / 4 - 1) + tail;
    }
    Check(decoded.size() == expected);

    std::string encoded;
    orvane::EncodeBase64(decoded, encoded);
    std::string again;
    orvane::DecodeBase64(encoded, again);
    Check(again == decoded);
    return 0;
}
