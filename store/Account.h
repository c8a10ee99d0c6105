// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

#include "store/SecretText.h"

namespace orvane {

// A field holds at most this many bytes of plain text: 190 would need 256 Base64 characters,
// one more than a slot holds.
inline constexpr std::size_t kMaxFieldBytes = 189;
inline constexpr const char* kFieldTooLongMessage = "A field holds at most 189 characters";

// The three plain fields of one account.
struct AccountFields {
    SecretText name;
    SecretText account;
    SecretText password;
};

// One record as a list of the store last showed it: its place in the file (records counted
// from 0) and its name. Names may repeat; the place tells the records apart.
struct AccountPlace {
    std::uint64_t record = 0;
    SecretText name;
};

}  // namespace orvane
