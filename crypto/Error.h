// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

namespace orvane {

// The texts the cipher units fail with.
inline constexpr const char* kBase64FormatMessage = "Base64: Incorrect string format";

// The program's one error kind: it carries the message the user is shown.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace orvane
