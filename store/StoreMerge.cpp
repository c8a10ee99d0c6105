// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/StoreMerge.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <regex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "crypto/Wipe.h"
#include "store/BackupCheck.h"
#include "store/KeyDerivation.h"
#include "store/KeyProbe.h"
#include "store/Record.h"
#include "store/RecordFile.h"
#include "store/SessionFiles.h"
#include "system/Files.h"

namespace orvane {

namespace {

// What identifies a record: each slot's length byte and text, the bytes after the text (which
// carry no meaning) left out.
std::string RecordKey(const AccountRecord& record) {
    std::string key;
    key.reserve(3 + 3 * 28);
    for (const FieldSlot* slot : {&record.name, &record.account, &record.password}) {
        key.append(reinterpret_cast<const char*>(slot->bytes), 1U + slot->bytes[0]);
    }
    return key;
}

// The three slots of a record key.
struct KeyParts {
    std::string_view name;
    std::string_view account;
    std::string_view password;
};

KeyParts SplitKey(const std::string_view key) {
    const auto take = [&key](std::size_t& at) {
        const std::size_t length = 1U + static_cast<unsigned char>(key[at]);
        const std::string_view part = key.substr(at, length);
        at += length;
        return part;
    };
    std::size_t at = 0;
    KeyParts parts;
    parts.name = take(at);
    parts.account = take(at);
    parts.password = take(at);
    return parts;
}

std::string UnpackPart(const std::string& keyText, const std::string_view part) {
    FieldSlot slot{};
    std::copy(part.begin(), part.end(), reinterpret_cast<char*>(slot.bytes));
    return UnpackField(keyText, slot);
}

// A record of a copy made under another master password, sealed under the key text in force.
AccountRecord Reseal(const AccountRecord& record, const std::string& fromKeyText,
                     const std::string& toKeyText) {
    const SecretText name(UnpackField(fromKeyText, record.name));
    const SecretText account(UnpackField(fromKeyText, record.account));
    const SecretText password(UnpackField(fromKeyText, record.password));
    return PackAccount(toKeyText, name.str(), account.str(), password.str());
}

// The records of a merged store, in order, as keys: the records every merge starts from, then
// the ones the copies add. Records are matched as multisets: a copy holding a record twice that
// the store holds once adds it once more; never is a record of the result matched twice by one
// copy.
class MergedRecords {
public:
    // A record the result keeps as it is.
    void Keep(const AccountRecord& record, const bool added = false) {
        keys_.push_back(RecordKey(record));
        added_.push_back(added);
        ++held_[keys_.back()].count;
    }
    // The next copy's records are matched afresh against everything held.
    void NextCopy() { ++copy_; }
    // True when the record is added: the result holds no record of these bytes that this copy
    // has not already matched.
    bool Offer(const AccountRecord& record) {
        const std::string key = RecordKey(record);
        const auto found = held_.find(key);
        if (found != held_.end()) {
            Held& held = found->second;
            if (held.copy != copy_) {
                held.copy = copy_;
                held.matched = 0;
            }
            if (held.matched < held.count) {
                ++held.matched;
                return false;
            }
        }
        Keep(record, true);
        Held& held = held_[keys_.back()];
        if (held.copy != copy_) {
            held.copy = copy_;
            held.matched = 0;
        }
        ++held.matched;  // the record added is this copy's from now on
        return true;
    }

    std::uint64_t size() const { return keys_.size(); }

