// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "store/AccountStore.h"

namespace orvane {

// How much evidence a judgement wants. The first sign-in only asks a question on it, so it
// wants clear evidence. Re-sealing under a key text the fields are not text under seals them a
// second time, readable under no password, so there a single odd byte in twenty is enough,
// however small the store: a one-record store under a wrong key almost always shows one.
enum class Evidence { Clear, Any };

// Whether the store's fields plainly do not read as text under keyText: the fields of its first
// records (up to 64) are unsealed and judged together. Under a wrong key about one byte in seven
// is a control character or a byte that Windows-1252 leaves undefined, under the right one
// almost none. Clear evidence is at least 4 such bytes and at least 5 % of all, so a real store
// with an odd tab in a field, a store too small to judge, a missing one or one whose slots do
// not decode is never doubted; Any drops the 4. StoreDoubtsKeyText takes a file error for "no
// doubt"; ReadStoreDoubtsKeyText lets it through.
bool StoreDoubtsKeyText(const AccountStore& store, const std::string& keyText);
bool ReadStoreDoubtsKeyText(const AccountStore& store, const std::string& keyText,
                            Evidence wanted = Evidence::Clear);
// The same judgement of records already read (the first of a backup, say).
bool RecordsDoubtKeyText(std::span<const AccountRecord> records, const std::string& keyText,
                         Evidence wanted = Evidence::Clear);

// A byte no text of the program's character set holds: a control character other than tab,
// line feed and carriage return, or one of the five bytes Windows-1252 leaves undefined.
bool IsOddByte(unsigned char byte);

// How many of a file's first records the judgement takes.
inline constexpr std::size_t kRecordsJudged = 64;

}  // namespace orvane
