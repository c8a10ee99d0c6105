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
#include "transfer/AccountCsv.h"
#include "transfer/TransferErrors.h"

namespace orvane::cli {

namespace {

QString CsvPath(const Invocation& call) {
    const QString path = call.parser.value(QStringLiteral("csv"));
    if (path.isEmpty()) {
        throw CliFailure(kUsage,
                         "Name the CSV file with --csv FILE (or a KeePass database with "
                         "--kdbx FILE).");
    }
    return path;
}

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

// An export target refused, as this command says it.
[[noreturn]] void RefuseTarget(const transfer::ExportTargetRefused& refused) {
    if (refused.reason() == transfer::ExportTargetRefused::Reason::Exists) {
        throw CliFailure(kUsage, refused.path() + " exists: give --force to replace it.");
    }
    throw CliFailure(kUsage, refused.path() +
                                 " is not a regular file (a pipe, a device or a folder): export "
                                 "writes a file of its own, or standard output with --csv -. "
                                 "Nothing was written.");
}

// A file the store owns as the export's target.
[[noreturn]] void RefuseOwnedTarget(const OwnedFileRefused& refused) {
    throw CliFailure(kUsage, OwnedTargetMessage(refused, RefusedWrite::Export).toStdString());
}

int Export(const Invocation& call) {
    if (call.parser.isSet(QStringLiteral("kdbx"))) {
        try {
            return ExportKdbx(call);
        } catch (const transfer::ExportTargetRefused& refused) {
            RefuseTarget(refused);
        } catch (const OwnedFileRefused& refused) {
            RefuseOwnedTarget(refused);
        }
    }
    const QString path = CsvPath(call);
    const std::optional<transfer::CsvFormat> format =
        transfer::CsvFormatNamed(call.parser.value(QStringLiteral("format")));
    if (!format) {
        throw CliFailure(kUsage, "--format takes orvane, keepassxc, bitwarden or chrome.");
    }
    const std::string target = LocalPath(path);
    const bool replace = call.parser.isSet(QStringLiteral("force"));
    try {
        // A target that cannot take the file asks for no password.
        transfer::CheckExportTarget(target, replace);
        StoreSession* const session = SignedInSession(call);
        transfer::ExportFile file(target, replace);
        if (file.ToStandardOutput() && ::isatty(STDOUT_FILENO) != 0) {
            // A terminal shows control characters escaped; line ends stay.
            file.FilterWith([](const std::string& bytes) {
                QString text =
                    QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
                QByteArray shown = EscapeControls(text, true).toUtf8();
                std::string out(shown.constData(), static_cast<std::size_t>(shown.size()));
                text.fill(QChar(u'\0'));
                shown.fill('\0');
                return out;
            });
        }
        const std::uint64_t count = transfer::ExportCsv(*session, *format, file);
        if (file.ToStandardOutput()) {
            Say(QStringLiteral("%1 accounts exported to standard output, every password in clear "
                               "text.")
                    .arg(count));
        } else {
            Say(QStringLiteral("%1 accounts exported to %2. The file holds every password in clear "
                               "text: keep it safe and delete it when it is no longer needed.")
                    .arg(count)
                    .arg(path));
        }
    } catch (const transfer::ExportTargetRefused& refused) {
        RefuseTarget(refused);
    } catch (const OwnedFileRefused& refused) {
        RefuseOwnedTarget(refused);
    }
    return kOk;
}

QList<QCommandLineOption> ImportOptions() {
    return QList<QCommandLineOption>{{QStringLiteral("csv"),
                                      QStringLiteral("The CSV file to read."),
                                      QStringLiteral("FILE")}} +
           KdbxImportOptions();
}

int Import(const Invocation& call) {
    if (call.parser.isSet(QStringLiteral("kdbx"))) {
        return ImportKdbx(call);
    }
    const QString path = CsvPath(call);
    const transfer::CsvInput input(LocalPath(path));
    const transfer::ImportedAccounts imported = transfer::ReadCsvAccounts(input);
    if (imported.readAsWindows1252) {
        Say(QStringLiteral("The file is not UTF-8: it was read as Windows-1252."));
    }
    for (const transfer::LeftOutRow& row : imported.leftOut) {
        Say(QStringLiteral("Row %1 (line %2) left out: %3")
                .arg(row.row)
                .arg(row.line)
                .arg(row.refusal.reason));
    }
    // The sign-in comes after the file is read: a file that cannot be used asks for nothing.
    StoreSession* const session = SignedInSession(call);
    if (!imported.accounts.empty()) {
        session->AddAll(imported.accounts);
    }
    Say(imported.Summary());
    return imported.leftOut.empty() ? kOk : kUsage;
}

}  // namespace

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
         "replaced only with --force; a pipe, a device or a folder is refused.",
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
         "those that cannot be stored are named by title and left out. Exit status 1 when a row "
         "or an entry was left out, or the file is not a KeePass database this program reads; 2 "
         "when the password does not open it (also when it needs a key file or a hardware key); "
         "4 when it is damaged or cut short. Nothing is added then.",
         ImportOptions, Import, 0},
    };
}

}  // namespace orvane::cli
