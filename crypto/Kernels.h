// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The pieces of the cipher units that have a form for particular processors ("kernels"), one
// table per path. Internal to the crypto library, its tests and benchmarks: the program calls
// the units' own functions, which run the kernel that crypto/Dispatch.h picks.

#include <cstddef>
#include <cstdint>
#include <span>

#include "crypto/Twofish.h"

namespace orvane {

enum class Sha1Path { Portable, ShaInstructions };
enum class TwofishPath { Portable, BitFieldExtract };
inline constexpr Sha1Path kSha1Paths[] = {Sha1Path::Portable, Sha1Path::ShaInstructions};
inline constexpr TwofishPath kTwofishPaths[] = {TwofishPath::Portable,
                                                TwofishPath::BitFieldExtract};

struct Sha1Kernel {
    Sha1Path path;
    // Compresses count consecutive 64-byte blocks into the chaining value, then wipes whatever
    // it kept of the message in memory.
    void (*compress)(std::uint32_t (&chain)[5], const std::uint8_t* blocks, std::size_t count);
};

struct Sha256Kernel {
    bool shaInstructions;  // the processor's SHA instructions, else portable C++
    // As Sha1Kernel's, over the eight words of SHA-256's chaining value.
    void (*compress)(std::uint32_t (&chain)[8], const std::uint8_t* blocks, std::size_t count);
};
// The 64 round constants, for every SHA-256 kernel.
extern const std::uint32_t kSha256RoundConstants[64];

struct TwofishKernel {
    TwofishPath path;
    // One block; in and out may be the same storage.
    void (*encryptBlock)(const TwofishContext& context, const std::uint8_t* in, std::uint8_t* out);
    // 8-bit cipher feedback over count bytes (count <= 0 does nothing), continuing from the
    // chain vector and leaving it where the stream ends; in place allowed.
    void (*feedbackEncrypt)(TwofishContext& context, const std::uint8_t* in, std::uint8_t* out,
                            int count);
    void (*feedbackDecrypt)(TwofishContext& context, const std::uint8_t* in, std::uint8_t* out,
                            int count);
    // TwofishFeedbackDecryptLanes and TwofishFeedbackEncryptLanes.
    void (*feedbackDecryptLanes)(const TwofishContext& context, std::span<TwofishLane> lanes);
    void (*feedbackEncryptLanes)(const TwofishContext& context, std::span<TwofishLane> lanes);
};

// Portable C++: every build has them and every processor runs them.
extern const Sha1Kernel kSha1Portable;
extern const Sha256Kernel kSha256Portable;
extern const TwofishKernel kTwofishPortable;

}  // namespace orvane
