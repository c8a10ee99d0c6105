// SPDX-License-Identifier: GPL-3.0-or-later
#include "front/PasswordHealth.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <span>

#include "front/BreachList.h"
#include "front/Charset.h"
#include "front/ListCollation.h"
#include "front/PasswordStrength.h"

namespace orvane {

namespace {

// Reads the accounts of a session, finds those whose password is empty, reused, weak or breached,
// and puts the findings into words. CheckPasswordHealth copies each account into an Entry and from
// then on works with indexes into that vector, so its order must stay as read. Sorting the indexes
// by password brings equal passwords together; each such group is judged once and gives findings
// for each of its accounts, which are sorted by severity at the end. The text functions read only
// the field that belongs to a finding's problem: seen, sharing or bits.
struct Entry {
    HealthAccount account;
    SecretText password;
    std::size_t listPlace = 0;
};

// The order of problems in the report, lowest first, kept apart from the order in which the
// enumeration declares them.
int Rank(const HealthProblem problem) {
    switch (problem) {
        case HealthProblem::Breached:
            return 0;
        case HealthProblem::Empty:
            return 1;
        case HealthProblem::Reused:
            return 2;
        case HealthProblem::Weak:
            return 3;
    }
    return 4;
}

}  // namespace

HealthReport CheckPasswordHealth(const StoreSession& session, const BreachList* const breaches) {
    std::vector<Entry> entries;
    std::map<std::string, int> named;
    session.ReadAccounts([&](const std::uint64_t record, const AccountFields& fields) {
        // The counter is raised as the account is read, so accounts of one name are numbered 1, 2,
        // 3 in reading order.
        Entry entry{{fields.name, record, ++named[fields.name.str()]}, fields.password};
        entries.push_back(std::move(entry));
    });
    // Needs a pass of its own: whether a name repeats is known only after the last account, and
    // the first of two namesakes must be marked as well.
    for (Entry& entry : entries) {
        entry.account.nameRepeats = named[entry.account.name.str()] > 1;
    }
    const std::vector<std::size_t> listOrder = ListOrder(entries.size(), [&](const std::size_t i) {
        return FromWindows1252(entries[i].account.name.str());
    });
    // Turns the order around, from "which entry is at this place" to "which place has this entry":
    // the order {2, 0, 1} gives entry 2 place 0, entry 0 place 1 and entry 1 place 2.
    for (std::size_t place = 0; place < listOrder.size(); ++place) {
        entries[listOrder[place]].listPlace = place;
    }

    // The accounts grouped by password (equal passwords side by side, in the list's order).
    std::vector<std::size_t> byPassword(entries.size());
    std::iota(byPassword.begin(), byPassword.end(), std::size_t{0});
    std::sort(byPassword.begin(), byPassword.end(), [&](const std::size_t a, const std::size_t b) {
        const int order = entries[a].password.str().compare(entries[b].password.str());
        return order != 0 ? order < 0 : entries[a].listPlace < entries[b].listPlace;
    });

    HealthReport report;
    // The reference returned is good only until the next finding is added, as the vector may move;
    // callers set their one extra field at once.
    const auto add = [&](const Entry& entry, const HealthProblem problem) -> HealthFinding& {
        HealthFinding finding;
        finding.account = entry.account;
        finding.problem = problem;
        report.findings.push_back(std::move(finding));
        return report.findings.back();
    };
    for (std::size_t first = 0; first < byPassword.size();) {
        std::size_t last = first + 1;
        const std::string& password = entries[byPassword[first]].password.str();
        while (last < byPassword.size() && entries[byPassword[last]].password.str() == password) {
            ++last;
        }
        const std::span<const std::size_t> group(byPassword.data() + first, last - first);
        // Moved on before the group is handled, so that the continue for empty passwords cannot
        // repeat the same group.
        first = last;
        if (password.empty()) {
            for (const std::size_t i : group) {
                add(entries[i], HealthProblem::Empty);
            }
            // Empty passwords are counted as weak although their findings say Empty, and they
            // leave the loop before the reuse count, however many accounts have one.
            report.weak += group.size();
            continue;
        }
        // Each distinct password is estimated and looked up once.
        const double bits = StrengthBits(password);
        // Without a breach list the count is 0, so no account is reported as breached.
        const std::uint64_t seen =
            breaches != nullptr ? breaches->CountPassword(PasswordUtf8(password).str()) : 0;
        std::shared_ptr<std::vector<HealthAccount>> sharing;
        if (group.size() > 1) {
            // One list serves all findings of the group. It names every account in it, the
            // finding's own included, so its size is the number of accounts sharing the password.
            sharing = std::make_shared<std::vector<HealthAccount>>();
            for (const std::size_t i : group) {
                sharing->push_back(entries[i].account);
            }
            ++report.reusedPasswords;
            report.reusedAccounts += group.size();
        }
        // The three tests are independent: one account can get up to three findings, and its
        // password can count in several totals of the report.
        for (const std::size_t i : group) {
            if (seen > 0) {
                add(entries[i], HealthProblem::Breached).seen = seen;
            }
            if (sharing) {
                add(entries[i], HealthProblem::Reused).sharing = sharing;
            }
            if (bits < kWeakBelowBits) {
                add(entries[i], HealthProblem::Weak).bits = bits;
            }
        }
        if (seen > 0) {
            report.breached += group.size();
        }
        if (bits < kWeakBelowBits) {
            report.weak += group.size();
        }
    }

    // Findings carry the account but not its place in the list, so the place is looked up by
    // record number when they are sorted.
    std::map<std::uint64_t, std::size_t> listPlaceOf;
    for (const Entry& entry : entries) {
        listPlaceOf[entry.account.record] = entry.listPlace;
    }
    std::stable_sort(
        report.findings.begin(), report.findings.end(),
        [&](const HealthFinding& a, const HealthFinding& b) {
            if (a.problem != b.problem) {
                return Rank(a.problem) < Rank(b.problem);
            }
            if (a.problem == HealthProblem::Breached && a.seen != b.seen) {
                return a.seen > b.seen;
            }
            // Both findings have the same problem by now, so both have a sharing list to follow;
            // the larger group comes first.
            if (a.problem == HealthProblem::Reused && a.sharing->size() != b.sharing->size()) {
                return a.sharing->size() > b.sharing->size();
            }
            if (a.problem == HealthProblem::Weak && a.bits != b.bits) {
                return a.bits < b.bits;
            }
            // The last tie-break is the place in the account list, so findings of equal severity
            // appear in the order the user sees there.
            return listPlaceOf[a.account.record] < listPlaceOf[b.account.record];
        });
    return report;
}

QString HealthAccountCaption(const HealthAccount& account) {
    const QString name = FromWindows1252(account.name.str());
    return account.nameRepeats ? QStringLiteral("%1 [%2]").arg(name).arg(account.index) : name;
}

QString HealthProblemText(const HealthFinding& finding) {
    switch (finding.problem) {
        case HealthProblem::Breached:
            return QStringLiteral("breached");
        case HealthProblem::Empty:
            return QStringLiteral("empty password");
        case HealthProblem::Weak:
            return QStringLiteral("weak");
        case HealthProblem::Reused:
            break;
    }
    QStringList others;
    for (const HealthAccount& other : *finding.sharing) {
        // Compared by record, not by name, since another account of the same name must still be
        // listed.
        if (other.record != finding.account.record) {
            others += HealthAccountCaption(other);
        }
    }
    return QStringLiteral("reused with ") + others.join(QStringLiteral(", "));
}

QString HealthSeverityText(const HealthFinding& finding) {
    switch (finding.problem) {
        case HealthProblem::Breached:
            return finding.seen == 1 ? QStringLiteral("seen once")
                                     : QStringLiteral("seen %1 times").arg(finding.seen);
        case HealthProblem::Empty:
            return QStringLiteral("guessed at once");
        case HealthProblem::Reused:
            return QStringLiteral("%1 accounts").arg(finding.sharing->size());
        case HealthProblem::Weak:
            break;
    }
    // Only Weak findings get here, the one kind whose bits were filled in; 35.6 shows as "about 36
    // bits".
    return QStringLiteral("about %1 bits").arg(static_cast<long long>(std::lround(finding.bits)));
}

const char* HealthProblemWord(const HealthProblem problem) {
    switch (problem) {
        case HealthProblem::Breached:
            return "breached";
        case HealthProblem::Empty:
            return "empty";
        case HealthProblem::Reused:
            return "reused";
        case HealthProblem::Weak:
            break;
    }
    return "weak";
}

// The four figures can overlap and do not add up to a number of accounts; the first counts
// distinct passwords, the others accounts.
QString HealthSummary(const HealthReport& report) {
    return QStringLiteral("%1 reused (%2 accounts), %3 weak, %4 breached")
        .arg(report.reusedPasswords)
        .arg(report.reusedAccounts)
        .arg(report.weak)
        .arg(report.breached);
}

}  // namespace orvane
