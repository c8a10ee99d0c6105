// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreOracle.h"

#include <botan/base64.h>
#include <botan/block_cipher.h>
#include <botan/cipher_mode.h>
#include <botan/hash.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace orvane::test {
namespace {

// Builds and reads back, with Botan and a hand-written Base64, the key texts, verifiers, record
// files and breach lists that tests compare with the program's output. A password becomes a key
// text, and the key text yields both the verifier and the cipher key for the fields. Packing seals
// a field, encodes it under the fill rule and puts it in a slot behind its length byte; unpacking
// undoes these steps in reverse and throws where the form is broken. No state is kept between
// calls, so the same input gives the same bytes.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kSlotSize = 256;
constexpr std::size_t kRecordSize = 3 * kSlotSize;
// A field holds at most 189 bytes, so its Base64 text at most 252 characters.
constexpr std::size_t kMaxSlotText = 252;

Botan::secure_vector<std::uint8_t> FieldKey(const std::string& keyText) {
    const std::string digest = Sha1(keyText);
    Botan::secure_vector<std::uint8_t> key(digest.begin(), digest.end());
    // SHA-1 gives 20 bytes, a length Twofish does not take; four zero bytes bring the key to 24.
    key.resize(24, 0);
    return key;
}

// Every call starts from the same register, so equal fields under one key seal to equal bytes.
// CFB(8) works byte by byte and needs no padding: output is as long as input, and empty stays
// empty.
std::string Cfb8(const std::string& keyText, const std::string& input,
                 const Botan::Cipher_Dir direction) {
    const Botan::secure_vector<std::uint8_t> key = FieldKey(keyText);
    const auto block = Botan::BlockCipher::create_or_throw("Twofish");
    block->set_key(key);
    std::vector<std::uint8_t> start(16, 0);
    block->encrypt(start);

    const auto mode = Botan::Cipher_Mode::create_or_throw("Twofish/CFB(8)", direction);
    mode->set_key(key);
    mode->start(start);
    Botan::secure_vector<std::uint8_t> data(input.begin(), input.end());
    mode->finish(data);
    return std::string(data.begin(), data.end());
}

std::string UnpackSlot(const std::string& slot, const std::string& keyText,
                       const std::string& where) {
    // Through an unsigned type, since where char is signed a length of 252 would read as -4.
    const auto length = static_cast<std::uint8_t>(slot[0]);
    if (length > kMaxSlotText) {
        throw std::runtime_error(where + ": length byte " + std::to_string(length));
    }
    // Starts just past the text: for a length of 252 it looks at bytes 253 to 255.
    if (slot.find_first_not_of('\0', 1 + length) != std::string::npos) {
        throw std::runtime_error(where + ": bytes behind the text are not zero");
    }
    const std::string text = slot.substr(1, length);
    if (text.find_first_not_of(kAlphabet + std::string("=")) != std::string::npos) {
        throw std::runtime_error(where + ": not Base64: " + text);
    }
    const Botan::secure_vector<std::uint8_t> sealed = Botan::base64_decode(text);
    return ReferenceUnseal(keyText, std::string(sealed.begin(), sealed.end()));
}

}  // namespace

std::string Sha1(const std::string& bytes) {
    return Digest("SHA-1", bytes);
}

std::string Sha1Hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    // Without the unsigned casts a byte such as E9 could be negative and index outside the digits.
    for (const char c : Sha1(bytes)) {
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

std::string ReferenceBreachList(const std::vector<std::pair<std::string, std::uint64_t>>& known,
                                const std::size_t fillers) {
    std::vector<std::string> lines;
    for (const auto& [password, count] : known) {
        lines.push_back(Sha1Hex(password) + ":" + std::to_string(count));
    }
    for (std::size_t i = 0; i < fillers; ++i) {
        lines.push_back(Sha1Hex("filler " + std::to_string(i)) + ":1");
    }
    // Sorting whole lines sorts by hash, because each hash is 40 characters long and ASCII puts
    // digits before upper-case letters.
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

std::string Sha256(const std::string& bytes) {
    return Digest("SHA-256", bytes);
}

// Returns the raw digest bytes, not hex; an algorithm name Botan does not know throws.
std::string Digest(const std::string& algorithm, const std::string& bytes) {
    const auto hash = Botan::HashFunction::create_or_throw(algorithm);
    hash->update(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const auto digest = hash->final();
    return std::string(digest.begin(), digest.end());
}

std::string TextbookBase64(const std::string& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // The inner cast to an unsigned byte stops sign extension, which would set bits above the
        // 24-bit group.
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i])) << 16;
        if (left > 1) {
            group |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i + 1])) << 8;
        }
        if (left > 2) {
            group |= static_cast<std::uint8_t>(bytes[i + 2]);
        }
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        out += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return out;
}

