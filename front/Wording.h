// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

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

// --- The windows' lock, find and clipboard ---

// The windows emptied the clipboard of their copy, and it came back: said once a run.
inline constexpr const char* kClipboardKeptMessage =
    "The clipboard was emptied, but a clipboard manager or the desktop keeps a copy of what "
    "Orvane put there: empty its history there.";

// --- Merging copies of the store ---

// Before the conflict copies a sync tool left beside the store are merged: "data.dat has 2
// conflict copies from a sync tool. Merge their accounts into the store?"
QString ConflictCopiesQuestionText(std::size_t copies);

// Which front end tells a merge's outcome: the command line's advice names its command.
enum class MergeFront { Cli, Windows };

// What a merge did (or, on a dry run, would do), a line each: the accounts added from which
// files, each copy's share, and every account left with several versions ("Mail
// (me@example.org) now has two versions: ..."). shown turns stored bytes into the text shown,
// file a copy's path into its name as shown.
QStringList MergeSummaryLines(const MergeOutcome& outcome,
                              const std::function<QString(const std::string&)>& shown,
                              const std::function<QString(const std::string&)>& file,
                              MergeFront front);
// One account left with several versions, as MergeSummaryLines words it.
QString VersionsLine(const AccountVersions& versions,
                     const std::function<QString(const std::string&)>& shown, MergeFront front);

}  // namespace orvane

// --- Import and export ---
namespace orvane {

// "1 account", "42 accounts".
QString AccountsText(std::uint64_t count);

// An import's summary line: "42 accounts imported; 3 left out: 2 notes, 1 name too long. Not
// kept (Orvane stores name, account and password only): 40 web addresses, 3 notes." leftOut and
// notKept are the counts' words, empty when there are none.
QString ImportSummaryText(std::uint64_t imported, std::size_t leftOutCount, const QString& leftOut,
                          const QString& notKept);

// The windows' question before an import adds anything: "Add the 42 accounts of passwords.csv?
// 3 rows are left out: 2 notes, 1 name too long." item/items: "row"/"rows", "entry"/"entries".
QString ImportQuestionText(std::uint64_t accounts, const QString& file, std::size_t leftOutCount,
                           const QString& leftOut, bool entries);
// A file with nothing to add: "notes.csv holds no account to add; 1 left out: 1 note."
QString NothingToImportText(const QString& file, std::size_t leftOutCount, const QString& leftOut);
inline constexpr const char* kNotUtf8Message =
    "The file is not UTF-8: it was read as Windows-1252.";
// An import that failed, naming its file: "FILE: why Nothing was imported; the store is as it
// was." (the last part left out when why says so already).
std::string ImportFailedText(const std::string& file, const std::string& why, bool whySaysSo);
inline constexpr const char* kNoKdbxPasswordImportMessage =
    "No password was given for the KeePass database; nothing was imported.";

// The question before an export replaces a file.
QString ReplaceQuestionText(const QString& file);
// What an export wrote.
QString CsvExportedText(std::uint64_t count, const QString& file);
QString CsvExportedToStandardOutputText(std::uint64_t count);
QString KdbxExportedText(std::uint64_t count, const QString& file);
// An account whose fields lost control characters in a KeePass export.
QString KdbxTrimmedText(const QString& name);
inline constexpr const char* kNoKdbxPasswordExportMessage =
    "No password was given for the KeePass database; nothing was written.";
inline constexpr const char* kEmptyKdbxPasswordMessage =
    "The KeePass database needs a password; nothing was written.";
// An export that failed, naming its file and what was left: "Export to FILE failed: why. FILE
// is as it was." or "... No file was written."
std::string ExportFailedText(const std::string& file, const std::string& why, bool existed);

}  // namespace orvane

// --- Password health (the report of orvane-cli and the windows' "Password Health" dialog) ---
namespace orvane {

inline constexpr const char* kBreachListFormatMessage =
    "This is not a breach list of Have I Been Pwned: it needs one \"HASH:COUNT\" line per "
    "password (SHA-1, 40 hex digits, ordered by hash), or a folder of range files (00000.txt "
    "to FFFFF.txt).";
inline constexpr const char* kBreachListOrderMessage =
    "The breach list is not ordered by hash: download the version \"ordered by hash\".";
inline constexpr const char* kBreachFolderIncompleteMessage =
    "The folder of range files is not complete: a range file is missing";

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

// --- What each password dialog asks (its label, also the name a screen reader reads) ---
namespace orvane {

inline constexpr const char* kSignInPasswordLabel = "Enter the database password:";
inline constexpr const char* kRegistrationAgainLabel = "Enter the database password again:";
inline constexpr const char* kNewPasswordLabel = "Enter the new database password:";
inline constexpr const char* kNewPasswordAgainLabel = "Enter the new database password again:";
inline constexpr const char* kBackupPasswordLabel = "Enter the password the backup was made with:";
inline constexpr const char* kCopyPasswordLabel = "Enter the password the copy was made with:";
inline constexpr const char* kKdbxPasswordLabel = "Enter the KeePass database's password:";
inline constexpr const char* kNewKdbxPasswordLabel = "Enter a password for the KeePass database:";
inline constexpr const char* kKdbxPasswordAgainLabel =
    "Enter the KeePass database's password again:";
// A first password declined at the question while passwords come as lines: the next line was
// written as its confirmation, so none is read as another password.
inline constexpr const char* kNotRegisteredMessage =
    "The password was not registered; nothing was done.";
// A store that ends in a partial record: the commands of orvane-cli read the whole records.
inline constexpr const char* kPartialTailWarning =
    "Warning: data.dat ends in a partial record (a write cut short); the whole records before "
    "it are read.";

}  // namespace orvane
