// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>

#include "cli/Commands.h"
#include "store/SecretText.h"

// The generated passwords of generate, add --generate and edit --generate.
namespace orvane::cli {

// --no-symbols, --no-digits, --exclude CHARS.
QList<QCommandLineOption> GeneratorOptions();

// A password of length characters (a number as typed) under the command's generator options.
// Throws CliFailure (usage) for a length that is no number or a request no password meets.
SecretText GeneratedPassword(const Invocation& call, const QString& length);

// Says that the account's password was generated, and prints it on standard output with
// --reveal.
void TellGenerated(const Invocation& call, const SecretText& password);

}  // namespace orvane::cli
