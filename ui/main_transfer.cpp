// Moving accounts in and out of the main window: Import reads another manager's export (or
// this program's own) and adds its accounts in one rewrite; Export writes every account for
// another manager's importer. Each file kind is a name filter of the file dialog, read or
// written by one function of transfer/.
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/RecordFile.h"
#include "store/StoreSession.h"
#include "transfer/AccountCsv.h"
#include "transfer/ExportFile.h"
#include "transfer/ImportRules.h"
#include "ui/FileChoice.h"
#include "ui/ModalHost.h"
#include "ui/StatelessFileDialog.h"
#include "ui/main.h"

namespace orvane {
namespace {

// The rows left out that the question names one by one; the summary counts them all.
constexpr std::size_t kRowsNamed = 10;

// A file kind Import reads: the dialog's filter and the reading.
struct ImportKind {
    QString filter;
    std::function<transfer::ImportedAccounts(const std::string& path)> read;
};

const std::vector<ImportKind>& ImportKinds() {
    static const auto readCsv = [](const std::string& path) {
        const transfer::CsvInput input(path);
        return transfer::ReadCsvAccounts(input);
    };
    static const std::vector<ImportKind> kinds = {
        {QStringLiteral("CSV files (*.csv)"), readCsv},
        {QStringLiteral("All Files (*)"), readCsv},
    };
    return kinds;
}

// A file kind Export writes: the dialog's filter and the writing; the accounts written.
struct ExportKind {
    QString filter;
    std::function<std::uint64_t(const StoreSession&, transfer::ExportFile&)> write;
};

const std::vector<ExportKind>& ExportKinds() {
    static const std::vector<ExportKind> kinds = [] {
        std::vector<ExportKind> list;
        for (const transfer::CsvFormatName& format : transfer::CsvFormats()) {
            list.push_back(
                {QString::fromLatin1(format.label) + QStringLiteral(" (*.csv)"),
                 [csv = format.format](const StoreSession& session, transfer::ExportFile& file) {
                     return transfer::ExportCsv(session, csv, file);
                 }});
        }
        return list;
    }();
    return kinds;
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

template <typename Kind>
QStringList FiltersOf(const std::vector<Kind>& kinds) {
    QStringList filters;
    for (const Kind& kind : kinds) {
        filters.push_back(kind.filter);
    }
    return filters;
}

QFileDialog& MakeDialog(QWidget& owner, const char* name, const char* title,
                        const QStringList& filters, const QFileDialog::AcceptMode mode) {
    auto* const dialog = new StatelessFileDialog(&owner);
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Export asks its own question before it replaces a file, through the modal seam.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setWindowTitle(QString::fromLatin1(title));
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filters.front());
    dialog->setAcceptMode(mode);
    return *dialog;
}

QString Shown(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// "Add the 42 accounts of passwords.csv? 3 rows are left out: 2 notes, 1 name too long." and
// the rows left out, the first of them by row and line.
QString ImportQuestion(const transfer::ImportedAccounts& imported, const QString& file) {
    const std::uint64_t count = imported.accounts.size();
    QString text = QStringLiteral("Add the %1 %2 of %3?")
                       .arg(count)
                       .arg(count == 1 ? QStringLiteral("account") : QStringLiteral("accounts"))
                       .arg(file);
    const std::size_t left = imported.leftOut.size();
    if (left > 0) {
        text += QStringLiteral(" %1 %2 left out: %3.")
                    .arg(left)
                    .arg(left == 1 ? QStringLiteral("row is") : QStringLiteral("rows are"))
                    .arg(imported.LeftOutSummary());
    }
    if (imported.readAsWindows1252) {
        text += QStringLiteral(" The file is not UTF-8: it was read as Windows-1252.");
    }
    for (std::size_t i = 0; i < left && i < kRowsNamed; ++i) {
        const transfer::LeftOutRow& row = imported.leftOut[i];
        text += QStringLiteral("\nRow %1 (line %2): %3")
                    .arg(row.row)
                    .arg(row.line)
                    .arg(row.refusal.reason);
    }
    if (left > kRowsNamed) {
        text += QStringLiteral("\n... and %1 more.").arg(left - kRowsNamed);
    }
    return text;
}

}  // namespace

QFileDialog& TForm1::ImportDialog1() {
    if (importDialog_ == nullptr) {
        importDialog_ =
            &MakeDialog(*this, "ImportDialog1", "Import accounts from:", FiltersOf(ImportKinds()),
                        QFileDialog::AcceptOpen);
    }
    return *importDialog_;
}

QFileDialog& TForm1::ExportDialog1() {
    if (exportDialog_ == nullptr) {
        exportDialog_ =
            &MakeDialog(*this, "ExportDialog1", "Export accounts to:", FiltersOf(ExportKinds()),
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
    const transfer::ImportedAccounts imported =
        KindOf(ImportKinds(), dialog.selectedNameFilter()).read(*source);
    if (imported.accounts.empty()) {
        QString text = QStringLiteral("%1 holds no account to add").arg(file);
        if (!imported.leftOut.empty()) {
            text += QStringLiteral("; %1 left out: %2")
                        .arg(imported.leftOut.size())
                        .arg(imported.LeftOutSummary());
        }
        CurrentModalHost().ShowMessage(this, text + QLatin1Char('.'));
        return;
    }
    if (!CurrentModalHost().Confirm(this, QStringLiteral("Confirm"),
                                    ImportQuestion(imported, file))) {
        return;
    }
    std::optional<std::uint64_t> first;
    ReplaceThenShow(
        [&] {
            first = session_.AddAll(imported.accounts);
            return true;
        },
        [&] {
            ClearList();
            LoadAccountList();
            if (first) {
                SelectRecord(*first);
            }
        });
}

void TForm1::Export1Click() {
    QFileDialog& dialog = ExportDialog1();
    const std::optional<std::string> target = ChooseFile(dialog);
    if (!target) {
        return;
    }
    const QString shown = Shown(*target);
    const bool replace = FileExists(*target);
    if (replace && !CurrentModalHost().Confirm(this, QStringLiteral("Confirm"),
                                               shown + QStringLiteral(" exists. Replace it?"),
                                               ModalHost::Default::No)) {
        return;
    }
    transfer::CheckExportTarget(*target, replace);
    transfer::ExportFile file(*target, replace);
    const std::uint64_t count =
        KindOf(ExportKinds(), dialog.selectedNameFilter()).write(session_, file);
    CurrentModalHost().ShowMessage(
        this, QStringLiteral("%1 accounts exported to %2. The file holds every password in clear "
                             "text: keep it safe and delete it when it is no longer needed.")
                  .arg(count)
                  .arg(shown));
}

}  // namespace orvane
