// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of the Database menu: backup, restore and the change of master password, driven
// through the main window's menu entries with a scripted modal host, and once through the real
// file dialogs.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ScriptedModalHost.h"
#include "ShellTestSupport.h"
#include "StoreOracle.h"
#include "store/AccountStore.h"
#include "store/Record.h"
#include "store/SettingsStore.h"
#include "store/StoreSession.h"
#include "tests/support/Files.h"
#include "tests/support/Settings.h"
#include "ui/AccountList.h"

namespace orvane::test {
namespace {

const QString kPasswordChanged = QStringLiteral("Password changed and database updated.");

namespace fs = std::filesystem;
using Kind = ScriptedModalHost::Kind;
using Texts = std::vector<QString>;

using Account = ReferenceAccount;

// Distinct fields, an empty one, a longest one and Windows-1252 bytes, in an unsorted order.
const std::vector<Account> kAccounts = {
    {"mail", "me@example.org", "m41l!"},
    {"Bank", "", std::string(kMaxFieldBytes, 'p')},
    {"caf\xE9", "\x80uro", "x"},
};

// Records written by Botan, not by the program.
std::string IndependentStore(const std::string& password, const std::vector<Account>& accounts) {
    return ReferencePackStore(accounts, ReferenceKeyText(password));
}

// Botan again, the other way: every record of bytes unsealed under the password's key text.
std::vector<Account> IndependentlyUnsealed(const std::string& password, const std::string& bytes) {
    return ReferenceUnpackStore(bytes, ReferenceKeyText(password));
}

std::unique_ptr<Program> ProgramOver(const std::string& folder, SettingsFaults& faults) {
    return std::make_unique<Program>(folder, FaultySettingsMaker(faults));
}

QLineEdit* NameBox(QFileDialog& dialog) {
    return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// A file dialog script: chooses the file named text (as a click in the list or a name typed
// into the focused name box would) and presses the dialog's OK.
std::function<int(QDialog&)> ChooseName(const QString& text) {
    return [text](QDialog& d) {
        dynamic_cast<QFileDialog&>(d).selectFile(text);
        d.setResult(QDialog::Rejected);
        d.accept();  // QFileDialog's own accept: the default suffix, a folder opened
        return d.result();
    };
}

std::function<int(QDialog&)> CancelFileDialog() {
    return [](QDialog& d) {
        d.reject();
        return d.result();
    };
}

class DatabaseCommands : public ::testing::Test {
protected:
    DatabaseCommands() { ForgetSettings(); }
    ~DatabaseCommands() override { ForgetSettings(); }

    std::string Folder() const { return folder_.path().toStdString(); }
    std::string Path(const std::string& name) const { return Folder() + "/" + name; }
    QString QPath(const std::string& name) const { return QString::fromStdString(Path(name)); }
    std::string StoreBytes() const { return TryReadBytes(Path(kStoreFileName)).value_or(""); }
    TForm1& Form() { return *program_->form1; }

    // A new start of the program over the same folder and settings.
    void Restart() { program_ = ProgramOver(Folder(), faults_); }

    // Shows the main window, signing in with password; true when the program goes on.
    bool Start(const char* password) {
        for (auto& script : SignInWith(QString::fromLatin1(password))) {
            host_.scripts.push_back(script);
        }
        Form().show();
        return !Form().Ended();
    }

    Texts Captions() const {
        Texts captions;
        for (int i = 0; i < program_->form1->Accounts->Count(); ++i) {
            captions.push_back(program_->form1->Accounts->CaptionAt(i));
        }
        return captions;
    }

    // Everything shown from now on.
    void ForgetShown() {
        host_.shown.clear();
        host_.passwordLabels.clear();
        host_.passwordBoxes.clear();
    }
    Texts Shown(Kind kind) const { return host_.Texts(kind); }

    ScriptedModalHost host_;
    SettingsFaults faults_;
    QTemporaryDir folder_;
    std::unique_ptr<Program> program_ = ProgramOver(Folder(), faults_);
};

// --- Backup ---

// Qt's save dialog asks before it gives the name of a file that exists: answers the question
// once it is up, noting its text in asked. Pending events are run at the end, so that a
// question that never came up fails the test that expected it.
void AnswerReplaceQuestion(QMessageBox::StandardButton answer, std::shared_ptr<Texts> asked) {
    QTimer::singleShot(0, [answer, asked] {
        auto* const box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            ADD_FAILURE() << "no question is up";
            return;
        }
        asked->push_back(box->text());
        box->button(answer)->click();
    });
}

TEST_F(DatabaseCommands, BackupIsAByteCopyAndReplacesAnExistingFileOnceQtHasAsked) {
    WriteBytes(Path(kStoreFileName), IndependentStore("pw", kAccounts));
    ASSERT_TRUE(Start("pw"));
    const std::string older(5 * kRecordSize + 7, 'x');  // longer than the copy
    WriteBytes(Path("old.bak"), older);
    ForgetShown();
    const auto asked = std::make_shared<Texts>();
    const QString question = QStringLiteral("old.bak already exists.\nDo you want to replace it?");

    // No keeps the file; Yes replaces it, whatever the store holds.
    AnswerReplaceQuestion(QMessageBox::No, asked);
    host_.scripts.push_back(ChooseName(QPath("old.bak")));
    Form().Backupdatabase1->trigger();
    QApplication::processEvents();
    EXPECT_EQ(TryReadBytes(Path("old.bak")).value_or(""), older);
    for (const std::string& store : {IndependentStore("pw", kAccounts), std::string()}) {
        WriteBytes(Path(kStoreFileName), store);
        AnswerReplaceQuestion(QMessageBox::Yes, asked);
        host_.scripts.push_back(ChooseName(QPath("old.bak")));
        Form().Backupdatabase1->trigger();
        QApplication::processEvents();
        EXPECT_EQ(TryReadBytes(Path("old.bak")).value_or(""), store);
    }
    EXPECT_EQ(*asked, (Texts{question, question, question}));
    EXPECT_EQ(Shown(Kind::Dialog),
              (Texts{"Backup database to:", "Backup database to:", "Backup database to:"}));
    EXPECT_TRUE(Shown(Kind::Confirm).empty()) << "the question is Qt's own";
    EXPECT_TRUE(Shown(Kind::Message).empty());
    EXPECT_TRUE(Shown(Kind::Error).empty());
    EXPECT_EQ(Captions(), (Texts{"Bank", "caf\u00e9", "mail"})) << "the list is left alone";
}

TEST_F(DatabaseCommands, BackupWithoutAStoreOrOnCancelDoesNothing) {
    ASSERT_TRUE(Start("pw"));
    ForgetShown();
    host_.scripts.push_back(ChooseName(QPath("none.bak")));
    Form().Backupdatabase1->trigger();
    EXPECT_FALSE(fs::exists(Path("none.bak")));

    WriteBytes(Path(kStoreFileName), IndependentStore("pw", kAccounts));
    host_.scripts.push_back(CancelFileDialog());
    Form().Backupdatabase1->trigger();
    EXPECT_FALSE(fs::exists(Path("none.bak")));
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder()), fs::directory_iterator()), 1)
        << "the store is the only file";
    EXPECT_EQ(Shown(Kind::Dialog).size(), 2U);
    EXPECT_TRUE(Shown(Kind::Message).empty());
    EXPECT_TRUE(Shown(Kind::Error).empty());
}

