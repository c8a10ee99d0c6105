// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>

#include "crypto/Error.h"
#include "system/FileError.h"

// The failures of the store layer and the texts the user is shown for them.
namespace orvane {

inline constexpr const char* kBackupOntoStoreMessage =
    "The backup cannot be written over the account store itself";
inline constexpr const char* kRestoreFromStoreMessage =
    "The account store cannot be restored from itself";
inline constexpr const char* kCopyOntoItselfMessage = "A file cannot be copied onto itself";

inline constexpr const char* kWrongPasswordMessage = "Wrong password. Terminating...";
inline constexpr const char* kSettingsReadFailedMessage = "Error! Could not read from registry...";
inline constexpr const char* kSettingsWriteFailedMessage = "Error! Could not write to registry...";
inline constexpr const char* kStoreBusyMessage = "Orvane is already running for this store.";
inline constexpr const char* kKeyChangedElsewhereMessage =
    "The master password was changed by another run of Orvane. Sign in again.";

// A file of records ends inside a record: the store (or a backup) is damaged, or changed
// during the read.
class RecordCutShort : public FileError {
public:
    RecordCutShort() : FileError(kReadBeyondEndCode, kReadBeyondEndMessage) {}
};

// A record's slot does not hold Base64 text: the store cannot be read whole.
class StoreDamaged : public Error {
public:
    using Error::Error;
};

// Input a verb refuses before it changes anything: a file that is not a backup of the store,
// the store itself as a backup's target or a restore's source.
class InputRefused : public Error {
public:
    using Error::Error;
};

// A rewrite put its new file in the store's place, but a step after that (the folder's sync)
// failed: the store is the new one, only its durability is in doubt. Whoever shows the store
// follows the new one, then reports this.
class StoreReplacedError : public FileError {
public:
    using FileError::FileError;
};

inline constexpr const char* kStoreChangedMessage =
    "The account store has changed; the list is read again.";

// The record a command was given is no longer at its place with its name (the store changed
// behind the program's back): the command changed nothing, and the list must be read again.
class StoreChanged : public Error {
public:
    StoreChanged() : Error(kStoreChangedMessage) {}
};

// A file records were to be read from is a pipe, a device or a folder. It is never read: a pipe
// would be waited on, a device read for ever.
class NotRegularFile : public Error {
public:
    explicit NotRegularFile(const std::string& path)
        : Error(path + " is not a regular file"), path_(path) {}
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A refused sign-in; its message is the one the user is shown before the program ends.
class SignInRefused : public Error {
public:
    using Error::Error;
};

// The password is not the registered one.
class WrongPassword : public SignInRefused {
public:
    WrongPassword() : SignInRefused(kWrongPasswordMessage) {}
};

// The settings store that keeps the verifier cannot be read or written.
class SettingsFailed : public SignInRefused {
public:
    using SignInRefused::SignInRefused;
};

// The program that holds a store's lock, as far as the system tells: the windows ("orvane"),
// the command line ("orvane-cli"), or anything else, this process included.
enum class LockHolder { Unknown, Windows, Cli };

// A master password that cannot be registered or changed to: an empty one, one holding a NUL
// byte (neither can be typed into the password dialog again), or two entries that differ.
// Nothing was written.
inline constexpr const char* kEmptyMasterPasswordMessage = "The master password cannot be empty.";
inline constexpr const char* kNulInMasterPasswordMessage =
    "The master password cannot hold a NUL character.";
inline constexpr const char* kRegistrationDiffersMessage =
    "The two passwords differ. Nothing was registered.";

class MasterPasswordRefused : public Error {
public:
    using Error::Error;
};

// The store's fields do not read as text under the key text in force: re-sealing them would
// seal them a second time, readable under no password.
inline constexpr const char* kStoreDoesNotOpenMessage =
    "The accounts in data.dat do not open with the current master password. Nothing was "
    "changed.";

// The password given for a backup that does not open under the current one does not open it
// either; nothing was restored.
inline constexpr const char* kBackupPasswordWrongMessage =
    "The accounts of the backup do not open with that password either. Nothing was restored.";

class BackupPasswordWrong : public Error {
public:
    BackupPasswordWrong() : Error(kBackupPasswordWrongMessage) {}
};

// Another run of the program holds the store's folder; this one must end without touching it.
// Each front end words the message from the holder.
class StoreBusy : public Error {
public:
    explicit StoreBusy(LockHolder holder = LockHolder::Unknown)
        : Error(kStoreBusyMessage), holder_(holder) {}
    LockHolder Holder() const { return holder_; }

private:
    LockHolder holder_;
};

// No lock can be had on the store's folder: it cannot be opened, or its file system gives no
// locks. Nothing guards against a second run unless the user agrees to go on without one.
class NoLockAvailable : public Error {
public:
    NoLockAvailable() : Error("No lock can be had on the folder of the store") {}
};

// Before a write, the verifier in the settings store was no longer the one of this session's
// key text: another run changed the master password. Nothing was written; the session must
// sign in again before it writes anything.
class KeyChangedElsewhere : public Error {
public:
    KeyChangedElsewhere() : Error(kKeyChangedElsewhereMessage) {}
};

// Before a write, the settings store that keeps the verifier could not be read: nothing was
// written, and the session stands; the write may be tried again once the settings read.
class SettingsUnreadable : public Error {
public:
    SettingsUnreadable() : Error(kSettingsReadFailedMessage) {}
};

// The verifier could not be written during a change of master password; the program ends on
// it. The store and the verifier are the old password's again, unless putting the store back
// failed too: then RollbackFailure() holds that failure's message and the store's records are
// whole but sealed under the new password.
class VerifierNotWritten : public Error {
public:
    explicit VerifierNotWritten(std::string rollbackFailure = {})
        : Error(kSettingsWriteFailedMessage), rollbackFailure_(std::move(rollbackFailure)) {}
    const std::string& RollbackFailure() const { return rollbackFailure_; }

private:
    std::string rollbackFailure_;
};

}  // namespace orvane
