// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "StoreOracle.h"
#include "tests/support/Files.h"
#include "ui/aboutform.h"
#include "ui/dataform.h"
#include "ui/editform.h"
#include "ui/main.h"
#include "ui/passform.h"

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace orvane::test {

// --- A store written without the program's own code (the oracle in tests/oracle) ---

// Writes folder/data.dat with one record per name (account "user", password "pw"), then
// tail (bytes of a partial record, for instance).
void WriteIndependentStore(const std::string& folder, const std::string& keyText,
                           const std::vector<std::string>& names, const std::string& tail = {});

// --- The windows as the program makes them ---

// Removes the settings folder, so the next sign-in is the first use.
void ForgetSettings();
// The verifier in the settings store, or an empty string.
std::string StoredVerifier();

// A dialog script for the password dialog: types text and presses OK (as a user would; OK
// only works when the dialog allows it); the result is the dialog's.
std::function<int(QDialog&)> TypePassword(const QString& text);
// The dialog scripts of a sign-in that types text: on a first use (no verifier registered yet)
// the sign-in asks for it again, and text is typed twice.
std::vector<std::function<int(QDialog&)>> SignInWith(const QString& text);
// A dialog script that presses Cancel.
std::function<int(QDialog&)> PressCancel();

// The main window with every command handler recorded instead of run (the commands of the
// account and database windows are tested with their own windows). Exit still closes.
class RecordingForm : public TForm1 {
public:
    using TForm1::TForm1;

    void Button1Click() override { Record("Button1Click"); }
    void Button4Click() override { Record("Button4Click"); }
    void Button2Click() override { Record("Button2Click"); }
    std::uint64_t AppendAccount() override {
        Record("AppendAccount");
        return 0;
    }
    void ViewAccount1Click() override { Record("ViewAccount1Click"); }
    void ListView1DblClick() override { Record("ListView1DblClick"); }
    void Copypasswordtoclipboard1Click() override { Record("Copypasswordtoclipboard1Click"); }
    void Emptyclipboard1Click() override { Record("Emptyclipboard1Click"); }
    void Changedatabasepassword1Click() override { Record("Changedatabasepassword1Click"); }
    void Backupdatabase1Click() override { Record("Backupdatabase1Click"); }
    void Restoredatabase1Click() override { Record("Restoredatabase1Click"); }
    void About1Click() override { Record("About1Click"); }
    void Button3Click() override {
        Record("Button3Click");
        TForm1::Button3Click();
    }

    // Every handler call so far, in order; Take() also forgets them.
    std::vector<std::string> Take() { return std::exchange(calls, {}); }
    std::vector<std::string> calls;
    // When set, every recorded handler throws it afterwards.
    std::function<void()> fail;

private:
    void Record(const char* name) {
        calls.emplace_back(name);
        if (fail) {
            fail();
        }
    }
};

// The five windows in the program's order over one program folder, as the program makes
// them, with the settings store the factory makes (one failing on demand, for instance).
template <typename MainForm>
struct ProgramWindows {
    ProgramWindows(const std::string& folder, StoreSession::SettingsFactory settings);
    std::unique_ptr<StoreSession> session;
    std::unique_ptr<MainForm> form1;
    std::unique_ptr<TForm2> form2;
    std::unique_ptr<Tpass> pass;
    std::unique_ptr<TForm3> form3;
    std::unique_ptr<Tabout> about;
};
using Program = ProgramWindows<TForm1>;

// A temporary program folder, made before the windows over it and removed after them.
struct ProgramFolder {
    TempFolder folder{"orvane-program"};
};

// The five windows over a temporary program folder and the real settings store (in the
// tests' own settings folder).
template <typename MainForm = TForm1>
struct Windows : ProgramFolder, ProgramWindows<MainForm> {
    Windows();

    std::string Folder() const { return folder.path(); }
    // The captions of the list, top to bottom.
    std::vector<QString> Captions() const;
};

extern template struct ProgramWindows<TForm1>;
extern template struct ProgramWindows<RecordingForm>;
extern template struct Windows<TForm1>;
extern template struct Windows<RecordingForm>;

}  // namespace orvane::test
