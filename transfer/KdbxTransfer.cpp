// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/KdbxTransfer.h"

#include "store/StoreSession.h"

namespace orvane::kdbx {

namespace {

// Connects the KDBX reader and writer to the program's accounts. A source reads the file and
// checks its header on construction, so an unreadable file throws before a password is needed;
// each call for accounts then decrypts the bytes it kept. The export derives its key before
// reading the store and writes the file only once the database is complete.
ByteView BytesOf(const SecretText& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.str().data()), text.size()};
}

}  // namespace

KdbxSource::KdbxSource(const std::string& path, const KdbxReadLimits& limits)
    : limits_(limits), bytes_(ReadDatabaseFile(path, limits.maxFileBytes)) {
    CheckKdbxHeader(bytes_, limits_);
}

KdbxAccounts KdbxSource::Accounts(const SecretText& passwordUtf8) const {
    return AccountsOf(ReadKdbx(bytes_, BytesOf(passwordUtf8), limits_));
}

KdbxExported ExportKdbx(const StoreSession& session, const SecretText& passwordUtf8,
                        const KdbxWriteOptions& options, transfer::ExportFile& file) {
    const KdbxWriteKey key = DeriveWriteKey(BytesOf(passwordUtf8), options);
    KdbxWriter writer;
    KdbxExported exported;
    session.ReadAccounts([&](std::uint64_t, const AccountFields& fields) {
        // An account for which Add returns false is still counted; its name is also listed as
        // trimmed.
        if (!writer.Add(fields.name.str(), fields.account.str(), fields.password.str())) {
            exported.trimmed.push_back(fields.name.str());
        }
        ++exported.count;
    });
    const std::vector<std::uint8_t> database = writer.Finish(key);
    file.Write(std::string(database.begin(), database.end()));
    file.Finish();
    return exported;
}

}  // namespace orvane::kdbx
