// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShellTestSupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <fstream>
#include <stdexcept>
#include <utility>
#include "ui/AccountList.h"

#include "store/SettingsStore.h"

namespace orvane::test {

// Records are laid end to end with no header or separator, so a tail lands directly after the last
// one. With no names and no tail the file is still created, empty.
void WriteIndependentStore(const std::string& folder, const std::string& keyText,
                           const std::vector<std::string>& names, const std::string& tail) {
    std::ofstream out(folder + "/data.dat", std::ios::binary | std::ios::trunc);
    for (const std::string& name : names) {
        out << ReferenceRecord(keyText, {name, "user", "pw"});
    }
    out << tail;
    // A stream keeps its failure state, so this one check catches a failed open as well as a
    // failed write above.
    if (!out) {
        throw std::runtime_error("could not write the store");
    }
}

void ForgetSettings() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir(config + QStringLiteral("/tovik")).removeRecursively();
}

// A missing key reads as an empty string, which SignInWith takes to mean that nothing is
// registered yet.
std::string StoredVerifier() {
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "tovik", "pro");
    return settings.value(QStringLiteral("Butt")).toString().toStdString();
}

std::function<int(QDialog&)> TypePassword(const QString& text) {
    return [text](QDialog& dialog) {
        // The cast to a reference throws if another dialog comes up, so a script out of step with
        // the dialogs fails at once.
        auto& pass = dynamic_cast<Tpass&>(dialog);
        pass.Edit1->setFocus();
        // Key by key, with the character as the event's text (QTest::keyClicks knows ASCII
        // only).
        for (const QChar c : text) {
            QTest::sendKeyEvent(QTest::Click, pass.Edit1, Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
        }
        // The scripted host never enters QDialog::exec, which would reset the result. Without this
        // line an OK that the dialog refuses could return the Accepted of an earlier showing.
        pass.setResult(QDialog::Rejected);
        pass.Button1->click();
        return pass.result();
    };
}

// The verifier is looked up now, not when the scripts run, so call this after ForgetSettings and
// just before the sign-in.
std::vector<std::function<int(QDialog&)>> SignInWith(const QString& text) {
    if (StoredVerifier().empty()) {
        return {TypePassword(text), TypePassword(text)};
    }
    return {TypePassword(text)};
}

std::function<int(QDialog&)> PressCancel() {
    return [](QDialog& dialog) {
        auto& pass = dynamic_cast<Tpass&>(dialog);
        pass.Button2->click();
        return pass.result();
    };
}

template <typename MainForm>
ProgramWindows<MainForm>::ProgramWindows(const std::string& folder,
                                         StoreSession::SettingsFactory settings)
    : session(std::make_unique<StoreSession>(folder, std::move(settings))),
      form1(std::make_unique<MainForm>(*session)),
      form2(std::make_unique<TForm2>(form1.get())),
      pass(std::make_unique<Tpass>(form1.get())),
      form3(std::make_unique<TForm3>(form1.get())),
      about(std::make_unique<Tabout>(form1.get())) {
    // form1 is built before the other windows, which take a pointer to it, so it can only be given
    // them here.
    form1->SetForms(*form2, *pass, *form3, *about);
}

template <typename MainForm>
Windows<MainForm>::Windows() : ProgramWindows<MainForm>(folder.path(), &MakeQtSettingsStore) {}

template <typename MainForm>
std::vector<QString> Windows<MainForm>::Captions() const {
    std::vector<QString> captions;
    for (int i = 0; i < this->form1->Accounts->Count(); ++i) {
        captions.push_back(this->form1->Accounts->CaptionAt(i));
    }
    return captions;
}

// The template bodies are visible in this file alone, so another main form type needs its own pair
// of lines here to link.
template struct ProgramWindows<TForm1>;
template struct ProgramWindows<RecordingForm>;
template struct Windows<TForm1>;
template struct Windows<RecordingForm>;

}  // namespace orvane::test
