// Moving accounts in and out of the main window: Import reads another manager's export (or
// this program's own) and adds its accounts in one rewrite; Export writes every account for
// another manager's importer. Each file kind is a name filter of the file dialog, read or
// written by one function of transfer/; a KeePass database's password is asked with the
// sign-in's dialog.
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

// The password of another program's file, asked under caption: nothing on Cancel.
using PasswordAsk = std::function<std::optional<SecretText>(const QString& caption)>;

// Asks through the sign-in's dialog, which takes any character for another program's file.
PasswordAsk AskWith(Tpass* const pass) {
    return [pass](const QString& caption) -> std::optional<SecretText> {
        if (pass == nullptr) {
            throw Error("The password dialog is missing");
        }
        return pass->AskForeign(caption);
    };
}

// What Import read of a file, and the words its question names the items left out with.
struct ImportRead {
    transfer::ImportedAccounts imported;
    std::vector<QString> leftOutPlaces;  // where each item left out is: "Row 3 (line 3)"
    QString item;                        // "row"
    QString items;                       // "rows"
};

ImportRead CsvRead(const std::string& path) {
    const transfer::CsvInput input(path);
    ImportRead read{
        transfer::ReadCsvAccounts(input), {}, QStringLiteral("row"), QStringLiteral("rows")};
    for (const transfer::LeftOutRow& row : read.imported.leftOut) {
        read.leftOutPlaces.push_back(QStringLiteral("Row %1 (line %2)").arg(row.row).arg(row.line));
    }
    return read;
}

// A file that is no database is refused before the password is asked.
std::optional<ImportRead> KdbxRead(const std::string& path, const PasswordAsk& ask) {
    const kdbx::KdbxSource source(path);
    const std::optional<SecretText> password = ask(QString::fromLatin1(kKdbxPasswordCaption));
    if (!password) {
        return std::nullopt;
    }
    kdbx::KdbxAccounts accounts = source.Accounts(*password);
    ImportRead read{
        std::move(accounts.imported), {}, QStringLiteral("entry"), QStringLiteral("entries")};
    for (const QString& title : accounts.leftOutTitles) {
        read.leftOutPlaces.push_back(QStringLiteral("Entry \"%1\"").arg(title));
    }
    return read;
}

// A file kind Import reads: the dialog's filter, the suffix of its files, and the reading
// (nothing when a password it asks for is not given).
struct ImportKind {
    QString filter;
    QString suffix;  // empty: a filter of any file
    std::function<std::optional<ImportRead>(const std::string& path, const PasswordAsk& ask)> read;
};

const std::vector<ImportKind>& ImportKinds() {
    static const auto readCsv = [](const std::string& path, const PasswordAsk&) {
        return std::optional<ImportRead>(CsvRead(path));
    };
    static const std::vector<ImportKind> kinds = {
        {QStringLiteral("CSV files (*.csv)"), QStringLiteral("csv"), readCsv},
        {QString::fromLatin1(kKdbxFilter), QStringLiteral("kdbx"), KdbxRead},
        {QStringLiteral("All Files (*)"), QString(), readCsv},
    };
    return kinds;
}

// A file kind Export writes: the dialog's filter, the suffix of its files, and the writing: the
// message saying what was written, or nothing when a password it asks for is not given.
struct ExportKind {
    QString filter;
    QString suffix;
    std::function<std::optional<QString>(const StoreSession& session, const std::string& target,
                                         bool replace, const PasswordAsk& ask)>
        write;
};

