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

// The classes a password of rules draws from, each as its characters: lower case, upper case,
// then digits and symbols when chosen. A class whose every character is excluded is left out.
std::vector<std::string> PasswordClasses(const PasswordRules& rules);

// A password of rules.length characters, each drawn uniformly from the union of the classes,
// holding at least one of each class (a draw that misses one is drawn again whole, so every
// such password is as likely as any other). Throws PasswordRulesRefused for a request no
// password meets, Error when the random source fails.
SecretText GeneratePassword(const PasswordRules& rules);

}  // namespace orvane
