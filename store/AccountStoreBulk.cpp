// SPDX-License-Identifier: GPL-3.0-or-later
// The operations of AccountStore that take the whole store at once: every account read for an
// export, many appended in one rewrite for an import.
#include <cstdint>
#include <vector>

#include "store/AccountStore.h"
#include "store/Record.h"
#include "store/RecordFile.h"
#include "store/Sealing.h"
#include "store/SecretText.h"

namespace orvane {

namespace {

// Records read and decoded, not yet unsealed and visited: kBulkRecords at a time, unsealed
// together under the one cipher of the call.
class AccountChunk {
public:
    AccountChunk(const BulkCipher& cipher, const AccountParts parts)
        : cipher_(cipher),
          fields_(parts == AccountParts::All ? 3 : 2),
          texts_(fields_ * kBulkRecords) {
        records_.reserve(kBulkRecords);
    }

    bool Full() const { return texts_.Full(); }

    // Decodes the record's fields; one that does not decode throws, and none of the record's
    // fields is kept.
    void Add(const AccountRecord& record, const std::uint64_t place) {
        const FieldSlot* const slots[] = {&record.name, &record.account, &record.password};
        const std::size_t before = texts_.size();
        try {
            for (std::size_t field = 0; field < fields_; ++field) {
                DecodeSlot(*slots[field], texts_.Add());
            }
        } catch (...) {
            while (texts_.size() > before) {
                WipeText(texts_.all().back());
                texts_.all().pop_back();
            }
            throw;
        }
        records_.push_back(place);
    }

    // Unseals what is held and visits it in order; empty after.
    void Visit(
        const std::function<void(std::uint64_t record, const AccountFields& fields)>& visit) {
        std::vector<std::string>& texts = texts_.all();
        cipher_.Unseal(texts);
        for (std::size_t i = 0; i < records_.size(); ++i) {
            std::string* const field = texts.data() + fields_ * i;
            const AccountFields fields{SecretText(std::move(field[0])),
                                       SecretText(std::move(field[1])),
                                       SecretText(fields_ == 3 ? std::move(field[2]) : "")};
            visit(records_[i], fields);
        }
        texts_.Clear();
        records_.clear();
    }

private:
    const BulkCipher& cipher_;
    const std::size_t fields_;
    SecretTexts texts_;
    std::vector<std::uint64_t> records_;
};

}  // namespace

void AccountStore::ReadAllAccounts(
    const std::string& keyText,
    const std::function<void(std::uint64_t record, const AccountFields& fields)>& visit,
    const AccountParts parts) const {
    const BulkCipher cipher(keyText);
    AccountChunk chunk(cipher, parts);
    std::uint64_t next = 0;
    bool visiting = false;
    try {
        ReadAllRecords(StorePath(), [&](const AccountRecord& record) {
            chunk.Add(record, next++);
            if (chunk.Full()) {
                visiting = true;
                chunk.Visit(visit);
                visiting = false;
            }
        });
    } catch (...) {
        // A record that fails to read: the ones before it are visited, as when read one by one.
        if (!visiting) {
            chunk.Visit(visit);
        }
        throw;
    }
    chunk.Visit(visit);
}

void AccountStore::CopyRecordsAppending(const std::uint64_t count,
                                        const std::function<AccountRecord(std::uint64_t)>& appended,
                                        const std::string& tempName) {
    RecordFile temp;
    BeginRewrite(tempName, temp);
    ReadAllRecords(StorePath(), [&](const AccountRecord& record) { temp.WriteRecord(record); });
    for (std::uint64_t i = 0; i < count; ++i) {
        temp.WriteRecord(appended(i));
    }
    // Complete and on the disk before it can replace the store.
    temp.Sync();
    temp.Close();
}

}  // namespace orvane
