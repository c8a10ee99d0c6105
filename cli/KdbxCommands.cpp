// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/KdbxCommands.h"

#include <string>

#include "cli/ExitStatus.h"
#include "cli/Terminal.h"
#include "transfer/KdbxErrors.h"
#include "transfer/KdbxReader.h"

namespace orvane::cli {

namespace {

// Shared by the declaration of the option and the lookups in KdbxWriteOptionsOf, which must use
// the same name.
constexpr const char* kIterationsOption = "kdf-iterations";

}  // namespace

QList<QCommandLineOption> KdbxExportOptions() {
    return {{QStringLiteral("kdbx"),
             QStringLiteral("The KeePass database (KDBX 4) to write instead of a CSV file."),
             QStringLiteral("FILE")},
            {QLatin1String(kIterationsOption),
             QStringLiteral("Argon2id iterations of the KeePass database (default: about one "
                            "second's worth)."),
             QStringLiteral("N")}};
}

// Export has an option of the same name. AllOptions puts a command's own options first, so each
// keeps its own meaning of --kdbx.
QList<QCommandLineOption> KdbxImportOptions() {
    return {{QStringLiteral("kdbx"),
             QStringLiteral("The KeePass database (KDBX 3.1 or 4) to read instead of a CSV file."),
             QStringLiteral("FILE")}};
}

kdbx::KdbxWriteOptions KdbxWriteOptionsOf(const Invocation& call) {
    kdbx::KdbxWriteOptions options;
    // Without the option, the defaults of KdbxWriteOptions stay untouched.
    if (!call.parser.isSet(QLatin1String(kIterationsOption))) {
        return options;
    }
    // No more than an import reads back.
    const std::uint64_t most =
        kdbx::KdbxReadLimits{}.maxArgon2WorkKiB / (options.argon2MemoryBytes / 1024);
    bool ok = false;
    const qulonglong n = call.parser.value(QLatin1String(kIterationsOption)).toULongLong(&ok);
    // most is how many times the memory of one pass fits into the reader's limit of work. If, say,
    // the memory were 65536 KiB and the limit 1048576 KiB, 16 would pass and 17 be refused.
    if (!ok || n < 1 || n > most) {
        throw CliFailure(kUsage,
                         "--kdf-iterations takes a number from 1 to " + std::to_string(most) + ".");
    }
    options.argon2Iterations = n;
    return options;
}

std::optional<SecretText> KdbxPassword(const Invocation& call) {
    return call.terminal.ForeignPassword(QStringLiteral("Password of the KeePass database: "));
}

// This asks one question per call; comparing the two answers is left to the caller.
std::optional<SecretText> NewKdbxPassword(const Invocation& call, const bool again) {
    return call.terminal.ForeignPassword(again ? QStringLiteral("Again: ")
                                               : QStringLiteral("Password of the new KeePass "
                                                                "database: "));
}

void FailKdbx(const KdbxFailure& failure) {
    // Casting a pointer gives null for another type instead of throwing, so the types can be tried
    // in turn. Each path throws, as [[noreturn]] demands, and Report then uses the status chosen
    // here: 2, 4 or, for the rest, 1.
    if (dynamic_cast<const KdbxWrongKey*>(&failure) != nullptr) {
        throw CliFailure(kWrongPassword, failure.what());
    }
    if (dynamic_cast<const KdbxDamaged*>(&failure) != nullptr) {
        throw CliFailure(kStoreDamaged, failure.what());
    }
    throw CliFailure(kUsage, failure.what());  // not a KeePass database, or one not read here
}

}  // namespace orvane::cli
