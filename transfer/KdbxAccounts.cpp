// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/KdbxAccounts.h"

#include <optional>
#include <utility>

namespace orvane::kdbx {

namespace {

// Turns the entries of a parsed database into accounts, in document order. AccountsOf goes over
// the entries twice, first to reserve room in the batch and then to refuse those with an oversized
// field and pass the others through ImportedAccounts::Take. Each refusal adds to leftOut and to
// leftOutTitles together, so one index serves both.
QString FromUtf8(const SecretText& text) {
    return QString::fromUtf8(text.str().data(), static_cast<qsizetype>(text.size()));
}

// A title as a report names it: a long one by its start, so that no title fills a screen.
QString ShownTitle(const SecretText& title) {
    constexpr qsizetype kShown = 80;
    const QString text = FromUtf8(title);
    // Exactly 80 UTF-16 units are shown in full; 81 become the first 80 and three dots.
    return text.size() <= kShown ? text : text.left(kShown) + QStringLiteral("...");
}

// Adds to the candidate and not to the totals, which Take updates only for an account it accepts.
void CountExtras(const KdbxExtras& extras, transfer::Candidate& candidate) {
    using transfer::NotKept;
    const auto add = [&](const NotKept kind, const std::uint64_t count) {
        candidate.notKept[static_cast<std::size_t>(kind)] += count;
    };
    add(NotKept::WebAddress, extras.webAddresses);
    add(NotKept::Note, extras.notes);
    add(NotKept::OneTimePassword, extras.oneTimePasswords);
    add(NotKept::CustomField, extras.customFields);
    add(NotKept::Attachment, extras.attachments);
    // inGroup is a flag, so an entry counts at most one folder.
    add(NotKept::Folder, extras.inGroup ? 1 : 0);
}

}  // namespace

KdbxAccounts AccountsOf(const KdbxDocument& document) {
    KdbxAccounts result;
    std::size_t bytes = 0;
    for (const KdbxEntry& entry : document.entries) {
        // Three bytes more per entry, one for each field: sizes 4, 5 and 8 reserve 20.
        bytes += entry.title.size() + entry.userName.size() + entry.password.size() + 3;
    }
    // Windows-1252 takes no more bytes than UTF-8: the batch never moves.
    result.imported.accounts.Reserve(bytes);
    std::size_t number = 0;
    for (const KdbxEntry& entry : document.entries) {
        // Counts refused entries too, so the number is the entry's place in the document, from 1.
        ++number;
        // Checked before any text is converted; with several oversized fields, only the first is
        // named.
        if (!entry.oversized.empty()) {
            result.imported.leftOut.push_back(
                {number,
                 0,
                 {transfer::LeftOut::FieldTooLarge,
                  QStringLiteral("its %1 is longer than 64 KiB")
                      .arg(QString::fromLatin1(entry.oversized.front()))}});
            result.leftOutTitles.push_back(ShownTitle(entry.title));
            continue;
        }
        // Made anew each turn, so its clear text is wiped before the next entry.
        transfer::Candidate candidate;
        candidate.name = FromUtf8(entry.title);
        candidate.account = FromUtf8(entry.userName);
        candidate.password = FromUtf8(entry.password);
        candidate.kind = transfer::ItemKind::Login;
        candidate.whole = true;
        CountExtras(entry.extras, candidate);
        if (std::optional<transfer::Refusal> refusal = result.imported.Take(candidate)) {
            result.imported.leftOut.push_back({number, 0, std::move(*refusal)});
            result.leftOutTitles.push_back(ShownTitle(entry.title));
        }
    }
    return result;
}

}  // namespace orvane::kdbx
