#pragma once

#include <cstddef>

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

}  // namespace orvane
