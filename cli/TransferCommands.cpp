// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Commands.h"

#include <unistd.h>

#include <memory>
#include <optional>

#include "cli/CommandSession.h"
#include "cli/ExitStatus.h"
#include "cli/KdbxCommands.h"
#include "cli/Output.h"
#include "cli/Terminal.h"
#include "front/Wording.h"
#include "transfer/KdbxErrors.h"
#include "transfer/Transfer.h"
#include "transfer/TransferErrors.h"

namespace orvane::cli {

namespace {

// The file --csv or --kdbx names, and its kind; a name whose suffix says the other kind is
// refused, so that no clear text lands in a file named as a KeePass database.
struct Target {
    // The name as typed, kept for messages; Export and Import pass it through LocalPath for the
    // transfer calls.
    QString path;
    // Follows from which option was given; the suffix of the name can only contradict it, never
    // choose it.
    transfer::FileKind kind;
};

// Shared by Export and Import, and run first in both, so a wrong combination of options ends the
// command before a session is opened or a password asked for. Each refusal is a CliFailure with
// kUsage; a Target that comes back has a non-empty path.
Target TargetOf(const Invocation& call) {
    const bool kdbx = call.parser.isSet(QStringLiteral("kdbx"));
    const QString path = call.parser.value(kdbx ? QStringLiteral("kdbx") : QStringLiteral("csv"));
    // isSet is true only for an option really given. The default value of --format therefore does
    // not count here, and a plain --kdbx FILE passes.
    if (kdbx &&
        (call.parser.isSet(QStringLiteral("csv")) || call.parser.isSet(QStringLiteral("format")))) {
        throw CliFailure(kUsage, "--kdbx takes neither --csv nor --format.");
    }
    // value gives an empty string for an option that is absent, so this catches both "neither
    // option given" and an empty FILE. The name for standard output is refused with --kdbx alone;
    // with --csv it goes through.
    if (path.isEmpty() || (kdbx && path == QLatin1String(transfer::kStandardOutputName))) {
        throw CliFailure(kUsage, kdbx ? "Name the KeePass database with --kdbx FILE."
                                      : "Name the CSV file with --csv FILE (or a KeePass "
                                        "database with --kdbx FILE).");
    }
    const transfer::FileKind kind = kdbx ? transfer::FileKind::Kdbx : transfer::FileKind::Csv;
    // A name that tells no kind gives nothing and is accepted with either option. With --csv
    // x.kdbx, kind is Csv and named is Kdbx, so the two differ and the call is refused.
    const std::optional<transfer::FileKind> named = transfer::KindOfName(LocalPath(path));
    if (named && *named != kind) {
        throw CliFailure(
            kUsage, kdbx ? path.toStdString() + " is named as a CSV file: give --csv " +
                               path.toStdString() + ", or another name."
                         : path.toStdString() + " is named as a KeePass database: give --kdbx " +
                               path.toStdString() + ", or another name.");
    }
    return {path, kind};
}

// The default "orvane" means that value("format") is a usable name even when --format is absent.
// The format names also stand in the refusal in Export and in the help of TransferCommands; a new
// one has to be added in each place.
QList<QCommandLineOption> ExportOptions() {
    return QList<QCommandLineOption>{
               {QStringLiteral("csv"),
                QStringLiteral("The CSV file to write (- for standard output)."),
                QStringLiteral("FILE")},
               {QStringLiteral("format"),
                QStringLiteral("The columns: orvane (default), keepassxc, bitwarden or chrome."),
                QStringLiteral("FORMAT"), QStringLiteral("orvane")},
               {QStringLiteral("force"), QStringLiteral("Replaces FILE when it exists.")}} +
           KdbxExportOptions();
}

// A terminal shows control characters escaped; line ends stay.
std::string Escaped(const std::string& bytes) {
    // Decoding comes first because a C1 control is two bytes in UTF-8: U+0085 arrives as C2 85 and
    // leaves as the four characters \x85. Looking at single bytes would mistake parts of ordinary
    // letters for controls.
    QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QByteArray shown = EscapeControls(text, true).toUtf8();
    std::string out(shown.constData(), static_cast<std::size_t>(shown.size()));
    // The exported text holds passwords in the clear, so text and shown are overwritten before
    // they are released. The returned copy is the caller's.
    text.fill(QChar(u'\0'));
    shown.fill('\0');
    return out;
}

// Turns the options into a request and hands ExportAccounts a set of callbacks for what it needs
// on the way: the session, the answer about replacing, the password and a last touch to the
// output. The outcome is then put into words; every way of not writing handled here leaves as a
// CliFailure, so kOk means the export was written.
int Export(const Invocation& call) {
    const Target target = TargetOf(call);
    transfer::ExportRequest request;
    request.path = LocalPath(target.path);
    request.kind = target.kind;
    if (target.kind == transfer::FileKind::Kdbx) {
        request.kdbxOptions = KdbxWriteOptionsOf(call);
    } else {
        // Lower case first, so --format Chrome is taken as chrome.
        const std::optional<transfer::CsvFormat> format =
            transfer::CsvFormatNamed(call.parser.value(QStringLiteral("format")).toLower());
        if (!format) {
            throw CliFailure(kUsage, "--format takes orvane, keepassxc, bitwarden or chrome.");
        }
        request.csvFormat = *format;
    }
    const bool force = call.parser.isSet(QStringLiteral("force"));
    transfer::ExportQuestions questions;
    // The return type is spelled out because a lambda without it would return the session by
    // value. The callbacks capture call and force by reference, so both must outlive the
    // ExportAccounts call.
    questions.session = [&]() -> const StoreSession& { return *SignedInSession(call); };
    questions.replace = [&] { return force; };
    questions.kdbxPassword = [&](const bool again) { return NewKdbxPassword(call, again); };
    // Escaping is for a terminal alone. With --csv - sent into a pipe or a file the bytes stay as
    // they are, since a password with a control character would otherwise be changed in the data.
    questions.prepare = [](transfer::ExportFile& file) {
        if (file.ToStandardOutput() && ::isatty(STDOUT_FILENO) != 0) {
            file.FilterWith(Escaped);
        }
    };
    transfer::ExportOutcome outcome;
    // Only these two refusals are reworded here; other exceptions pass on to the caller of Export.
    try {
        outcome = transfer::ExportAccounts(request, target.path.toStdString(), questions);
    } catch (const transfer::ExportTargetRefused& refused) {
        throw CliFailure(kUsage, refused.path() +
                                     " is not a regular file (a pipe, a device or a folder): "
                                     "export writes a file of its own, or standard output with "
                                     "--csv -. Nothing was written.");
    } catch (const OwnedFileRefused& refused) {
        // A file the store owns as the export's target.
        throw CliFailure(kUsage, OwnedTargetMessage(refused, RefusedWrite::Export).toStdString());
    }
    using Result = transfer::ExportOutcome::Result;
    // Each case but Written throws, so the messages below are reached only after a finished
    // export.
    switch (outcome.result) {
        case Result::KeptExisting:
            throw CliFailure(kUsage, target.path.toStdString() +
                                         " exists: give --force to replace it. Nothing was "
                                         "written.");
        case Result::NoPassword:
            throw CliFailure(kUsage, kNoKdbxPasswordExportMessage);
        case Result::PasswordsDiffer:
            throw CliFailure(kUsage, kExportPasswordsDifferMessage);
        case Result::EmptyPassword:
            throw CliFailure(kUsage, kEmptyKdbxPasswordMessage);
        case Result::Written:
            break;
    }
    // A notice, not a failure: the accounts named here were exported without the characters the
    // database cannot hold, and the status stays kOk.
    for (const std::string& name : outcome.trimmed) {
        Say(KdbxTrimmedText(ShownErr(name)));
    }
    // Say writes to standard error, so with --csv - the count does not end up among the CSV rows
    // on standard output.
    if (target.kind == transfer::FileKind::Kdbx) {
        Say(KdbxExportedText(outcome.count, target.path));
    } else if (outcome.toStandardOutput) {
        Say(CsvExportedToStandardOutputText(outcome.count));
    } else {
        Say(CsvExportedText(outcome.count, target.path));
    }
    return kOk;
}

// No format option stands beside --csv, as the layout is told by the file's header.
QList<QCommandLineOption> ImportOptions() {
    return QList<QCommandLineOption>{{QStringLiteral("csv"),
                                      QStringLiteral("The CSV file to read."),
                                      QStringLiteral("FILE")}} +
           KdbxImportOptions();
}

// Reads the file, signs in and adds the accounts through ImportAccounts, which calls back for each
// step. Rows left out do not stop the others, but they do show in the exit status.
int Import(const Invocation& call) {
    const Target target = TargetOf(call);
    transfer::ImportQuestions questions;
    // The sign-in comes after the file is read: a file that cannot be used asks for nothing.
    questions.session = [&]() -> StoreSession& { return *WritingSession(call); };
    questions.kdbxPassword = [&] { return KdbxPassword(call); };
    // The rows left out are named before anything is added.
    questions.addThem = [](const transfer::ImportRead& read) {
        if (read.imported.readAsWindows1252) {
            Say(QString::fromLatin1(kNotUtf8Message));
        }
        // leftOut and leftOutPlaces run in parallel: entry i of one belongs to entry i of the
        // other.
        const std::vector<transfer::LeftOutRow>& leftOut = read.imported.leftOut;
        for (std::size_t i = 0; i < leftOut.size(); ++i) {
            // The place can carry text from the file, such as an entry's title, so it is escaped
            // when standard error is a terminal. Both values go into one arg call, which fills the
            // markers in a single pass: a title holding "%2" stays as it is, where two chained
            // calls would put the reason into it.
            Say(QStringLiteral("%1 left out: %2")
                    .arg(ForOutput(STDERR_FILENO, read.leftOutPlaces[i]),
                         leftOut[i].refusal.reason));
        }
        // Nobody is asked: true lets the import go on with the remaining rows.
        return true;
    };
    transfer::ImportOutcome outcome;
    try {
        outcome = transfer::ImportAccounts(LocalPath(target.path), target.path.toStdString(),
                                           target.kind, questions);
    } catch (const KdbxFailure& failure) {
        // FailKdbx must not return. If it did, the code below would report a default outcome as
        // though the import had run.
        FailKdbx(failure);
    }
    using Result = transfer::ImportOutcome::Result;
    switch (outcome.result) {
        case Result::NoPassword:
            throw CliFailure(kUsage, kNoKdbxPasswordImportMessage);
        case Result::NothingToAdd:
            questions.addThem(outcome.read);  // what was left out is named all the same
            break;
        case Result::Added:
        case Result::Cancelled:  // nothing here cancels
        case Result::Declined:
            break;
    }
    Say(outcome.read.imported.Summary());
    // A partial import is told apart from a full one: with ten rows and one left out, nine can be
    // added and the status is still kUsage.
    return outcome.read.imported.leftOut.empty() ? kOk : kUsage;
}

}  // namespace

// The table ties each command's name, usage and help to its options and the function that runs it.
// The help states rules kept by the code above, such as --force and the suffix check, so the two
// have to change together.
QList<CommandSpec> TransferCommands() {
    return {
        {"export", "(--csv FILE | --kdbx FILE) [--force]",
         "Writes every account to a CSV file or a KeePass database (mode 0600).",
         "--csv FILE: UTF-8, every password in clear text. --format orvane writes "
         "name,account,password; keepassxc, bitwarden and chrome write the columns those "
         "managers' CSV importers take as they are. --csv - writes to standard output. "
         "--kdbx FILE: a KeePass database (KDBX 4, Argon2id, ChaCha20) that KeePassXC, KeePass 2 "
         "and others open; its password is asked for twice after the master password (from "
         "--password-fd: the next two lines). Control characters other than tab and line breaks "
         "cannot be held by it: they are left out and the accounts named. An existing file is "
         "replaced only with --force; a pipe, a device or a folder is refused, as is a name "
         "whose suffix says the other kind (--csv x.kdbx). A failure names the file and says "
         "what was left.",
         ExportOptions, Export, 0},
        {"import", "--csv FILE | --kdbx FILE",
         "Adds the accounts of a CSV file or a KeePass database in one rewrite.",
         "The header tells the layout: the CSV exports of Chrome, Edge, Firefox, Safari, "
         "Bitwarden, LastPass, 1Password, KeePass 1.x, KeePassX, KeePassXC, Dashlane and "
         "NordPass, and this program's own (name,account,password), columns in any order and "
         "letter case. A row with neither a user name nor a password (a note, a card, an "
         "identity) is left out, as is one the store cannot hold; each is named by row and line. "
         "A file that is not UTF-8 is read as Windows-1252. --kdbx FILE: a KeePass database "
         "(KDBX 3.1 or 4) opened with its password alone, asked for after the master password; "
         "every entry outside the recycle bin becomes an account (Title, UserName, Password), "
         "those that cannot be stored are named by title and left out. The last line also counts "
         "what the accounts held that the store does not keep (web addresses, notes, "
         "one-time-password secrets, custom fields, attachments, folders). A record of more than "
         "64 fields, a KeePass document with a DTD or entities, and a key derivation beyond "
         "about a minute's work are refused. Exit status 1 when a row "
         "or an entry was left out, or the file is not a KeePass database this program reads; 2 "
         "when the password does not open it (also when it needs a key file or a hardware key); "
         "4 when it is damaged or cut short. Nothing is added then.",
         ImportOptions, Import, 0},
    };
}

}  // namespace orvane::cli
