/*
 * Turns the entries of a parsed KeePass database into accounts by passing each one through
 * TakeCandidate, and keeps the refused ones with their number and title.
 */
#include "transfer/KdbxAccounts.h"

#include <optional>
#include <utility>

namespace orvane::kdbx {

namespace {

QString FromUtf8(const SecretText& text) {
    return QString::fromUtf8(text.str().data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

KdbxAccounts AccountsOf(const KdbxDocument& document) {
    KdbxAccounts result;
    std::size_t bytes = 0;
    for (const KdbxEntry& entry : document.entries) {
        // The 3 allows one more byte for each of the three fields.
        bytes += entry.title.size() + entry.userName.size() + entry.password.size() + 3;
    }
    // Windows-1252 takes no more bytes than UTF-8: the batch never moves.
    result.imported.accounts.Reserve(bytes);
    std::size_t number = 0;
    for (const KdbxEntry& entry : document.entries) {
        // Counted for taken entries too: if only the third is refused, it is listed as number 3.
        ++number;
        transfer::Candidate candidate;
        candidate.name = FromUtf8(entry.title);
        candidate.account = FromUtf8(entry.userName);
        candidate.password = FromUtf8(entry.password);
        candidate.kind = transfer::ItemKind::Login;
        candidate.whole = true;
        if (std::optional<transfer::Refusal> refusal =
                transfer::TakeCandidate(candidate, result.imported.accounts)) {
            // The line is 0, as no line is known here. Both lists grow together, so one index fits
            // both.
            result.imported.leftOut.push_back({number, 0, std::move(*refusal)});
            result.leftOutTitles.push_back(FromUtf8(entry.title));
        }
    }
    return result;
}

}  // namespace orvane::kdbx
