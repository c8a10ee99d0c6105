// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace orvane {

// The 20-byte SHA-1 digest of the text's bytes.
std::string DigestText(const std::string& text);
// 28-character key text of a password: Base64 (with its fill rule) of DigestText(password).
std::string MakeKeyText(const std::string& password);
// 28-character verifier kept in the settings store: Base64 of the digest of the digest of
// the key text.
std::string MakeVerifier(const std::string& keyText);

}  // namespace orvane
