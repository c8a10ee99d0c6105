// The operations of AccountStore that take the whole store at once: every account read for an
// export, many appended in one rewrite for an import.
#include <cstdint>
#include <vector>

#include "store/AccountStore.h"
#include "store/Record.h"
#include "store/RecordFile.h"
#include "store/SecretText.h"

namespace orvane {

void AccountStore::ReadAllAccounts(
    const std::string& keyText,
    const std::function<void(std::uint64_t record, const AccountFields& fields)>& visit) const {
    std::uint64_t next = 0;
    ReadAllRecords(StorePath(), [&](const AccountRecord& record) {
        const AccountFields fields{SecretText(UnpackField(keyText, record.name)),
                                   SecretText(UnpackField(keyText, record.account)),
                                   SecretText(UnpackField(keyText, record.password))};
        visit(next++, fields);
    });
}

void AccountStore::CopyRecordsAppending(const std::vector<AccountRecord>& appended,
                                        const std::string& tempName) {
    RecordFile temp;
    BeginRewrite(tempName, temp);
    ReadAllRecords(StorePath(), [&](const AccountRecord& record) { temp.WriteRecord(record); });
    for (const AccountRecord& record : appended) {
        temp.WriteRecord(record);
    }
    // Complete and on the disk before it can replace the store.
    temp.Sync();
    temp.Close();
}

}  // namespace orvane
