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
