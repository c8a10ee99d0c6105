// SPDX-License-Identifier: GPL-3.0-or-later
// The account commands of the main window: Add, Edit, Delete, View, Copy Password and Empty
// Clipboard, over the real dialogs. The store on disk is compared byte for byte with records
// sealed by Botan, so every check of it is independent of the program's own cipher code.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "ScriptedModalHost.h"
#include "ShellTestSupport.h"
#include "front/Charset.h"
#include "store/RecordFile.h"
#include "tests/support/Clipboard.h"
#include "tests/support/Files.h"
#include "tests/support/Settings.h"
#include "ui/AccountList.h"
#include "ui/Clipboard.h"

namespace orvane::test {
namespace {

using Kind = ScriptedModalHost::Kind;
using Script = ScriptedModalHost::DialogScript;
using Captions = std::vector<QString>;

const char* const kMaster = "master";
const QString kCopiedMessage = QStringLiteral("Password copied to clipboard.");

using Account = ReferenceAccount;
using Accounts = std::vector<Account>;

// The store that must be on disk: each account sealed by Botan under the master password.
std::string Sealed(const Accounts& accounts) {
    return ReferencePackStore(accounts, ReferenceKeyText(kMaster));
}

// Replaces a box's text by typing, one character at a time (any Windows-1252 character).
void Type(QLineEdit* box, const QString& text) {
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

TForm2& EntryOf(QDialog& dialog) {
    return dynamic_cast<TForm2&>(dialog);
}

// Presses a button of the entry dialog as a user would (a disabled OK does nothing, and OK
// refuses a text the store cannot hold); the result is the dialog's.
int Press(TForm2& entry, QPushButton* button) {
    entry.setResult(QDialog::Rejected);
    button->click();
    return entry.result();
}

// Types the account into the entry dialog, then OK.
Script EnterAndOk(const Account& a) {
    return [a](QDialog& dialog) {
        TForm2& entry = EntryOf(dialog);
        Type(entry.Edit1, FromWindows1252(a.name));
        Type(entry.Edit2, FromWindows1252(a.account));
        Type(entry.Edit3, FromWindows1252(a.password));
        return Press(entry, entry.Button1);
    };
}

// Records the three texts a dialog opened with (entry or info dialog), then runs next.
Script Capture(Account& seen, Script next) {
    return [&seen, next = std::move(next)](QDialog& dialog) {
        const auto read = [&seen](const QLineEdit* name, const QLineEdit* account,
                                  const QLineEdit* password) {
            seen = {ToWindows1252(name->text()), ToWindows1252(account->text()),
                    ToWindows1252(password->text())};
        };
        if (const auto* entry = qobject_cast<TForm2*>(&dialog)) {
            read(entry->Edit1, entry->Edit2, entry->Edit3);
        } else {
            const TForm3& info = dynamic_cast<TForm3&>(dialog);
            read(info.Edit1, info.Edit2, info.Edit3);
        }
        return next(dialog);
    };
}

Script PressOk() {
    return [](QDialog& dialog) { return Press(EntryOf(dialog), EntryOf(dialog).Button1); };
}

Script TypeThenCancel() {
    return [](QDialog& dialog) {
        TForm2& entry = EntryOf(dialog);
        Type(entry.Edit1, QStringLiteral("typed"));
        Type(entry.Edit3, QStringLiteral("secret"));
        return Press(entry, entry.Button2);
    };
}

Script CloseInfo() {
    return [](QDialog& dialog) {
        dynamic_cast<TForm3&>(dialog).Button3->click();
        return dialog.result();
    };
}

// The modal host of the tests, which also answers the Delete question as told.
class Host : public ScriptedModalHost {
public:
    bool Confirm(QWidget* parent, const QString& caption, const QString& text,
                 Default byDefault) override {
        confirmCaptions.push_back(caption);
        ScriptedModalHost::Confirm(parent, caption, text, byDefault);
        return yes;
    }
    bool yes = true;
    std::vector<QString> confirmCaptions;
};

class AccountCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ForgetSettings();
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        host.emplace();
    }
    void TearDown() override { ForgetSettings(); }

    // Fresh windows over a new folder: writes the store (none for no accounts) and signs in
    // with the master password, the first use registering it. What the sign-in showed is
    // forgotten.
    void Start(const Accounts& accounts) {
        w.reset();
        ForgetSettings();
        w = std::make_unique<Windows<>>();
        if (!accounts.empty()) {
            WriteBytes(StorePath(), Sealed(accounts));
        }
        for (auto& script : SignInWith(QString::fromLatin1(kMaster))) {
            host->scripts.push_back(script);
        }
        w->form1->show();
        ASSERT_TRUE(w->form1->isVisible());
        host->shown.clear();
        host->scripts.clear();
    }