// The last significant character of a short final group takes its free low bits from the
// source byte three places before the end.
std::string FillRuleBase64(const std::string& bytes) {
    std::string out = TextbookBase64(bytes);
    const std::size_t n = bytes.size();
    if (n % 3 == 0) {
        return out;
    }
    // With fewer than three bytes there is no such source byte; zero leaves the textbook text
    // unchanged.
    const auto y = n >= 3 ? static_cast<std::uint8_t>(bytes[n - 3]) : std::uint8_t{0};
    const std::string alphabet = kAlphabet;
    // One byte left over ends in "==" and leaves four free bits in the third character from the
    // end; two left over end in "=" and leave two free bits in the second from the end.
    const std::size_t at = out.size() - (n % 3 == 1 ? 3 : 2);
    // The plain encoder left these low bits zero, so OR is enough to set them.
    const std::size_t value = alphabet.find(out[at]) | (n % 3 == 1 ? y >> 4 : y >> 6);
    out[at] = kAlphabet[value];
    return out;
}

std::string ReferenceKeyText(const std::string& password) {
    return FillRuleBase64(Sha1(password));
}

// Hashes once more than FieldKey does, so the verifier is not the cipher key itself.
std::string ReferenceVerifier(const std::string& keyText) {
    return FillRuleBase64(Sha1(Sha1(keyText)));
}

std::string ReferenceSeal(const std::string& keyText, const std::string& plain) {
    return Cfb8(keyText, plain, Botan::ENCRYPTION);
}

// Nothing here detects a wrong key: it yields other bytes of the same length.
std::string ReferenceUnseal(const std::string& keyText, const std::string& sealed) {
    return Cfb8(keyText, sealed, Botan::DECRYPTION);
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReferenceAccount.
void PrintTo(const ReferenceAccount& account, std::ostream* out) {
    *out << '{' << account.name << ", " << account.account << ", " << account.password << '}';
}

std::string ReferenceRecord(const std::string& keyText, const ReferenceAccount& account) {
    // Starting from zeros provides the padding that UnpackSlot insists on.
    std::string record(kRecordSize, '\0');
    const std::string* const fields[] = {&account.name, &account.account, &account.password};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string text = FillRuleBase64(ReferenceSeal(keyText, *fields[i]));
        // Base64 lengths are multiples of four, so what passes is at most 252: 189 sealed bytes
        // give 252 characters, 190 give 256 and are refused.
        if (text.size() >= kSlotSize) {
            throw std::invalid_argument("field too long for a slot");
        }
        record[i * kSlotSize] = static_cast<char>(text.size());
        record.replace(i * kSlotSize + 1, text.size(), text);
    }
    return record;
}

std::string ReferencePackStore(const std::vector<ReferenceAccount>& accounts,
                               const std::string& keyText) {
    std::string bytes;
    for (const ReferenceAccount& account : accounts) {
        bytes += ReferenceRecord(keyText, account);
    }
    return bytes;
}

std::vector<ReferenceAccount> ReferenceUnpackStore(const std::string& fileBytes,
                                                   const std::string& keyText) {
    // An empty file passes and gives no accounts.
    if (fileBytes.size() % kRecordSize != 0) {
        throw std::runtime_error("the file holds " + std::to_string(fileBytes.size()) +
                                 " bytes, not a whole number of 768-byte records");
    }
    std::vector<ReferenceAccount> accounts;
    for (std::size_t at = 0; at < fileBytes.size(); at += kRecordSize) {
        const std::string where = "record " + std::to_string(at / kRecordSize);
        const auto slot = [&](const std::size_t index) {
            return UnpackSlot(fileBytes.substr(at + index * kSlotSize, kSlotSize), keyText,
                              where + " slot " + std::to_string(index));
        };
        // Braces evaluate left to right, so the error names the first bad slot of the record.
        accounts.push_back({slot(0), slot(1), slot(2)});
    }
    return accounts;
}

// Works on its own copy, so the caller's list stays whole; index must be below the number of
// accounts.
std::vector<ReferenceAccount> Without(std::vector<ReferenceAccount> accounts,
                                      const std::size_t index) {
    accounts.erase(accounts.begin() + static_cast<std::ptrdiff_t>(index));
    return accounts;
}

std::vector<ReferenceAccount> With(std::vector<ReferenceAccount> accounts,
                                   const ReferenceAccount& added) {
    accounts.push_back(added);
    return accounts;
}

}  // namespace orvane::test
