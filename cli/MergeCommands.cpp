// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/MergeCommands.h"

#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CommandSession.h"
#include "cli/ExitStatus.h"
#include "cli/Output.h"
#include "front/Wording.h"

namespace orvane::cli {

namespace {

// Brings accounts from other store files into the store: files named on the command line, conflict
// copies offered before another command, or the three files git hands to a merge driver. Each path
// passes files and password callbacks to a StoreSession and turns the outcome into messages or a
// CliFailure. Merge and OfferConflictCopies share the summary and the copy password prompt, while
// MergeDriver makes its own session and words its three-way result itself. The flag offered is
// shared by all calls in the process and keeps the conflict copies from being offered twice.
QString FileShown(const std::string& path) {
    return ForOutput(STDERR_FILENO, QFile::decodeName(QByteArray::fromStdString(path)));
}

// The wording comes from MergeSummaryLines; ShownErr and FileShown are passed in so that account
// text and paths are rendered for standard error.
void TellMerge(const MergeOutcome& outcome) {
    for (const QString& line : MergeSummaryLines(outcome, &ShownErr, &FileShown, MergeFront::Cli)) {
        Say(line);
    }
}

// The returned callback holds a reference to terminal, so it must not outlive it. It takes the
// path as an argument, which lets one callback serve several copies and name the right file in
// each prompt.
CopyPasswordPrompt CopyPassword(Terminal& terminal) {
    return [&terminal](const std::string& path) {
        return terminal.Password(QStringLiteral("Master password of ") +
                                 QFile::decodeName(QByteArray::fromStdString(path)) +
                                 QStringLiteral(": "));
    };
}

// Builds one object per account with several versions. The counts and indexes are unsigned, and
// Qt's JSON values take signed 64-bit integers, hence the casts; the indexes are written as the
// outcome holds them, with nothing added.
QJsonArray JsonVersions(const std::vector<AccountVersions>& all) {
    QJsonArray versions;
    for (const AccountVersions& one : all) {
        QJsonArray indexes;
        for (const std::uint64_t index : one.indexes) {
            indexes.push_back(static_cast<qint64>(index));
        }
        versions.push_back(
            QJsonObject{{QStringLiteral("name"), Shown(one.name.str())},
                        {QStringLiteral("account"), Shown(one.account.str())},
                        {QStringLiteral("versions"), static_cast<qint64>(one.versions)},
                        {QStringLiteral("indexes"), indexes}});
    }
    return versions;
}

// Writes the bytes by their length and flushes, so the whole object has left stdio's buffer before
// the command goes on.
void PrintJson(const QJsonObject& object) {
    const QByteArray json = QJsonDocument(object).toJson();
    std::fwrite(json.constData(), 1, static_cast<std::size_t>(json.size()), stdout);
    std::fflush(stdout);
}

// Neither option names a value, so both are plain flags that Merge reads with isSet.
QList<QCommandLineOption> MergeOptions() {
    return {{QStringLiteral("dry-run"), QStringLiteral("Tells what would change; writes nothing.")},
            {QStringLiteral("json"),
             QStringLiteral("Prints what was merged as a JSON object: the store's accounts "
                            "before, the accounts added, each file's share and the accounts "
                            "with several versions.")}};
}

// Collects the paths in the order typed, merges them in one call and reports what came of it. A
// dry run takes the same way through the session and the same reporting; the dryRun field in the
// JSON tells the two apart.
int Merge(const Invocation& call) {
    const bool dryRun = call.parser.isSet(QStringLiteral("dry-run"));
    // The files to merge are named: the conflict copies beside the store are not offered first
    // (one of them may be among the files named).
    StoreSession& session = *SignedInSession(call);
    std::vector<std::string> paths;
    for (const QString& file : call.arguments) {
        paths.push_back(LocalPath(file));
    }
    MergeOutcome outcome;
    try {
        outcome = session.Merge(paths, CopyPassword(call.terminal), dryRun);
    } catch (const CopyPasswordWrong& wrong) {
        throw CliFailure(kWrongPassword, wrong.what());
    }
    // Tested before anything is reported, so a declined merge prints neither summary nor JSON and
    // a script sees only the failure.
    if (outcome.result == MergeOutcome::Result::Declined) {
        throw CliFailure(kUsage,
                         "No password was given for a copy made under another master "
                         "password; nothing was merged.");
    }
    TellMerge(outcome);
    // The JSON comes in addition to the summary lines, not in their place. Its top-level "added"
    // is the total for the merge, while the one in each copy's object is that file's share.
    if (call.parser.isSet(QStringLiteral("json"))) {
        QJsonArray copies;
        for (const MergedCopy& copy : outcome.copies) {
            copies.push_back(QJsonObject{
                {QStringLiteral("file"), QFile::decodeName(QByteArray::fromStdString(copy.path))},
                {QStringLiteral("accounts"), static_cast<qint64>(copy.accounts)},
                {QStringLiteral("added"), static_cast<qint64>(copy.added)},
                {QStringLiteral("resealed"), copy.resealed}});
        }
        PrintJson(QJsonObject{
            {QStringLiteral("dryRun"), dryRun},
            {QStringLiteral("written"), outcome.written},
            {QStringLiteral("storeAccounts"), static_cast<qint64>(outcome.storeAccounts)},
            {QStringLiteral("added"), static_cast<qint64>(outcome.added)},
            {QStringLiteral("copies"), copies},
            {QStringLiteral("versions"), JsonVersions(outcome.versions)}});
    }
    return kOk;
}

int MergeDriver(const Invocation& call) {
    // git runs it with no store of its own to lock: the three files are git's, the store's
    // settings are not read.
    const StoreSession session(call.folder, &MakeQtSettingsStore);
    // The order is fixed by git's %O %A %B: the common ancestor, our side, their side. The second
    // file is also where git looks for the result, so swapping arguments would merge into the
    // wrong one.
    const ThreeWayOutcome outcome =
        session.MergeThreeWay(LocalPath(call.arguments.at(0)), LocalPath(call.arguments.at(1)),
                              LocalPath(call.arguments.at(2)), MasterPrompt(call.terminal));
    switch (outcome.result) {
        case ThreeWayOutcome::Result::NoPassword:
            throw CliFailure(kUsage, "No master password was given; nothing was merged.");
        // Thrown rather than returned as success because git reads a non-zero status as a conflict
        // left to resolve; with kOk it would take our side as the finished merge.
        case ThreeWayOutcome::Result::KeysDiffer:
            throw CliFailure(kUsage,
                             "The two sides do not both open with that master password: they are "
                             "sealed under different ones (or the password is wrong). Nothing "
                             "was merged; the conflict is left to resolve by hand.");
        case ThreeWayOutcome::Result::Merged:
            break;
    }
    Say(QStringLiteral("Merged: %1 accounts, %2 taken from the other side, %3 deleted or "
                       "changed there.")
            .arg(outcome.accounts)
            .arg(outcome.taken)
            .arg(outcome.dropped));
    for (const AccountVersions& versions : outcome.versions) {
        Say(VersionsLine(versions, &ShownErr, MergeFront::Cli));
    }
    return kOk;
}

// Told or asked once a run: the prompt of open runs many writing commands.
bool offered = false;

}  // namespace

// Returns normally when there is nothing to offer, when the user declines and after a merge, so
// the caller's own command goes on. A wrong copy password throws instead and stops that command.
void OfferConflictCopies(const Invocation& call, StoreSession& session) {
    if (offered || session.ConflictCopies().empty()) {
        return;
    }
    // Set before the question, so a refusal or a failed merge is not followed by a second offer in
    // the same run. It stays unset while no copies are found, so ones that turn up later in a long
    // prompt are still offered.
    offered = true;
    Terminal& terminal = call.terminal;
    const bool fromScript = call.parser.isSet(QStringLiteral("password-fd"));
    MergeOutcome outcome;
    // Declined comes back both for a "no" and for a missing password. This flag, set inside the
    // first callback, tells them apart: after a "no" the function returns silently, after a "yes"
    // without a password the user is told why nothing was merged.
    bool agreed = false;
    try {
        outcome = session.MergeConflictCopies(
            [&terminal, &agreed](const std::size_t copies) {
                agreed = terminal.Confirm(ConflictCopiesQuestionText(copies));
                return agreed;
            },
            [&terminal, fromScript](const std::string& path) -> std::optional<SecretText> {
                if (fromScript) {
                    // No password from a script ends as Declined with agreed true, which leads to
                    // the hint below about running merge on the file.
                    return std::nullopt;
                }
                return CopyPassword(terminal)(path);
            });
    } catch (const CopyPasswordWrong& wrong) {
        throw CliFailure(kWrongPassword, wrong.what());
    }
    switch (outcome.result) {
        case MergeOutcome::Result::Declined:
            if (agreed) {
                Say(
                    QStringLiteral("The conflict copies were not merged: one needs the master "
                                   "password it was made with. orvane-cli merge FILE asks for "
                                   "it."));
            }
            return;
        // Both get a summary, so a user who agreed also learns when the copies held nothing to
        // merge.
        case MergeOutcome::Result::NothingToMerge:
        case MergeOutcome::Result::Merged:
            TellMerge(outcome);
            return;
    }
}

// MergeDriver reads arguments 0 to 2 without testing the count, so its entry has to ask for three;
// Merge loops over whatever files it gets.
QList<CommandSpec> MergeCommands() {
    return {
        {"merge", "FILE...",
         "Takes the accounts of other copies of the store (a sync tool's conflict copy, "
         "another machine's data.dat) into this one.",
         "An account in both, byte for byte, is kept once; two versions of one account (same "
         "name and account, another password) are both kept and named; the accounts the store "
         "lacks are added after its own, in each file's order, in one rewrite. A file made under "
         "another master password asks for it (from --password-fd: the next line) and its "
         "accounts are re-sealed under the current one; a wrong password (status 2) or none "
         "(status 1) changes nothing. A file that is not a store is refused (status 1). Nothing "
         "to merge is status 0.",
         MergeOptions, Merge, 1, 4096},
        {"merge-driver", "BASE OURS THEIRS",
         "git's merge of data.dat: writes the three-way merge into OURS.",
         "For .gitattributes 'data.dat merge=orvane' and git config merge.orvane.driver "
         "'orvane-cli merge-driver %O %A %B'. Deleted on one side and unchanged on the other: "
         "deleted; added on either side: kept; changed on one side: the change taken; changed "
         "differently on both: both versions kept. The master password is asked for. Status 1 "
         "(git leaves the conflict, OURS unchanged) when the sides are sealed under different "
         "master passwords.",
         NoOptions, MergeDriver, 3},
    };
}

}  // namespace orvane::cli
