#pragma once

#include <QString>
#include <vector>

#include "store/AccountBatch.h"
#include "transfer/KdbxXml.h"

// The accounts a KeePass database's entries become: Title the name, UserName the account,
// Password the password, under the store's field rules.
namespace orvane::kdbx {

// An entry the store cannot hold: its title and why, never its password.
struct RefusedEntry {
    QString title;
    QString reason;
};

struct KdbxAccounts {
    AccountBatch accounts;  // Windows-1252, in the database's order
    std::vector<RefusedEntry> refused;
};

// Empty fields are taken: the store holds them.
KdbxAccounts AccountsOf(const KdbxDocument& document);

}  // namespace orvane::kdbx
