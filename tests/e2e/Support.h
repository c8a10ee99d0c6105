// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Desktop.h"
#include "Process.h"
#include "StoreOracle.h"
#include "tests/support/Files.h"

// Small helpers the end-to-end tests share.
namespace orvane::e2e {

// The titles of the program's windows, by which the suite finds them.
inline constexpr const char* kMain = "Orvane v2.0";
inline constexpr const char* kPasswordDialog = "Database Password";
// The first password is typed twice: the second time into this one.
inline constexpr const char* kConfirmPasswordDialog = "Confirm Database Password";
inline constexpr const char* kEntryDialog = "Add new account";
inline constexpr const char* kInfoDialog = "Info:";
inline constexpr const char* kMessage = "Orvane";
inline constexpr const char* kConfirm = "Confirm";
inline constexpr const char* kBackupDialog = "Backup database to:";
inline constexpr const char* kRestoreDialog = "Select backup file:";
inline constexpr const char* kAbout = "About";

// The value of an environment variable, or fallback when it is unset or empty.
inline std::string FromEnvironment(const char* name, const std::string& fallback = {}) {
    const char* const value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// Polls check every 100 ms until it holds (true) or timeout has passed (false).
inline bool Eventually(const std::function<bool()>& check, const milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!check()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(100));
    }
    return true;
}

// Every file below folder, by its path there, in order.
inline std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_directory()) {
            files.push_back(std::filesystem::relative(entry.path(), folder).string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Waits until the record file at path unpacks, under password's key text (the oracle's), to
// exactly expected; false when it does not within timeout.
inline bool StoreHolds(const std::string& path, const std::vector<test::ReferenceAccount>& expected,
                       const std::string& password, const milliseconds timeout) {
    const std::string keyText = test::ReferenceKeyText(password);
    return Eventually(
        [&] {
            const std::optional<std::string> store = test::TryReadBytes(path);
            return store && test::ReferenceUnpackStore(*store, keyText) == expected;
        },
        timeout);
}

// Types an account into the entry dialog that has the focus, its Name box first.
inline void TypeAccount(Desktop& desk, const test::ReferenceAccount& account) {
    desk.Type(account.name);
    desk.Keys({"Tab"});
    desk.Type(account.account);
    desk.Keys({"Tab"});
    desk.Type(account.password);
}

}  // namespace orvane::e2e
