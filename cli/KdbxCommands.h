// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCommandLineOption>
#include <QList>

#include "cli/Commands.h"
#include "store/SecretText.h"
#include "transfer/KdbxErrors.h"
#include "transfer/KdbxWriter.h"

// The KeePass side of export and import: its options and its questions at the terminal.
namespace orvane::cli {

QList<QCommandLineOption> KdbxExportOptions();
QList<QCommandLineOption> KdbxImportOptions();

// The write options --kdf-iterations gives; refused (status 1) beyond what an import reads.
kdbx::KdbxWriteOptions KdbxWriteOptionsOf(const Invocation& call);

// A KeePass database's password at the terminal (from --password-fd: the next line).
std::optional<SecretText> KdbxPassword(const Invocation& call);
// The new database's password, asked a second time when again.
std::optional<SecretText> NewKdbxPassword(const Invocation& call, bool again);

// Throws the status a KeePass database's failure has, with its message.
[[noreturn]] void FailKdbx(const KdbxFailure& failure);

}  // namespace orvane::cli
