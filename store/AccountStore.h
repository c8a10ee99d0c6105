// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/Account.h"
#include "store/FileReplacement.h"
#include "store/NameList.h"
#include "store/Record.h"
#include "store/RecordFile.h"

namespace orvane {

inline constexpr const char* kStoreFileName = "data.dat";

// Folder plus file name; folder is taken as given and a separator is added when missing.
std::string ProgramFolderPath(const std::string& folder, const std::string& fileName);

// The fields ReadAllAccounts unseals: all three, or the name and the account alone (the
// password then reads as empty and is never unsealed).
enum class AccountParts { All, NameAndAccount };

// Which file a filtered copy opens first (Delete: the store; Edit: the temporary file).
enum class CopyOrder { StoreFirst, TemporaryFirst };

// The record files of one folder. Every operation opens and closes its files itself, on every
// path; failures throw the file error with its message. A rewrite's temporary file outlives
// the operation that wrote it only until ReplaceStore puts it in place, or until this goes.
class AccountStore {
public:
    explicit AccountStore(std::string folder);

    std::string PathOf(const std::string& fileName) const;
    std::string StorePath() const { return PathOf(kStoreFileName); }
    bool StoreExists() const;

    // Visits every whole record of path in order; nothing when the file does not exist.
    void ReadAllRecords(const std::string& path,
                        const std::function<void(const AccountRecord&)>& visit) const;
    // The last record whose unpacked Name equals name byte for byte, or nothing.
    std::optional<AccountFields> FindAccount(const std::string& keyText,
                                             const std::string& name) const;
    // The fields of the record at place, when it is there and still carries place's name.
    std::optional<AccountFields> ReadAccount(const std::string& keyText,
                                             const AccountPlace& place) const;
    // Appends after the last whole record, creating the store when absent; returns the new
    // record's place.
    std::uint64_t AppendRecord(const AccountRecord& record);
    // Packs the three fields (refusing any longer than kMaxFieldBytes before anything is
    // written) and appends them; returns the new record's place.
    std::uint64_t AppendAccount(const std::string& keyText, const std::string& name,
                                const std::string& account, const std::string& password);
    // Copies every record but the one at place into tempName, then appended (when given); the
    // file is complete and synced when this returns. False when the record at place is missing
    // or carries another name: then every record was copied.
    bool CopyRecordsExcept(const std::string& keyText, const AccountPlace& place,
                           const std::string& tempName, CopyOrder order,
                           const AccountRecord* appended = nullptr);
    // Atomically puts the complete, synced temporary file of the rewrite begun under tempName
    // in the store's place; when the store is a link, in the place of the file it points to.
    // A failure to sync the folder after that throws StoreReplacedError.
    void ReplaceStore(const std::string& tempName);
    // Byte copy of every whole record of source into target, which is replaced only once the
    // copy is complete and synced (FileReplacement). Refuses (kCopyOntoItselfMessage) a target
    // that is the source itself, and (NotRegularFile) a source that is a pipe, a device or a
    // folder, which is never read. With InPlace::WhenFolderIsClosed an existing target this
    // user may write in a folder this user may not is written where it is.
    void CopyAllRecords(const std::string& sourcePath, const std::string& targetPath,
                        InPlace inPlace = InPlace::Never);
    // The same from a source opened once for both its check and its copy: read from its first
    // record, whatever has taken its name since it was opened.
    void CopyAllRecords(RecordFile& source, const std::string& targetPath,
                        InPlace inPlace = InPlace::Never);
    // True when path names the store file (the same file, when both exist).
    bool IsStoreFile(const std::string& path) const;
    // Re-seals every field from oldKeyText to newKeyText into tempName, complete and synced;
    // the store is untouched. Returns the SHA-256 of what was written (StoreDigest's once it is
    // in place); nothing (and nothing written) when there is no store.
    std::optional<std::string> ResealInto(const std::string& oldKeyText,
                                          const std::string& newKeyText,
                                          const std::string& tempName);
    // The same from the records of sourcePath (a backup), which is only read.
    std::string ResealFrom(const std::string& sourcePath, const std::string& oldKeyText,
                           const std::string& newKeyText, const std::string& tempName);
    // The same from a source already open, read from its first record.
    std::string ResealFrom(RecordFile& source, const std::string& oldKeyText,
                           const std::string& newKeyText, const std::string& tempName);
    // The SHA-256 of the store's bytes; nothing when there is no store or it is not made of
    // whole records (a file no rewrite wrote).
    std::optional<std::string> StoreDigest() const;
    // Appends the unpacked names in file order to names; on a failure the names read so far
    // stay in names and the error is thrown.
    void LoadNames(const std::string& keyText, NameList& names) const;
    // Visits every record of the store in file order with its place and its unpacked fields
    // (parts); nothing when there is no store. One key setup whatever the number of records.
    void ReadAllAccounts(
        const std::string& keyText,
        const std::function<void(std::uint64_t record, const AccountFields& fields)>& visit,
        AccountParts parts = AccountParts::All) const;
    // Copies every record of the store (none when there is none) into tempName, then the
    // records appended(0) to appended(count - 1), made in that order as they are written; the file
    // is complete and synced when this returns, for ReplaceStore to put in place.
    void CopyRecordsAppending(std::uint64_t count,
                              const std::function<AccountRecord(std::uint64_t)>& appended,
                              const std::string& tempName);
    // The folder as the system names it ("." for the current one).
    std::string FolderPath() const { return folder_.empty() ? "." : folder_; }

private:
    // Opens file for the new store that the rewrite through tempName builds: "tempName" beside
    // the store, or a file of a unique name beside the file a linked store points to.
    void BeginRewrite(const std::string& tempName, RecordFile& file);
    // Re-seals the records of the open source into tempName; the SHA-256 of what was written.
    std::string ResealRecords(RecordFile& source, const std::string& oldKeyText,
                              const std::string& newKeyText, const std::string& tempName);

    std::string folder_;
    // The rewrites begun and not yet in the store's place, by their temporary's name. The
    // temporary of one that failed goes when this store does, or when the name is used again.
    std::map<std::string, FileReplacement> rewrites_;
};

}  // namespace orvane
