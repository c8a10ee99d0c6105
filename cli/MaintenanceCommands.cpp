// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Commands.h"

#include <unistd.h>

#include <QFile>
#include <memory>

#include "cli/CommandSession.h"
#include "cli/ExitStatus.h"
#include "cli/Output.h"
#include "cli/Terminal.h"
#include "front/Wording.h"
#include "store/FileReplacement.h"
#include "store/RecordFile.h"

namespace orvane::cli {

namespace {

// Backs up, restores and examines the store as a whole, one handler per command, with the table at
// the end tying each handler to its command name. A handler obtains a session of the kind it
// needs, lets it do the work, and turns the result into messages and an exit status. Questions and
// password prompts are passed to the session as callbacks, so the session decides when they are
// put. Failures leave as CliFailure, which carries the status with its text; check also returns
// statuses other than kOk after its report is printed.
int Backup(const Invocation& call) {
    StoreSession& session = *SignedInSession(call);
    const QString& typed = call.arguments.at(0);
    // This form is for messages only. The path given to the session is made from the argument as
    // typed, so a name altered for display cannot change which file is written.
    const QString file = ForOutput(STDERR_FILENO, typed);
    StoreSession::BackupResult result = StoreSession::BackupResult::NothingToBackUp;
    try {
        result = session.Backup(LocalPath(typed), [&call, &file] {
            return call.terminal.Confirm(file + QStringLiteral(" exists. Replace it?"));
        });
    } catch (const OwnedFileRefused& refused) {
        // A target refused this way ends with kUsage, the same status as a target the user chose
        // to keep.
        throw CliFailure(kUsage, OwnedTargetMessage(refused, RefusedWrite::Backup).toStdString());
    }
    // A missing store counts as success, while a kept target throws, so a script can tell from the
    // status that the backup it asked for was not made. Only BackedUp leaves the switch and
    // reaches the success message.
    switch (result) {
        case StoreSession::BackupResult::NothingToBackUp:
            Say(QStringLiteral("There is no store to back up; nothing was written."));
            return kOk;
        case StoreSession::BackupResult::KeptTarget:
            throw CliFailure(kUsage, "Nothing was written.");
        case StoreSession::BackupResult::BackedUp:
            break;
    }
    Say(QStringLiteral("Store backed up to ") + file + QLatin1Char('.'));
    return kOk;
}

// Hands the session two callbacks, one for the question and one for the backup's password, and
// gives each way of stopping its own status: kWrongPassword for a wrong backup password,
// kFileError for a missing source, kUsage for a declined restore.
int Restore(const Invocation& call) {
    StoreSession& session = *WritingSession(call);
    const std::string source = LocalPath(call.arguments.at(0));
    StoreSession::RestoreResult result = StoreSession::RestoreResult::Declined;
    try {
        // --yes answers the question, never the backup's password.
        result = session.Restore(
            source,
            [&call](const StoreSession::RestoreQuestion& question) {
                return call.terminal.Confirm(RestoreQuestionText(question, call.arguments.at(0)));
            },
            [&call] { return call.terminal.Password(QStringLiteral("Backup password: ")); });
    } catch (const BackupPasswordWrong& wrong) {
        throw CliFailure(kWrongPassword, wrong.what());
    }
    switch (result) {
        case StoreSession::RestoreResult::NothingToRestore:
            // The result is a bare enumerator without an error number, so ENOENT is supplied here
            // to get the usual wording for a missing file.
            throw CliFailure(kFileError, call.arguments.at(0).toStdString() + ": " +
                                             FileErrorMessage(ENOENT, source) +
                                             "; nothing was restored.");
        case StoreSession::RestoreResult::Declined:
            throw CliFailure(kUsage, "Nothing was restored.");
        case StoreSession::RestoreResult::Restored:
            break;
    }
    Say(QStringLiteral("Store restored from ") + call.arguments.at(0) + QLatin1Char('.'));
    return kOk;
}

// Record numbers are stored from 0 and shown from 1: a place with record 0 reads "record 1",
// followed by the word for its field. An empty list gives "none", so the report line is never left
// blank.
QString Places(const std::vector<FieldPlace>& places) {
    QStringList words;
    for (const FieldPlace& place : places) {
        words.push_back(
            QStringLiteral("record %1 %2").arg(place.record + 1).arg(FieldWord(place.field)));
    }
    return places.empty() ? QStringLiteral("none") : words.join(QStringLiteral(", "));
}

// HoldsKeyText counts as a match too; it only says that the stored form is the old one.
QString VerifierWords(const VerifierState state) {
    switch (state) {
        case VerifierState::Matches:
            return QStringLiteral("matches the password");
        case VerifierState::HoldsKeyText:
            return QStringLiteral(
                "matches the password (in its old form, renewed at the next "
                "sign-in)");
        case VerifierState::Differs:
            return QStringLiteral("does not match the password");
        case VerifierState::Missing:
            return QStringLiteral("not registered: the next sign-in registers its password");
        case VerifierState::Unreadable:
            return QString::fromLatin1(kSettingsReadFailedMessage);
    }
    // Reached only by a value that no case above names; the report line then ends after its label.
    return {};
}

// Gets the report first and prints it in full before any verdict, so the details are there
// whatever status follows. Without a report nothing goes to the output: both early ends throw.
int Check(const Invocation& call) {
    // The leftovers of killed runs are reported, not removed: check changes nothing.
    const StoreSession& session = *OpenSession(call, StoreSession::Leftovers::Keep);
    // Stays empty when no password was given, which is told apart below from a wrong password,
    // reported by an exception.
    std::optional<StoreReport> report;
    try {
        report = session.Check(call.sessions.CheckPassword());
    } catch (const WrongPassword&) {
        throw CliFailure(kWrongPassword,
                         "The password is not the registered one; nothing was checked.");
    }
    if (!report) {
        throw CliFailure(kUsage, "No master password was given; nothing was checked.");
    }
    // A store that does not exist is marked "(none)" after its path, and the remaining lines are
    // still printed.
    Out(QStringLiteral("Store: ") +
        QFile::decodeName(
            QByteArray::fromStdString(ProgramFolderPath(call.folder, kStoreFileName))) +
        (report->storeExists ? QString() : QStringLiteral(" (none)")));
    Out(QStringLiteral("Records: %1").arg(report->records));
    Out(QStringLiteral("Trailing bytes: %1").arg(report->trailingBytes));
    Out(QStringLiteral("Slots that are not Base64: ") + Places(report->notBase64));
    Out(QStringLiteral("Fields that do not unseal to text: ") + Places(report->notText));
    QStringList groups;
    for (const SameNamed& group : report->sameNamed) {
        QStringList records;
        for (const std::uint64_t record : group.records) {
            // Shifted to count from 1 as in Places: a group with records 0 and 4 is shown "in
            // records 1, 5".
            records.push_back(QString::number(record + 1));
        }
        groups.push_back(Quoted(ShownOut(group.name.str())) + QStringLiteral(" in records ") +
                         records.join(QStringLiteral(", ")));
    }
    Out(QStringLiteral("Same-named records: ") +
        (groups.empty() ? QStringLiteral("none") : groups.join(QStringLiteral("; "))));
    // Shared by the two file lists below. The paths are held as raw bytes, so decodeName turns
    // them into text by Qt's rule for file names.
    const auto names = [](const std::vector<std::string>& files) {
        QStringList shown;
        for (const std::string& file : files) {
            shown.push_back(QFile::decodeName(QByteArray::fromStdString(file)));
        }
        return shown.empty() ? QStringLiteral("none") : shown.join(QStringLiteral(", "));
    };
    Out(QStringLiteral("Unfinished change of master password (the next sign-in ends it): ") +
        names(report->strayFiles));
    Out(QStringLiteral("Leftovers of killed runs (the next command removes them): ") +
        names(report->leftovers));
    Out(QStringLiteral("Verifier: ") + VerifierWords(report->verifier));

    // Damage first: a store that cannot be read whole, or a change of password that did not end.
    if (report->Unreadable() || !report->strayFiles.empty()) {
        Out(QStringLiteral("Result: damaged"));
        return kStoreDamaged;
    }
    if (report->verifier == VerifierState::Missing) {
        Out(QStringLiteral("Result: the password is not the registered one"));
        return kWrongPassword;
    }
    // The store itself could be read at this point, so the status is kFileError and not
    // kStoreDamaged.
    if (report->verifier == VerifierState::Unreadable) {
        Out(QStringLiteral("Result: the verifier cannot be read"));
        return kFileError;
    }
    if (!report->notText.empty()) {
        Out(QStringLiteral("Result: damaged"));
        return kStoreDamaged;
    }
    Out(QStringLiteral("Result: all is well"));
    return kOk;
}

}  // namespace

// Backup and Restore read arguments.at(0) without testing the list's length, so the argument count
// in their entries has to stay in step with what they read.
QList<CommandSpec> MaintenanceCommands() {
    return {
        {"backup", "FILE", "Copies the store to FILE (asks before replacing a file).", "",
         NoOptions, Backup, 1},
        {"restore", "FILE", "Replaces the store by the backup FILE, after a question.",
         "A file that is not a store is refused; a failure leaves the old store. A backup that "
         "does not open with the current password asks for the password it was made with (from "
         "--password-fd: the next line; --yes never gives it), and its accounts are re-sealed "
         "under the current one; a wrong password (status 2) or none changes nothing.",
         NoOptions, Restore, 1},
        {"check", "", "Reads the whole store and reports what is wrong; changes nothing.",
         "Reports the record count, trailing bytes, slots that are not Base64, fields that do not "
         "unseal to text, same-named records, the files of an unfinished change of password, the "
         "leftovers of killed runs (no damage: the next command removes them) and whether the "
         "verifier matches the password. Exit status 0 only when all is well, 4 for a damaged "
         "store, 5 for a store that is not a regular file.",
         NoOptions, Check, 0},
    };
}

}  // namespace orvane::cli
