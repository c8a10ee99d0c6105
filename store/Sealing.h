#pragma once

#include <span>
#include <string>
#include <vector>

#include "store/Record.h"

namespace orvane {

// Twofish, 8-bit cipher feedback, key = SHA-1 of the key text (20 bytes), register starting at
// the encipherment of the zero block. In place; the length is kept. Each call keys its own
// context and wipes it before returning.
void SealText(const std::string& keyText, std::string& text);
void UnsealText(const std::string& keyText, std::string& text);

// UnsealText on every text, with one key setup for all of them and several texts deciphered at
// a time: the same bytes as unsealing them one by one, in a fraction of the time.
void UnsealTexts(const std::string& keyText, std::span<std::string> texts);

// UnpackField on every slot, unsealed together as UnsealTexts does. A slot that UnpackField
// would refuse throws the same error, and nothing is returned.
std::vector<std::string> UnpackFields(const std::string& keyText,
                                      std::span<const FieldSlot* const> slots);

}  // namespace orvane
