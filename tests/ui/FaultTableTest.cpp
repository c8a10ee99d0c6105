// SPDX-License-Identifier: GPL-3.0-or-later
// Faults under the real main window: every command that writes, with a file error at each of
// its file steps in turn, and the settings store failing at each of its steps during the
// sign-in and the change of master password. The store on disk is read back with the
// independent oracle (Botan), never with the program's own cipher code.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ScriptedModalHost.h"
#include "ShellTestSupport.h"
#include "StoreOracle.h"
#include "front/Charset.h"
#include "store/AccountStore.h"
#include "store/RecordFile.h"
#include "store/SettingsStore.h"
#include "store/StoreSession.h"
#include "tests/support/FileSteps.h"
#include "tests/support/Files.h"
#include "tests/support/Settings.h"
#include "ui/AccountList.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;
using Kind = ScriptedModalHost::Kind;
using Texts = std::vector<QString>;
using Accounts = std::vector<ReferenceAccount>;

const char* const kMaster = "master";
const char* const kNewMaster = "new master";

// "mail" twice: Edit acts on the first of them alone.
const Accounts kStart = {
    {"mail", "me@example.org", "m41l"},
    {"bank", "12-345", "b4nk"},
    {"mail", "second", "m2"},
    {"shop", "", "s"},
};
const Accounts kBackup = {{"alpha", "a", "pa"}, {"beta", "", "pb"}};
const ReferenceAccount kAdded = {"zeta", "z", "pz"};
const ReferenceAccount kEdited = {"mail", "edited", "new password"};
const ReferenceAccount kLater = {"later", "l", "pl"};

std::string Sealed(const char* password, const Accounts& accounts) {
    return ReferencePackStore(accounts, ReferenceKeyText(password));
}

// The error a step is failed with (a refused open, a full disk on a write, an I/O error
// else) and the error report the user must see for it, full stop included.
struct InjectedError {
    int code;
    const char* report;
};

InjectedError ErrorFor(FileStep step) {
    switch (step) {
        case FileStep::Open:
        case FileStep::Create:
            return {EACCES, "File access denied."};
        case FileStep::Write:
            return {ENOSPC, "Disk full."};
        default:
            return {EIO, "I/O error 5: The disk or device failed to read or write."};
    }
}

// The five windows over one program folder, with the settings store behind faults.
std::unique_ptr<Program> ProgramOver(const std::string& folder, SettingsFaults& faults) {
    return std::make_unique<Program>(folder, FaultySettingsMaker(faults));
}

// --- Dialog scripts ---

ScriptedModalHost::DialogScript EnterAndOk(const ReferenceAccount& a) {
    return [a](QDialog& dialog) {
        auto& entry = dynamic_cast<TForm2&>(dialog);
        entry.Edit1->setText(FromWindows1252(a.name));
        entry.Edit2->setText(FromWindows1252(a.account));
        entry.Edit3->setText(FromWindows1252(a.password));
        entry.setResult(QDialog::Rejected);
        entry.Button1->click();
        return entry.result();
    };
}

ScriptedModalHost::DialogScript ChooseFile(const std::string& path) {
    return [path](QDialog& dialog) {
        dynamic_cast<QFileDialog&>(dialog).selectFile(QString::fromStdString(path));
        dialog.setResult(QDialog::Rejected);
        dialog.accept();
        return dialog.result();
    };
}

class Faults : public ::testing::Test {
public:  // the command table drives the fixture
    Faults() { ForgetSettings(); }
    ~Faults() override { ForgetSettings(); }

    std::string Folder() const { return folder_->path().toStdString(); }
    std::string Path(const std::string& name) const { return Folder() + "/" + name; }
    TForm1& Form() const { return *program_->form1; }

    // A new start over the same folder and settings, signing in with password; true when the
    // program goes on. Only what the start showed is left in the host.
    bool Start(const char* password) {
        program_ = ProgramOver(Folder(), settings_);
        host_.shown.clear();
        const auto scripts = SignInWith(QString::fromLatin1(password));
        host_.scripts.assign(scripts.begin(), scripts.end());
        Form().show();
        host_.scripts.clear();
        return !Form().Ended() && Form().isVisible();
    }

    // The folder holding the start accounts and the backup only, no settings (the first
    // sign-in registers), and the program signed in with the master password. The windows are
    // made once and signed in again, as Delete and Restore do, while the program goes on.
    void Fresh() {
        for (const char* file : {"hey.dat", "hey.sde", "hey.bak", "hey.key"}) {
            fs::remove(Path(file));
        }
        WriteBytes(Path(kStoreFileName), Sealed(kMaster, kStart));
        WriteBytes(Path("backup.bak"), Sealed(kMaster, kBackup));
        ForgetSettings();
        settings_ = {};
        if (!program_ || Form().Ended()) {
            ASSERT_TRUE(Start(kMaster));
        } else {
            Form().ClearList();
            const auto scripts = SignInWith(QString::fromLatin1(kMaster));
            host_.scripts.assign(scripts.begin(), scripts.end());
            Form().RunCommand([this] { Form().FormShow(); });
            ASSERT_FALSE(Form().Ended());
        }
        ASSERT_EQ(Form().Session().KeyText().str(), ReferenceKeyText(kMaster));
        ASSERT_TRUE(ListAgrees(kStart));
        host_.scripts.clear();
        host_.shown.clear();
    }

