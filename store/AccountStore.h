#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/Record.h"
#include "store/RecordFile.h"
#include "store/SecretText.h"

namespace orvane {

inline constexpr const char* kStoreFileName = "data.dat";
inline constexpr const char* kFilteredTempName = "hey.dat";
inline constexpr const char* kResealTempName = "hey.sde";
inline constexpr const char* kRestoreTempName = "hey.bak";
// Present while a change of master password is under way: the verifier it moves to.
inline constexpr const char* kKeyChangeMarkName = "hey.key";

inline constexpr const char* kBackupOntoStoreMessage =
    "The backup cannot be written over the account store itself";
inline constexpr const char* kRestoreFromStoreMessage =
    "The account store cannot be restored from itself";
inline constexpr const char* kCopyOntoItselfMessage = "A file cannot be copied onto itself";

// Folder plus file name; folder is taken as given and a separator is added when missing.
std::string ProgramFolderPath(const std::string& folder, const std::string& fileName);

// The three unpacked fields of one record.
struct AccountFields {
    SecretText name;
    SecretText account;
    SecretText password;
};

// ReplaceStore put the new file in the store's place, but the folder could not be synced
// afterwards (or a later step of tidying up failed): the store is the new one, only its
// durability is in doubt. A caller that keeps state tied to the store's content (the key text)
// follows the new store, then reports this.
class StoreReplacedError : public FileError {
public:
    using FileError::FileError;
};

// Which file a filtered copy opens first (Delete: the store; Edit: the temporary file).
enum class CopyOrder { StoreFirst, TemporaryFirst };

// The record files of one folder. Every operation opens and closes its files itself, on every
// path; failures throw the file error with its message.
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
    // Appends after the last whole record, creating the store when absent.
    void AppendRecord(const AccountRecord& record);
    // Packs the three fields (refusing any longer than kMaxFieldBytes before anything is
    // written) and appends them.
    void AppendAccount(const std::string& keyText, const std::string& name,
                       const std::string& account, const std::string& password);
    // Copies every record whose Name differs from name into tempName.
    void CopyRecordsExcept(const std::string& keyText, const std::string& name,
                           const std::string& tempName, CopyOrder order);
    // Edit in one rewrite: every record whose Name differs from name, then one record packed
    // from the three fields, into "hey.dat" (created before the store is opened), which then
    // replaces the store. A failure or a crash anywhere leaves the old store or the edited one,
    // whole; the account is never missing from both.
    void ReplaceAccount(const std::string& keyText, const std::string& name,
                        const std::string& newName, const std::string& account,
                        const std::string& password);
    // Atomically puts the complete, synced temporary file in the store's place. A failure to
    // sync the folder after that throws StoreReplacedError.
    void ReplaceStore(const std::string& tempName);
    // Byte copy of every whole record of source into a newly created target, synced before it
    // is closed. Refuses (kCopyOntoItselfMessage) a target that is the source itself, which
    // creating it anew would empty before it is read.
    void CopyAllRecords(const std::string& sourcePath, const std::string& targetPath);
    // True when path names the store file (the same file, when both exist).
    bool IsStoreFile(const std::string& path) const;
    // Backup: copies the store to targetPath; nothing when there is no store. Refuses the store
    // itself as target (kBackupOntoStoreMessage).
    void BackupStore(const std::string& targetPath);
    // Restore: copies every record of sourcePath into "hey.bak", then replaces the store with
    // it, so a source that fails halfway leaves the old store whole. Nothing when the source
    // does not exist; refuses the store itself as source (kRestoreFromStoreMessage).
    void RestoreStore(const std::string& sourcePath);
    // Re-seals every field from oldKeyText to newKeyText through "hey.sde", then replaces the
    // store. A failure before the replacement leaves the store as it was.
    void ResealStore(const std::string& oldKeyText, const std::string& newKeyText);
    // The first half of ResealStore: "hey.sde" complete and synced, the store untouched.
    // False (and nothing written) when there is no store.
    bool ResealInto(const std::string& oldKeyText, const std::string& newKeyText);
    // True while a re-sealed copy waits in "hey.sde" (it has not replaced the store).
    bool ResealPending() const;
    // The mark of a change of master password under way: the verifier the change moves to,
    // synced before the re-sealed store may replace the old one. Its text is no secret: it is
    // what the settings store holds once the change is done.
    void WriteKeyChangeMark(const std::string& verifier);
    // The verifier of the mark, or nothing when there is no mark.
    std::optional<std::string> ReadKeyChangeMark() const;
    bool KeyChangeMarked() const;
    void EraseKeyChangeMark();
    // Appends the unpacked names in file order to names; on a failure the names read so far
    // stay in names and the error is thrown.
    void LoadNames(const std::string& keyText, std::vector<std::string>& names) const;

private:
    // The folder as the system names it ("." for the current one).
    std::string FolderPath() const { return folder_.empty() ? "." : folder_; }
    // The filtered copy, with appended (when given) written after the records kept.
    void CopyRecordsExcept(const std::string& keyText, const std::string& name,
                           const std::string& tempName, CopyOrder order,
                           const AccountRecord* appended);

    std::string folder_;
};

}  // namespace orvane
