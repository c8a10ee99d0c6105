// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "store/AccountBatch.h"

// What an import takes of an account another manager (or this program) wrote, whatever the
// file it came in: one set of rules for every layout and file kind.
namespace orvane::transfer {

// What an item is, where the file says so.
enum class ItemKind { Unknown, Login, Note, Card, Identity, Other };

// The kind a type or category value stands for: Unknown for a value that names no kind (a
// folder name, say, as some exports put there).
ItemKind KindNamed(const QString& value);

// Why an item is left out.
enum class LeftOut {
    Note,
    Card,
    Identity,
    OtherKind,      // another kind of item the file names (an SSH key, a folder...)
    NoLoginFields,  // neither a user name nor a password: not a login
    NameTooLong,
    AccountTooLong,
    PasswordTooLong,
    NameCharset,  // a character outside Windows-1252
    AccountCharset,
    PasswordCharset,
    ExtraFields,    // a row with more fields than its header
    FieldTooLarge,  // a field of a KeePass entry over 64 KiB
};
inline constexpr std::size_t kLeftOutKinds = 13;

// What an account taken had that the store has no place for.
enum class NotKept { WebAddress, Note, OneTimePassword, CustomField, Attachment, Folder };
inline constexpr std::size_t kNotKeptKinds = 6;
using NotKeptCounts = std::array<std::uint64_t, kNotKeptKinds>;

// One item as a file gives it, its texts decoded; wiped when it goes.
struct Candidate {
    Candidate() = default;
    ~Candidate();
    Candidate(const Candidate&) = delete;
    Candidate& operator=(const Candidate&) = delete;

    QString name;
    QString account;
    QString password;
    QString url;  // gives the name when there is none
    ItemKind kind = ItemKind::Unknown;
    QString kindText;         // the file's word for the kind, for the report
    NotKeptCounts notKept{};  // what the item holds besides its three fields (its URL aside)
    // This program's own layout: every account is taken as it is, even one with neither an
    // account nor a password, so that an export comes back byte for byte.
    bool whole = false;
};

// An item left out: its kind of reason and the words for it (never a password).
struct Refusal {
    LeftOut kind;
    QString reason;
};

// Takes candidate into accounts (as Windows-1252), or says why it is left out: a note, a card,
// an identity or another kind; from another manager, an item with neither a user name nor a
// password; a field the store cannot hold. A missing name is the host of the URL, or the URL's
// text when it has no host.
std::optional<Refusal> TakeCandidate(Candidate& candidate, AccountBatch& accounts);

// The words for a number of items left out for one reason: "2 notes", "1 name too long".
QString LeftOutCount(LeftOut kind, std::uint64_t count);

// The words for a number of things not kept of one kind: "40 web addresses", "1 note".
QString NotKeptCount(NotKept kind, std::uint64_t count);

// A row (or an entry of another file kind) that was left out: where it is, and why.
struct LeftOutRow {
    std::size_t row = 0;   // the record's number in the file, the header being 1
    std::size_t line = 0;  // the line it starts on
    Refusal refusal;
};

// What an import read: the accounts to add, in the file's order, and what it left out.
struct ImportedAccounts {
    AccountBatch accounts;
    std::vector<LeftOutRow> leftOut;
    bool readAsWindows1252 = false;  // the file was not UTF-8
    NotKeptCounts notKept{};         // of the accounts taken

    // Takes candidate as TakeCandidate does; counts what a candidate taken had that is not kept
    // (its URL unless it became the name, and candidate.notKept).
    std::optional<Refusal> Take(Candidate& candidate);

    // "2 notes, 1 name too long": the reasons in a fixed order; empty when nothing was left out.
    QString LeftOutSummary() const;
    // "40 web addresses, 3 notes": the kinds in a fixed order; empty when all was kept.
    QString NotKeptSummary() const;
    // "42 accounts imported; 3 left out: 2 notes, 1 name too long. Not kept (...): 40 web
    // addresses." (front/Wording's words).
    QString Summary() const;
};

}  // namespace orvane::transfer
