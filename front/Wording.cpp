// SPDX-License-Identifier: GPL-3.0-or-later
#include "front/Wording.h"

namespace orvane {

// Builds the questions and messages as finished text from results the caller hands in; nothing
// here asks, prints or changes the store. The restore, import and export texts share AccountsText,
// so a count reads the same in them. MergeSummaryLines puts a merge's outcome first, then the
// copies' shares, and calls VersionsLine for each account left with several versions. Stored bytes
// and copy paths become visible text through the callbacks passed to these two. The last functions
// turn refused writes and file errors into sentences, decoding their byte strings for display.
QString RestoreQuestionText(const StoreSession::RestoreQuestion& question, const QString& file) {
    // One arg call fills all three places in a single pass, so a file name that itself contains
    // "%1" is shown as it is and not filled in again.
    QString text =
        QStringLiteral("Restore replaces the %1 in the store with the %2 of %3.")
            .arg(AccountsText(question.storeAccounts), AccountsText(question.backupAccounts), file);
    if (!question.opensUnderPassword) {
        text += QStringLiteral(
            " Its accounts do not open with the current master password: it may have been made "
            "before a change of password. The password it was made with is asked for next, and "
            "its accounts are sealed under the current one.");
    }
    return text + QStringLiteral(" Go on?");
}

QString DeleteQuestionText(const QString& name) {
    return QStringLiteral("You are about to delete ") + name + QStringLiteral(", are you sure?");
}

namespace {

QString Accounts(const std::uint64_t count) {
    return count == 1 ? QStringLiteral("1 account") : QStringLiteral("%1 accounts").arg(count);
}

// Two is spelled out and any other count stays in digits: "two versions", but "3 versions".
QString Several(const std::size_t count) {
    return count == 2 ? QStringLiteral("two") : QString::number(count);
}

}  // namespace

QString ConflictCopiesQuestionText(const std::size_t copies) {
    // The inner text is completed first and then set into the sentence: 1 gives "has 1 conflict
    // copy from a sync tool", 2 gives "has 2 conflict copies from a sync tool".
    return QStringLiteral("data.dat has %1 from a sync tool. Merge their accounts into the store?")
        .arg(copies == 1 ? QStringLiteral("1 conflict copy")
                         : QStringLiteral("%1 conflict copies").arg(copies));
}

QString VersionsLine(const AccountVersions& versions,
                     const std::function<QString(const std::string&)>& shown,
                     const MergeFront front) {
    const QString name = shown(versions.name.str());
    QString line = QStringLiteral("%1 (%2) now has %3 versions: keep the right one")
                       .arg(name, shown(versions.account.str()), Several(versions.versions));
    // The windows' wording ends here, so the indexes are needed only for the command line's
    // advice.
    if (front == MergeFront::Windows) {
        return line + QStringLiteral(" and delete the other.");
    }
    QStringList indexes;
    for (const std::uint64_t index : versions.indexes) {
        indexes += QString::number(index);
    }
    // The last index is taken off so that "or" can stand before it: 1, 2 and 3 give "N: 1, 2 or
    // 3". The list must hold at least one index, since takeLast may not be called on an empty one.
    const QString last = indexes.takeLast();
    return line + QStringLiteral(" with orvane-cli rm --index N \"%1\" (N: %2 or %3)")
                      .arg(name, indexes.join(QStringLiteral(", ")), last);
}

QStringList MergeSummaryLines(const MergeOutcome& outcome,
                              const std::function<QString(const std::string&)>& shown,
                              const std::function<QString(const std::string&)>& file,
                              const MergeFront front) {
    QStringList files;
    for (const MergedCopy& copy : outcome.copies) {
        files += file(copy.path);
    }
    const QString from = files.join(QStringLiteral(", "));
    QStringList lines;
    // This result is tested before the written flag, because a merge with nothing to add must not
    // be worded as a dry run. Past this branch, an outcome that was not written is told as what
    // would be merged.
    if (outcome.result == MergeOutcome::Result::NothingToMerge) {
        lines += QStringLiteral("Nothing to merge: the store holds every account of %1.").arg(from);
    } else if (outcome.written) {
        lines +=
            QStringLiteral("%1 merged into the store from %2.").arg(Accounts(outcome.added), from);
    } else {
        lines += QStringLiteral("%1 would be merged into the store from %2; nothing was written.")
                     .arg(Accounts(outcome.added), from);
    }
    // A single copy's share is already in the first line, so the breakdown is left out unless that
    // copy was re-sealed, which only the breakdown tells. The empty test keeps copies[0] from
    // being read when there are no copies.
    if (outcome.copies.size() > 1 || (!outcome.copies.empty() && outcome.copies[0].resealed)) {
        for (const MergedCopy& copy : outcome.copies) {
            lines += QStringLiteral("%1: %2, %3 new%4")
                         .arg(file(copy.path), Accounts(copy.accounts))
                         .arg(copy.added)
                         .arg(copy.resealed
                                  ? QStringLiteral(", re-sealed under the current master password")
                                  : QString());
        }
    }
    for (const AccountVersions& versions : outcome.versions) {
        lines += VersionsLine(versions, shown, front);
    }
    return lines;
}

}  // namespace orvane

// --- Import and export ---
namespace orvane {

// Only 1 takes the singular, so a count of 0 reads "0 accounts".
QString AccountsText(const std::uint64_t count) {
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? QStringLiteral("account")
                                                             : QStringLiteral("accounts"));
}