    std::string StorePath() const { return w->Folder() + "/data.dat"; }
    std::string StoreBytes() const { return TryReadBytes(StorePath()).value_or(""); }
    bool TempFileLeft() const { return FileExists(w->Folder() + "/hey.dat"); }

    void Select(const QString& caption) {
        for (int row = 0; row < w->form1->Accounts->Count(); ++row) {
            if (w->form1->Accounts->CaptionAt(row) == caption) {
                w->form1->ListView1->setCurrentIndex(w->form1->Accounts->index(row));
                return;
            }
        }
        FAIL() << "no entry " << caption.toStdString();
    }
    // Selects the row of the record at that place in the store.
    void SelectRecord(const std::uint64_t record) {
        for (int row = 0; row < w->form1->Accounts->Count(); ++row) {
            if (w->form1->Accounts->RecordAt(row) == record) {
                w->form1->ListView1->setCurrentIndex(w->form1->Accounts->index(row));
                return;
            }
        }
        FAIL() << "no entry for record " << record;
    }
    // The place of the selected row's record.
    std::optional<std::uint64_t> SelectedRecord() const {
        const std::optional<AccountPlace> place = w->form1->SelectedAccount();
        return place ? std::optional(place->record) : std::nullopt;
    }
    void SelectNone() { w->form1->ListView1->selectionModel()->clearSelection(); }

    // Runs a command as its bindings do: a failure goes to the error report.
    void Run(void (TForm1::*command)()) {
        TForm1* const form = w->form1.get();
        form->RunCommand([form, command] { (form->*command)(); });
    }

    static std::vector<QString> Texts(const std::vector<QLineEdit*>& boxes) {
        std::vector<QString> texts;
        for (const QLineEdit* box : boxes) {
            texts.push_back(box->text());
        }
        return texts;
    }
    std::vector<QString> EntryTexts() const {
        return Texts({w->form2->Edit1, w->form2->Edit2, w->form2->Edit3});
    }
    std::vector<QString> InfoTexts() const {
        return Texts({w->form3->Edit1, w->form3->Edit2, w->form3->Edit3});
    }
    const std::vector<QString> kEmpty = {"", "", ""};

