// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/Nobody.h"

#include <grp.h>
#include <unistd.h>

#include "tests/support/Child.h"

namespace orvane::test {

// Gives up root in a fixed order, groups before user, because a process that is no longer root may
// not change its groups. AsNobody does this in a child, so the caller keeps its own rights.
bool BecomeNobody() {
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

std::string AsNobody(const std::function<std::string()>& action) {
    return InChild(
        [&action] { return BecomeNobody() ? action() : std::string("could not become nobody"); });
}

}  // namespace orvane::test
