// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The settings store under test: a settings folder of the tests' own, and a decorator of any
// settings store that records its operations and fails the chosen ones.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/SettingsStore.h"
#include "tests/support/Files.h"

namespace orvane::test {

// A temporary folder that is $XDG_CONFIG_HOME for the life of the object (the previous value
// comes back after it). Qt reads the variable once per process, at the first QSettings: make
// this before any. The folder lies in parent, or in the system's temporary folder.
class ConfigHome {
public:
    explicit ConfigHome(const std::filesystem::path& parent = {});
    ~ConfigHome();
    ConfigHome(const ConfigHome&) = delete;
    ConfigHome& operator=(const ConfigHome&) = delete;

    const std::string& path() const { return folder_.path(); }

private:
    std::optional<std::string> previous_;
    TempFolder folder_;
};

// The file of the real settings store under configHome, or under $XDG_CONFIG_HOME when
// configHome is empty: configHome/tovik/pro.conf.
std::string SettingsFilePath(const std::string& configHome = {});

// The operations of a SettingsStore; OpenKey with mayCreate counts as OpenOrCreateKey.
enum class SettingsOp { KeyExists, OpenKey, OpenOrCreateKey, ValueExists, ReadText, WriteText };

// "KeyExists", "OpenKey", "OpenKey (create)", "ValueExists", "ReadText", "WriteText".
const char* OpName(SettingsOp op);

// The log and the failure rule of the FaultySettings of one test. Every store made over one
// SettingsFaults shares it, so the counts go on across new starts of the program.
struct SettingsFaults {
    // Asked before each operation, once `done` holds it (last); true makes the operation throw
    // SettingsError instead of reaching the store below. text is the text of a write, else
    // empty. An empty rule fails nothing. It may also note the operation somewhere.
    using Rule = std::function<bool(const SettingsFaults& faults, const std::string& text)>;

    // How many operations of that kind are in `done`.
    int Count(SettingsOp op) const;

    Rule fails;
    std::vector<SettingsOp> done;  // every operation so far, failed ones included, in order
};

// Fails the nth operation (counted from 1 over `done`) and no other.
SettingsFaults::Rule FailAt(int n);
// Fails the nth write (counted from 1 over `done`) and every write after it.
SettingsFaults::Rule FailWritesFrom(int n);

// A settings store that passes every operation to the store below (by default the real one,
// QSettings) after logging it in faults and asking its rule whether it fails.
class FaultySettings final : public SettingsStore {
public:
    explicit FaultySettings(SettingsFaults& faults,
                            std::unique_ptr<SettingsStore> below = MakeQtSettingsStore());

    bool KeyExists() override;
    void OpenKey(bool mayCreate) override;
    bool ValueExists(const std::string& name) override;
    std::string ReadText(const std::string& name) override;
    void WriteText(const std::string& name, const std::string& text) override;

private:
    void Step(SettingsOp op, const std::string& text = {});

    SettingsFaults& faults_;
    std::unique_ptr<SettingsStore> below_;
};

// Makes a FaultySettings over the real store each time it is called, all over faults (for the
// windows, which make a store per sign-in).
std::function<std::unique_ptr<SettingsStore>()> FaultySettingsMaker(SettingsFaults& faults);

// A settings store in memory that holds one verifier and takes no writes: for a session signed in
// where the real settings file cannot be read (as "nobody") or is not wanted.
class VerifierInMemory final : public SettingsStore {
public:
    explicit VerifierInMemory(std::string verifier) : verifier_(std::move(verifier)) {}

    bool KeyExists() override { return true; }
    void OpenKey(bool) override {}
    bool ValueExists(const std::string&) override { return true; }
    std::string ReadText(const std::string&) override { return verifier_; }
    void WriteText(const std::string&, const std::string&) override {}

private:
    std::string verifier_;
};

}  // namespace orvane::test
