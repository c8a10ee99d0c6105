// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCommandLineOption>
#include <QString>
#include <optional>
#include <vector>

#include "cli/Commands.h"
#include "front/AccountSearch.h"
#include "store/StoreSession.h"

// The records a name on the command line stands for: names repeat, --index picks one; or the
// records a term given with --search is found in.
namespace orvane::cli {

QCommandLineOption IndexOptionSpec();
QCommandLineOption SearchOptionSpec();

using orvane::FoundAccount;
using orvane::Search;

// The N of --index N; nothing without it. Throws CliFailure (usage) for what is no number from 1.
std::optional<int> IndexOption(const Invocation& call);

// The places of the records that carry name, in file order.
std::vector<AccountPlace> PlacesNamed(const StoreSession& session, const QString& name);

// The records the command's first argument names: all of them, or the one --index picks; with
// --search, the one record the term is found in. Throws CliFailure (usage) when none carries
// the name, --index is out of range, or the term is found in no record or in several (which
// are listed).
std::vector<AccountPlace> Named(const StoreSession& session, const Invocation& call);

// The one record the first argument names; several without --index are listed, numbered, and
// refused (CliFailure, usage).
AccountPlace OneNamed(const StoreSession& session, const Invocation& call);

}  // namespace orvane::cli
