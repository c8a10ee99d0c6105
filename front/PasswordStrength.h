// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <string>

#include "store/SecretText.h"

// How hard a password is to guess: the entropy in bits that zxcvbn (zxcvbn-c) estimates.
namespace orvane {

// Below this many bits a password counts as weak (zxcvbn's "poor" in other password managers).
inline constexpr double kWeakBelowBits = 40.0;

// A stored password (Windows-1252 bytes) in UTF-8, the form breach lists hash and the strength
// library reads.
SecretText PasswordUtf8(const std::string& password);

// The estimate for password, stored bytes (Windows-1252), handed to the library as UTF-8.
double StrengthBits(const std::string& password);

// The estimate in words: "weak", "fair", "good" or "strong".
const char* StrengthWord(double bits);

// "Strength: weak (about 28 bits)", the line shown where a new master password is typed again.
QString StrengthLine(double bits);

}  // namespace orvane
