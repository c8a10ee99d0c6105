// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "crypto/Error.h"

namespace orvane {

// The value of the settings store that holds the verifier.
inline constexpr const char* kVerifierValueName = "Butt";

// Raised by a settings-store operation that failed.
class SettingsError : public Error {
public:
    using Error::Error;
};

// The per-user settings store that keeps the verifier ("tovik"/"pro", value "Butt").
// Every operation reports a failure by throwing SettingsError.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual bool KeyExists() = 0;
    virtual void OpenKey(bool mayCreate) = 0;
    virtual bool ValueExists(const std::string& name) = 0;
    virtual std::string ReadText(const std::string& name) = 0;
    virtual void WriteText(const std::string& name, const std::string& text) = 0;
};

// The value of the settings store that says after how many seconds without input the windows
// lock; absent, or not a whole number of seconds, it is kDefaultLockAfterSeconds; 0 is never.
inline constexpr const char* kLockAfterValueName = "LockAfter";
inline constexpr std::uint32_t kDefaultLockAfterSeconds = 300;
// Reads it from settings; reads only. A store that cannot be read gives the default too: a fault
// must not turn the lock off.
std::uint32_t LockAfterSeconds(SettingsStore& settings);

// The real store: QSettings(NativeFormat, UserScope, "tovik", "pro").
std::unique_ptr<SettingsStore> MakeQtSettingsStore();

// The file the real store reads and writes ("pro.conf"), named without making one.
std::string SettingsFilePath();

// What Qt leaves beside the real store's file when a run is killed while writing it and that
// is demonstrably Qt's: its lock file ("pro.conf.lock") of a holder that no longer runs. Runs of
// the program for other stores share that file: while a living process holds the lock file,
// nothing counts. Reads only. Files named like Qt's temporaries ("pro.conf.XXXXXX") are never
// taken for leftovers: nothing tells them from a copy the user made.
std::vector<std::string> SettingsLeftovers();
// Removes a stale lock file, by taking Qt's own lock of the file; nothing while a living process
// holds it.
void RemoveSettingsLeftovers();

}  // namespace orvane
