// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/SecretText.h"
#include "transfer/AccountCsv.h"
#include "transfer/ExportFile.h"
#include "transfer/ImportRules.h"
#include "transfer/KdbxWriter.h"

namespace orvane {
class StoreSession;
}

// Import and export, one verb each, for both front ends: the file's kind, its reading or writing,
// the store's one rewrite. A front end gives its questions as callbacks and words the outcome.
namespace orvane::transfer {

enum class FileKind { Csv, Kdbx };

// The kind a name's suffix says (".csv", ".kdbx", in any letter case); nothing for any other.
std::optional<FileKind> KindOfName(const std::string& path);

// --- Import ---

// What an import read, before anything is added.
struct ImportRead {
    FileKind kind = FileKind::Csv;
    ImportedAccounts imported;
    std::vector<QString> leftOutPlaces;  // where each item left out is: "Row 3 (line 3)"
};

struct ImportQuestions {
    // The session the accounts go into, asked once the file proved usable (the command line
    // signs in there: a file that cannot be used asks for nothing).
    std::function<StoreSession&()> session;
    // The password (UTF-8) of a KeePass database, asked once the file proved to be one and the
    // session is had; nothing: none was given.
    std::function<std::optional<SecretText>()> kdbxPassword;
    // Tells that the KeePass database's password did not open it (the failure's message); the
    // password is then asked again. None: the failure is thrown.
    std::function<void(const std::string& message)> wrongKdbxPassword;
    // Whether to add what was read; asked only when there is something to add. None: yes.
    std::function<bool(const ImportRead&)> addThem;
    // Runs step, the opening of a KeePass database with its key derivation (up to about a
    // minute), and answers false when the user cancelled it; step owns all it touches, so it may
    // run on another thread and outlive the cancel. None: step runs here.
    std::function<bool(std::function<void()> step)> whileOpening;
};

struct ImportOutcome {
    enum class Result {
        Added,         // read.imported.accounts were added in one rewrite, from first on
        NothingToAdd,  // the file holds no account that can be added
        NoPassword,    // the KeePass database's password was not given
        Cancelled,     // whileOpening was cancelled
        Declined,      // addThem said no
    };
    Result result = Result::Added;
    ImportRead read;
    std::uint64_t first = 0;
};

// Reads path as kind and adds its accounts to the session in one rewrite. Throws ImportRefused,
// a KdbxFailure or FileError naming the file (file, as shown) and saying that nothing was
// imported; the store is then as it was.
ImportOutcome ImportAccounts(const std::string& path, const std::string& file, FileKind kind,
                             const ImportQuestions& questions);

// --- Export ---

struct ExportRequest {
    std::string path;  // kStandardOutputName: standard output (CSV only)
    FileKind kind = FileKind::Csv;
    CsvFormat csvFormat = CsvFormat::Orvane;
    kdbx::KdbxWriteOptions kdbxOptions;
};

struct ExportQuestions {
    // The session whose accounts are written, asked once the target proved able to take them.
    std::function<const StoreSession&()> session;
    // Whether to replace the file that holds the name (asked before anything else).
    std::function<bool()> replace;
    // The new KeePass database's password (UTF-8), asked twice (again: the second time);
    // nothing: none was given.
    std::function<std::optional<SecretText>(bool again)> kdbxPassword;
    // Tells that the two entries of the password differ; both are then asked again. None: the
    // export ends with PasswordsDiffer.
    std::function<void()> passwordsDiffer;
    // Sets up the file before anything is written (the command line's filter for a terminal).
    std::function<void(ExportFile&)> prepare;
};

struct ExportOutcome {
    enum class Result {
        Written,
        KeptExisting,     // replace said no: nothing written
        NoPassword,       // a KeePass database's password was not given
        PasswordsDiffer,  // the two passwords differ
        EmptyPassword,    // a KeePass database needs one
    };
    Result result = Result::Written;
    std::uint64_t count = 0;
    bool toStandardOutput = false;
    // The names (Windows-1252) of the accounts whose fields lost control characters a KeePass
    // database cannot hold, in the store's order.
    std::vector<std::string> trimmed;
};

// Writes every account of the session to request.path. Throws ExportTargetRefused for a target
// that cannot take it (before anything is asked), FileError naming the file (file, as shown) and
// saying what was left for a failed step.
ExportOutcome ExportAccounts(const ExportRequest& request, const std::string& file,
                             const ExportQuestions& questions);

}  // namespace orvane::transfer