    // Selects the first row of name: the first record of that name.
    void Select(const char* name) {
        for (int row = 0; row < Form().Accounts->Count(); ++row) {
            if (Form().Accounts->NameAt(row) == name) {
                Form().ListView1->setCurrentIndex(Form().Accounts->index(row));
                return;
            }
        }
        FAIL() << "no entry " << name;
    }

    // The store's accounts under the key text in force, in file order; "" or what is wrong.
    std::string ReadBack(Accounts& accounts) const {
        try {
            accounts = ReferenceUnpackStore(TryReadBytes(Path(kStoreFileName)).value_or(""),
                                            Form().Session().KeyText().str());
        } catch (const std::exception& e) {
            return std::string("not whole: ") + e.what();
        }
        return {};
    }

    Texts Captions() const {
        Texts captions;
        for (int row = 0; row < program_->form1->Accounts->Count(); ++row) {
            captions.push_back(program_->form1->Accounts->CaptionAt(row));
        }
        return captions;
    }

    // The list's names against the store's, in any order.
    bool ListAgrees(const Accounts& accounts) const {
        std::vector<std::string> listed;
        for (int row = 0; row < program_->form1->Accounts->Count(); ++row) {
            listed.push_back(program_->form1->Accounts->NameAt(row));
        }
        std::vector<std::string> stored;
        for (const ReferenceAccount& a : accounts) {
            stored.push_back(a.name);
        }
        std::sort(listed.begin(), listed.end());
        std::sort(stored.begin(), stored.end());
        return listed == stored;
    }

    ScriptedModalHost host_;
    SettingsFaults settings_;
    std::unique_ptr<QTemporaryDir> folder_ = std::make_unique<QTemporaryDir>();
    std::unique_ptr<Program> program_;
};

// --- File errors at each file step of each command that writes ---

struct Command {
    const char* what;
    Accounts after;             // the store once the command is done
    const char* passwordAfter;  // the master password in force then
    std::function<void(Faults&)> run;
};

class FileFaults : public Faults {
protected:
    std::vector<Command> Commands() {
        return {
            {"Add", With(kStart, kAdded), kMaster,
             [](Faults& f) {
                 f.host_.scripts.push_back(EnterAndOk(kAdded));
                 f.Form().Button1->click();
             }},
            {"Edit", With(Without(kStart, 0), kEdited), kMaster,
             [](Faults& f) {
                 f.Select("mail");
                 f.host_.scripts.push_back(EnterAndOk(kEdited));
                 f.Form().Button4->click();
             }},
            {"Delete", Without(kStart, 1), kMaster,
             [](Faults& f) {
                 f.Select("bank");
                 f.host_.scripts.push_back(TypePassword(QString::fromLatin1(kMaster)));
                 f.Form().Button2->click();
             }},
            {"Restore", kBackup, kMaster,
             [](Faults& f) {
                 f.host_.scripts.push_back(ChooseFile(f.Path("backup.bak")));
                 f.host_.scripts.push_back(TypePassword(QString::fromLatin1(kMaster)));
                 f.Form().Restoredatabase1->trigger();
             }},
            {"Change Database Password", kStart, kNewMaster,
             [](Faults& f) {
                 f.host_.scripts.push_back(TypePassword(QString::fromLatin1(kNewMaster)));
                 f.host_.scripts.push_back(TypePassword(QString::fromLatin1(kNewMaster)));
                 f.Form().Changedatabasepassword1->trigger();
             }},
        };
    }

    // "old" or "new" when the store is one of them, whole, under the key text in force, and
    // the verifier names that key text; otherwise what is wrong.
    std::string Outcome(const Command& command) const {
        Accounts accounts;
        if (std::string wrong = ReadBack(accounts); !wrong.empty()) {
            return wrong;
        }
        if (StoredVerifier() != ReferenceVerifier(Form().Session().KeyText().str())) {
            return "the verifier does not name the key text in force";
        }
        if (accounts == kStart && Form().Session().KeyText().str() == ReferenceKeyText(kMaster)) {
            return "old";
        }
        if (accounts == command.after &&
            Form().Session().KeyText().str() == ReferenceKeyText(command.passwordAfter)) {
            return "new";
        }
        return "neither old nor new: " + std::to_string(accounts.size()) + " records under " +
               (Form().Session().KeyText().str() == ReferenceKeyText(kMaster) ? "the old"
                                                                              : "the new") +
               " key text";
    }
};