QString Shown(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::optional<QString> WriteCsv(const transfer::CsvFormat format, const StoreSession& session,
                                const std::string& target, const bool replace) {
    transfer::ExportFile file(target, replace);
    const std::uint64_t count = transfer::ExportCsv(session, format, file);
    return QStringLiteral(
               "%1 accounts exported to %2. The file holds every password in clear "
               "text: keep it safe and delete it when it is no longer needed.")
        .arg(count)
        .arg(Shown(target));
}

// The database's password twice; nothing is written unless both are the same.
std::optional<QString> WriteKdbx(const StoreSession& session, const std::string& target,
                                 const bool replace, const PasswordAsk& ask) {
    const std::optional<SecretText> password = ask(QString::fromLatin1(kNewKdbxPasswordCaption));
    if (!password) {
        return std::nullopt;
    }
    const std::optional<SecretText> again = ask(QString::fromLatin1(kConfirmKdbxPasswordCaption));
    if (!again) {
        return std::nullopt;
    }
    if (!(*password == *again)) {
        return QString::fromLatin1(kExportPasswordsDifferMessage);
    }
    transfer::ExportFile file(target, replace);
    const kdbx::KdbxExported exported = kdbx::ExportKdbx(session, *password, {}, file);
    QString text = QStringLiteral(
                       "%1 accounts exported to the KeePass database %2. It is "
                       "protected by the password given: it cannot be opened "
                       "without it.")
                       .arg(exported.count)
                       .arg(Shown(target));
    for (std::size_t i = 0; i < exported.trimmed.size() && i < kRowsNamed; ++i) {
        text += QStringLiteral(
                    "\nAccount \"%1\": control characters a KeePass database cannot "
                    "hold were left out of its fields.")
                    .arg(FromWindows1252(exported.trimmed[i]));
    }
    if (exported.trimmed.size() > kRowsNamed) {
        text += QStringLiteral("\n... and %1 more.").arg(exported.trimmed.size() - kRowsNamed);
    }
    return text;
}

const std::vector<ExportKind>& ExportKinds() {
    static const std::vector<ExportKind> kinds = [] {
        std::vector<ExportKind> list;
        for (const transfer::CsvFormatName& format : transfer::CsvFormats()) {
            list.push_back(
                {QString::fromLatin1(format.label) + QStringLiteral(" (*.csv)"),
                 QStringLiteral("csv"),
                 [csv = format.format](const StoreSession& session, const std::string& target,
                                       const bool replace, const PasswordAsk&) {
                     return WriteCsv(csv, session, target, replace);
                 }});
        }
        list.push_back({QString::fromLatin1(kKdbxFilter), QStringLiteral("kdbx"), WriteKdbx});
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

// A file whose suffix is a kind's is read as that kind, whatever the filter shown.
const ImportKind& ImportKindFor(const QString& filter, const std::string& path) {
    const QString suffix = QFileInfo(Shown(path)).suffix();
    for (const ImportKind& kind : ImportKinds()) {
        if (!kind.suffix.isEmpty() && suffix.compare(kind.suffix, Qt::CaseInsensitive) == 0) {
            return kind;
        }
    }
    return KindOf(ImportKinds(), filter);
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
QString ImportQuestion(const ImportRead& read, const QString& file) {
    const transfer::ImportedAccounts& imported = read.imported;
    const std::uint64_t count = imported.accounts.size();
    QString text = QStringLiteral("Add the %1 %2 of %3?")
                       .arg(count)
                       .arg(count == 1 ? QStringLiteral("account") : QStringLiteral("accounts"))
                       .arg(file);
    const std::size_t left = imported.leftOut.size();
    if (left > 0) {
        text += QStringLiteral(" %1 %2 left out: %3.")
                    .arg(left)
                    .arg(left == 1 ? read.item + QStringLiteral(" is")
                                   : read.items + QStringLiteral(" are"))
                    .arg(imported.LeftOutSummary());
    }
    if (imported.readAsWindows1252) {
        text += QStringLiteral(" The file is not UTF-8: it was read as Windows-1252.");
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
    const std::optional<ImportRead> read =
        ImportKindFor(dialog.selectedNameFilter(), *source).read(*source, AskWith(pass));
    if (!read) {
        return;
    }
    const transfer::ImportedAccounts& imported = read->imported;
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
    if (!CurrentModalHost().Confirm(this, QStringLiteral("Confirm"), ImportQuestion(*read, file))) {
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
    try {
        // A file the store owns is refused before anything is asked.
        transfer::CheckExportTarget(*target, true);
    } catch (const OwnedFileRefused& refused) {
        CurrentModalHost().ShowMessage(this, OwnedTargetMessage(refused, RefusedWrite::Export));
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
    const std::optional<QString> written = KindOf(ExportKinds(), dialog.selectedNameFilter())
                                               .write(session_, *target, replace, AskWith(pass));
    if (written) {
        CurrentModalHost().ShowMessage(this, *written);
    }
}

}  // namespace orvane
