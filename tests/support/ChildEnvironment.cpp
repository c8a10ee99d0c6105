// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ChildEnvironment.h"

// Prepares what execve needs in two steps: the merged entries are first built as strings the
// caller owns, then pointers are taken into them, so the strings must not change between that and
// the call.
extern char** environ;

namespace orvane::test {

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra) {
    const auto nameOf = [](const std::string& entry) {
        // "PATH=/bin" gives "PATH="; with no "=", npos + 1 wraps to 0 and the name is empty.
        return entry.substr(0, entry.find('=') + 1);
    };
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        for (const std::string& added : extra) {
            replaced = replaced || nameOf(added) == nameOf(text);
        }
        if (!replaced) {
            env.push_back(text);
        }
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

std::vector<char*> ExecPointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace orvane::test