    // The accounts (same name and account slots) with several password slots, one of them on a
    // record added, in the order their first record stands.
    std::vector<AccountVersions> NewVersions(const std::string& keyText) const {
        struct Probe {
            std::string_view password;
            bool several = false;
            bool added = false;
        };
        std::unordered_map<std::string_view, Probe> accounts;
        std::vector<std::string_view> order;
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            const KeyParts parts = SplitKey(keys_[i]);
            const std::string_view account(keys_[i].data(),
                                           parts.name.size() + parts.account.size());
            const auto [probe, first] = accounts.try_emplace(account, Probe{parts.password});
            if (first) {
                order.push_back(account);
            } else if (probe->second.password != parts.password) {
                probe->second.several = true;
            }
            probe->second.added = probe->second.added || added_[i];
        }
        // The records of those accounts, numbered among the records of their names.
        std::unordered_set<std::string_view> names;
        std::unordered_map<std::string_view, std::size_t> reported;
        std::vector<AccountVersions> versions;
        std::vector<std::unordered_set<std::string_view>> passwords;
        for (const std::string_view account : order) {
            const Probe& probe = accounts.at(account);
            if (probe.several && probe.added) {
                reported.emplace(account, versions.size());
                const std::string_view name = SplitKey(account).name;
                names.insert(name);
                AccountVersions shown;
                shown.name = SecretText(UnpackPart(keyText, name));
                shown.account = SecretText(UnpackPart(keyText, SplitKey(account).account));
                versions.push_back(std::move(shown));
                passwords.emplace_back();
            }
        }
        std::unordered_map<std::string_view, std::uint64_t> named;
        for (const std::string& key : keys_) {
            const KeyParts parts = SplitKey(key);
            if (!names.contains(parts.name)) {
                continue;
            }
            const std::uint64_t index = ++named[parts.name];
            const auto group = reported.find(
                std::string_view(key.data(), parts.name.size() + parts.account.size()));
            if (group != reported.end()) {
                versions[group->second].indexes.push_back(index);
                passwords[group->second].insert(parts.password);
            }
        }
        for (std::size_t i = 0; i < versions.size(); ++i) {
            versions[i].versions = passwords[i].size();
        }
        return versions;
    }

private:
    struct Held {
        std::uint64_t count = 0;    // records of these bytes in the result
        std::uint64_t matched = 0;  // of them, matched by the copy `copy`
        std::uint64_t copy = 0;
    };
    // A deque: the keys stay where they are, and the map's views on them stay valid.
    std::deque<std::string> keys_;
    std::vector<bool> added_;
    std::unordered_map<std::string_view, Held> held_;
    std::uint64_t copy_ = 0;
};

// One copy of the store, opened once: what is checked is what is read and merged.
struct OpenCopy {
    std::string path;
    std::unique_ptr<RecordFile> file;
    std::uint64_t records = 0;
    SecretText keyText;  // the key text it was made under, when not the one in force
    std::vector<bool> added;

    // The record as the store takes it: re-sealed when the copy is under another key text.
    AccountRecord Taken(const AccountRecord& record, const std::string& inForce) const {
        return keyText.empty() ? record : Reseal(record, keyText.str(), inForce);
    }
};

// Opens path and tells how many records it holds; an empty file holds none. A file that is not a
// store is refused (InputRefused) before anything else is read.
std::unique_ptr<RecordFile> OpenRecords(const std::string& path, std::uint64_t& records,
                                        bool& opens, const std::string& keyText) {
    auto file = std::make_unique<RecordFile>();
    file->OpenForReading(path);
    try {
        if (file->IsRegular() && file->ByteSize() == 0) {
            records = 0;
            opens = true;
            return file;
        }
        const BackupContents contents = CheckBackup(*file, keyText);
        records = contents.accounts;
        opens = contents.opensUnderKeyText;
    } catch (const NotRegularFile&) {
        throw InputRefused(path + " is not a copy of the account store: not a regular file");
    }
    return file;
}

// Whether the records of the open file read as text under keyText.
bool Opens(RecordFile& file, const std::string& keyText) {
    file.Seek(0);
    return CheckBackup(file, keyText).opensUnderKeyText;
}

}  // namespace

