// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCommandLineOption>
#include <QJsonArray>
#include <QJsonObject>
#include <cmath>
#include <optional>

#include "cli/CommandSession.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Output.h"
#include "cli/Terminal.h"
#include "front/BreachList.h"
#include "front/PasswordHealth.h"

namespace orvane::cli {

namespace {

// Reports the accounts whose passwords are reused, weak, empty or found in a breach list. The
// checking itself is left to CheckPasswordHealth, which gives back one report; the code here opens
// the list, signs in, and turns that report into lines of text or a single JSON object. Both forms
// keep the order of the report's findings and close with its sums. The exit status depends on
// whether there are findings, not on the form chosen.
QList<QCommandLineOption> ReportOptions() {
    return {{QStringLiteral("hibp"),
             QStringLiteral("Looks every password up in an offline Have I Been Pwned list: the "
                            "SHA-1 file ordered by hash, or the folder of range files."),
             QStringLiteral("FILE")},
            {QStringLiteral("json"),
             QStringLiteral("Prints a JSON object: the findings, worst first, and the sums.")}};
}

// Serves both a finding's own account and the entries of sharedWith, so a reader of the JSON meets
// one shape. The index is needed because names repeat.
QJsonObject AccountJson(const HealthAccount& account) {
    return {{QStringLiteral("name"), Shown(account.name.str())},
            {QStringLiteral("index"), account.index}};
}

// Each finding becomes its account object plus "problem" and at most one key that depends on the
// problem. With no findings the array is empty, but the sums are still printed.
void ReportJson(const HealthReport& report) {
    QJsonArray findings;
    for (const HealthFinding& finding : report.findings) {
        QJsonObject one = AccountJson(finding.account);
        one.insert(QStringLiteral("problem"), QLatin1String(HealthProblemWord(finding.problem)));
        switch (finding.problem) {
            case HealthProblem::Breached:
                one.insert(QStringLiteral("seen"), static_cast<qint64>(finding.seen));
                break;
            case HealthProblem::Weak:
                // Rounded to a whole number: an estimate of 39.6 is printed as 40. The cast is
                // needed because QJsonValue has no constructor for the long that lround returns.
                one.insert(QStringLiteral("bits"), static_cast<qint64>(std::lround(finding.bits)));
                break;
            case HealthProblem::Reused: {
                QJsonArray others;
                for (const HealthAccount& other : *finding.sharing) {
                    // The group includes the finding's own account, so it is left out here: in a
                    // group of three, sharedWith names two. Records are compared, not names, since
                    // two accounts of one name may share a password.
                    if (other.record != finding.account.record) {
                        others.push_back(AccountJson(other));
                    }
                }
                one.insert(QStringLiteral("sharedWith"), others);
                break;
            }
            // The problem word says it all; no further key is added.
            case HealthProblem::Empty:
                break;
        }
        findings.push_back(one);
    }
    PrintJson(
        QJsonObject{{QStringLiteral("findings"), findings},
                    {QStringLiteral("reused"), static_cast<qint64>(report.reusedPasswords)},
                    {QStringLiteral("reusedAccounts"), static_cast<qint64>(report.reusedAccounts)},
                    {QStringLiteral("weak"), static_cast<qint64>(report.weak)},
                    {QStringLiteral("breached"), static_cast<qint64>(report.breached)}});
}

int Report(const Invocation& call) {
    // The breach list is opened (or refused) before the password is asked for.
    std::optional<BreachList> breaches;
    if (call.parser.isSet(QStringLiteral("hibp"))) {
        breaches.emplace(LocalPath(call.parser.value(QStringLiteral("hibp"))));
    }
    StoreSession* const session = SignedInSession(call);
    // Without --hibp the pointer is null and there is no list to look passwords up in.
    const HealthReport report = CheckPasswordHealth(*session, breaches ? &*breaches : nullptr);
    if (call.parser.isSet(QStringLiteral("json"))) {
        ReportJson(report);
    } else {
        for (const HealthFinding& finding : report.findings) {
            // The whole line goes through ForOutput, since the caption is built from the finding's
            // account and a terminal must get control characters escaped.
            Out(ForOutput(STDOUT_FILENO, HealthAccountCaption(finding.account) +
                                             QStringLiteral(": ") + HealthProblemText(finding) +
                                             QStringLiteral(" (") + HealthSeverityText(finding) +
                                             QLatin1Char(')')));
        }
        Out(HealthSummary(report));
    }
    // Findings end the command with status 1, as the help text says, so a script can test for them
    // without reading the output.
    return report.findings.empty() ? kOk : kUsage;
}

}  // namespace

QList<CommandSpec> ReportCommands() {
    return {
        {"report", "[--hibp FILE] [--json]",
         "Lists the accounts whose password is reused, weak or breached, worst first.",
         "Reused: several accounts share the password (they are named, [N] telling apart "
         "accounts of one name as --index does). Weak: zxcvbn estimates fewer than 40 bits; "
         "empty passwords are named as such and counted as weak. Breached: the password is in "
         "the offline Have I Been Pwned list given with --hibp (downloaded by the user; nothing "
         "leaves this machine), with how often it was seen. The last line sums up. Status 0 when "
         "nothing was found, 1 when something was.",
         ReportOptions, Report, 0},
    };
}

}  // namespace orvane::cli
