// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace orvane {

constexpr int kTwofishBlockSize = 16;

// Caller-owned keyed state of Twofish in the full-keying form.
struct TwofishContext {
    std::int32_t keySize;          // 128, 192 or 256
    std::uint32_t subkeys[40];     // K0..K39
    std::uint32_t sboxKeys[4];     // first keySize/64 in use
    std::uint32_t sbox01[256][2];  // key-dependent tables 0 and 1 (with MDS) by index
    std::uint32_t sbox23[256][2];  // key-dependent tables 2 and 3 (with MDS) by index
    std::uint8_t initialVector[16];
    std::uint8_t chainVector[16];  // feedback register of the chaining operations
};

// Fills the key-independent tables (the permutations and the MDS columns with what key setup
// derives from them). Any thread may call it any number of times: the first call does the work
// and the others wait for it. TwofishSetKey calls it itself while the tables are not filled,
// so calling it at program start only takes that work out of the first key setup.
void TwofishInitTables();

// keyLength in bytes, 1..32, else throws Error("Key length must be between 1 and 32 bytes")
// leaving the context untouched. initialVector may be null (16 zero bytes).
void TwofishSetKey(TwofishContext& context, const std::uint8_t* key, int keyLength,
                   const std::uint8_t* initialVector);
// Enciphers one block; in and out may be the same storage.
void TwofishEncryptBlock(const TwofishContext& context, const std::uint8_t* in, std::uint8_t* out);
// out = E(in ^ chain); chain = out. In place allowed.
void TwofishChainEncryptBlock(TwofishContext& context, const std::uint8_t* in, std::uint8_t* out);
// 8-bit cipher feedback; count <= 0 does nothing; in place allowed.
void TwofishFeedbackEncrypt(TwofishContext& context, const std::uint8_t* in, std::uint8_t* out,
                            int count);
void TwofishFeedbackDecrypt(TwofishContext& context, const std::uint8_t* in, std::uint8_t* out,
                            int count);
// One stream of TwofishFeedbackDecryptLanes: its own register and bytes.
struct TwofishLane {
    std::uint8_t chainVector[16];  // read at the start, left where the stream ends
    const std::uint8_t* in;
    std::uint8_t* out;  // may be in, not another lane's bytes
    std::size_t count;
};
// 8-bit cipher feedback decryption of independent streams under one key, several at a time so
// that the processor overlaps their blocks. Each lane ends as TwofishFeedbackDecrypt would leave
// a context with the lane's chain vector; the context itself is only read.
void TwofishFeedbackDecryptLanes(const TwofishContext& context, std::span<TwofishLane> lanes);
// The same for encryption: each lane ends as TwofishFeedbackEncrypt would leave it.
void TwofishFeedbackEncryptLanes(const TwofishContext& context, std::span<TwofishLane> lanes);
// chain vector := initial vector
void TwofishRewind(TwofishContext& context);
// Every byte of the context to zero.
void TwofishWipe(TwofishContext& context);

}  // namespace orvane
