// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/AccountStore.h"
#include "store/SecretText.h"
#include "store/StoreErrors.h"

// Merging copies of one store that were changed apart (on two machines, say). Under one key text
// sealing is deterministic: an account unchanged in two copies is the same record, byte for byte,
// and a changed password shows as equal name and account slots with another password slot. So
// records are matched by their bytes (the slots' lengths and texts), never by their names, which
// may repeat.
namespace orvane {

// One account (a name and an account) that the merge left with several passwords.
struct AccountVersions {
    SecretText name;
    SecretText account;
    std::size_t versions = 0;  // the different passwords it has
    // Each of its records as orvane-cli rm --index picks it: the Nth record of that name in file
    // order, from 1.
    std::vector<std::uint64_t> indexes;
};

// What one copy gave.
struct MergedCopy {
    std::string path;
    std::uint64_t accounts = 0;  // its records
    std::uint64_t added = 0;     // of them, the ones the store lacked
    bool resealed = false;       // made under another master password, re-sealed on the way in
};

struct MergeOutcome {
    enum class Result {
        Merged,          // the store has the copies' accounts (or would have, on a dry run)
        NothingToMerge,  // every account of the copies is in the store already
        Declined,        // the user declined, or gave no password for a copy: nothing changed
    };
    Result result = Result::NothingToMerge;
    bool written = false;             // false on a dry run, and whenever nothing was to be added
    std::uint64_t storeAccounts = 0;  // the store's records before the merge
    std::uint64_t added = 0;
    std::vector<MergedCopy> copies;
    // Accounts that now have several versions, where at least one came in by the merge.
    std::vector<AccountVersions> versions;
};

// The three-way merge of a file kept in git: what the common ancestor, this side and the other
// side hold.
struct ThreeWayOutcome {
    enum class Result {
        Merged,      // ours now holds the merge
        KeysDiffer,  // the copies are sealed under different master passwords: ours unchanged
        NoPassword,  // no master password was given: ours unchanged
    };
    Result result = Result::Merged;
    std::uint64_t accounts = 0;  // the merged file's records
    std::uint64_t taken = 0;     // records of theirs that ours lacked
    std::uint64_t dropped = 0;   // records of ours that theirs deleted or changed
    std::vector<AccountVersions> versions;
};

inline constexpr const char* kMergeWithStoreMessage =
    "The account store cannot be merged with itself";

// The password given for a copy that does not open under the current one does not open it
// either; nothing was merged.
class CopyPasswordWrong : public Error {
public:
    explicit CopyPasswordWrong(const std::string& path)
        : Error("The accounts of " + path +
                " do not open with that password either. Nothing was merged."),
          path_(path) {}
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Asks for the master password a copy of the store was made with; nothing when none is given.
using CopyPasswordPrompt = std::function<std::optional<SecretText>(const std::string& path)>;

// The union of the store in folder's store and the copies at copyPaths, as StoreSession::Merge
// tells; keyText is the one in force.
MergeOutcome MergeCopies(AccountStore& store, const std::string& keyText,
                         const std::vector<std::string>& copyPaths,
                         const CopyPasswordPrompt& askCopyPassword, bool dryRun);

// The three-way merge into oursPath, as StoreSession::MergeThreeWay tells.
ThreeWayOutcome MergeThreeWay(const std::string& basePath, const std::string& oursPath,
                              const std::string& theirsPath, const std::string& keyText);

// The copies a sync tool made of the store "data.dat" in folder when two machines changed it
// before they met, found by their names: Syncthing's "data.sync-conflict-20270104-121500-
// ABCDEFG.dat", Nextcloud's "data (conflicted copy 2027-01-04 121500).dat" and Dropbox's
// "data (Ann's conflicted copy 2027-01-04).dat". Regular files only, sorted by path.
std::vector<std::string> FindConflictCopies(const std::string& folder);
bool IsConflictCopyName(const std::string& fileName);

}  // namespace orvane
