// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <vector>

#include "transfer/ImportRules.h"
#include "transfer/KdbxXml.h"

// The accounts a KeePass database's entries become: Title the name, UserName the account,
// Password the password, under the rules every import follows.
namespace orvane::kdbx {

struct KdbxAccounts {
    // The accounts (Windows-1252, in the database's order) and the entries left out, each by its
    // number in document order and why (never its password).
    transfer::ImportedAccounts imported;
    std::vector<QString> leftOutTitles;  // the title of each entry left out, in the same order
};

// Every entry is taken whole, empty fields and all (the store holds them), unless the store
// cannot hold a field.
KdbxAccounts AccountsOf(const KdbxDocument& document);

}  // namespace orvane::kdbx
