// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/BackupCheck.h"

#include <vector>

#include "crypto/Base64.h"
#include "store/KeyProbe.h"
#include "store/RecordFile.h"

namespace orvane {

namespace {

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
    throw InputRefused(path + " is not a backup of the account store: " + why);
}

// A slot holds its length, then that many Base64 characters.
bool HoldsBase64Text(const FieldSlot& slot) {
    const std::string text(reinterpret_cast<const char*>(slot.bytes + 1), slot.bytes[0]);
    std::string decoded;
    try {
        DecodeBase64(text, decoded);
    } catch (const Error&) {
        return false;
    }
    return true;
}

}  // namespace

BackupContents CheckBackup(const std::string& path, const std::string& keyText) {
    RecordFile file;
    file.OpenForReading(path);
    const BackupContents contents = CheckBackup(file, keyText);
    file.Close();
    return contents;
}

BackupContents CheckBackup(RecordFile& file, const std::string& keyText) {
    const std::string path = file.path();
    if (!file.IsRegular()) {
        throw NotRegularFile(path);
    }
    const std::uint64_t bytes = file.ByteSize();
    if (bytes == 0) {
        Refuse(path, "it is empty");
    }
    if (bytes % kRecordSize != 0) {
        Refuse(path, "it is not made of whole records of 768 bytes");
    }
    BackupContents contents;
    std::vector<AccountRecord> first;  // the records the key text is judged by
    while (!file.AtEnd()) {
        const AccountRecord& record = file.NextRecord();
        ++contents.accounts;
        if (first.size() < kRecordsJudged) {
            first.push_back(record);
        }
        for (const FieldSlot* slot : {&record.name, &record.account, &record.password}) {
            if (!HoldsBase64Text(*slot)) {
                Refuse(path, "record " + std::to_string(contents.accounts) +
                                 " holds a field that is not Base64 text");
            }
        }
    }
    // Records copied in under a key text they are not text under are what a later change of
    // password would seal twice: any evidence counts.
    contents.opensUnderKeyText = !RecordsDoubtKeyText(first, keyText, Evidence::Any);
    return contents;
}

}  // namespace orvane