// --- Restore ---

// Restore: the question (with both counts, and what the file opens under), then the store
// replaced and the list emptied before a new sign-in. No, or a file that is not there, leave the
// store as it is; Cancel at the sign-in ends the program with the store restored.
TEST_F(DatabaseCommands, RestoreAsksThenReplacesTheStoreAndSignsInAgain) {
    const std::string store = IndependentStore("pw", {kAccounts[0]});
    const std::string backup = IndependentStore("pw", kAccounts);
    const std::string older =
        IndependentStore("before", {{"mail account", "me@example.org", "secret words"},
                                    {"bank account", "12-345-678", "another one"}});
    const QString notOpening = QStringLiteral(
        " Its accounts do not open with the current master password: it may have been made "
        "before a change of password. The password it was made with is asked for next, and "
        "its accounts are sealed under the current one.");
    const std::vector<Account> olderAccounts = {{"mail account", "me@example.org", "secret words"},
                                                {"bank account", "12-345-678", "another one"}};
    struct Case {
        const char* what;
        std::string file;  // empty: none of that name
        QString chosen;    // the name chosen in the dialog
        std::optional<QString> question;
        bool yes;
        std::optional<std::function<int(QDialog&)>> signIn;
        std::string storeAfter;
        Texts captions;
        bool ended;
        std::optional<QString> backupPassword = std::nullopt;  // typed in "Backup Password"
    };
    const Case cases[] = {
        {"Yes, then the password",
         backup,
         "saved",  // ".bak" is added
         "Restore replaces the 1 account in the store with the 3 accounts of " +
             QPath("saved.bak") + ". Go on?",
         true,
         TypePassword(QStringLiteral("pw")),
         backup,
         {"Bank", "caf\u00e9", "mail"},
         false},
        {"Yes, then Cancel at the password",
         backup,
         "saved.bak",
         "Restore replaces the 1 account in the store with the 3 accounts of " +
             QPath("saved.bak") + ". Go on?",
         true,
         PressCancel(),
         backup,
         {},
         true},
        {"a backup under another password, No",
         older,
         "saved.bak",
         "Restore replaces the 1 account in the store with the 2 accounts of " +
             QPath("saved.bak") + "." + notOpening + " Go on?",
         false,
         std::nullopt,
         store,
         {"mail"},
         false},
        {"a backup under another password, Yes, its password, the sign-in",
         older,
         "saved.bak",
         "Restore replaces the 1 account in the store with the 2 accounts of " +
             QPath("saved.bak") + "." + notOpening + " Go on?",
         true,
         TypePassword(QStringLiteral("pw")),
         IndependentStore("pw", olderAccounts),
         {"bank account", "mail account"},
         false,
         QStringLiteral("before")},
        {"a file that is not there",
         "",
         "missing",
         std::nullopt,
         true,
         TypePassword(QStringLiteral("pw")),
         store,
         {"mail"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetSettings();
        Restart();
        WriteBytes(Path(kStoreFileName), store);
        fs::remove(Path("saved.bak"));
        if (!c.file.empty()) {
            WriteBytes(Path("saved.bak"), c.file);
        }
        ASSERT_TRUE(Start("pw"));
        ForgetShown();
        host_.defaults.clear();
        host_.answers = {c.yes};
        int listDuringSignIn = -1;
        host_.scripts.push_back(ChooseName(QPath(c.chosen.toStdString())));
        if (c.backupPassword) {
            host_.scripts.push_back(TypePassword(*c.backupPassword));
        }
        if (c.signIn) {
            host_.scripts.push_back([&](QDialog& d) {
                listDuringSignIn = Form().Accounts->Count();
                return (*c.signIn)(d);
            });
        }

        Form().Restoredatabase1->trigger();

        EXPECT_EQ(Shown(Kind::Confirm), c.question ? Texts{*c.question} : Texts{});
        if (c.question) {
            EXPECT_EQ(host_.defaults, std::vector<ModalHost::Default>{ModalHost::Default::No});
        }
        Texts dialogs{"Select backup file:"};
        Texts labels;
        if (c.backupPassword) {
            dialogs.push_back("Backup Password");
            labels.push_back("Enter the password the backup was made with:");
        }
        if (c.signIn) {
            labels.push_back("Enter the database password:");
        }
        if (c.signIn) {
            dialogs.push_back("Database Password");
        }
        EXPECT_EQ(Shown(Kind::Dialog), dialogs);
        EXPECT_EQ(host_.passwordLabels, labels);
        if (c.signIn) {
            EXPECT_EQ(listDuringSignIn, 0) << "the list is emptied before the sign-in";
        }
        EXPECT_EQ(StoreBytes(), c.storeAfter);
        EXPECT_EQ(Captions(), c.captions);
        EXPECT_EQ(Form().Ended(), c.ended);
        EXPECT_EQ(Form().Session().KeyText().empty(), c.ended);
        EXPECT_TRUE(Shown(Kind::Message).empty());
        EXPECT_TRUE(Shown(Kind::Error).empty());
    }
}

// A source that is not a store (a partial last record) and the store chosen as its own backup
// or source: each is refused before the store changes, and the command ends there.
TEST_F(DatabaseCommands, FailingOrSelfReferringChoicesLeaveStoreAndListAlone) {
    const std::string store = IndependentStore("pw", kAccounts);
    WriteBytes(Path(kStoreFileName), store);
    ASSERT_TRUE(Start("pw"));
    WriteBytes(Path("broken.bak"), IndependentStore("pw", {kAccounts[0], kAccounts[1]}) + "tail");
    fs::create_directory(Path("sub"));
    ForgetShown();

    struct Case {
        QAction* command;
        QString chosen;
        QString error;
    };
    const Case cases[] = {
        {Form().Restoredatabase1, QPath("broken.bak"),
         QPath("broken.bak") + " is not a backup of the account store: it is not made of whole "
                               "records of 768 bytes."},
        {Form().Backupdatabase1, QPath(kStoreFileName),
         "The backup cannot be written over the "
         "account store itself."},
        {Form().Backupdatabase1, QPath("sub/../data.dat"),
         "The backup cannot be written over "
         "the account store itself."},
        {Form().Restoredatabase1, QPath(kStoreFileName),
         "The account store cannot be restored "
         "from itself."},
        {Form().Restoredatabase1, QPath("sub/../data.dat"),
         "The account store cannot be "
         "restored from itself."},
    };
    const auto asked = std::make_shared<Texts>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        ForgetShown();
        if (c.command == Form().Backupdatabase1) {
            AnswerReplaceQuestion(QMessageBox::Yes, asked);  // the file exists: Qt asks first
        }
        host_.scripts.push_back(ChooseName(c.chosen));
        c.command->trigger();
        QApplication::processEvents();
        EXPECT_EQ(Shown(Kind::Error), Texts{c.error});
        EXPECT_EQ(Shown(Kind::Dialog).size(), 1U) << "no sign-in";
        EXPECT_EQ(StoreBytes(), store);
        EXPECT_EQ(Captions(), (Texts{"Bank", "caf\u00e9", "mail"}));
        EXPECT_FALSE(Form().Ended());
    }
}

// --- Change of master password ---

TEST_F(DatabaseCommands, ChangeResealsEveryRecordUnderTheNewPassword) {
    WriteBytes(Path(kStoreFileName), IndependentStore("old", kAccounts));
    ASSERT_TRUE(Start("old"));
    ForgetShown();
    host_.scripts.push_back(TypePassword(QStringLiteral("n\u00e9w")));  // Windows-1252 0xE9
    host_.scripts.push_back(TypePassword(QStringLiteral("n\u00e9w")));  // the second entry

    Form().Changedatabasepassword1->trigger();

    EXPECT_EQ(Shown(Kind::Dialog), (Texts{"Database Password", "Confirm New Password"}));
    EXPECT_EQ(Shown(Kind::Message), Texts{kPasswordChanged});
    EXPECT_TRUE(Shown(Kind::Error).empty());
    const std::string resealed = StoreBytes();
    EXPECT_EQ(resealed.size(), kAccounts.size() * kRecordSize);
    EXPECT_EQ(IndependentlyUnsealed("n\xE9w", resealed), kAccounts) << "same order, same texts";
    EXPECT_FALSE(fs::exists(Path("hey.sde")));
    EXPECT_EQ(StoredVerifier(), ReferenceVerifier(ReferenceKeyText("n\xE9w")));
    EXPECT_EQ(Form().Session().MasterPassword().str(), "n\xE9w");
    EXPECT_EQ(Form().Session().KeyText().str(), ReferenceKeyText("n\xE9w"));
    EXPECT_TRUE(program_->pass->Edit1->text().isEmpty());
    EXPECT_EQ(Captions(), (Texts{"Bank", "caf\u00e9", "mail"}));

    Restart();
    EXPECT_FALSE(Start("old"));
    EXPECT_EQ(Shown(Kind::Message).back(), kWrongPasswordMessage);
    Restart();
    EXPECT_TRUE(Start("n\xE9w"));
    EXPECT_EQ(Captions(), (Texts{"Bank", "caf\u00e9", "mail"}));
}

TEST_F(DatabaseCommands, ChangeWithoutStoreWithAnEmptyStoreOrTheSamePassword) {
    struct Case {
        bool store;
        std::vector<Account> accounts;
        const char* newPassword;
        Texts messages;
    };
    const Case cases[] = {
        {false, {}, "new", {}},
        {true, {}, "new", {kPasswordChanged}},
        {true, kAccounts, "old", {kPasswordChanged}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newPassword);
        fs::remove(Path(kStoreFileName));
        ForgetSettings();
        Restart();
        if (c.store) {
            WriteBytes(Path(kStoreFileName), IndependentStore("old", c.accounts));
        }
        ASSERT_TRUE(Start("old"));
        ForgetShown();
        host_.scripts.push_back(TypePassword(QString::fromLatin1(c.newPassword)));
        host_.scripts.push_back(
            TypePassword(QString::fromLatin1(c.newPassword)));  // the second entry

        Form().Changedatabasepassword1->trigger();

        EXPECT_EQ(Shown(Kind::Message), c.messages);
        EXPECT_TRUE(Shown(Kind::Error).empty());
        EXPECT_EQ(fs::exists(Path(kStoreFileName)), c.store);
        if (c.store) {
            // The same password gives the same key text, so the same slot texts.
            EXPECT_EQ(StoreBytes(), IndependentStore(c.newPassword, c.accounts));
        }
        EXPECT_FALSE(fs::exists(Path("hey.sde")));
        EXPECT_EQ(StoredVerifier(), ReferenceVerifier(ReferenceKeyText(c.newPassword)));
        EXPECT_EQ(Form().Session().KeyText().str(), ReferenceKeyText(c.newPassword));
    }
}

TEST_F(DatabaseCommands, CancelKeepsEverythingAndEmptiesTheDialog) {
    const std::string store = IndependentStore("old", kAccounts);
    WriteBytes(Path(kStoreFileName), store);
    ASSERT_TRUE(Start("old"));
    ForgetShown();
    host_.scripts.push_back([this](QDialog& d) {
        EXPECT_TRUE(Form().Session().KeyText().empty()) << "no key text while the dialog is open";
        QTest::keyClicks(dynamic_cast<Tpass&>(d).Edit1, QStringLiteral("half"));
        return PressCancel()(d);
    });

    Form().Changedatabasepassword1->trigger();

    EXPECT_EQ(Form().Session().KeyText().str(), ReferenceKeyText("old"));
    EXPECT_EQ(Form().Session().MasterPassword().str(), "old");
    EXPECT_EQ(StoreBytes(), store);
    EXPECT_EQ(StoredVerifier(), ReferenceVerifier(ReferenceKeyText("old")));
    EXPECT_EQ(program_->pass->Edit1->text(), "") << "a cancelled password is not kept";
    EXPECT_EQ(program_->pass->Edit1->isUndoAvailable(), false);
    EXPECT_FALSE(program_->pass->Button1->isEnabled());
    EXPECT_TRUE(Shown(Kind::Message).empty());

    // The next showing, the sign-in of a restore, comes up empty under its own label.
    WriteBytes(Path("backup.dat"), store);
    ForgetShown();
    host_.scripts.push_back(ChooseName(QPath("backup.dat")));
    host_.scripts.push_back(TypePassword(QStringLiteral("old")));
    Form().Restoredatabase1->trigger();
    EXPECT_EQ(host_.passwordBoxes, Texts{""});
    EXPECT_EQ(host_.passwordLabels, Texts{"Enter the database password:"});
}

// The new password is typed twice, masked: entries that differ are said so and asked again
// (Cancel there ends), Cancel at the second changes nothing.
TEST_F(DatabaseCommands, ASecondEntryThatDiffersOrIsCancelledChangesNothing) {
    const std::string store = IndependentStore("old", kAccounts);
    struct Case {
        const char* what;
        std::function<int(QDialog&)> second;
        Texts messages;
        Texts dialogs;
    };
    const Case cases[] = {
        {"a typing error, then Cancel",
         TypePassword(QStringLiteral("nwe")),
         {"The two passwords differ. Nothing was changed."},
         {"Database Password", "Confirm New Password", "Database Password"}},
        {"Cancel", PressCancel(), {}, {"Database Password", "Confirm New Password"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetSettings();
        Restart();
        WriteBytes(Path(kStoreFileName), store);
        ASSERT_TRUE(Start("old"));
        ForgetShown();
        host_.scripts.push_back(TypePassword(QStringLiteral("new")));
        host_.scripts.push_back(c.second);

        Form().Changedatabasepassword1->trigger();

        EXPECT_EQ(Shown(Kind::Dialog), c.dialogs);
        EXPECT_EQ(Shown(Kind::Message), c.messages);
        EXPECT_EQ(host_.passwordBoxes, Texts(c.dialogs.size(), QString()));
        EXPECT_TRUE(Shown(Kind::Error).empty());
        EXPECT_EQ(StoreBytes(), store);
        EXPECT_EQ(StoredVerifier(), ReferenceVerifier(ReferenceKeyText("old")));
        EXPECT_EQ(Form().Session().KeyText().str(), ReferenceKeyText("old"));
        EXPECT_EQ(program_->pass->windowTitle(), "Database Password") << "the usual caption again";
        EXPECT_FALSE(Form().Ended());
    }
}

// Entries that differ are asked again: the pair that agrees is the new password, and each
// showing says what it asks.
TEST_F(DatabaseCommands, EntriesThatDifferAreAskedAgain) {
    WriteBytes(Path(kStoreFileName), IndependentStore("old", kAccounts));
    ASSERT_TRUE(Start("old"));
    ForgetShown();
    for (const char* typed : {"new", "nwe", "new", "new"}) {
        host_.scripts.push_back(TypePassword(QString::fromLatin1(typed)));
    }

    Form().Changedatabasepassword1->trigger();

    EXPECT_EQ(Shown(Kind::Message),
              (Texts{"The two passwords differ. Nothing was changed.", kPasswordChanged}));
    EXPECT_EQ(
        host_.passwordLabels,
        (Texts{"Enter the new database password:", "Enter the new database password again:",
               "Enter the new database password:", "Enter the new database password again:"}));
    EXPECT_EQ(host_.passwordBoxes, Texts(4, QString()));
    EXPECT_EQ(IndependentlyUnsealed("new", StoreBytes()), kAccounts);
    EXPECT_EQ(StoredVerifier(), ReferenceVerifier(ReferenceKeyText("new")));
    EXPECT_EQ(program_->pass->Label1->text(), "Enter the database password:")
        << "the sign-in's label again";
}

TEST_F(DatabaseCommands, ChangeWithTheSettingsKeyMissingReseals) {
    WriteBytes(Path(kStoreFileName), IndependentStore("old", kAccounts));
    ASSERT_TRUE(Start("old"));
    ForgetSettings();  // removed while the program runs
    host_.scripts.push_back(TypePassword(QStringLiteral("new")));
    host_.scripts.push_back(TypePassword(QStringLiteral("new")));  // the second entry

    Form().Changedatabasepassword1->trigger();

    EXPECT_EQ(Shown(Kind::Message), Texts{kPasswordChanged});
    EXPECT_EQ(IndependentlyUnsealed("new", StoreBytes()), kAccounts);
    EXPECT_EQ(faults_.Count(SettingsOp::WriteText), 1) << "only the first sign-in wrote";
    EXPECT_EQ(StoredVerifier(), "");

    Restart();  // the next sign-in registers what is typed
    EXPECT_TRUE(Start("new"));
    EXPECT_EQ(StoredVerifier(), ReferenceVerifier(ReferenceKeyText("new")));
}

TEST_F(DatabaseCommands, UndecodableSlotKeepsTheOldPasswordInForce) {
    std::string store = IndependentStore("old", kAccounts);
    store[kRecordSize + 2 * kSlotSize] = 5;  // the second record's password: 5 characters
    WriteBytes(Path(kStoreFileName), store);
    ASSERT_TRUE(Start("old"));
    ForgetShown();
    host_.scripts.push_back(TypePassword(QStringLiteral("new")));
    host_.scripts.push_back(TypePassword(QStringLiteral("new")));  // the second entry

    Form().Changedatabasepassword1->trigger();

    EXPECT_EQ(Shown(Kind::Error), Texts{"Base64: Incorrect string format."});
    EXPECT_TRUE(Shown(Kind::Message).empty());
    EXPECT_EQ(StoreBytes(), store);
    EXPECT_EQ(StoredVerifier(), ReferenceVerifier(ReferenceKeyText("old")));
    EXPECT_EQ(Form().Session().KeyText().str(), ReferenceKeyText("old"));
    EXPECT_EQ(Form().Session().MasterPassword().str(), "old");
    EXPECT_FALSE(Form().Ended());
    EXPECT_TRUE(program_->pass->Edit1->text().isEmpty());
}

// Writes: 1 the first sign-in, 2 the old verifier written back before the store is touched,
// 3 the new verifier once the store has moved. Either failure ends the program with the old
// store and the old verifier.
TEST_F(DatabaseCommands, SettingsStoreFailingToWriteEndsWithTheOldStoreAndVerifier) {
    for (const int failing : {2, 3}) {
        SCOPED_TRACE(failing);
        ForgetSettings();
        Restart();
        faults_ = {};
        const std::string store = IndependentStore("old", kAccounts);
        WriteBytes(Path(kStoreFileName), store);
        ASSERT_TRUE(Start("old"));
        ForgetShown();
        faults_.fails = FailWritesFrom(failing);
        host_.scripts.push_back(TypePassword(QStringLiteral("new")));
        host_.scripts.push_back(TypePassword(QStringLiteral("new")));  // the second entry

        Form().Changedatabasepassword1->trigger();

        EXPECT_EQ(faults_.Count(SettingsOp::WriteText), failing);
        EXPECT_EQ(Shown(Kind::Message), Texts{kSettingsWriteFailedMessage});
        EXPECT_TRUE(Shown(Kind::Error).empty());
        EXPECT_TRUE(Form().Ended());
        EXPECT_EQ(StoreBytes(), store);
        EXPECT_EQ(StoredVerifier(), ReferenceVerifier(ReferenceKeyText("old")));

        faults_.fails = nullptr;
        Restart();
        EXPECT_TRUE(Start("old"));
        EXPECT_EQ(Captions(), (Texts{"Bank", "caf\u00e9", "mail"}));
    }
}

// --- The real file dialogs ---

// Runs file dialogs for real (nested event loop); the password dialog stays scripted.
class RealFileDialogs : public ScriptedModalHost {
public:
    int Exec(QDialog& dialog) override {
        if (qobject_cast<QFileDialog*>(&dialog) != nullptr) {
            shown.push_back({Kind::Dialog, dialog.windowTitle()});
            return real_.Exec(dialog);
        }
        return ScriptedModalHost::Exec(dialog);
    }

private:
    QtModalHost real_;
};

// Acts on the file dialog once it is up; a dialog left open is rejected so the test ends.
void WhenShown(const std::function<void(QFileDialog&)>& act) {
    QTimer::singleShot(0, [act] {
        auto* const dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            ADD_FAILURE() << "no file dialog is up";
            return;
        }
        act(*dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog is still open";
            dialog->reject();
        }
    });
}

QStringList Filters(QFileDialog& dialog) {
    auto* const combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i) {
        shown.push_back(combo->itemText(i));
    }
    return shown;
}

TEST_F(DatabaseCommands, RealFileDialogsKeepTheirSettingsAndAppendBak) {
    RealFileDialogs realHost;
    const std::string store = IndependentStore("pw", kAccounts);
    WriteBytes(Path(kStoreFileName), store);
    WriteBytes(Path("plain"), "no dot");
    realHost.scripts.push_back(TypePassword(QStringLiteral("pw")));
    realHost.scripts.push_back(TypePassword(QStringLiteral("pw")));  // asked again on first use
    Form().show();
    ASSERT_FALSE(Form().Ended());
    // Start-up and sign-in make no file dialog: each is made when first needed.
    EXPECT_TRUE(Form().findChildren<QFileDialog*>().isEmpty());

    WhenShown([&](QFileDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Backup database to:");
        EXPECT_TRUE(d.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_FALSE(d.testOption(QFileDialog::DontConfirmOverwrite)) << "Qt asks before replacing";
        EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(d.defaultSuffix(), "bak");
        // The store's own folder, which its user may write, and the name "backup.bak".
        EXPECT_EQ(d.directory().absolutePath().toStdString(),
                  std::filesystem::path(Path(kStoreFileName)).parent_path().string());
        EXPECT_EQ(NameBox(d)->text(), "backup.bak");
        EXPECT_EQ(Filters(d), (QStringList{"Database Backup Files (*.bak)", "All Files (*.*)"}));
        EXPECT_EQ(d.selectedNameFilter(), "Database Backup Files (*.bak)");

        // "All Files (*.*)" lists every file, and leaves the typed name as it is.
        auto* const model = d.findChild<QFileSystemModel*>();
        EXPECT_EQ(model->nameFilters(), QStringList{"*.bak"});
        auto* const combo = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down);
        EXPECT_EQ(d.selectedNameFilter(), "All Files (*.*)");
        EXPECT_EQ(model->nameFilters(), QStringList{"*"});
        EXPECT_EQ(NameBox(d)->text(), "backup.bak");

        NameBox(d)->setText(QPath("mine"));
        QTest::keyClick(NameBox(d), Qt::Key_Return);
    });
    Form().Backupdatabase1->trigger();
    EXPECT_EQ(TryReadBytes(Path("mine.bak")).value_or(""), store);

    // The next showing proposes the file last chosen; Cancel changes nothing.
    WhenShown([&](QFileDialog& d) {
        EXPECT_EQ(d.directory().absolutePath(), QString::fromStdString(Folder()));
        EXPECT_EQ(NameBox(d)->text(), "mine.bak");
        d.reject();
    });
    Form().Backupdatabase1->trigger();

    // The open dialog accepts a name with no file behind it; this one names "mine.bak".
    WriteBytes(Path("mine.bak"), IndependentStore("pw", {kAccounts[0]}));
    WhenShown([&](QFileDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Select backup file:");
        EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(d.fileMode(), QFileDialog::AnyFile);
        EXPECT_EQ(d.defaultSuffix(), "bak");
        EXPECT_EQ(Filters(d), (QStringList{"Database Backup Files (*.bak)", "All Files (*.*)"}));
        NameBox(d)->setText(QPath("mine"));
        QTest::keyClick(NameBox(d), Qt::Key_Return);
    });
    realHost.scripts.push_back(TypePassword(QStringLiteral("pw")));
    Form().Restoredatabase1->trigger();
    EXPECT_EQ(StoreBytes(), IndependentStore("pw", {kAccounts[0]}));
    EXPECT_EQ(Captions(), Texts{"mail"});
    EXPECT_EQ(realHost.Texts(Kind::Dialog),
              (Texts{"Database Password", "Confirm Database Password", "Backup database to:",
                     "Backup database to:", "Select backup file:", "Database Password"}));
    EXPECT_TRUE(realHost.Texts(Kind::Error).empty());
    // One dialog of each kind for the run, whatever the number of showings.
    QStringList made;
    for (const QFileDialog* const dialog : Form().findChildren<QFileDialog*>()) {
        made.push_back(dialog->windowTitle());
    }
    made.sort();
    EXPECT_EQ(made, (QStringList{"Backup database to:", "Select backup file:"}));
}

// --- Merge ---

// The conflict copy a sync tool left beside the store is offered at the sign-in: No keeps it and
// the store; Yes merges it, tells what came in, and removes it.
TEST_F(DatabaseCommands, AConflictCopyIsOfferedAtTheSignIn) {
    const std::vector<Account> store = {kAccounts[0], kAccounts[1]};
    const Account changed = {"mail", "me@example.org", "changed elsewhere"};
    const std::string copy = Path("data.sync-conflict-20270104-121500-ABCDEFG.dat");
    const QString question = QStringLiteral(
        "data.dat has 1 conflict copy from a sync tool. Merge their accounts into the store?");
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        ForgetSettings();
        Restart();
        WriteBytes(Path(kStoreFileName), IndependentStore("pw", store));
        WriteBytes(copy, IndependentStore("pw", {kAccounts[2], changed, kAccounts[1]}));
        ForgetShown();
        host_.answers = {yes};
        ASSERT_TRUE(Start("pw"));
        EXPECT_EQ(Shown(Kind::Confirm), Texts{question});
        if (!yes) {
            EXPECT_EQ(IndependentlyUnsealed("pw", StoreBytes()), store);
            EXPECT_TRUE(fs::exists(copy));
            EXPECT_EQ(Captions(), (Texts{"Bank", "mail"}));
            EXPECT_TRUE(Shown(Kind::Message).empty());
            continue;
        }
        EXPECT_EQ(IndependentlyUnsealed("pw", StoreBytes()),
                  (std::vector<Account>{kAccounts[0], kAccounts[1], kAccounts[2], changed}));
        EXPECT_FALSE(fs::exists(copy));
        EXPECT_EQ(Captions(), (Texts{"Bank", "caf\u00e9", "mail", "mail"}));
        EXPECT_EQ(Shown(Kind::Message),
                  Texts{"2 accounts merged into the store from "
                        "data.sync-conflict-20270104-121500-ABCDEFG.dat.\nmail (me@example.org) "
                        "now has two versions: keep the right one and delete the other."});
        EXPECT_TRUE(Shown(Kind::Error).empty());
    }
}

