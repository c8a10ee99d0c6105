// SPDX-License-Identifier: GPL-3.0-or-later
// The database commands of the main window: change of master password, backup and restore.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "front/Charset.h"
#include "front/Wording.h"
#include "store/Leftovers.h"
#include "store/StoreSession.h"
#include "system/Files.h"
#include "ui/ErrorReport.h"
#include "ui/FileChoice.h"
#include "ui/ModalHost.h"
#include "ui/StatelessFileDialog.h"
#include "ui/main.h"
#include "ui/passform.h"

namespace orvane {
namespace {

constexpr const char* kConfirmPasswordCaption = "Confirm New Password";
constexpr const char* kBackupPasswordCaption = "Backup Password";
constexpr const char* kCopyPasswordCaption = "Password of the Copy";

constexpr const char* kBackupFilesFilter = "Database Backup Files (*.bak)";
// Shown as "All Files (*.*)", which means every file, dotted or not. Qt takes a filter's
// pattern from its text, and its "*.*" would hide names without a dot (and turn a typed
// "backup.bak" into "backup.*" in the save dialog), so the filter itself is "*".
constexpr const char* kAllFilesFilter = "All Files (*)";
constexpr const char* kAllFilesShown = "All Files (*.*)";

// A file dialog of the main window with the settings Backup and Restore share; the window owns
// it. AnyFile: a name that names no file is accepted (Restore then restores nothing).
QFileDialog& MakeFileDialog(QWidget& owner, const char* name, const char* title,
                            const QFileDialog::AcceptMode mode) {
    auto* const dialog = new StatelessFileDialog(&owner);
    dialog->setObjectName(QString::fromLatin1(name));
    // Qt's own dialog: the same settings hold on every desktop, and tests can drive it.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowTitle(QString::fromLatin1(title));
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(QStringLiteral("bak"));
    dialog->setNameFilters(
        {QString::fromLatin1(kBackupFilesFilter), QString::fromLatin1(kAllFilesFilter)});
    for (QComboBox* const combo : dialog->findChildren<QComboBox*>()) {
        const int index = combo->findText(QString::fromLatin1(kAllFilesFilter));
        if (index >= 0) {
            combo->setItemText(index, QString::fromLatin1(kAllFilesShown));
        }
    }
    dialog->selectNameFilter(QString::fromLatin1(kBackupFilesFilter));
    dialog->setAcceptMode(mode);
    return *dialog;
}

}  // namespace

// The file dialogs of Backup and Restore; each keeps its settings for the whole run, and only
// for the run: nothing of them goes to the user's settings folder. Each is made when first shown:
// making one (its model of the file system, which starts a thread and reads the folder, and its
// icons) costs the start of the program more than every other window together, for a command
// most runs never use.
QFileDialog& TForm1::SaveDialog1() {
    if (saveDialog_ == nullptr) {
        saveDialog_ =
            &MakeFileDialog(*this, "SaveDialog1", "Backup database to:", QFileDialog::AcceptSave);
        // The store's own folder where the user may write there (a portable folder), the home
        // folder otherwise: never a folder the first Backup cannot write into.
        QString folder = QDir::homePath();
        try {
            const std::string storeFolder = StoreFolder(session_.ProgramFolder());
            if (MayWriteFolder(storeFolder)) {
                folder =
                    QDir(QFile::decodeName(QByteArray::fromStdString(storeFolder))).absolutePath();
            }
        } catch (const FileError&) {
            // A link that cannot be read: the home folder.
        }
        saveDialog_->setDirectory(folder);
        saveDialog_->setProperty(kProposedFileProperty, folder + QStringLiteral("/backup.bak"));
    }
    return *saveDialog_;
}

QFileDialog& TForm1::OpenDialog1() {
    if (openDialog_ == nullptr) {
        openDialog_ =
            &MakeFileDialog(*this, "OpenDialog1", "Select backup file:", QFileDialog::AcceptOpen);
    }
    return *openDialog_;
}

QFileDialog& TForm1::MergeDialog1() {
    if (mergeDialog_ == nullptr) {
        mergeDialog_ = &MakeFileDialog(
            *this, "MergeDialog1", "Select a copy of the store to merge:", QFileDialog::AcceptOpen);
        mergeDialog_->setFileMode(QFileDialog::ExistingFile);
        mergeDialog_->setDefaultSuffix(QString());
        mergeDialog_->selectNameFilter(QString::fromLatin1(kAllFilesFilter));
    }
    return *mergeDialog_;
}

void TForm1::Changedatabasepassword1Click() {
    if (pass == nullptr) {
        throw Error("The password dialog is missing");
    }
    StoreSession::PasswordChange change = StoreSession::PasswordChange::Differs;
    try {
        // Entries that differ are said so and asked again, until Cancel.
        for (bool first = true; change == StoreSession::PasswordChange::Differs; first = false) {
            if (!first) {
                CurrentModalHost().ShowMessage(this, QString::fromLatin1(kPasswordsDifferMessage));
            }
            change = session_.ChangeMasterPassword(
                [this] { return pass->AskNew(QString::fromLatin1(kNewPasswordLabel)); },
                [this] {
                    return pass->AskAgain(QString::fromLatin1(kConfirmPasswordCaption),
                                          QString::fromLatin1(kNewPasswordAgainLabel));
                });
        }
    } catch (const MasterPasswordRefused& refused) {
        CurrentModalHost().ShowMessage(this, QString::fromLatin1(refused.what()));
        return;
    } catch (const VerifierNotWritten& failure) {
        if (failure.RollbackFailure().empty()) {
            EndProgramWithMessage(QString::fromLatin1(kSettingsWriteFailedMessage));
        } else {
            // The store could not be put back: its records are whole, under the new password.
            CurrentModalHost().ShowMessage(this, QString::fromLatin1(kSettingsWriteFailedMessage));
            EndProgramWithError(failure.RollbackFailure());
        }
        return;
    }
    if (change == StoreSession::PasswordChange::StoreDoesNotOpen) {
        CurrentModalHost().ShowMessage(this, QString::fromLatin1(kStoreDoesNotOpenMessage));
    }
    if (change == StoreSession::PasswordChange::Resealed) {
        CurrentModalHost().ShowMessage(this, QString::fromLatin1(kPasswordChangedMessage));
    }
}

void TForm1::Backupdatabase1Click() {
    const std::optional<std::string> target = ChooseFile(SaveDialog1());
    if (!target) {
        return;
    }
    // Nothing without a store; the store itself is refused as target.
    try {
        session_.Backup(*target);
    } catch (const OwnedFileRefused& refused) {
        CurrentModalHost().ShowMessage(this, OwnedTargetMessage(refused, RefusedWrite::Backup));
    }
}

void TForm1::Restoredatabase1Click() {
    const std::optional<std::string> source = ChooseFile(OpenDialog1());
    if (!source) {
        return;
    }
    // A missing source restores nothing; a refused or failing one, or No to the question, leaves
    // the old store and ends the command here, with the list and the sign-in untouched. Once the
    // restored store is in place, the sign-in runs even when the folder's sync failed.
    const QString file = QFile::decodeName(QByteArray::fromStdString(*source));
    ReplaceThenShow(
        [this, &source, &file] {
            // A missing source changes nothing, yet signs in again as a restore does.
            return session_.Restore(
                       *source,
                       [this, &file](const StoreSession::RestoreQuestion& q) {
                           return CurrentModalHost().Confirm(this, QStringLiteral("Confirm"),
                                                             RestoreQuestionText(q, file),
                                                             ModalHost::Default::No);
                       },
                       [this]() -> std::optional<SecretText> {
                           if (pass == nullptr) {
                               return std::nullopt;
                           }
                           return pass->Ask(QString::fromLatin1(kBackupPasswordCaption),
                                            QString::fromLatin1(kBackupPasswordLabel));
                       }) != StoreSession::RestoreResult::Declined;
        },
        [this] { SignInAgain(); });
}

CopyPasswordPrompt TForm1::CopyPassword() {
    return [this](const std::string&) -> std::optional<SecretText> {
        if (pass == nullptr) {
            return std::nullopt;
        }
        return pass->Ask(QString::fromLatin1(kCopyPasswordCaption),
                         QString::fromLatin1(kCopyPasswordLabel));
    };
}

void TForm1::ShowMerge(const MergeOutcome& outcome) {
    if (outcome.result == MergeOutcome::Result::Declined) {
        return;
    }
    const QStringList lines = MergeSummaryLines(
        outcome, &FromWindows1252,
        [](const std::string& path) {
            return QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).fileName();
        },
        MergeFront::Windows);
    CurrentModalHost().ShowMessage(this, lines.join(QLatin1Char('\n')));
}

void TForm1::OfferConflictCopies() {
    const MergeOutcome outcome = session_.MergeConflictCopies(
        [this](const std::size_t copies) {
            return CurrentModalHost().Confirm(this, QString::fromLatin1(kApplicationTitle),
                                              ConflictCopiesQuestionText(copies),
                                              ModalHost::Default::Yes);
        },
        CopyPassword());
    if (!outcome.copies.empty()) {
        ShowMerge(outcome);
    }
}

void TForm1::Merge1Click() {
    const std::optional<std::string> source = ChooseFile(MergeDialog1());
    if (!source) {
        return;
    }
    // Once the merged store is in place the list is read again, even when the folder's sync
    // failed.
    ReplaceThenShow(
        [this, &source] {
            const MergeOutcome outcome = session_.Merge({*source}, CopyPassword());
            ShowMerge(outcome);
            return outcome.written;
        },
        [this] {
            ClearList();
            LoadAccountList();
        });
}

}  // namespace orvane
