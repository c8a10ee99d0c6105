#include "cli/KdbxCommands.h"

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/CommandSession.h"
#include "cli/ExitStatus.h"
#include "cli/Output.h"
#include "cli/Terminal.h"
#include "front/Wording.h"
#include "transfer/ExportFile.h"
#include "transfer/KdbxErrors.h"
#include "transfer/KdbxTransfer.h"

namespace orvane::cli {

namespace {

constexpr const char* kKdbxOption = "kdbx";
constexpr const char* kIterationsOption = "kdf-iterations";

QString KdbxPath(const Invocation& call) {
    const QString path = call.parser.value(QLatin1String(kKdbxOption));
    if (path.isEmpty() || path == QLatin1String(transfer::kStandardOutputName)) {
        throw CliFailure(kUsage, "Name the KeePass database with --kdbx FILE.");
    }
    if (call.parser.isSet(QStringLiteral("csv")) || call.parser.isSet(QStringLiteral("format"))) {
        throw CliFailure(kUsage, "--kdbx takes neither --csv nor --format.");
    }
    return path;
}

// The failures of a database, each with the status its kind has, the file named.
[[noreturn]] void Fail(const QString& path, const KdbxFailure& failure) {
    const std::string message = path.toStdString() + ": " + failure.what();
    if (dynamic_cast<const KdbxWrongKey*>(&failure) != nullptr) {
        throw CliFailure(kWrongPassword, message);
    }
    if (dynamic_cast<const KdbxDamaged*>(&failure) != nullptr) {
        throw CliFailure(kStoreDamaged, message);
    }
    throw CliFailure(kUsage, message);  // not a KeePass database, or one this program cannot read
}

std::uint64_t Iterations(const Invocation& call) {
    if (!call.parser.isSet(QLatin1String(kIterationsOption))) {
        return 0;
    }
    bool ok = false;
    const qulonglong n = call.parser.value(QLatin1String(kIterationsOption)).toULongLong(&ok);
    if (!ok || n < 1 || n > 0xFFFFFFFFULL) {
        throw CliFailure(kUsage, "--kdf-iterations takes a number from 1 to 4294967295.");
    }
    return n;
}

SecretText NewDatabasePassword(Terminal& terminal) {
    std::optional<SecretText> first =
        terminal.ForeignPassword(QStringLiteral("Password of the new KeePass database: "));
    std::optional<SecretText> again =
        first ? terminal.ForeignPassword(QStringLiteral("Again: ")) : std::nullopt;
    if (!first || !again) {
        throw CliFailure(kUsage,
                         "No password was given for the KeePass database; nothing was "
                         "written.");
    }
    if (!(*first == *again)) {
        throw CliFailure(kUsage, kExportPasswordsDifferMessage);
    }
    if (first->empty()) {
        throw CliFailure(kUsage, "The KeePass database needs a password; nothing was written.");
    }
    return std::move(*first);
}

}  // namespace

QList<QCommandLineOption> KdbxExportOptions() {
    return {{QLatin1String(kKdbxOption),
             QStringLiteral("The KeePass database (KDBX 4) to write instead of a CSV file."),
             QStringLiteral("FILE")},
            {QLatin1String(kIterationsOption),
             QStringLiteral("Argon2id iterations of the KeePass database (default: about one "
                            "second's worth)."),
             QStringLiteral("N")}};
}

QList<QCommandLineOption> KdbxImportOptions() {
    return {{QLatin1String(kKdbxOption),
             QStringLiteral("The KeePass database (KDBX 3.1 or 4) to read instead of a CSV file."),
             QStringLiteral("FILE")}};
}

int ExportKdbx(const Invocation& call) {
    const QString path = KdbxPath(call);
    const std::string target = LocalPath(path);
    const bool replace = call.parser.isSet(QStringLiteral("force"));
    kdbx::KdbxWriteOptions options;
    options.argon2Iterations = Iterations(call);
    // A target that cannot take the file asks for no password.
    transfer::CheckExportTarget(target, replace);
    StoreSession* const session = SignedInSession(call);
    const SecretText password = NewDatabasePassword(call.terminal);
    transfer::ExportFile file(target, replace);
    const kdbx::KdbxExported exported = kdbx::ExportKdbx(*session, password, options, file);
    for (const std::string& name : exported.trimmed) {
        Say(QStringLiteral("Account \"%1\": control characters a KeePass database cannot hold "
                           "were left out of its fields.")
                .arg(ShownErr(name)));
    }
    Say(QStringLiteral("%1 accounts exported to the KeePass database %2.")
            .arg(exported.count)
            .arg(path));
    return kOk;
}

int ImportKdbx(const Invocation& call) {
    const QString path = KdbxPath(call);
    kdbx::KdbxAccounts read;
    try {
        // A file that is no database asks for no password.
        const kdbx::KdbxSource source(LocalPath(path));
        StoreSession* const session = WritingSession(call);
        std::optional<SecretText> password =
            call.terminal.ForeignPassword(QStringLiteral("Password of the KeePass database: "));
        if (!password) {
            throw CliFailure(kUsage,
                             "No password was given for the KeePass database; nothing "
                             "was imported.");
        }
        read = source.Accounts(*password);
        const std::vector<transfer::LeftOutRow>& leftOut = read.imported.leftOut;
        for (std::size_t i = 0; i < leftOut.size(); ++i) {
            Say(QStringLiteral("Entry \"%1\" left out: %2")
                    .arg(ForOutput(STDERR_FILENO, read.leftOutTitles[i]),
                         leftOut[i].refusal.reason));
        }
        if (!read.imported.accounts.empty()) {
            session->AddAll(read.imported.accounts);
        }
    } catch (const KdbxFailure& failure) {
        Fail(path, failure);
    }
    Say(read.imported.Summary());
    return read.imported.leftOut.empty() ? kOk : kUsage;
}

}  // namespace orvane::cli
