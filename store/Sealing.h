#pragma once

#include <string>

namespace orvane {

// Twofish, 8-bit cipher feedback, key = SHA-1 of the key text (20 bytes), register starting at
// the encipherment of the zero block. In place; the length is kept. Each call keys its own
// context and wipes it before returning.
void SealText(const std::string& keyText, std::string& text);
void UnsealText(const std::string& keyText, std::string& text);

}  // namespace orvane
