#pragma once

#include <QString>

#include "store/StoreSession.h"
#include "system/OwnedFiles.h"

// The questions and messages that both front ends show, worded once: the questions the store
// session's verbs ask through their callbacks, and what a front end says of a verb's outcome.
namespace orvane {

// --- Questions ---

// SignIn's registerAnyway: a first password under which the store plainly does not open.
inline constexpr const char* kRegisterAnywayQuestion =
    "This password does not seem to open the accounts in data.dat. Register it anyway?";

// Lock's goOnWithoutLock: the store's folder gives no lock (its file system has none, or it
// cannot be opened).
inline constexpr const char* kNoLockQuestion =
    "No lock can be had on the folder of data.dat (its file system offers none, or it cannot be "
    "opened), so nothing keeps another run of Orvane from changing the store at the same time. "
    "Go on without a lock?";

// Restore's question: "Restore replaces the N accounts in the store with the M accounts of
// FILE. Go on?", saying so when the file's accounts do not open with the password in force.
QString RestoreQuestionText(const StoreSession::RestoreQuestion& question, const QString& file);

// Delete's question, name as shown.
QString DeleteQuestionText(const QString& name);

// --- Messages ---

// A master password typed with a character the store's character set lacks.
inline constexpr const char* kMasterPasswordCharsetMessage =
    "The password contains a character that cannot be used: only characters of the Western "
    "European character set (Windows-1252) can be typed here.";

// ChangeMasterPassword's outcomes.
inline constexpr const char* kPasswordChangedMessage = "Password changed and database updated.";
inline constexpr const char* kPasswordsDifferMessage =
    "The two passwords differ. Nothing was changed.";
// A KeePass database's password typed twice, differently.
inline constexpr const char* kExportPasswordsDifferMessage =
    "The two passwords differ. Nothing was written.";

// An account's password put on the clipboard.
inline constexpr const char* kPasswordCopiedMessage = "Password copied to clipboard.";

// StoreBusy, when the holder of the store is known.
inline constexpr const char* kBusyWithCliMessage =
    "orvane-cli is already running for this store. It may be waiting for an answer in a "
    "terminal.";
inline constexpr const char* kBusyWithWindowsMessage =
    "Orvane is already running for this store. Its windows have it open.";

// --- Files the store owns ---

// What a refused write would have made.
enum class RefusedWrite { Export, Backup };

// A write whose target is a file the store owns (OwnedFileRefused), named by its file: "data.dat
// is the store itself: choose another file. Nothing was exported."
QString OwnedTargetMessage(const OwnedFileRefused& refused, RefusedWrite write);

// --- A change made whose durability is in doubt ---

// StoreSession::TakeWarning's failure, said after the verb's own "done": the change was made,
// only its folder's sync failed.
QString ChangeMadeWarning(const FileError& doubt);

// --- File failures ---

// A failed file step as a front end that can name the file says it: "PATH: MESSAGE" ("data.dat:
// I/O error 21: Is a folder"); the message alone when the failure names no file or already
// begins with it.
QString FileFailureText(const FileError& failure);

}  // namespace orvane