    std::optional<Host> host;
    std::unique_ptr<Windows<>> w;
};

// --- Add ---

TEST_F(AccountCommands, AddAppendsOneRecordAndOneEntryPerOk) {
    Start({});  // no store yet: the first Add creates it
    const Accounts added = {
        {"mail", "me@example.org", "s3cret"},
        {"caf\xE9", "", "\x80uro"},  // Windows-1252 bytes; an empty Account is fine
        {"mail", "second", "p"},     // a name that exists is stored once more
        {"", "", "x"},               // so is an empty Name, as an empty caption
    };
    const Captions captions[] = {
        {"mail"},
        {QStringLiteral("caf\u00E9"), "mail"},
        {QStringLiteral("caf\u00E9"), "mail", "mail"},
        {"", QStringLiteral("caf\u00E9"), "mail", "mail"},
    };
    for (std::size_t i = 0; i < added.size(); ++i) {
        SCOPED_TRACE(i);
        host->scripts.push_back(EnterAndOk(added[i]));
        w->form1->Button1->click();
        EXPECT_EQ(StoreBytes(),
                  Sealed(Accounts(added.begin(), added.begin() + static_cast<long>(i) + 1)));
        EXPECT_EQ(w->Captions(), captions[i]);
        EXPECT_EQ(EntryTexts(), kEmpty);
        EXPECT_FALSE(w->form2->Button1->isEnabled()) << "an empty Password box disables OK";
    }
    EXPECT_TRUE(host->Texts(Kind::Error).empty());
}

// Another run changed the master password (on another store: they share the verifier) after
// this one signed in: Add writes nothing, says so and signs in again; with the password in force
// the next Add seals under it.
TEST_F(AccountCommands, AddAfterAnotherRunChangedTheMasterPasswordSignsInAgain) {
    const Account mail{"mail", "me@example.org", "s3cret"};
    const Account added{"bank", "12345", "p"};
    Start({mail});
    const TempFolder otherStore;
    WriteBytes(otherStore / "data.dat", Sealed({added}));
    StoreSession other(otherStore.path(), &MakeQtSettingsStore);
    ASSERT_TRUE(other.SignIn([] { return std::optional(SecretText(kMaster)); }));
    ASSERT_EQ(other.ChangeMasterPassword([] { return std::optional(SecretText("new")); },
                                         [] { return std::optional(SecretText("new")); }),
              StoreSession::PasswordChange::Resealed);
    const std::string store = StoreBytes();

    host->scripts.push_back(EnterAndOk(added));
    host->scripts.push_back(TypePassword(QStringLiteral("new")));
    w->form1->Button1->click();
    EXPECT_EQ(host->Texts(Kind::Message),
              (std::vector<QString>{QStringLiteral(
                  "The master password was changed by another run of Orvane. Sign in again.")}));
    EXPECT_EQ(host->Texts(Kind::Dialog),
              (std::vector<QString>{w->form2->windowTitle(), w->pass->windowTitle()}));
    EXPECT_TRUE(host->Texts(Kind::Error).empty());
    EXPECT_EQ(StoreBytes(), store);
    EXPECT_TRUE(w->form1->isVisible());
    EXPECT_EQ(w->form1->Session().KeyText().str(), ReferenceKeyText("new"));

    host->scripts.push_back(EnterAndOk(added));
    w->form1->Button1->click();
    EXPECT_EQ(ReferenceUnpackStore(StoreBytes(), ReferenceKeyText("new")).back(), added);
}

TEST_F(AccountCommands, AddWithATextTheStoreCannotHoldWritesNothingUntilItIsFixed) {
    Start({});
    host->scripts.push_back([this](QDialog& dialog) {
        TForm2& entry = EntryOf(dialog);
        entry.Edit1->setText(QString(190, 'n'));
        entry.Edit3->setText(QStringLiteral("p"));
        EXPECT_EQ(Press(entry, entry.Button1), QDialog::Rejected);
        entry.Edit1->setText(QString(189, 'n'));
        entry.Edit2->setText(QStringLiteral("\u0101"));  // no Windows-1252 byte
        EXPECT_EQ(Press(entry, entry.Button1), QDialog::Rejected);
        EXPECT_FALSE(FileExists(StorePath())) << "nothing reaches the store while refused";
        entry.Edit2->setText(QString());
        return Press(entry, entry.Button1);
    });
    w->form1->Button1->click();
    EXPECT_EQ(host->Texts(Kind::Message).size(), 2U);
    EXPECT_EQ(StoreBytes(), Sealed({{std::string(189, 'n'), "", "p"}}));
    EXPECT_EQ(w->Captions(), Captions{QString(189, 'n')});
}

// A paste of 100,000 characters into any box of Add: the field's own refusal, by the paste's
// length and the field's limit, and nothing reaches the store.
TEST_F(AccountCommands, APasteBeyondAFieldsLimitIsRefusedAndNothingIsStored) {
    Start({{"bank", "b", "bpw"}});
    const std::string before = StoreBytes();
    const QString fields[] = {"Name", "Account", "Password"};
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        host->shown.clear();
        host->scripts.push_back([b](QDialog& dialog) {
            TForm2& entry = EntryOf(dialog);
            QLineEdit* const boxes[] = {entry.Edit1, entry.Edit2, entry.Edit3};
            for (QLineEdit* box : boxes) {
                Type(box, QStringLiteral("fine"));
            }
            QGuiApplication::clipboard()->setText(QString(100000, 'x'));
            boxes[b]->selectAll();
            QTest::keyClick(boxes[b], Qt::Key_V, Qt::ControlModifier);
            QGuiApplication::clipboard()->clear();
            EXPECT_EQ(Press(entry, entry.Button1), QDialog::Rejected);
            return Press(entry, entry.Button2);
        });
        w->form1->Button1->click();
        EXPECT_EQ(host->Texts(Kind::Message),
                  Captions{"The " + fields[b] +
                           " cannot be stored: it is 100000 characters long, at most 189 fit."});
        EXPECT_EQ(StoreBytes(), before);
        EXPECT_EQ(w->Captions(), Captions{"bank"});
    }
}