QString ImportSummaryText(const std::uint64_t imported, const std::size_t leftOutCount,
                          const QString& leftOut, const QString& notKept) {
    QString text = AccountsText(imported) + QStringLiteral(" imported");
    // The count decides whether the clause appears, not the words in leftOut. The full stop is
    // added after it, so the sentence closes the same way with or without the clause.
    if (leftOutCount > 0) {
        text += QStringLiteral("; %1 left out: %2").arg(leftOutCount).arg(leftOut);
    }
    text += QLatin1Char('.');
    if (!notKept.isEmpty()) {
        text += QStringLiteral(" Not kept (Orvane stores name, account and password only): ") +
                notKept + QLatin1Char('.');
    }
    return text;
}

QString ImportQuestionText(const std::uint64_t accounts, const QString& file,
                           const std::size_t leftOutCount, const QString& leftOut,
                           const bool entries) {
    QString text = QStringLiteral("Add the %1 of %2?").arg(AccountsText(accounts), file);
    if (leftOutCount > 0) {
        // Noun and verb are picked together so that they agree with the count: 1 gives "1 row is
        // left out", 3 gives "3 rows are left out". The entries flag only swaps the noun.
        const QString items =
            entries
                ? (leftOutCount == 1 ? QStringLiteral("entry is") : QStringLiteral("entries are"))
                : (leftOutCount == 1 ? QStringLiteral("row is") : QStringLiteral("rows are"));
        text += QStringLiteral(" %1 %2 left out: %3.").arg(leftOutCount).arg(items, leftOut);
    }
    return text;
}

QString NothingToImportText(const QString& file, const std::size_t leftOutCount,
                            const QString& leftOut) {
    QString text = QStringLiteral("%1 holds no account to add").arg(file);
    if (leftOutCount > 0) {
        text += QStringLiteral("; %1 left out: %2").arg(leftOutCount).arg(leftOut);
    }
    return text + QLatin1Char('.');
}

std::string ImportFailedText(const std::string& file, const std::string& why,
                             const bool whySaysSo) {
    // No full stop is added after why, so it has to bring its own; otherwise it would run into
    // "Nothing was imported".
    return file + ": " + why + (whySaysSo ? "" : " Nothing was imported; the store is as it was.");
}

QString ReplaceQuestionText(const QString& file) {
    return file + QStringLiteral(" exists. Replace it?");
}

QString CsvExportedText(const std::uint64_t count, const QString& file) {
    return QStringLiteral(
               "%1 exported to %2. The file holds every password in clear text: keep it safe "
               "and delete it when it is no longer needed.")
        .arg(AccountsText(count), file);
}

QString CsvExportedToStandardOutputText(const std::uint64_t count) {
    // There is no file to name here, so the advice about keeping and deleting it is dropped.
    return QStringLiteral("%1 exported to standard output, every password in clear text.")
        .arg(AccountsText(count));
}

QString KdbxExportedText(const std::uint64_t count, const QString& file) {
    return QStringLiteral(
               "%1 exported to the KeePass database %2. It is protected by the password given: "
               "it cannot be opened without it.")
        .arg(AccountsText(count), file);
}

QString KdbxTrimmedText(const QString& name) {
    return QStringLiteral(
               "Account \"%1\": control characters a KeePass database cannot hold were left out "
               "of its fields.")
        .arg(name);
}

std::string ExportFailedText(const std::string& file, const std::string& why, const bool existed) {
    // Works on a copy so that a missing full stop can be added: "disk full" becomes "disk full.",
    // while a reason that already ends in one is left alone.
    std::string reason = why;
    if (!reason.empty() && reason.back() != '.') {
        reason += '.';
    }
    return "Export to " + file + " failed: " + reason +
           (existed ? " " + file + " is as it was." : " No file was written.");
}

QString OwnedTargetMessage(const OwnedFileRefused& refused, const RefusedWrite write) {
    // Only the last part of the path is shown, not the folders before it.
    const QString name = QString::fromStdString(BaseName(refused.path()));
    QString what;
    // Each role picks a pattern that still holds its %1; the name is filled in once, after the
    // switch.
    switch (refused.role()) {
        case OwnedRole::Store:
            what = QStringLiteral("%1 is the store itself");
            break;
        case OwnedRole::StoreFile:
            what = QStringLiteral("%1 is a file the store keeps beside it");
            break;
        case OwnedRole::Settings:
            what = QStringLiteral("%1 is the settings file that holds the master password's check");
            break;
    }
    return what.arg(name) + QStringLiteral(": choose another file. ") +
           (write == RefusedWrite::Export ? QStringLiteral("Nothing was exported.")
                                          : QStringLiteral("Nothing was backed up."));
}

QString ChangeMadeWarning(const FileError& doubt) {
    // Without a path the prefix stays empty, and the brackets then hold the error's message alone.
    // With one they hold the path, a colon and the message.
    const QString where = doubt.path().empty()
                              ? QString()
                              : QString::fromLocal8Bit(doubt.path().c_str()) + QStringLiteral(": ");
    return QStringLiteral(
               "Warning: the change was made, but the system could not confirm that it is on "
               "the disk (%1%2). Should the machine stop now, it may be lost; nothing needs to "
               "be done again.")
        .arg(where, QString::fromLocal8Bit(doubt.what()));
}

QString FileFailureText(const FileError& failure) {
    const std::string& path = failure.path();
    const std::string message = failure.what();
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the message begins with the path. For the path "data.dat", "data.dat: I/O error 21" is
    // returned unchanged, while "I/O error 21" gets "data.dat: " put before it.
    if (path.empty() || message.rfind(path, 0) == 0) {
        return QString::fromLocal8Bit(message.c_str());
    }
    return QString::fromLocal8Bit((path + ": " + message).c_str());
}

}  // namespace orvane
