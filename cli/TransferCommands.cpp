#include "cli/Commands.h"

#include <memory>

#include "cli/AccountCsv.h"
#include "cli/CommandSession.h"
#include "cli/Csv.h"
#include "cli/ExitStatus.h"
#include "cli/ExportFile.h"
#include "cli/Output.h"
#include "crypto/Wipe.h"

namespace orvane::cli {

namespace {

QString CsvPath(const Invocation& call) {
    const QString path = call.parser.value(QStringLiteral("csv"));
    if (path.isEmpty()) {
        throw CliFailure(kUsage, "Name the CSV file with --csv FILE.");
    }
    return path;
}

QList<QCommandLineOption> ExportOptions() {
    return {
        {QStringLiteral("csv"), QStringLiteral("The CSV file to write (- for standard output)."),
         QStringLiteral("FILE")},
        {QStringLiteral("force"), QStringLiteral("Replaces FILE when it exists.")}};
}

int Export(const Invocation& call) {
    const QString path = CsvPath(call);
    const std::string target = LocalPath(path);
    const bool replace = call.parser.isSet(QStringLiteral("force"));
    // A target that cannot take the file asks for no password.
    CheckExportTarget(target, replace);
    const std::unique_ptr<StoreSession> session = SignedInSession(call);
    ExportFile file(target, replace);
    std::string line = AccountCsvHeader();
    const ScopedTextWipe wipeLine(line);
    file.Write(line);
    // Room for the longest line, so that it never grows and leaves a copy behind.
    line.reserve(4096);
    std::uint64_t count = 0;
    session->ReadAccounts([&](std::uint64_t, const AccountFields& fields) {
        WipeBytes(line.data(), line.size());
        line.clear();
        AppendAccountCsvLine(fields, line);
        file.Write(line);
        ++count;
    });
    file.Finish();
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
    return kOk;
}

QList<QCommandLineOption> ImportOptions() {
    return {
        {QStringLiteral("csv"), QStringLiteral("The CSV file to read."), QStringLiteral("FILE")}};
}

int Import(const Invocation& call) {
    const QString path = CsvPath(call);
    const CsvInput input(LocalPath(path));
    CsvReader reader(input.Source());
    const AccountRows rows = ReadAccountRows(reader, input.KnownSize());
    for (const RefusedRow& refused : rows.refused) {
        Say(QStringLiteral("Row %1 (line %2) not taken: %3")
                .arg(refused.row)
                .arg(refused.line)
                .arg(refused.reason));
    }
    // The sign-in comes after the file is read: a file that cannot be used asks for nothing.
    const std::unique_ptr<StoreSession> session = SignedInSession(call);
    if (!rows.accounts.empty()) {
        session->AddAll(rows.accounts);
    }
    Say(QStringLiteral("%1 accounts imported, %2 rows not taken.")
            .arg(rows.accounts.size())
            .arg(rows.refused.size()));
    return rows.refused.empty() ? kOk : kUsage;
}

}  // namespace

QList<CommandSpec> TransferCommands() {
    return {
        {"export", "", "Writes every account to a CSV file (mode 0600) in clear text.",
         "Columns name,account,password, UTF-8. An existing file is replaced only with --force; "
         "a pipe, a device or a folder is refused. --csv - writes to standard output.",
         ExportOptions, Export, 0},
        {"import", "", "Adds the accounts of a CSV file in one rewrite of the store.",
         "Header name,account,password, title,username,password or "
         "name,login_username,login_password; other columns (url...) are ignored. Rows that "
         "cannot be stored are reported by number and left out; the others are added. Exit "
         "status 1 when a row was left out.",
         ImportOptions, Import, 0},
    };
}

}  // namespace orvane::cli
