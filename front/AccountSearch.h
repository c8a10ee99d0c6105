// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstddef>
#include <functional>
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

// Runs the read it is given; a front end may keep what was read before a failure (the whole
// records before a partial tail, say) by catching it there.
using ReadGuard = std::function<void(const std::function<void()>& read)>;

// The records whose name or account holds term, in the list's order. The store is read through
// guard when one is given.
std::vector<FoundAccount> Search(const StoreSession& session, const QString& term,
                                 const ReadGuard& guard = {});

}  // namespace orvane
