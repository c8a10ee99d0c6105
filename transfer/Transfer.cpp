// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/Transfer.h"

#include <QFile>
#include <QFileInfo>
#include <functional>
#include <memory>
#include <utility>

#include "front/Wording.h"
#include "store/RecordFile.h"
#include "store/StoreErrors.h"
#include "store/StoreSession.h"
#include "transfer/KdbxErrors.h"
#include "transfer/KdbxTransfer.h"
#include "transfer/TransferErrors.h"

namespace orvane::transfer {

namespace {

ImportRead ReadCsv(const std::string& path) {
    const CsvInput input(path);
    ImportRead read{FileKind::Csv, ReadCsvAccounts(input), {}};
    for (const LeftOutRow& row : read.imported.leftOut) {
        read.leftOutPlaces.push_back(QStringLiteral("Row %1 (line %2)").arg(row.row).arg(row.line));
    }
    return read;
}

// The failures of reading a file, the file named and what was left said; each keeps its type,
// which the front ends go by.
template <typename Step>
auto NamingTheFile(const std::string& path, const std::string& file, Step&& step) {
    // Handlers are tried from top to bottom and each builds a new exception of the type it caught,
    // so a more general type must stand after the types derived from it. A type not listed here
    // leaves unchanged.
    try {
        return std::forward<Step>(step)();
    } catch (const ImportRefused& refused) {
        throw ImportRefused(ImportFailedText(file, refused.what(), true));
    } catch (const KdbxWrongKey& failure) {
        throw KdbxWrongKey(ImportFailedText(file, failure.what(), false));
    } catch (const KdbxTruncated& failure) {
        throw KdbxTruncated(ImportFailedText(file, failure.what(), false));
    } catch (const KdbxDamaged& failure) {
        throw KdbxDamaged(ImportFailedText(file, failure.what(), false));
    } catch (const KdbxUnsupported& failure) {
        throw KdbxUnsupported(ImportFailedText(file, failure.what(), false));
    } catch (const KdbxNotKdbx& failure) {
        throw KdbxNotKdbx(ImportFailedText(file, failure.what(), false));
    } catch (const RecordCutShort&) {
        // Passed on with its own message. It stands ahead of FileError, whose handler would turn a
        // derived type into a plain FileError.
        throw;
    } catch (const FileError& failure) {
        // The code is carried over so that a caller can still tell the cause. The reason is worded
        // with path, the sentence around it with the name as shown.
        throw FileError(
            failure.code(),
            ImportFailedText(file, FileErrorMessage(failure.code(), path) + ".", false));
    }
}

}  // namespace

// Goes by the name alone, so the file need not exist. The suffix is what follows the last dot:
// "old.kdbx.CSV" is Csv, and "accounts" without a dot is nothing.
std::optional<FileKind> KindOfName(const std::string& path) {
    const QString suffix = QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).suffix();
    if (suffix.compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0) {
        return FileKind::Csv;
    }
    if (suffix.compare(QStringLiteral("kdbx"), Qt::CaseInsensitive) == 0) {
        return FileKind::Kdbx;
    }
    return std::nullopt;
}

// Reads first, then asks, and adds last: each early return comes before AddAll, so those outcomes
// add no account.
ImportOutcome ImportAccounts(const std::string& path, const std::string& file, const FileKind kind,
                             const ImportQuestions& questions) {
    ImportOutcome outcome;
    // A pointer because the session is had only in the middle of the step below. Both paths that
    // answer Added set it first, so it is not null where AddAll uses it.
    StoreSession* session = nullptr;
    // Added means no more than "go on" here; the result for the caller is settled after the step.
    const ImportOutcome::Result read = NamingTheFile(path, file, [&] {
        if (kind == FileKind::Csv) {
            outcome.read = ReadCsv(path);
            session = &questions.session();
            return ImportOutcome::Result::Added;
        }
        // A file that is no database, or one whose key derivation is beyond bounds, asks for
        // nothing.
        const auto source = std::make_shared<const kdbx::KdbxSource>(path);
        session = &questions.session();
        const auto accounts = std::make_shared<kdbx::KdbxAccounts>();
        // Goes round once per password. It ends when the database opens, when no password is
        // given, on a cancel, or with a failure other than a wrong key.
        for (bool opened = false; !opened;) {
            std::optional<SecretText> password = questions.kdbxPassword();
            if (!password) {
                return ImportOutcome::Result::NoPassword;
            }
            const auto secret = std::make_shared<const SecretText>(std::move(*password));
            // Captures the shared pointers by value: a cancelled step may still be running on
            // another thread after this function has returned, and references to locals would then
            // dangle.
            std::function<void()> readDatabase = [source, secret, accounts] {
                *accounts = source->Accounts(*secret);
            };
            try {
                if (questions.whileOpening) {
                    // After a cancel, accounts is not looked at again, as the step may still be
                    // writing to it.
                    if (!questions.whileOpening(std::move(readDatabase))) {
                        return ImportOutcome::Result::Cancelled;
                    }
                } else {
                    readDatabase();
                }
                opened = true;
            } catch (const KdbxWrongKey& wrong) {
                // Thrown again from here, the failure still passes through NamingTheFile and gains
                // the file's name. The callback below gets the bare message instead.
                if (!questions.wrongKdbxPassword) {
                    throw;
                }
                questions.wrongKdbxPassword(wrong.what());
            }
        }
        // Reached only when the step has completed, so moving out of accounts is no race with it.
        // The titles are a separate member and outlive the move.
        outcome.read = ImportRead{FileKind::Kdbx, std::move(accounts->imported), {}};
        for (const QString& title : accounts->leftOutTitles) {
            outcome.read.leftOutPlaces.push_back(QStringLiteral("Entry \"%1\"").arg(title));
        }
        return ImportOutcome::Result::Added;
    });
    // NoPassword or Cancelled: outcome.read is still as it was constructed.
    if (read != ImportOutcome::Result::Added) {
        outcome.result = read;
        return outcome;
    }
    const AccountBatch& accounts = outcome.read.imported.accounts;
    // Tested before addThem, so nobody is asked about an empty batch. What was left out still goes
    // back in outcome.read for the front end to tell.
    if (accounts.empty()) {
        outcome.result = ImportOutcome::Result::NothingToAdd;
        return outcome;
    }
    if (questions.addThem && !questions.addThem(outcome.read)) {
        outcome.result = ImportOutcome::Result::Declined;
        return outcome;
    }
    // Outside NamingTheFile on purpose: a failure of the store must not be worded as one of
    // reading the imported file.
    outcome.first = session->AddAll(accounts);
    outcome.result = ImportOutcome::Result::Added;
    return outcome;
}

