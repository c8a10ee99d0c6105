// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's Password Health command: the findings of every password in a dialog, the
// breach list remembered in the settings store, and the account chosen there selected.
#include <QFile>
#include <QFileDialog>
#include <QTreeView>
#include <memory>
#include <optional>
#include <string>

#include "front/BreachList.h"
#include "front/PasswordHealth.h"
#include "store/SettingsStore.h"
#include "ui/FileChoice.h"
#include "ui/ModalHost.h"
#include "ui/StatelessFileDialog.h"
#include "ui/healthform.h"
#include "ui/main.h"

namespace orvane {
namespace {

// Beside the verifier: the breach list last chosen (a path in the file system's encoding).
constexpr const char* kBreachListValueName = "BreachList";

std::optional<std::string> RememberedBreachList() {
    const std::unique_ptr<SettingsStore> settings = MakeQtSettingsStore();
    if (!settings->KeyExists()) {
        return std::nullopt;
    }
    settings->OpenKey(false);
    if (!settings->ValueExists(kBreachListValueName)) {
        return std::nullopt;
    }
    std::string path = settings->ReadText(kBreachListValueName);
    return path.empty() ? std::nullopt : std::optional<std::string>(std::move(path));
}

void RememberBreachList(const std::string& path) {
    const std::unique_ptr<SettingsStore> settings = MakeQtSettingsStore();
    settings->OpenKey(true);
    settings->WriteText(kBreachListValueName, path);
}

QString Decoded(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

}  // namespace

THealth& TForm1::HealthForm1() {
    if (healthForm_ == nullptr) {
        healthForm_ = new THealth(this);
    }
    return *healthForm_;
}

QFileDialog& TForm1::BreachDialog1() {
    if (breachDialog_ == nullptr) {
        auto* const dialog = new StatelessFileDialog(this);
        dialog->setObjectName(QStringLiteral("BreachDialog1"));
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setWindowTitle(QStringLiteral("Select breach list:"));
        // The file ordered by hash, or any range file of the folder of range files.
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setNameFilters(
            {QStringLiteral("Breach Lists (*.txt)"), QStringLiteral("All Files (*)")});
        breachDialog_ = dialog;
    }
    return *breachDialog_;
}

void TForm1::PasswordHealth1Click() {
    THealth& form = HealthForm1();
    std::optional<std::string> breachPath = RememberedBreachList();
    // A breach list that cannot be used is said so, and the report is made without it.
    const auto fill = [this, &form, &breachPath] {
        std::optional<BreachList> breaches;
        if (breachPath) {
            try {
                breaches.emplace(*breachPath);
                form.ShowReport(CheckPasswordHealth(session_, &*breaches), Decoded(*breachPath));
                return;
            } catch (const FileError& failure) {
                CurrentModalHost().ShowMessage(&form, Decoded(failure.what()));
            } catch (const BreachListRefused& refused) {
                CurrentModalHost().ShowMessage(&form, Decoded(refused.what()));
            }
        }
        form.ShowReport(CheckPasswordHealth(session_, nullptr), QString());
    };
    fill();
    // Run from the dialog's button: a failure (the settings store, the store read again) goes to
    // the error report, and the dialog stays.
    form.ChooseBreachList = [this, &form, &breachPath, &fill] {
        RunCommand([this, &form, &breachPath, &fill] {
            const std::optional<std::string> chosen = ChooseFile(BreachDialog1());
            if (!chosen) {
                return;
            }
            try {
                const BreachList opened(*chosen);
            } catch (const FileError& failure) {
                CurrentModalHost().ShowMessage(&form, Decoded(failure.what()));
                return;
            } catch (const BreachListRefused& refused) {
                CurrentModalHost().ShowMessage(&form, Decoded(refused.what()));
                return;
            }
            RememberBreachList(*chosen);
            breachPath = chosen;
            fill();
        });
    };
    const int result = CurrentModalHost().Exec(form);
    form.ChooseBreachList = nullptr;
    const std::optional<std::uint64_t> chosen = form.ChosenRecord();
    // The names leave the dialog with it.
    form.ShowReport({}, {});
    if (result == QDialog::Accepted && chosen) {
        SelectRecord(*chosen);
        ListView1->setFocus();
    }
}

}  // namespace orvane
