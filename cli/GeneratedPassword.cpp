// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/GeneratedPassword.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/ExitStatus.h"
#include "cli/Output.h"
#include "cli/Terminal.h"
#include "crypto/Wipe.h"
#include "front/Charset.h"
#include "front/PasswordGenerator.h"
#include "front/QtTextWipe.h"
#include "store/SecretText.h"

namespace orvane::cli {

// The names here have to match those GeneratedPassword looks up. The third text of an entry makes
// the option take a value; CommandWord goes by the same mark when it steps over values to find the
// command.
QList<QCommandLineOption> GeneratorOptions() {
    return {
        {QStringLiteral("no-symbols"),
         QStringLiteral("A generated password holds letters and digits only.")},
        {QStringLiteral("no-digits"), QStringLiteral("A generated password holds no digits.")},
        {QStringLiteral("exclude"),
         QStringLiteral("A generated password holds none of CHARS (say, \"0O1lI\")."),
         QStringLiteral("CHARS")},
        {QStringLiteral("words"),
         QStringLiteral("A passphrase of N words from the EFF long word list, in place of "
                        "characters."),
         QStringLiteral("N")},
        {QStringLiteral("separator"),
         QStringLiteral("What stands between the words of a passphrase (\"-\" unless given)."),
         QStringLiteral("S")},
    };
}

SecretText GeneratedPassword(const Invocation& call, const QString& length) {
    // Decided first: for a passphrase, length and the options about characters are not read.
    if (call.parser.isSet(QStringLiteral("words"))) {
        bool ok = false;
        const uint words = call.parser.value(QStringLiteral("words")).toUInt(&ok);
        // toUInt fails for an empty text, a sign of minus or letters, but accepts 0. Whether a
        // number is in range is left to GeneratePassphrase, whose refusal is turned into a usage
        // failure below.
        if (!ok) {
            throw CliFailure(kUsage, "--words takes a number of words from 1.");
        }
        PassphraseRules rules;
        rules.words = words;
        // Tested with isSet, not by the value, so that an empty separator can be asked for and
        // differs from none given, which keeps the default of PassphraseRules.
        if (call.parser.isSet(QStringLiteral("separator"))) {
            rules.separator = call.parser.value(QStringLiteral("separator"));
        }
        try {
            return GeneratePassphrase(rules);
        } catch (const PasswordRulesRefused& refused) {
            throw CliFailure(kUsage, refused.what());
        }
    }
    // Reached only without --words, where a separator would have no effect.
    if (call.parser.isSet(QStringLiteral("separator"))) {
        throw CliFailure(kUsage, "--separator goes with --words.");
    }
    bool ok = false;
    const uint count = length.toUInt(&ok);
    if (!ok) {
        throw CliFailure(kUsage, "A password's length is a number from 1 to 189.");
    }
    PasswordRules rules;
    rules.length = count;
    rules.digits = !call.parser.isSet(QStringLiteral("no-digits"));
    rules.symbols = !call.parser.isSet(QStringLiteral("no-symbols"));
    // value gives an empty text when --exclude is absent, so no separate test is needed.
    rules.exclude = call.parser.value(QStringLiteral("exclude"));
    try {
        return GeneratePassword(rules);
    } catch (const PasswordRulesRefused& refused) {
        // Rules that cannot be met together are a fault of the command line, so the refusal keeps
        // its message and leaves with status 1.
        throw CliFailure(kUsage, refused.what());
    }
}

namespace {

// The generated text as the terminal's UTF-8: ASCII as it is, a separator of the user's own
// beyond ASCII converted from the store's character set.
std::string Printable(const SecretText& password) {
    const std::string& bytes = password.str();
    // char may be signed: without the cast a byte such as 0xE9 would be negative, pass as less
    // than 0x80 and be printed unconverted. In Windows-1252 that byte is é, which UTF-8 writes as
    // the two bytes C3 A9.
    if (std::all_of(bytes.begin(), bytes.end(),
                    [](const char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return bytes;
    }
    QString text = FromWindows1252(bytes);
    QByteArray utf8 = text.toUtf8();
    std::string printable(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    // Both texts are given up only after printable has its own copy. That copy is left to the
    // caller to wipe.
    WipeIfAlone(utf8);
    WipeIfAlone(text);
    return printable;
}

// The line goes out once, from a buffer sized for it first (nothing grows and leaves a copy
// behind), and every copy of it is wiped.
void WriteGeneratedLine(const std::string_view prefix, const SecretText& password) {
    std::string shown = Printable(password);
    // Declared right after shown, so it runs before shown is destroyed, also when a later step
    // throws.
    const ScopedTextWipe wipeShown(shown);
    QByteArray line;
    // The 1 is the line break. "Password: " and 20 ASCII characters make 10 + 20 + 1 = 31 bytes,
    // counted after the conversion to UTF-8, which can lengthen the text.
    line.reserve(static_cast<qsizetype>(prefix.size() + shown.size() + 1));
    line.append(prefix.data(), static_cast<qsizetype>(prefix.size()))
        .append(shown.data(), static_cast<qsizetype>(shown.size()))
        .append('\n');
    WriteSecret(line);
}

}  // namespace

void TellGenerated(const Invocation& call, const SecretText& password) {
    if (call.parser.isSet(QStringLiteral("reveal"))) {
        // The size is that of the stored text, one byte for each character in Windows-1252, so it
        // is a true count of characters even where the printed UTF-8 is longer.
        Say(QStringLiteral("Its password was generated (%1 characters).").arg(password.size()));
        WriteGeneratedLine("Password: ", password);
    } else {
        Say(QStringLiteral("Its password was generated (%1 characters); --reveal shows it, and "
                           "copy copies it.")
                .arg(password.size()));
    }
}

namespace {

int Generate(const Invocation& call) {
    // The default length is passed as text because GeneratedPassword reads it as typed. Dispatch
    // has already refused more than one word.
    const SecretText password =
        GeneratedPassword(call, call.arguments.isEmpty() ? QString::number(kDefaultGeneratedLength)
                                                         : call.arguments.front());
    // No label here, unlike TellGenerated, so the output can be piped on as the password alone.
    WriteGeneratedLine("", password);
    return kOk;
}

}  // namespace

// The two numbers at the end are the words needed and the further ones allowed, which Dispatch
// checks: none needed, one LENGTH allowed.
QList<CommandSpec> GenerateCommands() {
    return {
        {"generate", "[LENGTH]", "Prints a new random password (20 characters by default).",
         "Characters come from the system's random source (getrandom), every one as likely as "
         "any other: lower and upper case letters, digits and symbols (printable ASCII, no "
         "space), with at least one of each kind. LENGTH is 1 to 189, and no less than the kinds "
         "of characters. --words N prints a passphrase of N words from the EFF long word list "
         "instead, joined by --separator (\"-\"). Needs no store. add and edit take --generate "
         "[LENGTH] and these options "
         "to store one in place of a typed password.",
         GeneratorOptions, Generate, 0, 1},
    };
}

}  // namespace orvane::cli