// Goes from the target to the replace question, the session, the password and then the writing, so
// a refusal or a "no" comes before anything is written. The result stays Written unless an early
// return sets another.
ExportOutcome ExportAccounts(const ExportRequest& request, const std::string& file,
                             const ExportQuestions& questions) {
    ExportOutcome outcome;
    // A target that cannot take the file asks for nothing.
    CheckExportTarget(request.path, true);
    // The first check lets an existing file pass, this stricter one does not. A free name leaves
    // exists false and replace is not called; a taken one sets it true. Any other refusal goes on
    // to the caller.
    bool exists = false;
    try {
        CheckExportTarget(request.path, false);
    } catch (const ExportTargetRefused& refused) {
        exists = refused.reason() == ExportTargetRefused::Reason::Exists;
        if (!exists) {
            throw;
        }
    }
    // replace must be set if the target may exist: calling an empty std::function throws
    // std::bad_function_call.
    if (exists && !questions.replace()) {
        outcome.result = ExportOutcome::Result::KeptExisting;
        return outcome;
    }
    const StoreSession& session = questions.session();
    // Stays empty for CSV; the one place below that reads it after the loop is for Kdbx as well.
    std::optional<SecretText> password;
    if (request.kind == FileKind::Kdbx) {
        // Both entries are asked anew in each round, since either may hold the typing error. If
        // the first is not given, the second is not asked for.
        for (bool same = false; !same;) {
            password = questions.kdbxPassword(false);
            std::optional<SecretText> again =
                password ? questions.kdbxPassword(true) : std::nullopt;
            if (!password || !again) {
                outcome.result = ExportOutcome::Result::NoPassword;
                return outcome;
            }
            same = *password == *again;
            if (!same) {
                if (!questions.passwordsDiffer) {
                    outcome.result = ExportOutcome::Result::PasswordsDiffer;
                    return outcome;
                }
                questions.passwordsDiffer();
            }
        }
        // Two empty entries match each other and so leave the loop; they are caught here, before a
        // file is opened.
        if (password->empty()) {
            outcome.result = ExportOutcome::Result::EmptyPassword;
            return outcome;
        }
    }
    try {
        // Until Finish the file has no name: a failure leaves the target as it was.
        ExportFile target(request.path, exists);
        outcome.toStandardOutput = target.ToStandardOutput();
        if (questions.prepare) {
            questions.prepare(target);
        }
        if (request.kind == FileKind::Kdbx) {
            // The password is set here: the loop above ends normally only with two given, equal
            // entries.
            const kdbx::KdbxExported exported =
                kdbx::ExportKdbx(session, *password, request.kdbxOptions, target);
            outcome.count = exported.count;
            outcome.trimmed = exported.trimmed;
        } else {
            outcome.count = ExportCsv(session, request.csvFormat, target);
        }
    } catch (const RecordCutShort&) {
        throw;
    } catch (const FileError& failure) {
        // exists lets the message tell a failed replacement from a failed new file.
        throw FileError(
            failure.code(),
            ExportFailedText(file, FileErrorMessage(failure.code(), request.path), exists));
    }
    return outcome;
}

}  // namespace orvane::transfer
