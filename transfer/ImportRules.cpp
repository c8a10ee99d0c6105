// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/ImportRules.h"

#include <QUrl>

#include "front/Charset.h"
#include "front/FieldRules.h"
#include "front/Wording.h"
#include "store/SecretText.h"

namespace orvane::transfer {

namespace {

// Turns one decoded item into an account in a Windows-1252 batch, or into a refusal with its
// category and words, and words the tallies for the report. ImportedAccounts::Take hands the
// candidate to TakeCandidate, which may fill in a missing name, checks the three fields and adds
// them to the batch; only then does Take count what was not kept. Take does not record refusals in
// leftOut: its caller does. The summaries and word tables use enum values as indices, so the
// tables must follow the order of the enums.
void Wipe(QString& text) {
    text.fill(QChar(u'\0'));
    text.clear();
}

// The host of url, also for one written without a scheme ("example.com/login").
QString HostOf(const QString& url) {
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    QString host = QUrl(trimmed).host();
    if (host.isEmpty() && !trimmed.contains(QStringLiteral("://"))) {
        host = QUrl(QStringLiteral("https://") + trimmed).host();
    }
    return host;
}

// What TakeCandidate needs to check one text: its label, the two categories a refusal can fall
// under, and the flag handed on to FieldRefusal.
struct Field {
    const char* name;
    LeftOut tooLong;
    LeftOut charset;
    bool secret;
};
// In the same order as the texts array in TakeCandidate, which is matched to it by index.
constexpr Field kFields[] = {
    {"Name", LeftOut::NameTooLong, LeftOut::NameCharset, false},
    {"Account", LeftOut::AccountTooLong, LeftOut::AccountCharset, false},
    {"Password", LeftOut::PasswordTooLong, LeftOut::PasswordCharset, true},
};

}  // namespace

// QString copies share their buffer, and filling a shared one writes to a detached copy. Where
// name and url share text, the first fill detaches and the later one overwrites the original
// buffer.
Candidate::~Candidate() {
    Wipe(name);
    Wipe(account);
    Wipe(password);
    Wipe(url);
}

// Compares whole words after trimming, lowering the case and turning "_" and "-" into spaces: "
// Credit_Card" becomes "credit card" and matches, while "my notes" does not.
ItemKind KindNamed(const QString& value) {
    QString word = value.trimmed().toLower();
    word.replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' '));
    // Entries must be in lower case with spaces as separators, or the normalised word can never
    // equal them. Spellings run together, such as "SecureNote", need an entry of their own.
    static const struct {
        const char* word;
        ItemKind kind;
    } kWords[] = {
        {"login", ItemKind::Login},
        {"logins", ItemKind::Login},
        {"password", ItemKind::Login},
        {"passwords", ItemKind::Login},
        {"web form", ItemKind::Login},
        {"note", ItemKind::Note},
        {"notes", ItemKind::Note},
        {"secure note", ItemKind::Note},
        {"securenote", ItemKind::Note},
        {"secure notes", ItemKind::Note},
        {"card", ItemKind::Card},
        {"cards", ItemKind::Card},
        {"credit card", ItemKind::Card},
        {"creditcard", ItemKind::Card},
        {"payment card", ItemKind::Card},
        {"identity", ItemKind::Identity},
        {"identities", ItemKind::Identity},
        {"passport", ItemKind::Identity},
        {"driver license", ItemKind::Identity},
        {"social security number", ItemKind::Identity},
        {"ssh key", ItemKind::Other},
        {"sshkey", ItemKind::Other},
        {"folder", ItemKind::Other},
        {"bank account", ItemKind::Other},
        {"document", ItemKind::Other},
    };
    for (const auto& entry : kWords) {
        if (word == QLatin1String(entry.word)) {
            return entry.kind;
        }
    }
    return ItemKind::Unknown;
}

