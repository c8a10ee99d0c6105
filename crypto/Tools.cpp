// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/Tools.h"

namespace orvane {

void XorBytes(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, int count) {
    // Byte by byte in increasing order, so that out may be a or b.
    for (int i = 0; i < count; ++i) {
        out[i] = static_cast<std::uint8_t>(a[i] ^ b[i]);
    }
}

}  // namespace orvane
