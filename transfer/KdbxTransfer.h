// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/SecretText.h"
#include "transfer/ExportFile.h"
#include "transfer/KdbxAccounts.h"
#include "transfer/KdbxCrypto.h"
#include "transfer/KdbxReader.h"
#include "transfer/KdbxWriter.h"

namespace orvane {
class StoreSession;
}

// A KeePass database as an import's source and as an export's target: the one way the windows
// and the command line read and write one.
namespace orvane::kdbx {

// A KeePass database read from its file and checked as far as it can be without its password,
// so that a file that is no database is refused before anyone is asked for a password.
class KdbxSource {
public:
    // Throws KdbxNotKdbx, KdbxUnsupported, KdbxTruncated or KdbxDamaged, and FileError for a
    // failed read.
    explicit KdbxSource(const std::string& path, const KdbxReadLimits& limits = {});

    // The accounts of its entries, opened with the UTF-8 password; throws as ReadKdbx.
    KdbxAccounts Accounts(const SecretText& passwordUtf8) const;

private:
    KdbxReadLimits limits_;
    std::vector<std::uint8_t> bytes_;
};

// What an export to a KeePass database wrote.
struct KdbxExported {
    std::uint64_t count = 0;
    // The names (Windows-1252) of the accounts whose fields lost control characters XML cannot
    // carry, in the store's order.
    std::vector<std::string> trimmed;
};

// Writes every account of session to file as a KeePass database under the UTF-8 password, then
// finishes the file. The key is derived before the store is read.
KdbxExported ExportKdbx(const StoreSession& session, const SecretText& passwordUtf8,
                        const KdbxWriteOptions& options, transfer::ExportFile& file);

}  // namespace orvane::kdbx
