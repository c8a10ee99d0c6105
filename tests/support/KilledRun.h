// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a run killed in the middle of its work leaves beside a store: files it made and recorded
// in the store's lock file, that no later step of its own removed.
#include <string>
#include <vector>

namespace orvane::test {

// In a forked child that holds the lock of folder: each of names is made (0600) and recorded as
// this program records the files it makes, then the child is killed (SIGKILL). Returns the
// paths made, sorted; fails the test when the child could not hold the lock.
std::vector<std::string> LeaveAsKilledRun(const std::string& folder,
                                          const std::vector<std::string>& names);

}  // namespace orvane::test
