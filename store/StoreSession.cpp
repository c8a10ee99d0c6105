// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/StoreSession.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "store/AccountStore.h"
#include "store/BackupCheck.h"
#include "store/KeyDerivation.h"
#include "store/KeyProbe.h"
#include "store/Leftovers.h"
#include "store/MasterKeyChange.h"
#include "store/Sealing.h"
#include "store/SessionFiles.h"
#include "store/SettingsStore.h"
#include "store/SignIn.h"
#include "system/OwnedFiles.h"

namespace orvane {

namespace {

// Edit and Delete: every record but the one at place (it must still be there), then appended
// when given, through "hey.dat" into the store's place.
void RewriteWithout(AccountStore& store, const std::string& keyText, const AccountPlace& place,
                    const CopyOrder order, const AccountRecord* appended) {
    if (!store.CopyRecordsExcept(keyText, place, kFilteredTempName, order, appended)) {
        throw StoreChanged();  // the temporary file goes with the store object
    }
    store.ReplaceStore(kFilteredTempName);
}

// A store that is no regular file (a link to /dev/null, a pipe, a folder) is refused before a
// verb reads or writes anything: a device would take every account and keep none.
void RefuseIrregularStore(const AccountStore& store) {
    const std::optional<FileIdentity> identity = IdentityOf(store.StorePath());
    if (identity && !identity->IsRegular()) {
        throw NotRegularFile(store.StorePath());
    }
}

// The whole records of the store; none when there is no store.
std::uint64_t RecordsIn(const AccountStore& store) {
    RefuseIrregularStore(store);
    if (!store.StoreExists()) {
        return 0;
    }
    RecordFile file;
    file.OpenForReading(store.StorePath());
    const std::uint64_t count = file.RecordCount();
    file.Close();
    return count;
}

}  // namespace

void RegisterStoreFiles(const std::string& programFolder) {
    RegisterOwnedFile(ProgramFolderPath(programFolder, kStoreFileName), OwnedRole::Store);
    std::string storeFolder = programFolder;
    try {
        storeFolder = StoreFolder(programFolder);
    } catch (const FileError&) {
        // A link that cannot be read leads nowhere a file of the store could be.
    }
    for (const char* name :
         {kFilteredTempName, kResealTempName, kKeyChangeMarkName, kLockFileName}) {
        RegisterOwnedFile(ProgramFolderPath(storeFolder, name), OwnedRole::StoreFile);
    }
    RegisterOwnedFile(SettingsFilePath(), OwnedRole::Settings);
}

StoreSession::StoreSession(std::string programFolder, SettingsFactory settings)
    : folder_(std::move(programFolder)), settings_(std::move(settings)) {
    RegisterStoreFiles(folder_);
}

StoreSession::~StoreSession() {
    End();
}

std::unique_ptr<SettingsStore> StoreSession::OpenSettings() const {
    std::unique_ptr<SettingsStore> settings = settings_();
    if (!settings) {
        throw SettingsError(kSettingsReadFailedMessage);
    }
    return settings;
}

bool StoreSession::SignIn(const PasswordPrompt& askPassword, const Question& registerAnyway,
                          const PasswordPrompt& askAgain) {
    End();
    AccountStore store(folder_);
    for (;;) {
        std::optional<SecretText> password = askPassword();
        if (!password) {
            return false;
        }
        SecretText keyText(MakeKeyText(password->str()));
        // A change of master password that an earlier run did not live to finish is settled
        // first, so that the password is checked against the verifier the store is under.
        // Should that fail, no sign-in can be trusted.
        if (KeyChangeMarked(store)) {
            try {
                FinishKeyChange(store, *OpenSettings(), keyText.str());
            } catch (const SettingsError&) {
                throw SettingsFailed(kSettingsWriteFailedMessage);
            }
        }
        // On first use a typing error would become the master password, sealing later accounts
        // under another key than the store's: a password the store plainly does not open is
        // registered only when the user says so, and any only once typed twice alike.
        bool cancelled = false;
        const auto mayRegister = [&] {
            CheckNewMasterPassword(password->str());
            if (StoreDoubtsKeyText(store, keyText.str()) && registerAnyway && !registerAnyway()) {
                return false;
            }
            if (!askAgain) {
                return true;
            }
            const std::optional<SecretText> again = askAgain();
            if (!again) {
                cancelled = true;
                return false;
            }
            if (again->str() != password->str()) {
                throw MasterPasswordRefused(kRegistrationDiffersMessage);
            }
            return true;
        };
        bool accepted = false;
        try {
            accepted = CheckSignIn(keyText.str(), *OpenSettings(), mayRegister);
        } catch (const SettingsError&) {
            // The settings store could not even be reached.
            throw SettingsFailed(kSettingsReadFailedMessage);
        }
        if (accepted) {
            masterPassword_ = std::move(*password);
            keyText_ = std::move(keyText);
            return true;
        }
        if (cancelled) {
            return false;
        }
    }
}

void StoreSession::ReadNames(NameList& names) const {
    AccountStore(folder_).LoadNames(keyText_.str(), names);
}

AccountFields StoreSession::Find(const AccountPlace& place) const {
    std::optional<AccountFields> found = AccountStore(folder_).ReadAccount(keyText_.str(), place);
    if (!found) {
        throw StoreChanged();
    }
    return std::move(*found);
}

std::uint64_t StoreSession::Add(const std::string& name, const std::string& account,
                                const std::string& password) {
    CheckKeyInForce();
    return AccountStore(folder_).AppendAccount(keyText_.str(), name, account, password);
}

void StoreSession::Edit(const AccountPlace& place, const std::string& newName,
                        const std::string& account, const std::string& password) {
    CheckKeyInForce();
    const AccountRecord edited = PackAccount(keyText_.str(), newName, account, password);
    // The temporary file is created before the store is opened; the record gives way to the
    // edited one, written last, and the whole replaces the store at once.
    AccountStore store(folder_);
    NotingDoubt(
        [&] { RewriteWithout(store, keyText_.str(), place, CopyOrder::TemporaryFirst, &edited); });
}

void StoreSession::Delete(const AccountPlace& place) {
    CheckKeyInForce();
    AccountStore store(folder_);
    if (!store.StoreExists()) {
        throw StoreChanged();
    }
    NotingDoubt(
        [&] { RewriteWithout(store, keyText_.str(), place, CopyOrder::StoreFirst, nullptr); });
}

StoreSession::BackupResult StoreSession::Backup(const std::string& targetPath,
                                                const Question& replaceTarget) {
    AccountStore store(folder_);
    if (!store.StoreExists()) {
        return BackupResult::NothingToBackUp;
    }
    if (store.IsStoreFile(targetPath)) {
        throw InputRefused(kBackupOntoStoreMessage);
    }
    RefuseOwned(targetPath);
    if (replaceTarget && FileExists(targetPath) && !replaceTarget()) {
        return BackupResult::KeptTarget;
    }
    // A file its user may not write stays as it is, as it did when it was written over; the
    // rename alone would replace it wherever its folder may be written.
    CheckMayWrite(targetPath);
    // The backup in place but its folder's sync failed: backed up, with the warning.
    // A writable backup in a folder this user may not write is written where it is.
    NotingDoubt(
        [&] { store.CopyAllRecords(store.StorePath(), targetPath, InPlace::WhenFolderIsClosed); });
    return BackupResult::BackedUp;
}

StoreSession::RestoreResult StoreSession::Restore(
    const std::string& sourcePath, const std::function<bool(const RestoreQuestion&)>& goOn,
    const PasswordPrompt& askBackupPassword) {
    CheckKeyInForce();
    AccountStore store(folder_);
    RefuseIrregularStore(store);
    if (!FileExists(sourcePath)) {
        return RestoreResult::NothingToRestore;
    }
    if (store.IsStoreFile(sourcePath)) {
        throw InputRefused(kRestoreFromStoreMessage);
    }
    // One opening serves the check and the copy: a file put in the source's place meanwhile is
    // never read.
    RecordFile source;
    source.OpenForReading(sourcePath);
    try {
        // The wrong file picked (a picture, an empty file) would replace every account.
        const BackupContents backup = CheckBackup(source, keyText_.str());
        RestoreQuestion question;
        question.storeAccounts = RecordsIn(store);
        question.backupAccounts = backup.accounts;
        question.opensUnderPassword = backup.opensUnderKeyText;
        if (!goOn(question)) {
            return RestoreResult::Declined;
        }
        if (backup.opensUnderKeyText) {
            // Copied beside the store first, so that a source failing halfway leaves the old
            // store.
            NotingDoubt([&] { store.CopyAllRecords(source, store.StorePath()); });
            return RestoreResult::Restored;
        }
        // Copied as it is, the file would give a store the password in force signs in to but
        // cannot read, and the next change of password would seal it twice.
        const std::optional<SecretText> backupPassword =
            askBackupPassword ? askBackupPassword() : std::nullopt;
        if (!backupPassword) {
            return RestoreResult::Declined;
        }
        const SecretText backupKeyText(MakeKeyText(backupPassword->str()));
        source.Seek(0);
        if (!CheckBackup(source, backupKeyText.str()).opensUnderKeyText) {
            throw BackupPasswordWrong();
        }
        store.ResealFrom(source, backupKeyText.str(), keyText_.str(), kFilteredTempName);
        NotingDoubt([&] { store.ReplaceStore(kFilteredTempName); });
    } catch (const NotRegularFile&) {
        throw InputRefused(sourcePath + " is not a backup file: not a regular file");
    }
    return RestoreResult::Restored;
}

StoreSession::PasswordChange StoreSession::ChangeMasterPassword(
    const PasswordPrompt& askNewPassword, const PasswordPrompt& askAgain) {
    CheckKeyInForce();
    RefuseIrregularStore(AccountStore(folder_));
    // Re-sealing is only for what opens: fields that are not text under the key text in force
    // (a backup of before an earlier change, restored as it was) would be sealed a second time.
    if (ReadStoreDoubtsKeyText(AccountStore(folder_), keyText_.str(), Evidence::Any)) {
        return PasswordChange::StoreDoesNotOpen;
    }
    // The key text is empty only while the new password is asked for; the old one stays in
    // force until the store and the verifier have both moved.
    const SecretText oldKeyText = std::exchange(keyText_, SecretText());
    std::optional<SecretText> newPassword;
    std::optional<SecretText> again;
    try {
        newPassword = askNewPassword();
        if (newPassword) {
            CheckNewMasterPassword(newPassword->str());
            again = askAgain();
        }
    } catch (...) {
        keyText_ = oldKeyText;
        throw;
    }
    keyText_ = oldKeyText;
    if (!newPassword || !again) {
        return PasswordChange::Cancelled;
    }
    // A typing error in a masked entry would seal every record under a password nobody knows.
    if (again->str() != newPassword->str()) {
        return PasswordChange::Differs;
    }
    SecretText newKeyText(MakeKeyText(newPassword->str()));

    const auto takeNewPassword = [&] {
        masterPassword_ = std::move(*newPassword);
        keyText_ = std::move(newKeyText);
    };
    bool resealed = false;
    try {
        AccountStore store(folder_);
        resealed = ChangeMasterKey(store, *OpenSettings(), oldKeyText.str(), newKeyText.str());
    } catch (const SettingsError&) {
        throw VerifierNotWritten();
    } catch (const StoreReplacedError& doubt) {
        // The store and the verifier have both moved; only a later file step failed.
        takeNewPassword();
        warning_.emplace(doubt.code(), doubt.what(), doubt.path());
        return PasswordChange::Resealed;
    }
    takeNewPassword();
    return resealed ? PasswordChange::Resealed : PasswordChange::NoStore;
}

void StoreSession::ReadAccounts(
    const std::function<void(std::uint64_t record, const AccountFields& fields)>& visit,
    const AccountParts parts) const {
    AccountStore(folder_).ReadAllAccounts(keyText_.str(), visit, parts);
}

std::uint64_t StoreSession::AddAll(const std::vector<AccountFields>& accounts) {
    AccountBatch batch;
    for (const AccountFields& account : accounts) {
        batch.Add(account.name.str(), account.account.str(), account.password.str());
    }
    return AddAll(batch);
}

std::uint64_t StoreSession::AddAll(const AccountBatch& accounts) {
    CheckKeyInForce();
    AccountStore store(folder_);
    const std::uint64_t first = RecordsIn(store);
    // The records are sealed kBulkRecords at a time as they are written, under one key setup:
    // the accounts are held once, in the batch, not a second time as records.
    const BulkCipher cipher(keyText_.str());
    AccountBatch::Reader reader(accounts);
    std::vector<AccountRecord> sealed(std::min<std::uint64_t>(accounts.size(), kBulkRecords));
    SecretTexts texts(3 * sealed.size());
    const auto sealNext = [&](const std::uint64_t from) {
        const auto count = static_cast<std::size_t>(
            std::min<std::uint64_t>(sealed.size(), accounts.size() - from));
        std::vector<FieldSlot*> targets;
        targets.reserve(3 * count);
        for (std::size_t i = 0; i < count; ++i) {
            std::string_view fields[3];
            reader.Next(fields[0], fields[1], fields[2]);
            for (const std::string_view field : fields) {
                texts.Add().assign(field);
            }
            targets.insert(targets.end(),
                           {&sealed[i].name, &sealed[i].account, &sealed[i].password});
        }
        PackTexts(cipher, texts.all(), targets);
        texts.Clear();
    };
    store.CopyRecordsAppending(
        accounts.size(),
        [&](const std::uint64_t i) {
            if (i % sealed.size() == 0) {
                sealNext(i);
            }
            return sealed[i % sealed.size()];
        },
        kFilteredTempName);
    NotingDoubt([&] { store.ReplaceStore(kFilteredTempName); });
    return first;
}

std::optional<StoreReport> StoreSession::Check(const PasswordPrompt& askPassword) const {
    const std::optional<SecretText> password = askPassword();
    if (!password) {
        return std::nullopt;
    }
    const SecretText keyText(MakeKeyText(password->str()));
    // Under a password other than the registered one every field reads as noise: nothing read
    // with it would tell of the store.
    VerifierState verifier = VerifierState::Unreadable;
    try {
        verifier = JudgeVerifier(*OpenSettings(), keyText.str());
    } catch (const SettingsError&) {
        verifier = VerifierState::Unreadable;
    }
    if (verifier == VerifierState::Differs) {
        throw WrongPassword();
    }
    StoreReport report = CheckStore(AccountStore(folder_), keyText.str());
    report.verifier = verifier;
    const std::vector<std::string> settingsLeftovers = SettingsLeftovers();
    report.leftovers.insert(report.leftovers.end(), settingsLeftovers.begin(),
                            settingsLeftovers.end());
    return report;
}

MergeOutcome StoreSession::Merge(const std::vector<std::string>& copyPaths,
                                 const CopyPasswordPrompt& askCopyPassword, const bool dryRun) {
    if (!dryRun) {
        CheckKeyInForce();
    }
    AccountStore store(folder_);
    return MergeCopies(store, keyText_.str(), copyPaths, askCopyPassword, dryRun);
}

std::vector<std::string> StoreSession::ConflictCopies() const {
    return FindConflictCopies(StoreFolder(folder_));
}

MergeOutcome StoreSession::MergeConflictCopies(const std::function<bool(std::size_t)>& goOn,
                                               const CopyPasswordPrompt& askCopyPassword) {
    const std::vector<std::string> copies = ConflictCopies();
    MergeOutcome outcome;
    if (copies.empty()) {
        return outcome;
    }
    if (!goOn(copies.size())) {
        outcome.result = MergeOutcome::Result::Declined;
        return outcome;
    }
    outcome = Merge(copies, askCopyPassword);
    if (outcome.result == MergeOutcome::Result::Declined) {
        return outcome;
    }
    // The merged store is in place and synced: every account of each copy is in it.
    for (const std::string& copy : copies) {
        EraseFile(copy);
    }
    SyncFolder(StoreFolder(folder_));
    return outcome;
}

ThreeWayOutcome StoreSession::MergeThreeWay(const std::string& basePath,
                                            const std::string& oursPath,
                                            const std::string& theirsPath,
                                            const PasswordPrompt& askPassword) const {
    const std::optional<SecretText> password = askPassword ? askPassword() : std::nullopt;
    if (!password) {
        ThreeWayOutcome outcome;
        outcome.result = ThreeWayOutcome::Result::NoPassword;
        return outcome;
    }
    const SecretText keyText(MakeKeyText(password->str()));
    return orvane::MergeThreeWay(basePath, oursPath, theirsPath, keyText.str());
}

bool StoreSession::Lock(const Question& goOnWithoutLock, const Leftovers leftovers) {
    if (lock_ || withoutLock_) {
        return true;
    }
    try {
        lock_.emplace(StoreFolder(folder_));
    } catch (const NoLockAvailable&) {
        // Without a lock another run may be rewriting the store: what lies beside it may be
        // that run's, and stays.
        withoutLock_ = goOnWithoutLock && goOnWithoutLock();
        return withoutLock_;
    }
    if (leftovers == Leftovers::Remove) {
        RemoveStoreLeftovers(*lock_, folder_);
        RemoveSettingsLeftovers();
    }
    return true;
}

void StoreSession::CheckKeyInForce() const {
    // Before a sign-in (or after End()) there is no key this session keeps to.
    if (keyText_.empty()) {
        return;
    }
    VerifierState state = VerifierState::Unreadable;
    try {
        state = JudgeVerifier(*OpenSettings(), keyText_.str());
    } catch (const SettingsError&) {
        state = VerifierState::Unreadable;  // the settings store could not even be reached
    }
    switch (state) {
        case VerifierState::Matches:
        case VerifierState::HoldsKeyText:
        // A verifier removed meanwhile names no other key: any run that registers or changes a
        // password writes one.
        case VerifierState::Missing:
            return;
        case VerifierState::Unreadable:
            throw SettingsUnreadable();
        case VerifierState::Differs:
            throw KeyChangedElsewhere();
    }
}

void StoreSession::End() {
    masterPassword_.Wipe();
    keyText_.Wipe();
}

}  // namespace orvane
