// SPDX-License-Identifier: GPL-3.0-or-later
// Moving accounts in and out of the main window: Import reads another manager's export (or
// this program's own) and adds its accounts in one rewrite; Export writes every account for
// another manager's importer. Both are transfer/'s verbs; the windows give the file dialogs, the
// questions (through the modal seam, a KeePass database's password with the sign-in's dialog)
// and the messages of the outcome. The kind of a file goes by its name's suffix, else by the
// filter chosen.
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "crypto/Error.h"
#include "front/Charset.h"
#include "front/Wording.h"
#include "store/RecordFile.h"
#include "store/StoreSession.h"
#include "transfer/AccountCsv.h"
#include "transfer/ExportFile.h"
#include "transfer/ImportRules.h"
#include "transfer/KdbxTransfer.h"
#include "transfer/Transfer.h"
#include "ui/DerivationProgress.h"
#include "ui/FileChoice.h"
#include "ui/ModalHost.h"
#include "ui/StatelessFileDialog.h"
#include "ui/main.h"
#include "ui/passform.h"

namespace orvane {
namespace {

// The rows left out that the question names one by one, and the accounts an export names; the
// summary counts them all.
constexpr std::size_t kRowsNamed = 10;

constexpr const char* kKdbxFilter = "KeePass database (*.kdbx)";
constexpr const char* kKdbxPasswordCaption = "KeePass Database Password";
constexpr const char* kNewKdbxPasswordCaption = "New KeePass Database Password";
constexpr const char* kConfirmKdbxPasswordCaption = "Confirm KeePass Database Password";

// The password of another program's file, asked under caption with label: nothing on Cancel.
using PasswordAsk =
    std::function<std::optional<SecretText>(const char* caption, const char* label)>;

// Asks through the sign-in's dialog, which takes any character for another program's file.
PasswordAsk AskWith(Tpass* const pass) {
    return [pass](const char* caption, const char* label) -> std::optional<SecretText> {
        if (pass == nullptr) {
            throw Error("The password dialog is missing");
        }
        return pass->AskForeign(QString::fromLatin1(caption), QString::fromLatin1(label));
    };
}

// A file kind the dialogs offer: the filter, the suffix a name typed without one takes, and
// what it reads or writes (nothing: any kind, by the name's suffix).
struct FileFilter {
    QString filter;
    QString suffix;
    std::optional<transfer::FileKind> kind;
    transfer::CsvFormat format = transfer::CsvFormat::Orvane;
};

const std::vector<FileFilter>& ImportKinds() {
    static const std::vector<FileFilter> kinds = {
        {QStringLiteral("Accounts Orvane imports (*.csv *.kdbx)"), QString(), std::nullopt},
        {QStringLiteral("CSV files (*.csv)"), QStringLiteral("csv"), transfer::FileKind::Csv},
        {QString::fromLatin1(kKdbxFilter), QStringLiteral("kdbx"), transfer::FileKind::Kdbx},
        {QStringLiteral("All Files (*)"), QString(), std::nullopt},
    };
    return kinds;
}

const std::vector<FileFilter>& ExportKinds() {
    static const std::vector<FileFilter> kinds = [] {
        std::vector<FileFilter> list;
        for (const transfer::CsvFormatName& format : transfer::CsvFormats()) {
            list.push_back({QString::fromLatin1(format.label) + QStringLiteral(" (*.csv)"),
                            QStringLiteral("csv"), transfer::FileKind::Csv, format.format});
        }
        list.push_back(
            {QString::fromLatin1(kKdbxFilter), QStringLiteral("kdbx"), transfer::FileKind::Kdbx});
        return list;
    }();
    return kinds;
}

QString Shown(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

template <typename Kind>
const Kind& KindOf(const std::vector<Kind>& kinds, const QString& filter) {
    for (const Kind& kind : kinds) {
        if (kind.filter == filter) {
            return kind;
        }
    }
    return kinds.front();
}

// A file dialog whose name typed without a suffix takes the suffix of the file kind chosen.
class KindFileDialog : public StatelessFileDialog {
public:
    KindFileDialog(QWidget* parent, std::function<QString(const QString& filter)> suffixOf)
        : StatelessFileDialog(parent), suffixOf_(std::move(suffixOf)) {}

protected:
    void accept() override {
        // Qt applies the default suffix as it takes the chosen name, and tells of a filter
        // chosen only when the user picks it.
        setDefaultSuffix(suffixOf_(selectedNameFilter()));
        StatelessFileDialog::accept();
    }

private:
    std::function<QString(const QString& filter)> suffixOf_;
};

template <typename Kind>
QFileDialog& MakeDialog(QWidget& owner, const char* name, const char* title,
                        const std::vector<Kind>& kinds, const QFileDialog::AcceptMode mode) {
    auto* const dialog = new KindFileDialog(
        &owner, [&kinds](const QString& filter) { return KindOf(kinds, filter).suffix; });
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Export asks its own question before it replaces a file, through the modal seam.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setWindowTitle(QString::fromLatin1(title));
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
    QStringList filters;
    for (const Kind& kind : kinds) {
        filters.push_back(kind.filter);
    }
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filters.front());
    dialog->setAcceptMode(mode);
    return *dialog;
}

// "Add the 42 accounts of passwords.csv? 3 rows are left out: 2 notes, 1 name too long." and
// the items left out, the first of them by where they are.
QString ImportQuestion(const transfer::ImportRead& read, const QString& file) {
    const transfer::ImportedAccounts& imported = read.imported;
    const std::size_t left = imported.leftOut.size();
    QString text =
        ImportQuestionText(imported.accounts.size(), file, left, imported.LeftOutSummary(),
                           read.kind == transfer::FileKind::Kdbx);
    if (imported.readAsWindows1252) {
        text += QLatin1Char(' ') + QString::fromLatin1(kNotUtf8Message);
    }
    for (std::size_t i = 0; i < left && i < kRowsNamed; ++i) {
        text += QStringLiteral("\n%1: %2")
                    .arg(read.leftOutPlaces[i])
                    .arg(imported.leftOut[i].refusal.reason);
    }
    if (left > kRowsNamed) {
        text += QStringLiteral("\n... and %1 more.").arg(left - kRowsNamed);
    }
    return text;
}

// The kind of the file at path: its name's suffix's, or else the filter's (CSV for a filter
// of any kind).
transfer::FileKind KindFor(const FileFilter& filter, const std::string& path) {
    return transfer::KindOfName(path).value_or(filter.kind.value_or(transfer::FileKind::Csv));
}

}  // namespace

QFileDialog& TForm1::ImportDialog1() {
    if (importDialog_ == nullptr) {
        importDialog_ = &MakeDialog(*this, "ImportDialog1", "Import accounts from:", ImportKinds(),
                                    QFileDialog::AcceptOpen);
    }
    return *importDialog_;
}

QFileDialog& TForm1::ExportDialog1() {
    if (exportDialog_ == nullptr) {
        exportDialog_ = &MakeDialog(*this, "ExportDialog1", "Export accounts to:", ExportKinds(),
                                    QFileDialog::AcceptSave);
    }
    return *exportDialog_;
}

void TForm1::Import1Click() {
    QFileDialog& dialog = ImportDialog1();
    const std::optional<std::string> source = ChooseFile(dialog);
    if (!source) {
        return;
    }
    const QString file = QFileInfo(Shown(*source)).fileName();
    const PasswordAsk ask = AskWith(pass);
    transfer::ImportQuestions questions;
    questions.session = [this]() -> StoreSession& { return session_; };
    questions.kdbxPassword = [&] { return ask(kKdbxPasswordCaption, kKdbxPasswordLabel); };
    questions.wrongKdbxPassword = [this](const std::string& message) {
        CurrentModalHost().ShowMessage(this, QString::fromStdString(message));
    };
    questions.whileOpening = [this](std::function<void()> step) {
        return RunWithProgress(this,
                               QStringLiteral("Opening the KeePass database: its key derivation "
                                              "may take up to a minute."),
                               std::move(step));
    };
    questions.addThem = [&](const transfer::ImportRead& read) {
        return CurrentModalHost().Confirm(this, QStringLiteral("Confirm"),
                                          ImportQuestion(read, file));
    };
    const transfer::FileKind kind =
        KindFor(KindOf(ImportKinds(), dialog.selectedNameFilter()), *source);
    transfer::ImportOutcome outcome;
    ReplaceThenShow(
        [&] {
            outcome = transfer::ImportAccounts(*source, source->c_str(), kind, questions);
            return outcome.result == transfer::ImportOutcome::Result::Added;
        },
        [&] {
            ClearList();
            LoadAccountList();
            SelectRecord(outcome.first);
        });
    const transfer::ImportedAccounts& imported = outcome.read.imported;
    switch (outcome.result) {
        case transfer::ImportOutcome::Result::Added:
            CurrentModalHost().ShowMessage(this, imported.Summary());
            break;
        case transfer::ImportOutcome::Result::NothingToAdd:
            CurrentModalHost().ShowMessage(this, NothingToImportText(file, imported.leftOut.size(),
                                                                     imported.LeftOutSummary()));
            break;
        case transfer::ImportOutcome::Result::NoPassword:
        case transfer::ImportOutcome::Result::Cancelled:
        case transfer::ImportOutcome::Result::Declined:
            break;
    }
}

void TForm1::Export1Click() {
    QFileDialog& dialog = ExportDialog1();
    const std::optional<std::string> target = ChooseFile(dialog);
    if (!target) {
        return;
    }
    try {
        // A file the store owns is refused before anything is asked.
        transfer::CheckExportTarget(*target, true);
    } catch (const OwnedFileRefused& refused) {
        CurrentModalHost().ShowMessage(this, OwnedTargetMessage(refused, RefusedWrite::Export));
        return;
    }
    const QString shown = Shown(*target);
    const FileFilter& filter = KindOf(ExportKinds(), dialog.selectedNameFilter());
    transfer::ExportRequest request;
    request.path = *target;
    request.kind = KindFor(filter, *target);
    // A CSV name under the KeePass filter is written in this program's own columns.
    request.csvFormat = filter.format;
    const PasswordAsk ask = AskWith(pass);
    transfer::ExportQuestions questions;
    questions.session = [this]() -> const StoreSession& { return session_; };
    questions.replace = [&] {
        return CurrentModalHost().Confirm(this, QStringLiteral("Confirm"),
                                          ReplaceQuestionText(shown), ModalHost::Default::No);
    };
    questions.kdbxPassword = [&](const bool again) {
        return again ? ask(kConfirmKdbxPasswordCaption, kKdbxPasswordAgainLabel)
                     : ask(kNewKdbxPasswordCaption, kNewKdbxPasswordLabel);
    };
    questions.passwordsDiffer = [this] {
        CurrentModalHost().ShowMessage(this, QString::fromLatin1(kExportPasswordsDifferMessage));
    };
    const transfer::ExportOutcome outcome =
        transfer::ExportAccounts(request, target->c_str(), questions);
    QString text;
    switch (outcome.result) {
        case transfer::ExportOutcome::Result::Written:
            break;
        case transfer::ExportOutcome::Result::PasswordsDiffer:
            CurrentModalHost().ShowMessage(this,
                                           QString::fromLatin1(kExportPasswordsDifferMessage));
            return;
        case transfer::ExportOutcome::Result::EmptyPassword:
            CurrentModalHost().ShowMessage(this, QString::fromLatin1(kEmptyKdbxPasswordMessage));
            return;
        case transfer::ExportOutcome::Result::KeptExisting:
        case transfer::ExportOutcome::Result::NoPassword:
            return;
    }
    if (request.kind == transfer::FileKind::Kdbx) {
        text = KdbxExportedText(outcome.count, shown);
    } else {
        text = CsvExportedText(outcome.count, shown);
    }
    for (std::size_t i = 0; i < outcome.trimmed.size() && i < kRowsNamed; ++i) {
        text += QLatin1Char('\n') + KdbxTrimmedText(FromWindows1252(outcome.trimmed[i]));
    }
    if (outcome.trimmed.size() > kRowsNamed) {
        text += QStringLiteral("\n... and %1 more.").arg(outcome.trimmed.size() - kRowsNamed);
    }
    CurrentModalHost().ShowMessage(this, text);
}

}  // namespace orvane
