#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "store/AccountStore.h"

namespace orvane {

// Whether the store's fields plainly do not read as text under keyText: the fields of its first
// records (up to 64) are unsealed and judged together. Under a wrong key about one byte in seven
// is a control character or a byte that Windows-1252 leaves undefined, under the right one
// almost none; only clear evidence counts (at least 4 such bytes and at least 5 % of all), so a
// real store with an odd tab in a field, a store too small to judge, a missing one or one whose
// slots do not decode is never doubted.
bool StoreDoubtsKeyText(const AccountStore& store, const std::string& keyText);
// The same judgement for a verb about to re-seal the store: a store that cannot be read throws
// its file error instead of passing unjudged.
bool ReadStoreDoubtsKeyText(const AccountStore& store, const std::string& keyText);
// The same judgement of records already read (the first of a backup, say).
bool RecordsDoubtKeyText(std::span<const AccountRecord> records, const std::string& keyText);

// A byte no text of the program's character set holds: a control character other than tab,
// line feed and carriage return, or one of the five bytes Windows-1252 leaves undefined.
bool IsOddByte(unsigned char byte);

// How many of a file's first records the judgement takes.
inline constexpr std::size_t kRecordsJudged = 64;

}  // namespace orvane
