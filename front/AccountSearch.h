// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstddef>
#include <vector>

#include "store/StoreSession.h"

// Finding accounts by a term, the one rule of both front ends: the accounts whose name or account
// holds it, letter case and accents aside (TextSearch.h).
namespace orvane {

// A record a term was found in: its place in the list's order (from 1), its place in the
// file with its name, and its account.
struct FoundAccount {
    std::size_t listIndex = 0;
    AccountPlace place;
    SecretText account;
};

// The records whose name or account holds term, in the list's order.
std::vector<FoundAccount> Search(const StoreSession& session, const QString& term);

}  // namespace orvane