TEST_F(AccountCommands, AddFileErrorIsReportedAndKeepsTheTypedTexts) {
    Start({{"bank", "b", "bpw"}});
    const std::string before = StoreBytes();
    const ScopedFileFault fault([this](FileStep step, const std::string& path) {
        return step == FileStep::Open && path == StorePath() ? EACCES : 0;
    });
    host->scripts.push_back(EnterAndOk({"mail", "me", "pw"}));
    w->form1->Button1->click();

    EXPECT_EQ(host->Texts(Kind::Error), Captions{"File access denied."});
    EXPECT_EQ(w->Captions(), Captions{"bank"}) << "no entry is added";
    EXPECT_EQ(EntryTexts(), (std::vector<QString>{"mail", "me", "pw"}));
    EXPECT_EQ(StoreBytes(), before);
}

// --- The entry dialog across uses ---

TEST_F(AccountCommands, CancelLeavesTheStoreByteForByteAndEmptiesTheBoxes) {
    Start({{"mail", "me", "pw1"}, {"bank", "you", "pw2"}});
    const std::string before = StoreBytes();
    Select("mail");
    Account shownByEdit;
    host->scripts = {TypeThenCancel(), Capture(shownByEdit, TypeThenCancel())};
    w->form1->Button1->click();  // Add
    w->form1->Button4->click();  // Edit

    EXPECT_EQ(shownByEdit.password, "pw1");
    EXPECT_EQ(StoreBytes(), before);
    EXPECT_FALSE(TempFileLeft());
    EXPECT_EQ(w->Captions(), (Captions{"bank", "mail"}));
    EXPECT_EQ(EntryTexts(), kEmpty);
    for (QLineEdit* box : {w->form2->Edit1, w->form2->Edit3}) {
        EXPECT_FALSE(box->isUndoAvailable()) << "Undo must not bring the texts back";
    }
    EXPECT_EQ(host->Texts(Kind::Dialog), Captions(2, "Add new account"));
}

TEST_F(AccountCommands, OkNeedsAPasswordAlsoWhenEditFillsTheDialog) {
    Start({{"nopass", "acct", ""}});
    std::vector<bool> okStates;
    const auto ok = [this, &okStates] { okStates.push_back(w->form2->Button1->isEnabled()); };
    host->scripts.push_back([&](QDialog& dialog) {  // Add
        TForm2& entry = EntryOf(dialog);
        ok();
        QTest::keyClick(entry.Edit3, Qt::Key_X);
        ok();
        QTest::keyClick(entry.Edit3, Qt::Key_Backspace);
        ok();
        return Press(entry, entry.Button1);  // disabled: nothing happens
    });
    host->scripts.push_back([&](QDialog& dialog) {  // Edit of a record with an empty Password
        TForm2& entry = EntryOf(dialog);
        EXPECT_EQ(entry.Edit2->text(), "acct");
        ok();
        QTest::keyClick(entry.Edit3, Qt::Key_Y);
        ok();
        return Press(entry, entry.Button1);
    });
    w->form1->Button1->click();
    EXPECT_EQ(StoreBytes(), Sealed({{"nopass", "acct", ""}})) << "a disabled OK adds nothing";
    w->form1->Button4->click();
    EXPECT_EQ(okStates, (std::vector<bool>{false, true, false, false, true}));
    EXPECT_EQ(StoreBytes(), Sealed({{"nopass", "acct", "y"}}));
}

TEST_F(AccountCommands, ShowPasswordPersistsAcrossAddAndEdit) {
    Start({{"mail", "me", "pw"}});
    std::vector<QLineEdit::EchoMode> modes;
    const auto toggleAndCancel = [&modes](QDialog& dialog) {
        TForm2& entry = EntryOf(dialog);
        modes.push_back(entry.Edit3->echoMode());
        entry.CheckBox1->click();
        return Press(entry, entry.Button2);
    };
    host->scripts = {toggleAndCancel, toggleAndCancel, toggleAndCancel};
    w->form1->Button1->click();  // Add: masked, then ticked
    w->form1->Button4->click();  // Edit: plain, then unticked
    w->form1->Button1->click();  // Add: masked again
    EXPECT_EQ(modes, (std::vector<QLineEdit::EchoMode>{QLineEdit::Password, QLineEdit::Normal,
                                                       QLineEdit::Password}));
    EXPECT_TRUE(w->form2->CheckBox1->isChecked());
}

// --- Edit ---

