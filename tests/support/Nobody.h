// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The unprivileged user "nobody", for file modes that root would ignore.
#include <sys/types.h>

#include <functional>
#include <string>

namespace orvane::test {

// The user and group "nobody".
inline constexpr uid_t kNobody = 65534;

// Makes this process "nobody" (no supplementary groups, group and user 65534); only root can.
// True when it did. For a forked child, before it does what the user must not be root for.
bool BecomeNobody();

// Runs action in a forked child that has become "nobody" and returns what it returned there,
// or what went wrong ("could not become nobody", "no pipe", "no child").
std::string AsNobody(const std::function<std::string()>& action);

}  // namespace orvane::test
