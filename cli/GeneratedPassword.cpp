#include "cli/GeneratedPassword.h"

#include <cstdio>

#include "cli/ExitStatus.h"
#include "cli/Output.h"
#include "cli/Terminal.h"
#include "crypto/Wipe.h"
#include "front/PasswordGenerator.h"

namespace orvane::cli {

QList<QCommandLineOption> GeneratorOptions() {
    return {
        {QStringLiteral("no-symbols"),
         QStringLiteral("A generated password holds letters and digits only.")},
        {QStringLiteral("no-digits"), QStringLiteral("A generated password holds no digits.")},
        {QStringLiteral("exclude"),
         QStringLiteral("A generated password holds none of CHARS (say, \"0O1lI\")."),
         QStringLiteral("CHARS")},
    };
}

SecretText GeneratedPassword(const Invocation& call, const QString& length) {
    bool ok = false;
    const uint count = length.toUInt(&ok);
    if (!ok) {
        throw CliFailure(kUsage, "A password's length is a number from 1 to 189.");
    }
    PasswordRules rules;
    rules.length = count;
    rules.digits = !call.parser.isSet(QStringLiteral("no-digits"));
    rules.symbols = !call.parser.isSet(QStringLiteral("no-symbols"));
    rules.exclude = call.parser.value(QStringLiteral("exclude"));
    try {
        return GeneratePassword(rules);
    } catch (const PasswordRulesRefused& refused) {
        throw CliFailure(kUsage, refused.what());
    }
}

void TellGenerated(const Invocation& call, const SecretText& password) {
    if (call.parser.isSet(QStringLiteral("reveal"))) {
        Say(QStringLiteral("Its password was generated (%1 characters).").arg(password.size()));
        // Printable ASCII only: the bytes are the text. Room for all first, so that nothing
        // grows and leaves a copy behind.
        QByteArray line;
        line.reserve(static_cast<qsizetype>(password.size()) + 16);
        line.append("Password: ")
            .append(password.str().data(), static_cast<qsizetype>(password.size()))
            .append('\n');
        WriteSecret(line);
    } else {
        Say(QStringLiteral("Its password was generated (%1 characters); --reveal shows it, and "
                           "copy copies it.")
                .arg(password.size()));
    }
}

namespace {

int Generate(const Invocation& call) {
    const SecretText password =
        GeneratedPassword(call, call.arguments.isEmpty() ? QString::number(kDefaultGeneratedLength)
                                                         : call.arguments.front());
    QByteArray line;
    line.reserve(static_cast<qsizetype>(password.size()) + 1);
    line.append(password.str().data(), static_cast<qsizetype>(password.size())).append('\n');
    WriteSecret(line);
    return kOk;
}

}  // namespace

QList<CommandSpec> GenerateCommands() {
    return {
        {"generate", "[LENGTH]", "Prints a new random password (20 characters by default).",
         "Characters come from the system's random source (getrandom), every one as likely as "
         "any other: lower and upper case letters, digits and symbols (printable ASCII, no "
         "space), with at least one of each kind. LENGTH is 1 to 189, and no less than the kinds "
         "of characters. Needs no store. add and edit take --generate [LENGTH] and these options "
         "to store one in place of a typed password.",
         GeneratorOptions, Generate, 0, 1},
    };
}

}  // namespace orvane::cli
