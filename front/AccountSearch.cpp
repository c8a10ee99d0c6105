// SPDX-License-Identifier: GPL-3.0-or-later
#include "front/AccountSearch.h"

#include "front/Charset.h"
#include "front/ListCollation.h"
#include "front/TextSearch.h"

namespace orvane {

// Collects records, names and accounts in parallel vectors, orders their indices by name and tests
// each in that order, so matches come out already sorted.
std::vector<FoundAccount> Search(const StoreSession& session, const QString& term,
                                 const ReadGuard& guard) {
    std::vector<std::uint64_t> records;
    std::vector<SecretText> names;
    std::vector<SecretText> accounts;
    // Names and accounts alone: a search never unseals a password.
    const std::function<void()> read = [&] {
        session.ReadAccounts(
            [&](const std::uint64_t record, const AccountFields& fields) {
                records.push_back(record);
                names.push_back(fields.name);
                accounts.push_back(fields.account);
            },
            AccountParts::NameAndAccount);
    };
    if (guard) {
        // If guard catches a failure of the read, the rows pushed so far are still searched;
        // otherwise the exception ends the search.
        guard(read);
    } else {
        read();
    }
    const std::vector<std::size_t> order = ListOrder(
        names.size(), [&names](const std::size_t i) { return FromWindows1252(names[i].str()); });
    std::vector<FoundAccount> found;
    for (std::size_t at = 0; at < order.size(); ++at) {
        const std::size_t i = order[at];
        if (HoldsTerm(FromWindows1252(names[i].str()), term) ||
            HoldsTerm(FromWindows1252(accounts[i].str()), term)) {
            // The position counts records that do not match too: with order {2, 0, 1} and a match
            // only at index 0, listIndex is 2.
            found.push_back({at + 1, {records[i], names[i]}, accounts[i]});
        }
    }
    return found;
}

}  // namespace orvane
