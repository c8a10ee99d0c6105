// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/Settings.h"

#include <stdlib.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace orvane::test {

namespace {

// Points the settings folder at a temporary one, and wraps a settings store so that a test can log
// and fail its operations. Each FaultySettings method first goes through Step, which appends to
// the shared log and asks the rule, and reaches the store below only if the rule lets it pass. The
// rules decide from that log alone, so they keep counting across stores made over the same
// SettingsFaults.
constexpr const char* kConfigVariable = "XDG_CONFIG_HOME";

// Copies the value, since a later setenv may invalidate the pointer from getenv. A variable set to
// nothing stays distinct from an unset one, which lets ConfigHome restore either state.
std::optional<std::string> Variable(const char* name) {
    const char* const value = ::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

ConfigHome::ConfigHome(const std::filesystem::path& parent)
    : previous_(Variable(kConfigVariable)), folder_("orvane-config", parent) {
    ::setenv(kConfigVariable, folder_.path().c_str(), 1);
}

// The variable is put back before folder_ is destroyed, so it doesn't name a removed folder.
ConfigHome::~ConfigHome() {
    if (previous_) {
        ::setenv(kConfigVariable, previous_->c_str(), 1);
    } else {
        ::unsetenv(kConfigVariable);
    }
}

std::string SettingsFilePath(const std::string& configHome) {
    const std::string home =
        configHome.empty() ? Variable(kConfigVariable).value_or("") : configHome;
    if (home.empty()) {
        throw std::runtime_error("no settings folder: XDG_CONFIG_HOME is not set");
    }
    return home + "/tovik/pro.conf";
}

const char* OpName(const SettingsOp op) {
    switch (op) {
        case SettingsOp::KeyExists:
            return "KeyExists";
        case SettingsOp::OpenKey:
            return "OpenKey";
        case SettingsOp::OpenOrCreateKey:
            return "OpenKey (create)";
        case SettingsOp::ValueExists:
            return "ValueExists";
        case SettingsOp::ReadText:
            return "ReadText";
        case SettingsOp::WriteText:
            return "WriteText";
    }
    return "?";
}

int SettingsFaults::Count(const SettingsOp op) const {
    return static_cast<int>(std::count(done.begin(), done.end(), op));
}

// The log already holds the current operation, so its size is that operation's number: FailAt(3)
// lets two pass, fails the third, and lets the fourth through at size 4.
SettingsFaults::Rule FailAt(const int n) {
    return [n](const SettingsFaults& faults, const std::string&) {
        return static_cast<int>(faults.done.size()) == n;
    };
}

// Checking the last entry spares reads made after the limit is reached. With n = 2, the sequence
// write, read, write, read fails only at the second write.
SettingsFaults::Rule FailWritesFrom(const int n) {
    return [n](const SettingsFaults& faults, const std::string&) {
        return faults.done.back() == SettingsOp::WriteText &&
               faults.Count(SettingsOp::WriteText) >= n;
    };
}

FaultySettings::FaultySettings(SettingsFaults& faults, std::unique_ptr<SettingsStore> below)
    : faults_(faults), below_(std::move(below)) {}

bool FaultySettings::KeyExists() {
    Step(SettingsOp::KeyExists);
    return below_->KeyExists();
}

void FaultySettings::OpenKey(const bool mayCreate) {
    Step(mayCreate ? SettingsOp::OpenOrCreateKey : SettingsOp::OpenKey);
    below_->OpenKey(mayCreate);
}

bool FaultySettings::ValueExists(const std::string& name) {
    Step(SettingsOp::ValueExists);
    return below_->ValueExists(name);
}

std::string FaultySettings::ReadText(const std::string& name) {
    Step(SettingsOp::ReadText);
    return below_->ReadText(name);
}

void FaultySettings::WriteText(const std::string& name, const std::string& text) {
    Step(SettingsOp::WriteText, text);
    below_->WriteText(name, text);
}

// Logging comes first because the rules count the current operation and look at the last entry.
// The throw comes before the call to the store below, so a refused write changes nothing there.
void FaultySettings::Step(const SettingsOp op, const std::string& text) {
    faults_.done.push_back(op);
    if (faults_.fails && faults_.fails(faults_, text)) {
        throw SettingsError(std::string(OpName(op)) + " refused by the test");
    }
}

// The maker and its stores hold faults by reference, so it must outlive them all.
std::function<std::unique_ptr<SettingsStore>()> FaultySettingsMaker(SettingsFaults& faults) {
    return [&faults] { return std::make_unique<FaultySettings>(faults); };
}

}  // namespace orvane::test
