// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Record.h"

#include <cstring>

#include "crypto/Base64.h"
#include "crypto/Error.h"
#include "store/Sealing.h"
#include "store/SecretText.h"
#include "store/StoreErrors.h"

namespace orvane {

FieldSlot PackField(const std::string& keyText, const std::string& plain) {
    if (plain.size() > kMaxFieldBytes) {
        throw Error(kFieldTooLongMessage);
    }
    std::string sealed = plain;
    // Set up before sealing, so the copy of the plain text is wiped even when SealText throws.
    const ScopedTextWipe wipeSealed(sealed);
    SealText(keyText, sealed);
    FieldSlot slot;
    EncodeSlot(sealed, slot);
    return slot;
}

// The length has one byte and the text the 255 after it, so callers must keep sealed short: 189
// bytes encode to 252 characters and fit, while 190 encode to 256, which the cast would store as
// 0.
void EncodeSlot(const std::string& sealed, FieldSlot& slot) {
    std::string encoded;
    EncodeBase64(sealed, encoded);
    slot = FieldSlot{};
    slot.bytes[0] = static_cast<std::uint8_t>(encoded.size());
    std::memcpy(slot.bytes + 1, encoded.data(), encoded.size());
}

AccountRecord PackAccount(const std::string& keyText, const std::string& name,
                          const std::string& account, const std::string& password) {
    AccountRecord record{};
    record.name = PackField(keyText, name);
    record.account = PackField(keyText, account);
    record.password = PackField(keyText, password);
    return record;
}

// Unsealing works in place on the decoded bytes, so plain holds sealed data until UnsealText
// returns.
std::string UnpackField(const std::string& keyText, const FieldSlot& slot) {
    std::string plain;
    DecodeSlot(slot, plain);
    UnsealText(keyText, plain);
    return plain;
}

void DecodeSlot(const FieldSlot& slot, std::string& sealed) {
    // A length byte is at most 255, so even a damaged slot is never read past its 256 bytes.
    const std::string stored(reinterpret_cast<const char*>(slot.bytes + 1), slot.bytes[0]);
    try {
        DecodeBase64(stored, sealed);
    } catch (const Error& notBase64) {
        throw StoreDamaged(notBase64.what());
    }
}

}  // namespace orvane