MergeOutcome MergeCopies(AccountStore& store, const std::string& keyText,
                         const std::vector<std::string>& copyPaths,
                         const CopyPasswordPrompt& askCopyPassword, const bool dryRun) {
    MergeOutcome outcome;
    std::vector<OpenCopy> copies;
    // Copies sync tools leave are often many, and all of one other password: each password given
    // is tried on the next copies before another is asked for.
    std::vector<SecretText> givenKeyTexts;
    for (const std::string& path : copyPaths) {
        if (store.IsStoreFile(path)) {
            throw InputRefused(kMergeWithStoreMessage);
        }
        OpenCopy copy;
        copy.path = path;
        bool opens = true;
        copy.file = OpenRecords(path, copy.records, opens, keyText);
        if (!opens) {
            for (const SecretText& given : givenKeyTexts) {
                if (Opens(*copy.file, given.str())) {
                    copy.keyText = given;
                    break;
                }
            }
        }
        if (!opens && copy.keyText.empty()) {
            const std::optional<SecretText> password =
                askCopyPassword ? askCopyPassword(path) : std::nullopt;
            if (!password) {
                outcome.result = MergeOutcome::Result::Declined;
                return outcome;
            }
            SecretText copyKeyText(MakeKeyText(password->str()));
            if (!Opens(*copy.file, copyKeyText.str())) {
                throw CopyPasswordWrong(path);
            }
            givenKeyTexts.push_back(copyKeyText);
            copy.keyText = std::move(copyKeyText);
        }
        copies.push_back(std::move(copy));
    }

    MergedRecords merged;
    if (store.StoreExists()) {
        RecordFile file;
        file.OpenForReading(store.StorePath());
        while (!file.AtEnd()) {
            merged.Keep(file.NextRecord());
        }
        file.Close();
    }
    outcome.storeAccounts = merged.size();
    for (OpenCopy& copy : copies) {
        merged.NextCopy();
        copy.file->Seek(0);
        MergedCopy told{copy.path, copy.records, 0, !copy.keyText.empty()};
        while (!copy.file->AtEnd()) {
            const bool added = merged.Offer(copy.Taken(copy.file->NextRecord(), keyText));
            copy.added.push_back(added);
            told.added += added ? 1U : 0U;
        }
        outcome.added += told.added;
        outcome.copies.push_back(std::move(told));
    }
    outcome.versions = merged.NewVersions(keyText);
    if (outcome.added == 0) {
        return outcome;
    }
    outcome.result = MergeOutcome::Result::Merged;
    if (dryRun) {
        return outcome;
    }

    // The store's records, then the ones added in the copies' order, read again from the files
    // opened at first.
    std::size_t at = 0;
    std::uint64_t next = 0;
    if (!copies.empty()) {
        copies.front().file->Seek(0);
    }
    store.CopyRecordsAppending(
        outcome.added,
        [&](std::uint64_t) {
            for (;;) {
                OpenCopy& copy = copies[at];
                if (next == copy.added.size()) {
                    ++at;
                    next = 0;
                    copies[at].file->Seek(0);
                    continue;
                }
                const AccountRecord& record = copy.file->NextRecord();
                if (copy.added[next++]) {
                    return copy.Taken(record, keyText);
                }
            }
        },
        kFilteredTempName);
    for (OpenCopy& copy : copies) {
        copy.file->Close();
    }
    store.ReplaceStore(kFilteredTempName);
    outcome.written = true;
    return outcome;
}

namespace {

// Every record of a file, read once; an empty file has none.
std::vector<AccountRecord> ReadWhole(const std::string& path) {
    std::uint64_t records = 0;
    bool opens = true;
    const std::unique_ptr<RecordFile> file = OpenRecords(path, records, opens, std::string());
    std::vector<AccountRecord> read;
    read.reserve(records);
    file->Seek(0);
    while (!file->AtEnd()) {
        read.push_back(file->NextRecord());
    }
    file->Close();
    return read;
}

bool ReadUnder(const std::vector<AccountRecord>& records, const std::string& keyText) {
    const std::size_t judged = std::min(records.size(), kRecordsJudged);
    return !RecordsDoubtKeyText(std::span(records.data(), judged), keyText, Evidence::Any);
}

}  // namespace

