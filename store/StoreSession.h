// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/Account.h"
#include "store/AccountBatch.h"
#include "store/FolderLock.h"
#include "store/NameList.h"
#include "store/SecretText.h"
#include "store/SettingsStore.h"
#include "store/StoreCheck.h"
#include "store/StoreErrors.h"
#include "store/StoreMerge.h"

namespace orvane {

// Registers the files the store of programFolder owns (the store, its temporary, mark and lock
// files beside it, the settings file) as files no export, backup or temporary of either may
// write over. Every session does so; a front end that checks a target before it opens a
// session calls it first.
void RegisterStoreFiles(const std::string& programFolder);

// Asks the user for a password; nothing when the user cancelled.
using PasswordPrompt = std::function<std::optional<SecretText>()>;
// Asks the user a yes-or-no question; true for yes.
using Question = std::function<bool()>;

// The store of one run: the program folder with "data.dat" and its temporary files, the
// per-user verifier, and the master password with its key text once signed in. Every command
// of the windows (and of any other front end) is one verb here; nobody else composes store
// steps, names a temporary file or sees the key text's derivation.
//
// Failures are thrown: file errors with their messages, SignInRefused, VerifierNotWritten. A
// change whose rename was done but whose folder's sync then failed is no failure: the verb
// returns as done, and TakeWarning() gives the sync's failure for the front end to add.
class StoreSession {
public:
    // Gives a fresh handle on the settings store that keeps the verifier.
    using SettingsFactory = std::function<std::unique_ptr<SettingsStore>()>;

    StoreSession(std::string programFolder, SettingsFactory settings);
    ~StoreSession();
    StoreSession(const StoreSession&) = delete;
    StoreSession& operator=(const StoreSession&) = delete;

    const std::string& ProgramFolder() const { return folder_; }
    // The master password as typed and its key text; empty before a sign-in and after End().
    const SecretText& MasterPassword() const { return masterPassword_; }
    const SecretText& KeyText() const { return keyText_; }

    // The sign-in. Forgets the texts of an earlier sign-in, asks for the password, settles a
    // change of master password that an earlier run did not live to finish, and checks the
    // password against the verifier. On first use the password is registered, once it passes
    // CheckNewMasterPassword, and, when the store plainly does not open under it, only if
    // registerAnyway (when given) says yes (otherwise the password is asked for again); then
    // askAgain (when given) asks for it a second time. False when the user cancelled, at either
    // question. Throws MasterPasswordRefused, registering nothing, for a password the rule
    // refuses or a second entry that differs (kRegistrationDiffersMessage); SignInRefused with
    // the message to show (wrong password, settings store failing), or the file error that
    // settling the earlier change met.
    bool SignIn(const PasswordPrompt& askPassword, const Question& registerAnyway = {},
                const PasswordPrompt& askAgain = {});

    // Appends the store's names in file order, each with its record's place; on a failure the
    // names read so far stay.
    void ReadNames(NameList& names) const;
    // The fields of the record at place. Throws StoreChanged when that record is no longer
    // there with that name.
    AccountFields Find(const AccountPlace& place) const;
    // Appends one account and returns its record's place; a field that does not fit is refused
    // before anything is written.
    std::uint64_t Add(const std::string& name, const std::string& account,
                      const std::string& password);
    // The record at place gives way to one record of the three fields, written last, in one
    // rewrite: a failure leaves the old store or the edited one, whole. Throws StoreChanged,
    // changing nothing, when the record is no longer there with its name.
    void Edit(const AccountPlace& place, const std::string& newName, const std::string& account,
              const std::string& password);
    // Removes the record at place in one rewrite; StoreChanged as for Edit.
    void Delete(const AccountPlace& place);
    enum class BackupResult { BackedUp, NothingToBackUp, KeptTarget };
    // Copies the store to targetPath, which is replaced only by a complete copy: a failure
    // leaves an existing file as it was (a link stays, the file it points to is replaced).
    // NothingToBackUp when there is no store. The store itself is refused as target
    // (InputRefused). An existing target is replaced only when replaceTarget (when given) says
    // yes; KeptTarget otherwise.
    BackupResult Backup(const std::string& targetPath, const Question& replaceTarget = {});
    // What a restore asks before it replaces the store.
    struct RestoreQuestion {
        std::uint64_t storeAccounts = 0;   // the accounts the store holds now
        std::uint64_t backupAccounts = 0;  // the accounts of the file that replaces them
        bool opensUnderPassword = true;    // false: the file's fields are not text under it
    };
    enum class RestoreResult { Restored, NothingToRestore, Declined };
    // Puts a copy of sourcePath in the store's place once goOn agrees; a source that fails
    // halfway leaves the old store. The source is opened once: what is checked and asked about
    // is what is copied, whatever takes its name meanwhile. A file that is not a store (not a
    // regular file, empty, not whole records, a slot that is not Base64 text) is refused
    // (InputRefused, naming it) before anything is asked; so is the store itself. A file whose
    // accounts do not open under the password in force is restored only with the password it was
    // made with, which askBackupPassword asks for after goOn: its records are then re-sealed under
    // the key text in force on their way into the store, in the one rewrite that replaces it.
    // Throws BackupPasswordWrong, changing nothing, when the file does not open under that password
    // either. Declined when goOn declined or no password was given, NothingToRestore when no
    // file holds the name: nothing changed then.
    RestoreResult Restore(const std::string& sourcePath,
                          const std::function<bool(const RestoreQuestion&)>& goOn,
                          const PasswordPrompt& askBackupPassword = {});

