// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/NamedAccounts.h"

#include <unistd.h>

#include "cli/ExitStatus.h"
#include "cli/Output.h"
#include "cli/Terminal.h"
#include "cli/WholeRecords.h"
#include "front/Charset.h"
#include "front/ListCollation.h"

namespace orvane::cli {

// Turns what the user gave to pick an account, a NAME with an optional --index or a --search term,
// into the places of records in the store. Named is the centre: it sends a term to OneFound and a
// name to PlacesNamed, then narrows the list by --index. OneNamed builds on it for commands that
// need exactly one record. No match, a bad index or an ambiguous choice ends in a CliFailure with
// kUsage, the candidates being listed first when there are several.
std::optional<int> IndexOption(const Invocation& call) {
    if (!call.parser.isSet(QStringLiteral("index"))) {
        return std::nullopt;
    }
    bool ok = false;
    const int index = call.parser.value(QStringLiteral("index")).toInt(&ok);
    // Text that is not a number clears ok, and 0 or a negative number fails the second test, so
    // callers can subtract 1 from the result without going below zero.
    if (!ok || index < 1) {
        throw CliFailure(kUsage, "--index takes a number from 1.");
    }
    return index;
}

namespace {

// The one record the term of --search is found in; several are listed, and refused.
AccountPlace OneFound(const StoreSession& session, const QString& term) {
    if (term.isEmpty()) {
        throw CliFailure(kUsage, "--search takes a term of one character or more.");
    }
    std::vector<FoundAccount> found = Search(session, term, ReadWholeRecords);
    if (found.empty()) {
        throw CliFailure(
            kUsage,
            ("No account holds " + Quoted(term) + " in its name or account.").toStdString());
    }
    if (found.size() == 1) {
        return std::move(found.front().place);
    }
    // The numbers shown are each account's listIndex, not positions in this listing. They cannot
    // be given back as --index, which Named refuses together with --search.
    for (const FoundAccount& one : found) {
        Say(QStringLiteral("%1. %2 (account %3)")
                .arg(one.listIndex)
                .arg(ShownErr(one.place.name.str()), Quoted(ShownErr(one.account.str()))));
    }
    throw CliFailure(kUsage, QStringLiteral("%1 accounts hold %2: nothing was done. Give a term "
                                            "that only one of them holds.")
                                 .arg(found.size())
                                 .arg(Quoted(term))
                                 .toStdString());
}

}  // namespace

QCommandLineOption SearchOptionSpec() {
    return {QStringLiteral("search"),
            QStringLiteral("Picks the one account whose name or account holds TERM (in place of "
                           "NAME; letter case and accents aside)."),
            QStringLiteral("TERM")};
}

QCommandLineOption IndexOptionSpec() {
    return {QStringLiteral("index"), QStringLiteral("Picks the Nth of the accounts of that name."),
            QStringLiteral("N")};
}

// The places of the records that carry name, in file order.
std::vector<AccountPlace> PlacesNamed(const StoreSession& session, const QString& name) {
    std::vector<AccountPlace> places;
    if (!IsWindows1252(name)) {
        return places;  // no stored name holds such a character
    }
    // The name is converted once to the stored encoding and then compared byte for byte, so letter
    // case and accents count here, unlike in --search.
    const SecretText bytes(ToWindows1252(name));
    NameList names;
    ReadWholeRecords([&] { session.ReadNames(names); });
    for (std::size_t i = 0; i < names.size(); ++i) {
        // names() and records() run in parallel: entry i of one belongs to entry i of the other.
        if (names.names()[i] == bytes.str()) {
            places.push_back({names.records()[i], bytes});
        }
    }
    return places;
}

// The records a name stands for: all of them, or the one --index picks.
std::vector<AccountPlace> Named(const StoreSession& session, const Invocation& call) {
    // Handled before arguments.at(0) is read, since --search takes the place of NAME and the
    // argument may be absent.
    if (call.parser.isSet(QStringLiteral("search"))) {
        if (call.parser.isSet(QStringLiteral("index"))) {
            throw CliFailure(kUsage,
                             "--index picks among the accounts of one name; give it a "
                             "NAME, not --search.");
        }
        return {OneFound(session, call.parser.value(QStringLiteral("search")))};
    }
    const QString name = call.arguments.at(0);
    std::vector<AccountPlace> places = PlacesNamed(session, name);
    // With this throw, every list Named returns holds at least one place.
    if (places.empty()) {
        throw CliFailure(
            kUsage,
            ("No account is named " + Quoted(ForOutput(STDERR_FILENO, name)) + ".").toStdString());
    }
    const std::optional<int> index = IndexOption(call);
    if (!index) {
        return places;
    }
    // IndexOption has already refused numbers below 1, so the cast to an unsigned type cannot
    // wrap.
    if (static_cast<std::size_t>(*index) > places.size()) {
        throw CliFailure(kUsage, QStringLiteral("--index %1: %2 accounts are named %3.")
                                     .arg(*index)
                                     .arg(places.size())
                                     .arg(Quoted(ForOutput(STDERR_FILENO, name)))
                                     .toStdString());
    }
    // The index counts from 1 and the vector from 0: with two accounts of the name, --index 2
    // gives places[1], and --index 3 was refused above.
    return {places[static_cast<std::size_t>(*index - 1)]};
}

// The one record a name stands for; several without --index are listed, numbered, and refused.
AccountPlace OneNamed(const StoreSession& session, const Invocation& call) {
    std::vector<AccountPlace> places = Named(session, call);
    // Both --search and --index make Named return a single place, so the listing below is reached
    // only by a plain NAME, and arguments.at(0) is there for the message.
    if (places.size() == 1) {
        return std::move(places.front());
    }
    for (std::size_t i = 0; i < places.size(); ++i) {
        // A place holds no account text, so each record is looked up again for it. The number
        // shown is i + 1 over the same order Named picks from: the line "3." is the record that
        // --index 3 selects.
        const AccountFields fields = session.Find(places[i]);
        Say(QStringLiteral("%1. %2 (account %3)")
                .arg(i + 1)
                .arg(ShownErr(fields.name.str()), Quoted(ShownErr(fields.account.str()))));
    }
    throw CliFailure(kUsage, QStringLiteral("%1 accounts are named %2: pick one with --index N.")
                                 .arg(places.size())
                                 .arg(Quoted(ForOutput(STDERR_FILENO, call.arguments.at(0))))
                                 .toStdString());
}

}  // namespace orvane::cli
