// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace orvane {

// Replaces destination with the encoding of source (with this program's fill rule for the
// final partial group). Source and destination are distinct.
void EncodeBase64(const std::string& source, std::string& destination);
// Replaces destination with the decoded bytes; throws Error(kBase64FormatMessage)
// when the length of source is not a multiple of four, leaving destination untouched.
void DecodeBase64(const std::string& source, std::string& destination);

}  // namespace orvane
