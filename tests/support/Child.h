// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Work done in a forked child: what the test process must not risk itself (becoming another
// user, waiting on a pipe, a file size limit).
#include <functional>
#include <string>

namespace orvane::test {

// Runs action in a forked child and returns what it returned there, or what went wrong ("no
// pipe", "no child", "killed by signal N"; nothing when action threw). With limitSeconds, the
// child is killed (SIGALRM) if it has not ended by then, so that a step that must never wait
// cannot hang the test.
std::string InChild(const std::function<std::string()>& action, unsigned limitSeconds = 0);

}  // namespace orvane::test