    enum class PasswordChange { Cancelled, Differs, NoStore, Resealed, StoreDoesNotOpen };
    // Asks for the new password, then for it again (the key text is empty while they are asked
    // for), and moves the verifier and every record to it, keeping them in agreement. Cancel at
    // either question, or two entries that differ (Differs), change nothing. A store whose
    // fields plainly do not read as text under the key text in force (StoreDoesNotOpen) is
    // refused before anything is asked: re-sealing would lose it. A new password that
    // CheckNewMasterPassword refuses throws MasterPasswordRefused, changing nothing. The new
    // password is in force once this returns NoStore or Resealed. Throws VerifierNotWritten when
    // the settings store fails: the old password then stays in force.
    PasswordChange ChangeMasterPassword(const PasswordPrompt& askNewPassword,
                                        const PasswordPrompt& askAgain);

    // Visits every record in file order with its place and its three fields (an export), or
    // with its name and account alone (a search: the passwords are never unsealed).
    void ReadAccounts(
        const std::function<void(std::uint64_t record, const AccountFields& fields)>& visit,
        AccountParts parts = AccountParts::All) const;
    // Appends the accounts, in order, in one rewrite: a failure or a crash leaves the old store
    // or the one with all of them, whole. A field that does not fit is refused before anything
    // is written. Returns the place of the first one added.
    std::uint64_t AddAll(const std::vector<AccountFields>& accounts);
    std::uint64_t AddAll(const AccountBatch& accounts);
    // What a check found: the store read under the key text of the password asked for, and how
    // the verifier stands to it. Needs no sign-in and writes nothing, neither the store nor the
    // settings (a first use registers nothing); the texts of a sign-in are left as they are.
    // Nothing when the user cancelled. Throws WrongPassword, reading no record, when a verifier
    // of another password is registered.
    std::optional<StoreReport> Check(const PasswordPrompt& askPassword) const;