// Database > Merge...: the file picked is merged, the list read again; one under another master
// password asks for it; what is no store is refused with the store and the list as they were.
TEST_F(DatabaseCommands, MergeTakesTheAccountsOfTheFilePicked) {
    const std::vector<Account> other = {{"forum", std::string(100, 'f'), std::string(150, 'g')},
                                        kAccounts[0]};
    WriteBytes(Path(kStoreFileName), IndependentStore("pw", {kAccounts[0]}));
    WriteBytes(Path("older.dat"), IndependentStore("before", other));
    WriteBytes(Path("broken.dat"), "not a store");
    ASSERT_TRUE(Start("pw"));

    ForgetShown();
    host_.scripts.push_back(ChooseName(QPath("broken.dat")));
    Form().Merge1->trigger();
    EXPECT_EQ(Shown(Kind::Error).size(), 1U);
    EXPECT_EQ(IndependentlyUnsealed("pw", StoreBytes()), std::vector<Account>{kAccounts[0]});
    EXPECT_EQ(Captions(), Texts{"mail"});

    ForgetShown();
    host_.scripts.push_back(ChooseName(QPath("older.dat")));
    host_.scripts.push_back(TypePassword(QStringLiteral("before")));
    Form().Merge1->trigger();
    EXPECT_EQ(Shown(Kind::Dialog),
              (Texts{"Select a copy of the store to merge:", "Password of the Copy"}));
    EXPECT_EQ(host_.passwordLabels.back(), "Enter the password the copy was made with:");
    EXPECT_EQ(IndependentlyUnsealed("pw", StoreBytes()),
              (std::vector<Account>{kAccounts[0], other[0]}));
    EXPECT_EQ(Captions(), (Texts{"forum", "mail"}));
    EXPECT_EQ(Shown(Kind::Message),
              Texts{"1 account merged into the store from older.dat.\nolder.dat: 2 accounts, 1 "
                    "new, re-sealed under the current master password"});
    EXPECT_TRUE(Shown(Kind::Error).empty());
}

}  // namespace
}  // namespace orvane::test
