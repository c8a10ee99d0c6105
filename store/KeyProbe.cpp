// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/KeyProbe.h"

#include <cstddef>
#include <vector>

#include "crypto/Wipe.h"
#include "store/Sealing.h"

namespace orvane {

namespace {

// Wipes the plain fields however the judging ends.
class WipeFields {
public:
    // Keeps a reference, so it can be set up while the vector is still empty and wipes whatever
    // strings the vector holds at the end; the vector must be declared first to outlive it.
    explicit WipeFields(std::vector<std::string>& fields) : fields_(fields) {}
    ~WipeFields() {
        for (std::string& field : fields_) {
            WipeText(field);
        }
    }
    WipeFields(const WipeFields&) = delete;
    WipeFields& operator=(const WipeFields&) = delete;

private:
    std::vector<std::string>& fields_;
};

}  // namespace

bool IsOddByte(const unsigned char byte) {
    if (byte == '\t' || byte == '\n' || byte == '\r') {
        return false;
    }
    return byte < 0x20 || byte == 0x7F || byte == 0x81 || byte == 0x8D || byte == 0x8F ||
           byte == 0x90 || byte == 0x9D;
}

bool ReadStoreDoubtsKeyText(const AccountStore& store, const std::string& keyText,
                            const Evidence wanted) {
    if (!store.StoreExists()) {
        return false;
    }
    std::vector<AccountRecord> records;
    RecordFile file;
    file.OpenForReading(store.StorePath());
    // The count is tested first, so at most 64 records are read; an empty store yields none and is
    // not doubted.
    while (records.size() < kRecordsJudged && !file.AtEnd()) {
        records.push_back(file.NextRecord());
    }
    file.Close();
    return RecordsDoubtKeyText(records, keyText, wanted);
}

bool StoreDoubtsKeyText(const AccountStore& store, const std::string& keyText) {
    // Only a FileError is turned into no doubt; other errors still reach the caller.
    try {
        return ReadStoreDoubtsKeyText(store, keyText);
    } catch (const FileError&) {
        // Nothing to judge by: the sign-in goes on, and reading the list reports the failure.
        return false;
    }
}

bool RecordsDoubtKeyText(const std::span<const AccountRecord> records, const std::string& keyText,
                         const Evidence wanted) {
    std::vector<const FieldSlot*> slots;
    for (const AccountRecord& record : records) {
        // These are pointers into the caller's records, which must stay in place until
        // UnpackFields returns.
        slots.insert(slots.end(), {&record.name, &record.account, &record.password});
    }
    std::vector<std::string> fields;
    const WipeFields wipe(fields);
    try {
        fields = UnpackFields(keyText, slots);
    } catch (const Error&) {
        return false;  // slots that do not decode: nothing to judge by
    }
    std::size_t total = 0;
    std::size_t odd = 0;
    for (const std::string& field : fields) {
        total += field.size();
        for (const char byte : field) {
            odd += IsOddByte(static_cast<unsigned char>(byte)) ? 1U : 0U;
        }
    }
    const std::size_t least = wanted == Evidence::Clear ? 4 : 1;
    // Multiplying keeps the 5 % test in whole numbers: of 100 bytes, 4 odd ones give 80 and no
    // doubt, 5 give 100 and doubt. Under Any, one odd byte is enough among 20 bytes but not among
    // 21. Without any bytes odd is 0, below either minimum, so the answer is false.
    return odd >= least && odd * 20 >= total;
}

}  // namespace orvane
