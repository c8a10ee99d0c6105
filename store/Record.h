// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "store/Account.h"

namespace orvane {

inline constexpr std::size_t kSlotSize = 256;
inline constexpr std::size_t kRecordSize = 768;

// Byte 0: length L of the stored (Base64) text; bytes 1..L: the text; the rest zero.
struct FieldSlot {
    std::uint8_t bytes[kSlotSize];
};

struct AccountRecord {
    FieldSlot name;
    FieldSlot account;
    FieldSlot password;
};
static_assert(sizeof(AccountRecord) == kRecordSize);

// Seals plain under keyText and encodes it into a fresh, zero-filled slot. Throws Error when
// plain is longer than kMaxFieldBytes, so that no slot is written that would not read back.
FieldSlot PackField(const std::string& keyText, const std::string& plain);
// The record of one account: the three fields packed in order. A field that does not fit is
// refused before anything is returned.
AccountRecord PackAccount(const std::string& keyText, const std::string& name,
                          const std::string& account, const std::string& password);
// Decodes and unseals the slot's text; throws "Base64: Incorrect string format" when its
// length is not a multiple of four.
std::string UnpackField(const std::string& keyText, const FieldSlot& slot);
// The first half of UnpackField: the slot's sealed bytes, Base64 decoded into sealed (whose
// buffer is reused), with the same error.
void DecodeSlot(const FieldSlot& slot, std::string& sealed);
// The second half of PackField: sealed (at most kMaxFieldBytes bytes) Base64 encoded into slot,
// which is zero-filled first.
void EncodeSlot(const std::string& sealed, FieldSlot& slot);

}  // namespace orvane