std::optional<Refusal> TakeCandidate(Candidate& candidate, AccountBatch& accounts) {
    // A whole candidate skips the kind, the login test and the name fallback, and is judged by the
    // field checks alone.
    if (!candidate.whole) {
        switch (candidate.kind) {
            case ItemKind::Note:
                return Refusal{LeftOut::Note, QStringLiteral("a note")};
            case ItemKind::Card:
                return Refusal{LeftOut::Card, QStringLiteral("a card")};
            case ItemKind::Identity:
                return Refusal{LeftOut::Identity, QStringLiteral("an identity")};
            case ItemKind::Other:
                return Refusal{LeftOut::OtherKind,
                               QStringLiteral("an item of another kind (\"%1\")")
                                   .arg(candidate.kindText.trimmed())};
            // An unknown kind is not refused here; it goes on like a login and its fields decide.
            case ItemKind::Unknown:
            case ItemKind::Login:
                break;
        }
        // One of the two is enough. This comes before the name fallback, so an item with just a
        // URL is refused.
        if (candidate.account.isEmpty() && candidate.password.isEmpty()) {
            return Refusal{LeftOut::NoLoginFields,
                           QStringLiteral("neither a user name nor a password: not a login")};
        }
        // Written into the candidate itself, because ImportedAccounts::Take later compares the
        // name with the URL.
        if (candidate.name.isEmpty()) {
            candidate.name = HostOf(candidate.url);
        }
        if (candidate.name.isEmpty()) {
            // An address without a host (an app's, a file's): its text is all there is to go by.
            candidate.name = candidate.url.trimmed();
        }
    }
    const QString* const texts[] = {&candidate.name, &candidate.account, &candidate.password};
    for (std::size_t i = 0; i < 3; ++i) {
        const Field& field = kFields[i];
        QString why = FieldRefusal(QString::fromLatin1(field.name), *texts[i], field.secret);
        if (!why.isEmpty()) {
            // Safe to index, as why is not empty here; the lower case matches the other reasons,
            // such as "a note".
            why[0] = why[0].toLower();
            // FieldRefusal gives words but no category, so it is worked out here: text that fits
            // Windows-1252 counts as too long, the rest as a character problem. A text that is
            // both counts under its characters.
            return Refusal{IsWindows1252(*texts[i]) ? field.tooLong : field.charset, why};
        }
    }
    // Reached only when all three fields have passed, so a refusal leaves the batch untouched.
    const SecretText name(ToWindows1252(candidate.name));
    const SecretText account(ToWindows1252(candidate.account));
    const SecretText password(ToWindows1252(candidate.password));
    accounts.Add(name.str(), account.str(), password.str());
    return std::nullopt;
}

QString LeftOutCount(const LeftOut kind, const std::uint64_t count) {
    // One row for each LeftOut value in enum order, singular then plural. A new value needs a row
    // here and a higher kLeftOutKinds.
    static const char* const kWords[kLeftOutKinds][2] = {
        {"note", "notes"},
        {"card", "cards"},
        {"identity", "identities"},
        {"item of another kind", "items of other kinds"},
        {"entry without user name or password", "entries without user name or password"},
        {"name too long", "names too long"},
        {"account too long", "accounts too long"},
        {"password too long", "passwords too long"},
        {"name outside Windows-1252", "names outside Windows-1252"},
        {"account outside Windows-1252", "accounts outside Windows-1252"},
        {"password outside Windows-1252", "passwords outside Windows-1252"},
        {"row with more fields than the header", "rows with more fields than the header"},
        {"entry with a field over 64 KiB", "entries with a field over 64 KiB"},
    };
    const auto index = static_cast<std::size_t>(kind);
    // Only a count of 1 takes the singular; 0 would take the plural.
    return QStringLiteral("%1 %2").arg(count).arg(
        QString::fromLatin1(kWords[index][count == 1 ? 0 : 1]));
}

QString NotKeptCount(const NotKept kind, const std::uint64_t count) {
    // Rows follow the order of NotKept, as those above follow LeftOut.
    static const char* const kWords[kNotKeptKinds][2] = {
        {"web address", "web addresses"},
        {"note", "notes"},
        {"one-time-password secret", "one-time-password secrets"},
        {"custom field", "custom fields"},
        {"attachment", "attachments"},
        {"folder", "folders"},
    };
    const auto index = static_cast<std::size_t>(kind);
    return QStringLiteral("%1 %2").arg(count).arg(
        QString::fromLatin1(kWords[index][count == 1 ? 0 : 1]));
}

QString ImportedAccounts::LeftOutSummary() const {
    // Tallied by kind first, so the order of the parts comes from the enum and not from the order
    // of the rows.
    std::array<std::uint64_t, kLeftOutKinds> counts{};
    for (const LeftOutRow& row : leftOut) {
        ++counts[static_cast<std::size_t>(row.refusal.kind)];
    }
    QStringList parts;
    for (std::size_t kind = 0; kind < kLeftOutKinds; ++kind) {
        if (counts[kind] != 0) {
            parts.push_back(LeftOutCount(static_cast<LeftOut>(kind), counts[kind]));
        }
    }
    return parts.join(QStringLiteral(", "));
}

std::optional<Refusal> ImportedAccounts::Take(Candidate& candidate) {
    std::optional<Refusal> refusal = TakeCandidate(candidate, accounts);
    // Returns before any counting, so that notKept covers accounts taken and not those refused.
    if (refusal) {
        return refusal;
    }
    for (std::size_t kind = 0; kind < kNotKeptKinds; ++kind) {
        notKept[kind] += candidate.notKept[kind];
    }
    const QString url = candidate.url.trimmed();
    if (!url.isEmpty() && candidate.name != url) {
        ++notKept[static_cast<std::size_t>(NotKept::WebAddress)];
    }
    return std::nullopt;
}

QString ImportedAccounts::NotKeptSummary() const {
    QStringList parts;
    for (std::size_t kind = 0; kind < kNotKeptKinds; ++kind) {
        if (notKept[kind] != 0) {
            parts.push_back(NotKeptCount(static_cast<NotKept>(kind), notKept[kind]));
        }
    }
    return parts.join(QStringLiteral(", "));
}

QString ImportedAccounts::Summary() const {
    return ImportSummaryText(accounts.size(), leftOut.size(), LeftOutSummary(), NotKeptSummary());
}

}  // namespace orvane::transfer
