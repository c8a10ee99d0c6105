// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane {

constexpr int kSha256DigestSize = 32;

// SHA-256 (FIPS 180-4) of a stream of bytes fed in pieces, with the processor's SHA instructions
// where it has them (crypto/Dispatch.h). What it keeps of the message is wiped when it goes.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Feed(const void* bytes, std::size_t count);
    // The 32-byte digest; the object starts over afterwards.
    std::string Finish();

private:
    std::uint32_t chain_[8];
    std::uint64_t length_ = 0;  // bytes fed
    std::uint8_t block_[64];
    std::size_t fill_ = 0;
};

}  // namespace orvane