// One table: each command, failing at step k of its clean run for every k. The user sees the
// report with the file error's message, the program goes on and a later command works, and
// the store is the old one or the new one, whole, under the key text in force.
TEST_F(FileFaults, EachStepOfEachCommandThatWrites) {
    int cases = 0;
    for (const Command& command : Commands()) {
        SCOPED_TRACE(command.what);
        // The clean run gives the steps, and the new state.
        Fresh();
        std::vector<std::pair<FileStep, std::string>> steps;
        {
            const ScopedFileFault count([this, &steps](FileStep step, const std::string& path) {
                // The folder's own name changes from case to case.
                steps.emplace_back(step, path == Folder() ? std::string("folder")
                                                          : fs::path(path).filename().string());
                return 0;
            });
            command.run(*this);
        }
        ASSERT_TRUE(host_.Texts(Kind::Error).empty());
        ASSERT_EQ(Outcome(command), "new");
        ASSERT_FALSE(steps.empty());

        int sawOld = 0;
        int sawNew = 0;
        for (std::size_t k = 1; k <= steps.size(); ++k) {
            const auto& [failing, file] = steps[k - 1];
            const InjectedError error = ErrorFor(failing);
            const std::string label = std::to_string(k) + ' ' + StepName(failing) + ' ' + file;
            SCOPED_TRACE(label);
            Fresh();
            std::size_t taken = 0;
            {
                const ScopedFileFault fault(
                    [&](FileStep, const std::string&) { return ++taken == k ? error.code : 0; });
                command.run(*this);
            }
            ++cases;
            // A step that fails once the change is in place (the folder's sync after the rename,
            // the erasing of a change mark): no failure, the command's own outcome, then the
            // warning naming the step's failure.
            const bool doneInDoubt = (failing == FileStep::SyncFolder ||
                                      (failing == FileStep::Erase && file == "hey.key")) &&
                                     Outcome(command) == "new";
            if (doneInDoubt) {
                EXPECT_TRUE(host_.Texts(Kind::Error).empty());
                const Texts messages = host_.Texts(Kind::Message);
                QString report = QString::fromLatin1(error.report);
                report.chop(1);
                ASSERT_FALSE(messages.empty());
                EXPECT_TRUE(messages.back().startsWith("Warning: the change was made, but") &&
                            messages.back().contains(report))
                    << messages.back().toStdString();
            } else {
                EXPECT_EQ(host_.Texts(Kind::Error), Texts{QString::fromLatin1(error.report)});
                EXPECT_TRUE(host_.Texts(Kind::Message).empty());
            }
            EXPECT_FALSE(Form().Ended());
            EXPECT_TRUE(Form().isVisible());
            // No temporary file outlives the failure. The one file that may stay is a change
            // mark whose own erasing failed once the change was done: the next start removes it.
            std::vector<std::string> left = FileNames(Folder());
            if (failing == FileStep::Erase && file == "hey.key") {
                std::erase(left, "hey.key");
            }
            EXPECT_EQ(left, (std::vector<std::string>{"backup.bak", "data.dat"}));

            const std::string outcome = Outcome(command);
            Accounts stored;
            ReadBack(stored);
            const bool listAgrees = ListAgrees(stored);
            if (doneInDoubt) {
                // Only the folder's sync after the rename failed: the new store is in place, so
                // the command went on as after success before the warning (Delete and Restore
                // signed in again, using the password typed) and the list shows that store.
                EXPECT_TRUE(host_.scripts.empty()) << "a dialog of the command was not shown";
                EXPECT_TRUE(listAgrees) << "the list is not the store's";
            }
            std::printf("  %-24s fail %-26s %-22s -> %s%s\n", command.what, label.c_str(),
                        error.report, outcome.c_str(),
                        listAgrees ? "" : " (the list differs from the store)");
            if (outcome == "old") {
                ++sawOld;
            } else if (outcome == "new") {
                ++sawNew;
            } else {
                ADD_FAILURE() << outcome;
                continue;
            }

            // The window is still usable: a later Add works under the key text in force.
            host_.shown.clear();
            host_.scripts.assign({EnterAndOk(kLater)});
            Form().Button1->click();
            EXPECT_TRUE(host_.Texts(Kind::Error).empty());
            Accounts after;
            EXPECT_EQ(ReadBack(after), "");
            EXPECT_EQ(after, With(outcome == "old" ? kStart : command.after, kLater));
            const QString later = QString::fromLatin1(kLater.name.c_str());
            const Texts captions = Captions();
            EXPECT_NE(std::find(captions.begin(), captions.end(), later), captions.end());
        }
        std::printf("%s: %zu fault cases, %d old, %d new\n", command.what, steps.size(), sawOld,
                    sawNew);
        EXPECT_GT(sawOld, 0);
    }
    std::printf("file fault cases: %d\n", cases);
}

