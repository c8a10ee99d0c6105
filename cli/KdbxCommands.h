#pragma once

#include <QCommandLineOption>
#include <QList>

#include "cli/Commands.h"

// export --kdbx and import --kdbx: the accounts to or from a KeePass database.
namespace orvane::cli {

QList<QCommandLineOption> KdbxExportOptions();
QList<QCommandLineOption> KdbxImportOptions();

// Writes every account to the KeePass database --kdbx names; the new database's password is
// asked for twice after the master password. Throws transfer::ExportTargetRefused for a target
// that cannot take it, before anything is asked.
int ExportKdbx(const Invocation& call);
// Adds the entries of the KeePass database --kdbx names in one rewrite; entries the store cannot
// hold are named by title and left out (status 1).
int ImportKdbx(const Invocation& call);

}  // namespace orvane::cli
