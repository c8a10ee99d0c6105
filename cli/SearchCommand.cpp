// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCommandLineOption>

#include "cli/CommandSession.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/NamedAccounts.h"
#include "cli/Output.h"
#include "cli/WholeRecords.h"

namespace orvane::cli {

namespace {

// Lists the accounts whose name or account holds the term, one a line, in the order Search returns
// them. An empty term is refused before the sign-in, so nobody types the master password for it.
// Finding nothing is a failure with a message, not an empty list.
int SearchAccounts(const Invocation& call) {
    // Needs the argument to be there: at() must not be called on an empty list.
    const QString term = call.arguments.at(0);
    if (term.isEmpty()) {
        throw CliFailure(kUsage, "search takes a term of one character or more.");
    }
    StoreSession* const session = SignedInSession(call);
    const std::vector<FoundAccount> found = Search(*session, term, ReadWholeRecords);
    if (found.empty()) {
        throw CliFailure(
            kUsage,
            ("No account holds " + Quoted(term) + " in its name or account.").toStdString());
    }
    for (const FoundAccount& one : found) {
        Out(QStringLiteral("%1. %2 (account %3)")
                .arg(one.listIndex)
                .arg(ShownOut(one.place.name.str()), Quoted(ShownOut(one.account.str()))));
    }
    return kOk;
}

}  // namespace

QList<CommandSpec> SearchCommands() {
    return {
        {"search", "TERM", "Lists the accounts whose name or account holds TERM.",
         "Letter case and accents make no difference (cafe finds Caf\xE9). Each account is "
         "shown with its place in the list (as list prints it), in the list's order. No account "
         "found: status 1. show, copy, edit and rm take --search TERM in place of a name when "
         "the term is found in exactly one account.",
         NoOptions, SearchAccounts, 1},
    };
}

}  // namespace orvane::cli
