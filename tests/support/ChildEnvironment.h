// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a test hands execve for a program it starts.
#include <string>
#include <vector>

namespace orvane::test {

// This process's environment with extra's "NAME=value" entries in place of any of the same name.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra);

// The null-terminated pointers execve takes; they point into texts, which must outlive them.
std::vector<char*> ExecPointers(std::vector<std::string>& texts);

}  // namespace orvane::test
