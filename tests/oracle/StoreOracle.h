// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Independent references for what the program writes: Botan's SHA-1 and Twofish, a textbook
// Base64 encoder, and the program's fill rule applied on top of it. Nothing here uses the
// program's own code, so a check against it cannot share a fault with the program.
namespace orvane::test {

std::string Digest(const std::string& algorithm, const std::string& bytes);
std::string Sha1(const std::string& bytes);
std::string Sha256(const std::string& bytes);
// Botan's SHA-1 of bytes in upper-case hex, as Have I Been Pwned writes its breach lists.
std::string Sha1Hex(const std::string& bytes);
// The text of a breach list ordered by hash (CR LF lines of "HASH:COUNT"): the SHA-1 of each
// known password with its count, amid the hashes of fillers other texts (seen once each).
std::string ReferenceBreachList(const std::vector<std::pair<std::string, std::uint64_t>>& known,
                                std::size_t fillers);
std::string TextbookBase64(const std::string& bytes);
std::string FillRuleBase64(const std::string& bytes);
std::string ReferenceKeyText(const std::string& password);
std::string ReferenceVerifier(const std::string& keyText);
// Twofish/CFB(8) under SHA-1(keyText) padded to 24 bytes, register started at E(0).
std::string ReferenceSeal(const std::string& keyText, const std::string& plain);
std::string ReferenceUnseal(const std::string& keyText, const std::string& sealed);

// One account as a record file holds it, in plain text.
struct ReferenceAccount {
    std::string name;
    std::string account;
    std::string password;
    bool operator==(const ReferenceAccount&) const = default;
};
void PrintTo(const ReferenceAccount& account, std::ostream* out);

// The other way: one 768-byte record holding the three fields sealed under keyText, and a
// whole record file of such records. Throws std::invalid_argument for a field too long for a
// slot.
std::string ReferenceRecord(const std::string& keyText, const ReferenceAccount& account);
// What a store of accounts holds after a rewrite: without the record at index, or with added
// written last.
std::vector<ReferenceAccount> Without(std::vector<ReferenceAccount> accounts, std::size_t index);
std::vector<ReferenceAccount> With(std::vector<ReferenceAccount> accounts,
                                   const ReferenceAccount& added);

std::string ReferencePackStore(const std::vector<ReferenceAccount>& accounts,
                               const std::string& keyText);

// Reads a whole record file (768-byte records of three 256-byte slots: a length byte, then
// that many Base64 characters, then zero bytes) and unseals every field under keyText.
// Throws std::runtime_error naming the record and slot when the bytes are not of that form.
std::vector<ReferenceAccount> ReferenceUnpackStore(const std::string& fileBytes,
                                                   const std::string& keyText);

}  // namespace orvane::test
