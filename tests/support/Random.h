// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Random test inputs. Header-only and free of the program's libraries, so that the tests of the
// cipher units can use it beside any build of those units.
#include <cstddef>
#include <random>
#include <string>

namespace orvane::test {

// n bytes from random, each the low eight bits of one draw, so that one seed gives the same
// bytes with every standard library. Bytes is any container of byte-sized values with a
// (count, value) constructor: std::string, std::vector<std::uint8_t>, ...
template <typename Bytes = std::string>
Bytes RandomBytes(std::mt19937& random, std::size_t n) {
    using Byte = typename Bytes::value_type;
    static_assert(sizeof(Byte) == 1, "a container of bytes");
    Bytes bytes(n, Byte{});
    for (Byte& b : bytes) {
        b = static_cast<Byte>(random() & 0xFFu);
    }
    return bytes;
}

}  // namespace orvane::test
