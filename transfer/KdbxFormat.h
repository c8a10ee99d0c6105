// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

// The fixed numbers of the KeePass database format (KDBX 3.1 and 4.x).
namespace orvane::kdbx {

using Uuid = std::array<std::uint8_t, 16>;

inline constexpr std::uint32_t kSignature1 = 0x9AA2D903;
inline constexpr std::uint32_t kSignature2 = 0xB54BFB67;
inline constexpr std::uint32_t kKeePass1Signature2 = 0xB54BFB65;
inline constexpr std::uint32_t kVersion4 = 0x00040000;

// Fields of the outer header.
enum HeaderField : std::uint8_t {
    kEndOfHeader = 0,
    kCipherId = 2,
    kCompressionFlags = 3,
    kMasterSeed = 4,
    kTransformSeed = 5,    // version 3
    kTransformRounds = 6,  // version 3
    kEncryptionIv = 7,
    kProtectedStreamKey = 8,    // version 3
    kStreamStartBytes = 9,      // version 3
    kInnerRandomStreamId = 10,  // version 3
    kKdfParameters = 11,        // version 4
};

// Fields of the inner header (version 4).
enum InnerField : std::uint8_t {
    kInnerEnd = 0,
    kInnerStreamId = 1,
    kInnerStreamKey = 2,
    kInnerBinary = 3,
};

// Types of the values of a variant dictionary (the key derivation's parameters).
enum VariantType : std::uint8_t {
    kVariantEnd = 0,
    kVariantUInt32 = 0x04,
    kVariantUInt64 = 0x05,
    kVariantBytes = 0x42,
};
inline constexpr std::uint16_t kVariantVersion = 0x0100;

inline constexpr Uuid kAes256Uuid = {0x31, 0xC1, 0xF2, 0xE6, 0xBF, 0x71, 0x43, 0x50,
                                     0xBE, 0x58, 0x05, 0x21, 0x6A, 0xFC, 0x5A, 0xFF};
inline constexpr Uuid kTwofishUuid = {0xAD, 0x68, 0xF2, 0x9F, 0x57, 0x6F, 0x4B, 0xB9,
                                      0xA3, 0x6A, 0xD4, 0x7A, 0xF9, 0x65, 0x34, 0x6C};
inline constexpr Uuid kChaCha20Uuid = {0xD6, 0x03, 0x8A, 0x2B, 0x8B, 0x6F, 0x4C, 0xB5,
                                       0xA5, 0x24, 0x33, 0x9A, 0x31, 0xDB, 0xB5, 0x9A};
inline constexpr Uuid kAesKdfUuid = {0xC9, 0xD9, 0xF3, 0x9A, 0x62, 0x8A, 0x44, 0x60,
                                     0xBF, 0x74, 0x0D, 0x08, 0xC1, 0x8A, 0x4F, 0xEA};
inline constexpr Uuid kAesKdf4Uuid = {0x7C, 0x02, 0xBB, 0x82, 0x79, 0xA7, 0x4A, 0xC0,
                                      0x92, 0x7D, 0x11, 0x4A, 0x00, 0x64, 0x82, 0x38};
inline constexpr Uuid kArgon2dUuid = {0xEF, 0x63, 0x6D, 0xDF, 0x8C, 0x29, 0x44, 0x4B,
                                      0x91, 0xF7, 0xA9, 0xA4, 0x03, 0xE3, 0x0A, 0x0C};
inline constexpr Uuid kArgon2idUuid = {0x9E, 0x29, 0x8B, 0x19, 0x56, 0xDB, 0x47, 0x73,
                                       0xB2, 0x3D, 0xFC, 0x3E, 0xC6, 0xF0, 0xA1, 0xE6};

// The index whose block key authenticates the version 4 header.
inline constexpr std::uint64_t kHeaderBlockIndex = ~0ULL;

}  // namespace orvane::kdbx
