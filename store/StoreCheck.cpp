// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/StoreCheck.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "crypto/Error.h"
#include "store/KeyDerivation.h"
#include "store/KeyProbe.h"
#include "store/Leftovers.h"
#include "store/Record.h"
#include "store/RecordFile.h"
#include "store/Sealing.h"
#include "store/SecretText.h"
#include "store/SessionFiles.h"

namespace orvane {

namespace {

// The longest slot text a field that fits gives: 189 bytes encode to 252 characters.
constexpr std::size_t kLongestSlotText = 252;
constexpr const char* kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Which bytes are of the alphabet, by byte: a check reads every slot of the store.
struct AlphabetTable {
    bool has[256] = {};
    constexpr AlphabetTable() {
        for (const char* c = kBase64Alphabet; *c != '\0'; ++c) {
            has[static_cast<unsigned char>(*c)] = true;
        }
    }
};
constexpr AlphabetTable kInAlphabet;

// Base64 as the packing writes it: whole groups of four alphabet characters, "=" only as the
// last one or two, and no longer than a field that fits.
bool IsSlotBase64(const FieldSlot& slot) {
    const std::size_t length = slot.bytes[0];
    if (length % 4 != 0 || length > kLongestSlotText) {
        return false;
    }
    std::size_t padding = 0;
    for (std::size_t i = 1; i <= length; ++i) {
        const std::uint8_t c = slot.bytes[i];
        if (c == '=') {
            ++padding;
            continue;
        }
        if (padding != 0 || !kInAlphabet.has[c]) {
            return false;
        }
    }
    return padding <= 2;
}

// A field sealed under another key text is full of bytes that typed text never holds.
bool IsText(const std::string& field) {
    return std::none_of(field.begin(), field.end(),
                        [](const char c) { return IsOddByte(static_cast<unsigned char>(c)); });
}

// The files of a change of master password that did not end: its mark and, beside it, the
// re-sealed store it may still need.
std::vector<std::string> UnfinishedChange(const AccountStore& store) {
    std::vector<std::string> found;
    if (FileExists(store.PathOf(kKeyChangeMarkName))) {
        found.emplace_back(kKeyChangeMarkName);
        if (FileExists(store.PathOf(kResealTempName))) {
            found.emplace_back(kResealTempName);
        }
    }
    return found;
}

}  // namespace

const char* FieldWord(const int field) {
    static const char* const words[] = {"name", "account", "password"};
    return words[field];
}

StoreReport CheckStore(const AccountStore& store, const std::string& keyText) {
    StoreReport report;
    report.strayFiles = UnfinishedChange(store);
    report.leftovers = StoreLeftovers(store.FolderPath());
    report.storeExists = store.StoreExists();
    if (!report.storeExists) {
        return report;
    }
    RecordFile file;
    file.OpenForReading(store.StorePath());
    // A pipe would be waited on, a device read for ever, and a folder would read as an empty
    // store, all well.
    if (!file.IsRegular()) {
        throw NotRegularFile(store.StorePath());
    }
    report.records = file.RecordCount();
    report.trailingBytes = file.ByteSize() - report.records * kRecordSize;
    // Names are told apart by their digests, so that no copy of one outlives the report's.
    std::map<std::string, std::size_t> groupOf;
    // kBulkRecords at a time: the fields that decode are unsealed together, one key setup for
    // the whole store, then judged in file order.
    const BulkCipher cipher(keyText);
    SecretTexts texts(3 * kBulkRecords);
    std::vector<FieldPlace> places;
    places.reserve(3 * kBulkRecords);
    for (std::uint64_t first = 0; first < report.records; first += kBulkRecords) {
        const std::uint64_t end = std::min<std::uint64_t>(report.records, first + kBulkRecords);
        for (std::uint64_t index = first; index < end; ++index) {
            const AccountRecord& record = file.NextRecord();
            const FieldSlot* const slots[] = {&record.name, &record.account, &record.password};
            for (int field = 0; field < 3; ++field) {
                if (!IsSlotBase64(*slots[field])) {
                    report.notBase64.push_back({index, field});
                    continue;
                }
                DecodeSlot(*slots[field], texts.Add());
                places.push_back({index, field});
            }
        }
        cipher.Unseal(texts.all());
        for (std::size_t i = 0; i < places.size(); ++i) {
            const auto [index, field] = places[i];
            SecretText plain(std::move(texts.all()[i]));
            if (!IsText(plain.str())) {
                report.notText.push_back({index, field});
            }
            if (field != 0) {
                continue;
            }
            const auto [group, added] =
                groupOf.try_emplace(DigestText(plain.str()), report.sameNamed.size());
            if (added) {
                report.sameNamed.push_back({std::move(plain), {}});
            }
            report.sameNamed[group->second].records.push_back(index);
        }
        texts.Clear();
        places.clear();
    }
    file.Close();
    std::erase_if(report.sameNamed,
                  [](const SameNamed& group) { return group.records.size() < 2; });
    return report;
}

}  // namespace orvane
