// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "StoreOracle.h"
#include "store/StoreSession.h"

// The verbs of the store session that write, listed once for every table that must run each of
// them (the crash points, a key changed by another run): a verb added here is run by all of
// them, and each table says by the verb's name what it expects of it.
namespace orvane::test {

// What a verb works on: a record of the store at its place, a backup to restore from, where a
// backup goes, the new master password.
struct VerbInputs {
    std::uint64_t record = 0;
    std::string name;  // that record's name
    std::string backupSource;
    std::string backupTarget;
    std::string newPassword;
    std::string mergeCopy;     // a copy of the store holding kVerbMerged and a record of it
    std::string copyPassword;  // the master password that copy was made with
};

// The accounts the verbs write.
inline const ReferenceAccount kVerbAdded = {"Zeta", "z", "pz"};
inline const ReferenceAccount kVerbEdited = {"Edited", "e", "pe"};
inline const ReferenceAccount kVerbImported = {"Imported", "i", "pi"};
inline const ReferenceAccount kVerbMerged = {"Merged", "m", "pm"};

struct WritingVerb {
    const char* name;
    bool sealsUnderKey;  // writes accounts under the key in force (every verb but backup)
    std::function<void(StoreSession&, const VerbInputs&)> run;
};

inline const std::vector<WritingVerb>& WritingVerbs() {
    static const std::vector<WritingVerb> verbs = {
        {"add", true,
         [](StoreSession& s, const VerbInputs&) {
             s.Add(kVerbAdded.name, kVerbAdded.account, kVerbAdded.password);
         }},
        {"edit", true,
         [](StoreSession& s, const VerbInputs& in) {
             s.Edit({in.record, SecretText(in.name)}, kVerbEdited.name, kVerbEdited.account,
                    kVerbEdited.password);
         }},
        {"delete", true,
         [](StoreSession& s, const VerbInputs& in) {
             s.Delete({in.record, SecretText(in.name)});
         }},
        {"restore", true,
         [](StoreSession& s, const VerbInputs& in) {
             s.Restore(in.backupSource, [](const StoreSession::RestoreQuestion&) { return true; });
         }},
        {"change of master password", true,
         [](StoreSession& s, const VerbInputs& in) {
             const PasswordPrompt answer = [password = in.newPassword] {
                 return std::optional(SecretText(password));
             };
             s.ChangeMasterPassword(answer, answer);
         }},
        {"import", true,
         [](StoreSession& s, const VerbInputs&) {
             s.AddAll({{SecretText(kVerbImported.name), SecretText(kVerbImported.account),
                        SecretText(kVerbImported.password)}});
         }},
        {"merge", true,
         [](StoreSession& s, const VerbInputs& in) {
             s.Merge({in.mergeCopy}, [password = in.copyPassword](const std::string&) {
                 return std::optional(SecretText(password));
             });
         }},
        {"backup", false, [](StoreSession& s, const VerbInputs& in) { s.Backup(in.backupTarget); }},
    };
    return verbs;
}

}  // namespace orvane::test