// After OK the store holds the records of other names in their order, then the dialog's record;
// the list is rebuilt from the store (one entry per record) with the edited account selected.
// Each row stands for its own record: Edit shows and replaces the selected one alone, however
// many carry its name, and writes the edited record last, selected.
TEST_F(AccountCommands, EditReplacesTheSelectedRecordByOneAtTheEnd) {
    const Account x1{"x", "first", "1"}, x2{"x", "second", "2"}, x3{"x", "third", "3"};
    const Account a{"a", "ua", "pa"}, b{"b", "ub", "pb"};
    const struct {
        const char* what;
        Accounts store;
        std::uint64_t select;
        Account shown;
        std::optional<Account> typed;  // nothing: OK with the texts as shown
        Accounts expected;
        Captions captions;
    } cases[] = {
        {"the second of three records of one name",
         {x1, a, x2, b, x3},
         2,
         x2,
         Account{"x", "second", "new"},
         {x1, a, b, x3, {"x", "second", "new"}},
         {"a", "b", "x", "x", "x"}},
        {"the third of them, renamed",
         {x1, a, x2, b, x3},
         4,
         x3,
         Account{"y", "third", "3"},
         {x1, a, x2, b, {"y", "third", "3"}},
         {"a", "b", "x", "x", "y"}},
        {"the first of two",
         {x1, x2},
         0,
         x1,
         Account{"x", "first", "9"},
         {x2, {"x", "first", "9"}},
         {"x", "x"}},
        {"OK without a change moves the record to the end unchanged",
         {x1, a},
         0,
         x1,
         {},
         {a, x1},
         {"a", "x"}},
        {"the name of another account: both stay, the edited one last",
         {x1, a},
         0,
         x1,
         Account{"a", "first", "1"},
         {a, {"a", "first", "1"}},
         {"a", "a"}},
        {"names that differ in case are other accounts",
         {{"Mail", "big", "B"}, {"mail", "small", "s"}},
         0,
         {"Mail", "big", "B"},
         Account{"Mail", "big", "B2"},
         {{"mail", "small", "s"}, {"Mail", "big", "B2"}},
         {"mail", "Mail"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.store);
        SelectRecord(c.select);
        Account shown;
        host->scripts.push_back(Capture(shown, c.typed ? EnterAndOk(*c.typed) : PressOk()));
        w->form1->Button4->click();

        EXPECT_EQ(shown.name, c.shown.name);
        EXPECT_EQ(shown.account, c.shown.account);
        EXPECT_EQ(shown.password, c.shown.password);
        EXPECT_EQ(StoreBytes(), Sealed(c.expected));
        EXPECT_FALSE(TempFileLeft());
        EXPECT_EQ(w->Captions(), c.captions);
        EXPECT_EQ(SelectedRecord(), c.expected.size() - 1) << "the edited record is selected";
        EXPECT_EQ(EntryTexts(), kEmpty);
        EXPECT_TRUE(host->Texts(Kind::Error).empty());
    }
}

// A file error in the rewrite leaves the store and the list as they were; the boxes keep the
// texts, so that Add can still put the account back.
TEST_F(AccountCommands, EditFileErrorLeavesStoreAndListAndKeepsTheTexts) {
    const Account x{"x", "ux", "px"}, a{"a", "ua", "pa"}, edited{"x", "ux", "new"};
    Start({x, a});
    Select("x");
    host->scripts.push_back(EnterAndOk(edited));
    {
        const std::string failing = w->Folder() + "/hey.dat";
        const ScopedFileFault fault([&failing](FileStep step, const std::string& path) {
            return step == FileStep::Write && path == failing ? ENOSPC : 0;
        });
        w->form1->Button4->click();
    }
    EXPECT_EQ(host->Texts(Kind::Error), Captions{"Disk full."});
    EXPECT_EQ(StoreBytes(), Sealed({x, a}));
    EXPECT_EQ(w->Captions(), (Captions{"a", "x"}));
    EXPECT_EQ(EntryTexts(), (std::vector<QString>{"x", "ux", "new"}));

    host->scripts.push_back(PressOk());
    w->form1->Button1->click();  // Add opens with what was typed
    EXPECT_EQ(StoreBytes(), Sealed({x, a, edited}));
}

// --- Delete ---

TEST_F(AccountCommands, DeleteAsksThenRewritesAndSignsInAgain) {
    const Account upper{"Mail", "M", "m"}, mail1{"mail", "1", "1"}, bank{"bank", "b", "b"};
    const Account mail2{"mail", "2", "2"};
    const Accounts store = {upper, mail1, bank, mail2};
    const struct {
        const char* what;
        std::uint64_t select;
        bool yes;
        std::optional<Script> signIn;
        Accounts expected;
        Captions captions;
        bool ended;
    } cases[] = {
        {"No changes nothing", 3, false, {}, store, {"bank", "mail", "mail", "Mail"}, false},
        {"Yes removes the selected record of two of one name",
         3,
         true,
         TypePassword(QString::fromLatin1(kMaster)),
         {upper, mail1, bank},
         {"bank", "mail", "Mail"},
         false},
        {"the other of them",
         1,
         true,
         TypePassword(QString::fromLatin1(kMaster)),
         {upper, bank, mail2},
         {"bank", "mail", "Mail"},
         false},
        {"Yes, then Cancel at the password ends the program",
         1,
         true,
         PressCancel(),
         {upper, bank, mail2},
         {},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Start(store);
        SelectRecord(c.select);
        host->yes = c.yes;
        host->confirmCaptions.clear();
        if (c.signIn) {
            host->scripts.push_back(*c.signIn);
        }
        w->form1->Button2->click();

        EXPECT_EQ(host->Texts(Kind::Confirm),
                  Captions{"You are about to delete mail, are you sure?"});
        EXPECT_EQ(host->confirmCaptions, Captions{"Confirm"});
        EXPECT_EQ(host->Texts(Kind::Dialog), c.signIn ? Captions{"Database Password"} : Captions{});
        EXPECT_EQ(StoreBytes(), Sealed(c.expected));
        EXPECT_FALSE(TempFileLeft());
        EXPECT_EQ(w->Captions(), c.captions);
        EXPECT_EQ(w->form1->Ended(), c.ended);
        EXPECT_EQ(w->session->KeyText().empty(), c.ended);
        EXPECT_TRUE(host->Texts(Kind::Error).empty());
        EXPECT_TRUE(host->scripts.empty());
    }
}

// --- View and the clipboard ---

TEST_F(AccountCommands, ViewAndCopyUseTheSelectedRecord) {
    const Account older{"mail", "old", "o"}, upper{"Mail", "Big", "B\x80"};
    const Account newer{"mail", "new", "n\xE9"};
    const Accounts store = {older, upper, newer};
    Start(store);

    for (std::uint64_t record = 0; record < store.size(); ++record) {
        const Account& expected = store[record];
        SCOPED_TRACE(record);
        SelectRecord(record);
        for (const auto command : {&TForm1::ViewAccount1Click, &TForm1::ListView1DblClick}) {
            Account shown{"?", "?", "?"};
            host->shown.clear();
            host->scripts.push_back(Capture(shown, CloseInfo()));
            Run(command);
            EXPECT_EQ(host->Texts(Kind::Dialog), Captions{"Info:"});
            EXPECT_EQ(shown.name, expected.name);
            EXPECT_EQ(shown.account, expected.account);
            EXPECT_EQ(shown.password, expected.password);
            EXPECT_EQ(InfoTexts(), kEmpty) << "the hidden dialog keeps no field";
        }

        host->shown.clear();
        w->form1->Copypasswordtoclipboard1->trigger();
        EXPECT_EQ(ToWindows1252(QGuiApplication::clipboard()->text()), expected.password);
        EXPECT_TRUE(test::ClipboardMarkedSecret());
        EXPECT_EQ(host->Texts(Kind::Message), Captions{kCopiedMessage});
        EXPECT_TRUE(host->Texts(Kind::Dialog).empty()) << "the copy never shows the dialog";
        EXPECT_EQ(InfoTexts(), kEmpty);
        EXPECT_FALSE(w->form3->isVisible());

        w->form1->Emptyclipboard1->trigger();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        EXPECT_TRUE(data == nullptr || data->formats().isEmpty());
    }
    EXPECT_TRUE(host->Texts(Kind::Error).empty());
}

// The store changed behind the list (the selected record gone, moved or renamed): every command
// on it changes nothing, leaves the clipboard alone, says so and reads the list again.
TEST_F(AccountCommands, ACommandOnARecordChangedBehindTheListChangesNothing) {
    const Account a{"a", "ua", "pa"}, ghost{"ghost", "g", "g"}, other{"other", "o", "o"};
    const struct {
        const char* what;
        Accounts behind;  // the store once the list shows {a, ghost}
        Captions captions;
    } changes[] = {
        {"the record is gone", {a}, {"a"}},
        {"another record at its place", {a, other}, {"a", "other"}},
        {"the store is gone", {}, {}},
    };
    const struct {
        const char* what;
        void (TForm1::*command)();
        Captions confirms;
    } commands[] = {
        {"Edit", &TForm1::Button4Click, {}},
        {"Delete", &TForm1::Button2Click, {"You are about to delete ghost, are you sure?"}},
        {"View", &TForm1::ViewAccount1Click, {}},
        {"double click", &TForm1::ListView1DblClick, {}},
        {"Copy", &TForm1::Copypasswordtoclipboard1Click, {}},
    };
    for (const auto& change : changes) {
        for (const auto& c : commands) {
            SCOPED_TRACE(std::string(change.what) + ", " + c.what);
            Start({a, ghost});
            if (change.behind.empty()) {
                std::remove(StorePath().c_str());
            } else {
                WriteBytes(StorePath(), Sealed(change.behind));
            }
            QGuiApplication::clipboard()->setText(QStringLiteral("before"));
            SelectRecord(1);
            host->yes = true;
            Run(c.command);
            EXPECT_EQ(host->Texts(Kind::Error),
                      Captions{"The account store has changed; the list is read again."});
            EXPECT_EQ(host->Texts(Kind::Confirm), c.confirms);
            EXPECT_TRUE(host->Texts(Kind::Dialog).empty()) << "no dialog, no sign-in";
            EXPECT_TRUE(host->Texts(Kind::Message).empty());
            EXPECT_EQ(StoreBytes(), change.behind.empty() ? "" : Sealed(change.behind));
            EXPECT_FALSE(TempFileLeft());
            EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
            EXPECT_EQ(w->Captions(), change.captions) << "the list is read again";
            EXPECT_EQ(EntryTexts(), kEmpty);
            EXPECT_EQ(InfoTexts(), kEmpty);
        }
    }
}

// A record that cannot be read ends every command at the lookup or the rewrite, with the report
// and nothing else: no dialog, no copy, no message, no change to the store.
// The settings turn unreadable between the sign-in and an Add: the Add is refused with the
// message, nothing is written, the program goes on and the dialog still holds what was typed;
// once they read again, OK on that dialog adds the account.
TEST_F(AccountCommands, SettingsUnreadableAtAnAddRefuseItAndKeepWhatWasTyped) {
    namespace fs = std::filesystem;
    const Accounts start = {{"mail", "me@example.org", "m41l!"}};
    const Account typed = {"bank", "me", "b4nk"};
    struct Case {
        const char* what;
        std::function<void(const std::string& file)> spoil;
    };
    const Case cases[] = {
        {"a folder where the file was",
         [](const std::string& file) {
             fs::remove(file);
             fs::create_directory(file);
         }},
        {"a value that is no text",
         [](const std::string& file) { WriteBytes(file, "[General]\nButt=one, two\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(start);
        const std::string file = SettingsFilePath();
        const std::string settings = ReadBytes(file);
        const std::string before = StoreBytes();
        c.spoil(file);

        host->scripts.push_back(EnterAndOk(typed));
        Run(&TForm1::Button1Click);
        EXPECT_EQ(host->Texts(Kind::Message),
                  std::vector<QString>{"Error! Could not read from registry..."});
        EXPECT_TRUE(host->Texts(Kind::Error).empty());
        EXPECT_FALSE(w->form1->Ended());
        EXPECT_EQ(StoreBytes(), before);
        EXPECT_EQ(Texts({w->form2->Edit1, w->form2->Edit2, w->form2->Edit3}),
                  (std::vector<QString>{"bank", "me", "b4nk"}));
        EXPECT_EQ(w->Captions(), std::vector<QString>{"mail"});

        fs::remove_all(file);
        WriteBytes(file, settings);
        host->shown.clear();
        Account seen;
        host->scripts.push_back(Capture(seen, PressOk()));
        Run(&TForm1::Button1Click);
        EXPECT_EQ(seen, typed) << "the dialog comes back with what was typed";
        EXPECT_TRUE(host->Texts(Kind::Message).empty());
        EXPECT_EQ(ReferenceUnpackStore(StoreBytes(), ReferenceKeyText(kMaster)),
                  (Accounts{start[0], typed}));
        EXPECT_EQ(w->Captions(), (std::vector<QString>{"bank", "mail"}));
    }
}

TEST_F(AccountCommands, AnUnreadableStoreEndsEachCommandWithTheReport) {
    Start({{"mail", "me", "pw"}});
    std::string broken = Sealed({{"mail", "me", "pw"}});
    broken[0] = 5;  // a Name slot whose length is not a multiple of four
    WriteBytes(StorePath(), broken);
    Select("mail");
    const struct {
        const char* what;
        void (TForm1::*command)();
        Captions confirms;
    } cases[] = {
        {"Edit", &TForm1::Button4Click, {}},
        {"Delete", &TForm1::Button2Click, {"You are about to delete mail, are you sure?"}},
        {"View", &TForm1::ViewAccount1Click, {}},
        {"double click", &TForm1::ListView1DblClick, {}},
        {"Copy", &TForm1::Copypasswordtoclipboard1Click, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host->shown.clear();
        Run(c.command);
        EXPECT_EQ(host->Texts(Kind::Error), Captions{"Base64: Incorrect string format."});
        EXPECT_EQ(host->Texts(Kind::Confirm), c.confirms);
        EXPECT_EQ(host->shown.size(), c.confirms.size() + 1) << "no dialog and no message";
        EXPECT_EQ(StoreBytes(), broken);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
        EXPECT_EQ(InfoTexts(), kEmpty);
        EXPECT_EQ(EntryTexts(), kEmpty);
        EXPECT_EQ(w->Captions(), Captions{"mail"});
    }
}

TEST_F(AccountCommands, CommandsNeedingASelectionDoNothingWithoutOne) {
    Start({{"mail", "me", "pw"}});
    const std::string before = StoreBytes();
    SelectNone();
    ASSERT_EQ(w->form1->SelectedName(), std::nullopt);
    for (const auto command :
         {&TForm1::Button4Click, &TForm1::Button2Click, &TForm1::ViewAccount1Click,
          &TForm1::ListView1DblClick, &TForm1::Copypasswordtoclipboard1Click}) {
        Run(command);
    }
    EXPECT_TRUE(host->shown.empty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_EQ(StoreBytes(), before);
    EXPECT_EQ(w->Captions(), Captions{"mail"});

    // Add needs none.
    host->scripts.push_back(EnterAndOk({"bank", "b", "b"}));
    Run(&TForm1::Button1Click);
    EXPECT_EQ(w->Captions(), (Captions{"bank", "mail"}));
}

// --- The real windows: nested event loops, keys and real message boxes ---

TEST_F(AccountCommands, RealDialogsAndMessageBoxes) {
    Start({{"bank", "b", "bpw"}});
    host.reset();  // from here on the real windows

    std::vector<QString> seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* const modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) {
            return;
        }
        if (seen.size() > 8) {  // a window that does not close: fail rather than hang
            ADD_FAILURE() << "a modal window stays open";
            modal->close();
            return;
        }
        if (modal == w->form2.get()) {
            TForm2& entry = *w->form2;
            seen.push_back(entry.windowTitle());
            EXPECT_EQ(entry.focusWidget(), entry.Edit1) << "the Name box has the focus";
            QTest::keyClicks(entry.Edit1, QStringLiteral("mail"));
            QTest::keyClicks(entry.Edit2, QStringLiteral("me"));
            EXPECT_FALSE(entry.Button1->isEnabled());
            QTest::keyClicks(entry.Edit3, QStringLiteral("pw"));
            QTest::keyClick(entry.Edit3, Qt::Key_Return);  // OK is the default button
        } else if (modal == w->form3.get()) {
            seen.push_back(w->form3->windowTitle() + ' ' + w->form3->Edit2->text() + ' ' +
                           w->form3->Edit3->text());
            QTest::keyClick(w->form3.get(), Qt::Key_Escape);
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen.push_back(box->windowTitle() + ": " + box->text());
            QAbstractButton* const no = box->button(QMessageBox::No);
            (no != nullptr ? no : box->button(QMessageBox::Ok))->click();
        }
    });
    poll.start(10);

    w->form1->Button1->click();  // Add
    EXPECT_EQ(StoreBytes(), Sealed({{"bank", "b", "bpw"}, {"mail", "me", "pw"}}));
    EXPECT_EQ(w->Captions(), (Captions{"bank", "mail"}));
    Select("mail");
    w->form1->ViewAccount1->trigger();
    w->form1->Copypasswordtoclipboard1->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "pw");
    EXPECT_TRUE(ClipboardMarkedSecret());
    w->form1->Button2->click();  // Delete, answered No

    EXPECT_EQ(seen, (std::vector<QString>{"Add new account", "Info: me pw",
                                          "Orvane: Password copied to clipboard.",
                                          "Confirm: You are about to delete mail, are you sure?"}));
    EXPECT_EQ(StoreBytes(), Sealed({{"bank", "b", "bpw"}, {"mail", "me", "pw"}}));
    EXPECT_EQ(EntryTexts(), kEmpty);
    EXPECT_EQ(InfoTexts(), kEmpty);
}

}  // namespace
}  // namespace orvane::test
