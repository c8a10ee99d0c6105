#pragma once

#include <QCommandLineOption>
#include <QString>
#include <optional>
#include <vector>

#include "cli/Commands.h"
#include "store/StoreSession.h"

// The records a name on the command line stands for: names repeat, --index picks one.
namespace orvane::cli {

QCommandLineOption IndexOptionSpec();

// The places of the records that carry name, in file order.
std::vector<AccountPlace> PlacesNamed(const StoreSession& session, const QString& name);

// The records the command's first argument names: all of them, or the one --index picks.
// Throws CliFailure (usage) when none carries the name or --index is out of range.
std::vector<AccountPlace> Named(const StoreSession& session, const Invocation& call);

// The one record the first argument names; several without --index are listed, numbered, and
// refused (CliFailure, usage).
AccountPlace OneNamed(const StoreSession& session, const Invocation& call);

}  // namespace orvane::cli
