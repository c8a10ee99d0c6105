// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "store/SecretText.h"
#include "store/StoreSession.h"

// Which passwords need changing: those several accounts share, the weak and the empty ones,
// and those an offline breach list holds. Found once here for both front ends.
namespace orvane {

class BreachList;

// One account as the user finds it: its name, and, where several accounts carry that name, its
// place among them in file order (the number orvane-cli's --index takes).
struct HealthAccount {
    SecretText name;           // stored bytes
    std::uint64_t record = 0;  // its place in the file
    int index = 1;             // among the accounts of its name, from 1
    bool nameRepeats = false;  // another account carries the same name
};

enum class HealthProblem { Breached, Empty, Reused, Weak };

struct HealthFinding {
    HealthAccount account;
    HealthProblem problem = HealthProblem::Weak;
    std::uint64_t seen = 0;  // Breached: how often the breach list saw the password
    double bits = 0;         // Weak: the strength estimate
    // Reused: every account sharing the password, this one included, in the list's order.
    std::shared_ptr<const std::vector<HealthAccount>> sharing;
};

struct HealthReport {
    std::vector<HealthFinding> findings;  // worst first
    std::size_t reusedPasswords = 0;      // passwords shared by several accounts
    std::size_t reusedAccounts = 0;       // the accounts sharing them
    std::size_t weak = 0;                 // accounts with a weak or empty password
    std::size_t breached = 0;             // accounts whose password the breach list holds
};

// Reads every account of the signed-in session and finds what is wrong with its password,
// looking each distinct password up in breaches when one is given. The passwords read are held
// in wiping buffers and gone when this returns. Worst first: breached (most seen first), empty,
// reused (most accounts first), weak (fewest bits first); then in the list's order. Throws what
// ReadAccounts and the breach list throw.
HealthReport CheckPasswordHealth(const StoreSession& session, const BreachList* breaches);

// How the report names an account: "Mail", or "Mail [2]" where several carry the name.
QString HealthAccountCaption(const HealthAccount& account);
// What is wrong: "breached", "empty password", "reused with Mail [1], Notes", "weak".
QString HealthProblemText(const HealthFinding& finding);
// How bad it is: "seen 3861493 times", "guessed at once", "3 accounts", "about 28 bits".
QString HealthSeverityText(const HealthFinding& finding);
// The one word of the problem, for JSON: "breached", "empty", "reused", "weak".
const char* HealthProblemWord(HealthProblem problem);
// "3 reused (8 accounts), 2 weak, 1 breached".
QString HealthSummary(const HealthReport& report);

}  // namespace orvane