ThreeWayOutcome MergeThreeWay(const std::string& basePath, const std::string& oursPath,
                              const std::string& theirsPath, const std::string& keyText) {
    ThreeWayOutcome outcome;
    std::vector<AccountRecord> base = ReadWhole(basePath);
    const std::vector<AccountRecord> ours = ReadWhole(oursPath);
    const std::vector<AccountRecord> theirs = ReadWhole(theirsPath);
    if (!ReadUnder(ours, keyText) || !ReadUnder(theirs, keyText)) {
        outcome.result = ThreeWayOutcome::Result::KeysDiffer;
        return outcome;
    }
    // A common ancestor under another password (both sides changed it since) tells nothing of
    // what either side deleted: every record of both is kept.
    if (!ReadUnder(base, keyText)) {
        base.clear();
    }

    // How many records of each bytes each side holds; the merge holds what the side that changed
    // the count holds, and where both changed it, the larger count: nothing either side added is
    // lost.
    struct Counts {
        std::uint64_t base = 0;
        std::uint64_t ours = 0;
        std::uint64_t theirs = 0;
        std::uint64_t written = 0;
    };
    std::unordered_map<std::string, Counts> counts;
    for (const AccountRecord& record : base) {
        ++counts[RecordKey(record)].base;
    }
    for (const AccountRecord& record : ours) {
        ++counts[RecordKey(record)].ours;
    }
    for (const AccountRecord& record : theirs) {
        ++counts[RecordKey(record)].theirs;
    }
    const auto wanted = [](const Counts& c) {
        if (c.ours == c.base) {
            return c.theirs;
        }
        if (c.theirs == c.base) {
            return c.ours;
        }
        return std::max(c.ours, c.theirs);
    };

    MergedRecords merged;
    std::vector<const AccountRecord*> result;
    for (const AccountRecord& record : ours) {
        Counts& c = counts[RecordKey(record)];
        if (c.written < wanted(c)) {
            ++c.written;
            result.push_back(&record);
            merged.Keep(record);
        } else {
            ++outcome.dropped;
        }
    }
    for (const AccountRecord& record : theirs) {
        Counts& c = counts[RecordKey(record)];
        if (c.written < wanted(c)) {
            ++c.written;
            result.push_back(&record);
            merged.Keep(record, true);
            ++outcome.taken;
        }
    }
    outcome.accounts = result.size();
    outcome.versions = merged.NewVersions(keyText);

    // Ours is replaced only by the whole merge.
    FileReplacement replacement(oursPath);
    RecordFile file;
    replacement.Create(file);
    for (const AccountRecord* record : result) {
        file.WriteRecord(*record);
    }
    file.Sync();
    file.Close();
    replacement.Commit();
    return outcome;
}

bool IsConflictCopyName(const std::string& fileName) {
    // Syncthing: the name, ".sync-conflict-", date, time and the first 7 characters of the
    // device's ID, then the extension. Nextcloud: " (conflicted copy DATE TIME)". Dropbox:
    // " (NAME's conflicted copy DATE)", with " (N)" inside the bracket for a further one.
    static const std::regex kNames[] = {
        std::regex(R"(data\.sync-conflict-\d{8}-\d{6}-[A-Z0-9]{7}\.dat)"),
        std::regex(R"(data \(conflicted copy \d{4}-\d{2}-\d{2} \d{6}\)\.dat)"),
        std::regex(
            R"(data \(.+('|\xE2\x80\x99)s conflicted copy \d{4}-\d{2}-\d{2}( \(\d+\))?\)\.dat)"),
    };
    return std::any_of(std::begin(kNames), std::end(kNames), [&fileName](const std::regex& name) {
        return std::regex_match(fileName, name);
    });
}

std::vector<std::string> FindConflictCopies(const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& name : NamesIn(folder.empty() ? "." : folder)) {
        if (!IsConflictCopyName(name)) {
            continue;
        }
        // Only a regular file of that name, never what a link of that name points to.
        const std::string path = ProgramFolderPath(folder, name);
        const std::optional<FileIdentity> identity = IdentityOf(path, false);
        if (identity && identity->IsRegular()) {
            found.push_back(path);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace orvane
