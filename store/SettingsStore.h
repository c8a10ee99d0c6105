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

// What Qt leaves beside the real store's file when a run is killed while writing it: its lock
// file ("pro.conf.lock") and its temporary files ("pro.conf.XXXXXX"), as paths, sorted. Runs of
// the program for other stores share that file: while a living process holds the lock file,
// nothing counts. Reads only.
std::vector<std::string> SettingsLeftovers();
// Removes them, holding Qt's own lock of the file meanwhile; nothing while a living process
// holds it. Throws the file error of a file that cannot be removed.
void RemoveSettingsLeftovers();

}  // namespace orvane