// --- The settings store failing at each of its operations ---

struct SettingsCase {
    const char* what;
    // Prepares the settings before the program starts (the folder holds the start accounts).
    std::function<void()> prepare;
    bool change;  // the change of master password, after a clean sign-in; else the sign-in
};

// The reads of the settings store with which a write checks that the verifier is still the
// one of the sign-in.
constexpr int kKeyCheckReads = 4;

// Each operation of the sign-in (first use, with a verifier, with a stored key text) and of the
// change of master password, failing in turn: the message of its table, the program ends, and
// the next start accepts the password that opens the store.
TEST_F(Faults, SettingsStoreFailingAtEachOperation) {
    const auto store = [](const std::string& value) {
        return [value] {
            QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "tovik", "pro");
            settings.setValue(QStringLiteral("Butt"), QString::fromStdString(value));
            settings.sync();
        };
    };
    const std::string keyText = ReferenceKeyText(kMaster);
    const SettingsCase cases[] = {
        {"first sign-in", [] {}, false},
        {"sign-in", store(ReferenceVerifier(keyText)), false},
        {"sign-in over a stored key text", store(keyText), false},
        {"change of master password", store(ReferenceVerifier(keyText)), true},
    };
    int count = 0;
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> operations;
        for (int failAt = 1;; ++failAt) {
            SCOPED_TRACE(failAt);
            program_.reset();
            ForgetSettings();
            folder_ = std::make_unique<QTemporaryDir>();
            WriteBytes(Path(kStoreFileName), Sealed(kMaster, kStart));
            settings_ = {};
            c.prepare();
            const std::string settingsBefore = StoredVerifier();

            settings_ = {};
            QString expected;
            // A write refused because the verifier could not be read leaves the program running
            // (nothing was written); every other failure ends it.
            bool ends = true;
            if (c.change) {
                ASSERT_TRUE(Start(kMaster));
                host_.shown.clear();
                settings_ = {};
                settings_.fails = FailAt(failAt);
                host_.scripts.assign({TypePassword(QString::fromLatin1(kNewMaster)),
                                      TypePassword(QString::fromLatin1(kNewMaster))});
                Form().Changedatabasepassword1->trigger();
                // The change first reads the verifier, to know it is still the sign-in's
                // (KeyExists, OpenKey, ValueExists, ReadText): a failure there is a failed read.
                expected =
                    QString::fromLatin1(failAt <= kKeyCheckReads ? kSettingsReadFailedMessage
                                                                 : kSettingsWriteFailedMessage);
                ends = failAt > kKeyCheckReads;
            } else {
                settings_.fails = FailAt(failAt);
                Start(kMaster);
                expected = QString::fromLatin1(kSettingsReadFailedMessage);
            }
            if (static_cast<int>(settings_.done.size()) < failAt) {
                // Every operation has been failed once: this run was clean.
                EXPECT_FALSE(Form().Ended());
                break;
            }
            operations.clear();
            for (const SettingsOp op : settings_.done) {
                operations.emplace_back(OpName(op));
            }
            ++count;
            const std::string failed = operations.at(static_cast<std::size_t>(failAt - 1));
            EXPECT_EQ(host_.Texts(Kind::Message), Texts{expected}) << failed;
            EXPECT_TRUE(host_.Texts(Kind::Error).empty()) << failed;
            EXPECT_EQ(Form().Ended(), ends) << failed;
            EXPECT_EQ(Form().isVisible(), !ends) << failed;
            std::printf("  %-32s fail %d %-16s -> \"%s\", program ended: %s\n", c.what, failAt,
                        failed.c_str(), expected.toStdString().c_str(),
                        Form().Ended() ? "yes" : "no");
            // Settings and store as they were (a change puts the re-sealed store back).
            EXPECT_EQ(StoredVerifier(), settingsBefore) << failed;
            EXPECT_EQ(TryReadBytes(Path(kStoreFileName)).value_or(""), Sealed(kMaster, kStart))
                << failed;
            EXPECT_FALSE(fs::exists(Path("hey.sde"))) << failed;

            // The next start, with a sound settings store, accepts the master password, which
            // opens the store (its records are those sealed under it, above).
            StoreSession next(Folder(), &MakeQtSettingsStore);
            EXPECT_NO_THROW(next.SignIn([] { return std::optional(SecretText(kMaster)); }))
                << failed;
        }
        std::printf("%s: %zu settings operations, each failed once\n", c.what, operations.size());
    }
    std::printf("settings fault cases: %d\n", count);
}

}  // namespace
}  // namespace orvane::test
