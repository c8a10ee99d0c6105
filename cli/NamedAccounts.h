#pragma once

#include <QCommandLineOption>
#include <QString>
#include <optional>
#include <vector>

#include "cli/Commands.h"
#include "store/StoreSession.h"

// The records a name on the command line stands for: names repeat, --index picks one; or the
// records a term given with --search is found in.
namespace orvane::cli {

QCommandLineOption IndexOptionSpec();
QCommandLineOption SearchOptionSpec();

// A record a term was found in: its place in the list's order (from 1), its place in the
// file with its name, and its account.
struct FoundAccount {
    std::size_t listIndex = 0;
    AccountPlace place;
    SecretText account;
};

// The records whose name or account holds term, letter case and accents aside, in the list's
// order.
std::vector<FoundAccount> Search(const StoreSession& session, const QString& term);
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