    // Takes into the store the accounts of other copies of it (the same store changed apart on
    // another machine, a backup), in one rewrite: a failure or a crash leaves the old store or the
    // merged one, whole; the copies are only read, each opened once. Every record of the store
    // stays where it is; a record of a copy is added unless the store (or a copy before it) holds
    // the same bytes, matched one for one, so an account in both is kept once and two records of
    // one name are never taken for one unless byte-equal; the ones added follow the store's own,
    // each copy's in its order. An account whose password differs between copies is kept in both
    // versions and named in the outcome. A copy whose accounts do not open under the password in
    // force is taken only with the password it was made with, which askCopyPassword is asked for
    // (a password given for one copy is tried on the next first); its records are re-sealed under
    // the key text in force. A file that is not a store (not a regular file, not whole records,
    // a slot that is not Base64 text) is refused (InputRefused, naming it) and so is the store
    // itself, before anything is written; an empty file adds nothing. Throws CopyPasswordWrong,
    // changing nothing, when the copy does not open under the password given either. Declined
    // when no password was given, NothingToMerge when every account is in the store already:
    // nothing written then. dryRun tells the same outcome and writes nothing.
    MergeOutcome Merge(const std::vector<std::string>& copyPaths,
                       const CopyPasswordPrompt& askCopyPassword = {}, bool dryRun = false);
    // The copies a sync tool left beside the store (FindConflictCopies), in the folder of the
    // file "data.dat" resolves to. Reads no record.
    std::vector<std::string> ConflictCopies() const;
    // Merges the conflict copies once goOn (given how many there are) agrees, as Merge does; then
    // removes each copy, only once the merged store is in place and its folder synced, since
    // every account it held is then in the store. No copies: NothingToMerge, nothing asked.
    // Declined (goOn declined, or a copy's password not given): nothing changed, the copies stay.
    // Any failure, StoreReplacedError included, leaves every copy.
    MergeOutcome MergeConflictCopies(const std::function<bool(std::size_t copies)>& goOn,
                                     const CopyPasswordPrompt& askCopyPassword = {});
    // git's merge of a store kept in a repository: base the common ancestor, ours this side
    // (replaced by the merge, whole, through a rename), theirs the other side. An account deleted
    // on one side and unchanged on the other is deleted; one added on either side is kept;
    // changed on one side, the change is taken; changed differently on both, both versions are
    // kept (and named). Records are matched by their bytes, which needs all three under one key
    // text: askPassword gives the master password; ours and theirs not both opening under it
    // (KeysDiffer) and no password (NoPassword) leave ours as it was. A base that does not open
    // under it counts as empty: both sides are kept whole. Needs no sign-in and no lock, and
    // neither touches the store nor the settings. Files that are not stores are refused as Merge
    // refuses them; an empty file is a store without records.
    ThreeWayOutcome MergeThreeWay(const std::string& basePath, const std::string& oursPath,
                                  const std::string& theirsPath,
                                  const PasswordPrompt& askPassword) const;

    // Forgets the master password and the key text; nothing more will use them.
    void End();

    // What the holder of the lock does with the files killed runs left (Leftovers.h): a check
    // keeps them, to report them.
    enum class Leftovers { Remove, Keep };
    // Makes this session the one writer of its store until it is destroyed (End() keeps the
    // lock): call it before the sign-in. The lock is on the folder of the file "data.dat"
    // resolves to, so every program folder linking one store shares it. Once it is held, the
    // files killed runs left beside the store and beside the settings file are removed, unless
    // told to keep them (a file that cannot be removed throws its file error). Where no lock can
    // be had (NoLockAvailable), goOnWithoutLock is asked, and no answer is no. True when the
    // session may go on: held, or going on without a lock; false when the user declined,
    // nothing touched. Throws StoreBusy, naming the holder, while another session, here or in
    // another process, holds the store. Once held, calling it again changes nothing.
    bool Lock(const Question& goOnWithoutLock = {}, Leftovers leftovers = Leftovers::Remove);

    // The warning of the last verb that made its change but could not make it durable (its
    // rename was done, the folder's sync after it failed): the failure of that sync, once;
    // nothing otherwise. A front end asks after every verb that reported done.
    std::optional<FileError> TakeWarning() { return std::exchange(warning_, std::nullopt); }

private:
    // Runs a change; a StoreReplacedError from it (done, durability in doubt) becomes the
    // warning and the change returns as done.
    template <typename Change>
    void NotingDoubt(const Change& change) {
        try {
            change();
        } catch (const StoreReplacedError& doubt) {
            warning_.emplace(doubt.code(), doubt.what(), doubt.path());
        }
    }

    std::unique_ptr<SettingsStore> OpenSettings() const;
    // Called first by every verb that writes, once signed in: throws KeyChangedElsewhere when
    // the verifier is no longer the one of the key text in force (another run changed the
    // master password), and SettingsUnreadable when the settings store cannot be
    // read; nothing is written then.
    void CheckKeyInForce() const;

    std::string folder_;
    SettingsFactory settings_;
    SecretText masterPassword_;
    SecretText keyText_;
    std::optional<FolderLock> lock_;
    std::optional<FileError> warning_;
    bool withoutLock_ = false;  // the user agreed to go on where no lock could be had
};

}  // namespace orvane
