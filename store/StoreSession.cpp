#include "store/StoreSession.h"

#include <utility>

#include "store/AccountStore.h"
#include "store/KeyText.h"
#include "store/MasterKeyChange.h"
#include "store/SessionFiles.h"
#include "store/SignIn.h"

namespace orvane {

namespace {

// Packs the three fields of one record; a field that does not fit is refused before anything
// is written.
AccountRecord PackAccount(const std::string& keyText, const std::string& name,
                          const std::string& account, const std::string& password) {
    AccountRecord record{};
    record.name = PackField(keyText, name);
    record.account = PackField(keyText, account);
    record.password = PackField(keyText, password);
    return record;
}

}  // namespace

StoreSession::StoreSession(std::string programFolder, SettingsFactory settings)
    : folder_(std::move(programFolder)), settings_(std::move(settings)) {}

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

bool StoreSession::SignIn(const PasswordPrompt& askPassword) {
    End();
    AccountStore store(folder_);
    // A change of master password that an earlier run did not live to finish is settled
    // first, so that the password is checked against the verifier the store is under. Should
    // that fail, no sign-in can be trusted. The settings store is opened only when there is
    // such a change.
    if (KeyChangeMarked(store)) {
        try {
            FinishKeyChange(store, *OpenSettings());
        } catch (const SettingsError&) {
            throw SignInRefused(kSettingsWriteFailedMessage);
        }
    }

    std::optional<SecretText> password = askPassword();
    if (!password) {
        return false;
    }
    SecretText keyText(MakeKeyText(password->str()));
    try {
        CheckSignIn(keyText.str(), *OpenSettings());
    } catch (const SettingsError&) {
        // The settings store could not even be reached.
        throw SignInRefused(kSettingsReadFailedMessage);
    }
    masterPassword_ = std::move(*password);
    keyText_ = std::move(keyText);
    return true;
}

void StoreSession::ReadNames(NameList& names) const {
    AccountStore(folder_).LoadNames(keyText_.str(), names);
}

std::optional<AccountFields> StoreSession::Find(const std::string& name) const {
    return AccountStore(folder_).FindAccount(keyText_.str(), name);
}

void StoreSession::Add(const std::string& name, const std::string& account,
                       const std::string& password) {
    AccountStore(folder_).AppendRecord(PackAccount(keyText_.str(), name, account, password));
}

void StoreSession::Edit(const std::string& name, const std::string& newName,
                        const std::string& account, const std::string& password) {
    const AccountRecord edited = PackAccount(keyText_.str(), newName, account, password);
    AccountStore store(folder_);
    // The temporary file is created before the store is opened; the records of the name give
    // way to the edited one, written last, and the whole replaces the store at once.
    store.CopyRecordsExcept(keyText_.str(), name, kFilteredTempName, CopyOrder::TemporaryFirst,
                            &edited);
    store.ReplaceStore(kFilteredTempName);
}

bool StoreSession::Delete(const std::string& name) {
    AccountStore store(folder_);
    if (!store.StoreExists()) {
        return false;
    }
    store.CopyRecordsExcept(keyText_.str(), name, kFilteredTempName, CopyOrder::StoreFirst);
    store.ReplaceStore(kFilteredTempName);
    return true;
}

void StoreSession::Backup(const std::string& targetPath) {
    AccountStore store(folder_);
    if (!store.StoreExists()) {
        return;
    }
    if (store.IsStoreFile(targetPath)) {
        throw Error(kBackupOntoStoreMessage);
    }
    store.CopyAllRecords(store.StorePath(), targetPath);
}

void StoreSession::Restore(const std::string& sourcePath) {
    AccountStore store(folder_);
    if (!FileExists(sourcePath)) {
        return;
    }
    if (store.IsStoreFile(sourcePath)) {
        throw Error(kRestoreFromStoreMessage);
    }
    // Copied beside the store first, so that a source failing halfway leaves the old store.
    store.CopyAllRecords(sourcePath, store.PathOf(kRestoreTempName));
    store.ReplaceStore(kRestoreTempName);
}

StoreSession::PasswordChange StoreSession::ChangeMasterPassword(
    const PasswordPrompt& askNewPassword) {
    // The key text is empty only while the new password is asked for; the old one stays in
    // force until the store and the verifier have both moved.
    const SecretText oldKeyText = std::exchange(keyText_, SecretText());
    std::optional<SecretText> newPassword;
    try {
        newPassword = askNewPassword();
    } catch (...) {
        keyText_ = oldKeyText;
        throw;
    }
    keyText_ = oldKeyText;
    if (!newPassword) {
        return PasswordChange::Cancelled;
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
    } catch (const StoreReplacedError&) {
        // The store and the verifier have both moved; only a later file step failed.
        takeNewPassword();
        throw;
    }
    takeNewPassword();
    return resealed ? PasswordChange::Resealed : PasswordChange::NoStore;
}

void StoreSession::Lock() {
    if (!lock_) {
        lock_.emplace(folder_);
    }
}

void StoreSession::End() {
    masterPassword_.Wipe();
    keyText_.Wipe();
}

}  // namespace orvane
