// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/AccountStore.h"
#include "store/SecretText.h"
#include "store/SettingsStore.h"
#include "store/SignIn.h"

namespace orvane {

// One field of one record: its place in the file and which of the three slots.
struct FieldPlace {
    std::uint64_t record = 0;
    int field = 0;  // 0 name, 1 account, 2 password
};

// Records that carry one name.
struct SameNamed {
    SecretText name;
    std::vector<std::uint64_t> records;
};

// What a reading of the whole store found; nothing of it changes the store or the settings.
struct StoreReport {
    bool storeExists = false;
    std::uint64_t records = 0;          // whole records
    std::uint64_t trailingBytes = 0;    // bytes after the last whole record
    std::vector<FieldPlace> notBase64;  // a slot whose text is not Base64 of a field that fits
    std::vector<FieldPlace> notText;    // a field that unseals to bytes no typed text holds
    std::vector<SameNamed> sameNamed;   // in the order of their first record
    // The change mark "hey.key" of a change of master password that did not end, and the
    // "hey.sde" beside it: the next sign-in settles them.
    std::vector<std::string> strayFiles;
    // Paths of what killed runs left (Leftovers.h, SettingsLeftovers): the next run that holds
    // the store's lock removes them; they are no damage.
    std::vector<std::string> leftovers;
    VerifierState verifier = VerifierState::Missing;

    // The store cannot be read whole: every command that reads it stops somewhere.
    bool Unreadable() const { return trailingBytes != 0 || !notBase64.empty(); }
    // Nothing to report but same-named records, which the windows make on purpose, and
    // leftovers.
    bool AllWell() const {
        return !Unreadable() && notText.empty() && strayFiles.empty() &&
               verifier == VerifierState::Matches;
    }
};

// The words for a field's slot: "name", "account", "password".
const char* FieldWord(int field);

// Reads every record of store under keyText, and looks for the files a rewrite leaves behind,
// without changing anything. The verifier is left as Missing: JudgeVerifier tells it; the
// settings file's leftovers are not looked for. Throws the file error of a store that cannot
// be opened or read, and NotRegularFile for one that is a pipe, a device or a folder, which is
// never read.
StoreReport CheckStore(const AccountStore& store, const std::string& keyText);

}  // namespace orvane
