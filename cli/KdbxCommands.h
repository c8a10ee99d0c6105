#pragma once

#include <QCommandLineOption>
#include <QList>
#include <functional>
#include <memory>

#include "cli/Commands.h"
#include "store/StoreSession.h"

// export --kdbx and import --kdbx: the accounts to or from a KeePass database.
namespace orvane::cli {

// Opens the store and signs in, as every command does.
using SignedIn = std::function<std::unique_ptr<StoreSession>()>;

QList<QCommandLineOption> KdbxExportOptions();
QList<QCommandLineOption> KdbxImportOptions();

// Writes every account to the KeePass database --kdbx names; the new database's password is
// asked for twice after the master password.
int ExportKdbx(const Invocation& call, const SignedIn& signIn);
// Adds the entries of the KeePass database --kdbx names in one rewrite; entries the store cannot
// hold are named by title and left out (status 1).
int ImportKdbx(const Invocation& call, const SignedIn& signIn);

}  // namespace orvane::cli
