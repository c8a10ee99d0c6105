// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/SecretText.h"

// Passwords made from the operating system's random source, of characters every field can
// hold and every keyboard can type: printable ASCII without the space.
namespace orvane {

inline constexpr std::size_t kDefaultGeneratedLength = 20;

struct PasswordRules {
    std::size_t length = kDefaultGeneratedLength;
    bool lower = true;
    bool upper = true;
    bool digits = true;
    bool symbols = true;
    // Characters never used; any character may be named, those outside the pool change nothing.
    QString exclude;
};

// A request that no password can meet (too short for its classes, every character excluded,
// longer than a field); what() is the message to show.
class PasswordRulesRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The classes a password of rules draws from, each as its characters, those chosen of: lower
// case, upper case, digits, symbols. A class whose every character is excluded is left out.
std::vector<std::string> PasswordClasses(const PasswordRules& rules);

// A password of rules.length characters, each drawn uniformly from the union of the classes,
// holding at least one of each class (a draw that misses one is drawn again whole, so every
// such password is as likely as any other). Throws PasswordRulesRefused for a request no
// password meets, Error when the random source fails.
SecretText GeneratePassword(const PasswordRules& rules);

// The strength of a password of rules in bits: log2 of how many passwords GeneratePassword can
// give, every one as likely as any other (all draws of the pool, less those that miss a class).
// Throws PasswordRulesRefused as GeneratePassword does.
double PasswordStrengthBits(const PasswordRules& rules);

inline constexpr std::size_t kDefaultPassphraseWords = 6;

struct PassphraseRules {
    std::size_t words = kDefaultPassphraseWords;
    // Between two words; any text of the program's character set, empty included.
    QString separator = QStringLiteral("-");
};

// The EFF long word list (7776 words, from Debian's diceware package, built into the program),
// in its order.
const std::vector<std::string>& PassphraseWords();

// rules.words words, each drawn uniformly from PassphraseWords(), joined by the separator.
// Throws PasswordRulesRefused for no words, a separator outside the character set, or a
// passphrase that might not fit in a field; Error when the random source fails.
SecretText GeneratePassphrase(const PassphraseRules& rules);

// log2 of the word list's size, times the words. Throws PasswordRulesRefused as
// GeneratePassphrase does.
double PassphraseStrengthBits(const PassphraseRules& rules);

}  // namespace orvane
