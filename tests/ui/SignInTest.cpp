// SPDX-License-Identifier: GPL-3.0-or-later
// The sign-in that starts the program: first use, wrong password, Cancel, the character set,
// and the real dialog driven by keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include "ui/AccountList.h"

#include <filesystem>
#include <fstream>
#include "ScriptedModalHost.h"
#include "ShellTestSupport.h"

#include "front/FieldRules.h"
#include "front/Wording.h"
#include "store/StoreSession.h"

namespace orvane::test {
namespace {

using Kind = ScriptedModalHost::Kind;

// The mark of a change of master password under way: one record, the verifier it moves from
// in the first slot and the one it moves to in the second (length byte, then the text).
void WriteKeyChangeMark(const std::string& folder, const std::string& from, const std::string& to) {
    std::string record(768, '\0');
    for (const auto& [offset, verifier] :
         {std::pair{std::size_t{0}, &from}, std::pair{std::size_t{256}, &to}}) {
        record[offset] = static_cast<char>(verifier->size());
        record.replace(offset + 1, verifier->size(), *verifier);
    }
    std::ofstream(folder + "/hey.key", std::ios::binary) << record;
}

bool KeyChangeMarked(const std::string& folder) {
    return std::filesystem::exists(folder + "/hey.key");
}

// A first start with no settings, which registers password.
void RegisterOnFirstStart(ScriptedModalHost& host, const QString& password) {
    Windows<> first;
    host.scripts.push_back(TypePassword(password));
    host.scripts.push_back(TypePassword(password));  // asked again on a first use
    first.form1->show();
    ASSERT_TRUE(first.form1->isVisible());
}

class SignIn : public ::testing::Test {
protected:
    void SetUp() override { ForgetSettings(); }
    void TearDown() override { ForgetSettings(); }
};

TEST_F(SignIn, FirstUseRegistersAnyPasswordAndShowsTheList) {
    ScriptedModalHost host;
    Windows<> w;
    WriteIndependentStore(w.Folder(), ReferenceKeyText("first"), {"mail", "bank"});
    bool visibleDuringSignIn = true;
    host.scripts.push_back([&](QDialog& d) {
        visibleDuringSignIn = w.form1->isVisible();
        return TypePassword(QStringLiteral("first"))(d);
    });
    host.scripts.push_back(TypePassword(QStringLiteral("first")));

    w.form1->show();

    EXPECT_FALSE(visibleDuringSignIn) << "the password dialog comes up alone";
    EXPECT_TRUE(w.form1->isVisible());
    EXPECT_FALSE(w.form1->Ended());
    EXPECT_EQ(StoredVerifier(), ReferenceVerifier(ReferenceKeyText("first")));
    EXPECT_EQ(w.session->MasterPassword().str(), "first");
    EXPECT_EQ(w.session->KeyText().str(), ReferenceKeyText("first"));
    EXPECT_TRUE(w.pass->Edit1->text().isEmpty()) << "the edit is emptied once its text is taken";
    EXPECT_FALSE(w.pass->Button1->isEnabled());
    EXPECT_EQ(host.passwordLabels, (std::vector<QString>{"Enter the database password:",
                                                         "Enter the database password again:"}));
    EXPECT_EQ(w.Captions(), (std::vector<QString>{"bank", "mail"}));
    EXPECT_TRUE(host.Texts(Kind::Message).empty());
    EXPECT_TRUE(host.Texts(Kind::Error).empty());

    // The next start with the same password finds the verifier and goes on.
    Windows<> again;
    host.scripts.push_back(TypePassword(QStringLiteral("first")));
    again.form1->show();
    EXPECT_TRUE(again.form1->isVisible());
    EXPECT_EQ(StoredVerifier(), ReferenceVerifier(ReferenceKeyText("first")));
}

TEST_F(SignIn, WrongPasswordShowsTheMessageAndEndsBeforeTheWindowAppears) {
    ScriptedModalHost host;
    RegisterOnFirstStart(host, QStringLiteral("right"));
    Windows<> w;
    WriteIndependentStore(w.Folder(), ReferenceKeyText("right"), {"mail"});
    const QSignalSpy ended(w.form1.get(), &TForm1::ProgramEnded);
    host.scripts.push_back(TypePassword(QStringLiteral("Right")));  // letter case counts

    w.form1->show();

    EXPECT_EQ(host.Texts(Kind::Message), std::vector<QString>{kWrongPasswordMessage});
    EXPECT_TRUE(w.form1->Ended());
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(w.form1->isVisible());
    EXPECT_EQ(w.form1->Accounts->Count(), 0) << "the store is not read";
    EXPECT_TRUE(w.session->MasterPassword().empty());
    EXPECT_TRUE(w.session->KeyText().empty());
    EXPECT_EQ(StoredVerifier(), ReferenceVerifier(ReferenceKeyText("right")));
}

// A first start beside a store that the typed password plainly does not open: the question, with
// No as its default; No asks for the password again, and the right one needs no question.
TEST_F(SignIn, AFirstPasswordThatDoesNotOpenTheStoreIsQuestioned) {
    ScriptedModalHost host;
    Windows<> w;
    WriteIndependentStore(w.Folder(), ReferenceKeyText("right"),
                          {"mail account", "bank account", "library card"});
    host.answers = {false};
    host.scripts.push_back(TypePassword(QStringLiteral("wrong")));
    host.scripts.push_back(TypePassword(QStringLiteral("right")));
    host.scripts.push_back(TypePassword(QStringLiteral("right")));

    w.form1->show();

    EXPECT_EQ(host.Texts(Kind::Confirm),
              std::vector<QString>{"This password does not seem to open the accounts in data.dat. "
                                   "Register it anyway?"});
    EXPECT_EQ(host.defaults, std::vector<ModalHost::Default>{ModalHost::Default::No});
    EXPECT_EQ(host.Texts(Kind::Dialog),
              (std::vector<QString>{"Database Password", "Database Password",
                                    "Confirm Database Password"}));
    EXPECT_TRUE(w.form1->isVisible());
    EXPECT_EQ(StoredVerifier(), ReferenceVerifier(ReferenceKeyText("right")));
    EXPECT_EQ(w.Captions(), (std::vector<QString>{"bank account", "library card", "mail account"}));
}

// A change of master password cut short between the store's replacement and the verifier's
// write: the next start moves the verifier to the store's key before its sign-in. Cut short
// before the replacement ("hey.sde" still there), the old password stays in force.
TEST_F(SignIn, AChangeOfPasswordCutShortIsSettledBeforeTheSignIn) {
    ScriptedModalHost host;
    RegisterOnFirstStart(host, QStringLiteral("old"));
    const std::string oldVerifier = ReferenceVerifier(ReferenceKeyText("old"));
    const std::string newVerifier = ReferenceVerifier(ReferenceKeyText("new"));
    {
        Windows<> w;
        WriteIndependentStore(w.Folder(), ReferenceKeyText("old"), {"mail"});
        WriteKeyChangeMark(w.Folder(), oldVerifier, newVerifier);
        WriteIndependentStore(w.Folder(), ReferenceKeyText("new"), {"x"});  // stands for hey.sde
        std::filesystem::rename(w.Folder() + "/data.dat", w.Folder() + "/hey.sde");
        WriteIndependentStore(w.Folder(), ReferenceKeyText("old"), {"mail"});
        host.scripts.push_back(TypePassword(QStringLiteral("old")));
        w.form1->show();
        EXPECT_TRUE(w.form1->isVisible());
        EXPECT_EQ(w.Captions(), std::vector<QString>{"mail"});
        EXPECT_FALSE(KeyChangeMarked(w.Folder()));
        EXPECT_EQ(StoredVerifier(), ReferenceVerifier(ReferenceKeyText("old")));
    }
    Windows<> w;
    WriteIndependentStore(w.Folder(), ReferenceKeyText("new"), {"mail", "bank"});
    std::filesystem::remove(w.Folder() + "/hey.sde");
    WriteKeyChangeMark(w.Folder(), oldVerifier, newVerifier);
    host.scripts.push_back(TypePassword(QStringLiteral("new")));

    w.form1->show();

    EXPECT_TRUE(w.form1->isVisible());
    EXPECT_TRUE(host.Texts(Kind::Message).empty());
    EXPECT_EQ(StoredVerifier(), newVerifier);
    EXPECT_FALSE(KeyChangeMarked(w.Folder()));
    EXPECT_EQ(w.Captions(), (std::vector<QString>{"bank", "mail"}));
}

// A first password is asked for twice ("Confirm Database Password"), beside a store or not: two
// entries that differ are said so and register nothing, and the sign-in starts again; Cancel at
// the second ends the program having registered nothing.
TEST_F(SignIn, AFirstPasswordIsTypedTwice) {
    for (const bool withStore : {true, false}) {
        SCOPED_TRACE(withStore ? "beside a store" : "alone");
        ForgetSettings();
        {
            ScriptedModalHost host;
            Windows<> w;
            if (withStore) {
                WriteIndependentStore(w.Folder(), ReferenceKeyText("right"), {"mail"});
            }
            for (const char* typed : {"right", "rihgt", "right", "right"}) {
                host.scripts.push_back(TypePassword(QString::fromLatin1(typed)));
            }
            w.form1->show();
            EXPECT_EQ(host.Texts(Kind::Dialog),
                      (std::vector<QString>{"Database Password", "Confirm Database Password",
                                            "Database Password", "Confirm Database Password"}));
            EXPECT_EQ(host.Texts(Kind::Message),
                      std::vector<QString>{"The two passwords differ. Nothing was registered."});
            EXPECT_TRUE(w.form1->isVisible());
            EXPECT_EQ(StoredVerifier(), ReferenceVerifier(ReferenceKeyText("right")));
            EXPECT_EQ(w.Captions(),
                      withStore ? std::vector<QString>{"mail"} : std::vector<QString>{});
        }
        ForgetSettings();
        ScriptedModalHost host;
        Windows<> w;
        host.scripts.push_back(TypePassword(QStringLiteral("right")));
        host.scripts.push_back(PressCancel());
        w.form1->show();
        EXPECT_TRUE(w.form1->Ended());
        EXPECT_EQ(StoredVerifier(), "");
        EXPECT_TRUE(w.session->KeyText().empty());
    }
}

TEST_F(SignIn, CancelEndsTheProgramAndTouchesNothing) {
    ScriptedModalHost host;
    Windows<> w;
    const QSignalSpy ended(w.form1.get(), &TForm1::ProgramEnded);
    host.scripts.push_back([](QDialog& d) {
        QTest::keyClicks(dynamic_cast<Tpass&>(d).Edit1, QStringLiteral("typed"));
        return PressCancel()(d);
    });

    w.form1->show();

    EXPECT_TRUE(w.form1->Ended());
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(w.form1->isVisible());
    EXPECT_TRUE(host.Texts(Kind::Message).empty());
    EXPECT_EQ(StoredVerifier(), "") << "nothing is registered";
    EXPECT_TRUE(w.session->MasterPassword().empty());
    EXPECT_TRUE(w.session->KeyText().empty());
    EXPECT_EQ(w.pass->Edit1->text(), "") << "Cancel empties the edit";
}

TEST_F(SignIn, PasswordsAreWindows1252Bytes) {
    ScriptedModalHost host;
    Windows<> w;
    // U+0101 has no Windows-1252 byte: OK refuses it and the dialog stays open.
    host.scripts.push_back([&](QDialog& d) {
        auto& pass = dynamic_cast<Tpass&>(d);
        const int refused = TypePassword(QString::fromUtf8("p\u0101ss"))(d);
        EXPECT_EQ(refused, QDialog::Rejected);
        EXPECT_EQ(pass.Edit1->text(), QString::fromUtf8("p\u0101ss")) << "what was typed stays";
        pass.Edit1->setText(QString());
        return TypePassword(QString::fromUtf8("\u20acuro\u00e9"))(d);  // "€" is 0x80, "é" 0xE9
    });
    host.scripts.push_back(TypePassword(QString::fromUtf8("\u20acuro\u00e9")));

    w.form1->show();

    EXPECT_EQ(host.Texts(Kind::Message), std::vector<QString>{kMasterPasswordCharsetMessage});
    EXPECT_TRUE(w.form1->isVisible());
    EXPECT_EQ(w.session->MasterPassword().str(), "\x80uro\xe9");
    EXPECT_EQ(w.session->KeyText().str(), ReferenceKeyText("\x80uro\xe9"));
}

TEST_F(SignIn, OkFollowsTheEditAndEnterWithAnEmptyEditDoesNothing) {
    Tpass pass;
    EXPECT_FALSE(pass.Button1->isEnabled());
    QTest::keyClick(pass.Edit1, Qt::Key_Return);
    EXPECT_EQ(pass.result(), QDialog::Rejected);
    QTest::keyClicks(pass.Edit1, QStringLiteral("a"));
    EXPECT_TRUE(pass.Button1->isEnabled());
    QTest::keyClick(pass.Edit1, Qt::Key_Backspace);
    EXPECT_FALSE(pass.Button1->isEnabled());
    pass.Edit1->setText(QStringLiteral("set by the program"));
    EXPECT_TRUE(pass.Button1->isEnabled());
}

// The real path: a nested event loop, keys typed into the real dialog, a real message box.
TEST_F(SignIn, RealDialogAndMessageBox) {
    {
        ScriptedModalHost host;
        Windows<> first;
        host.scripts.push_back(TypePassword(QStringLiteral("right")));
        host.scripts.push_back(TypePassword(QStringLiteral("right")));
        first.form1->show();
    }
    Windows<> w;
    QString dialogTitle;
    QString boxText;
    QString boxCaption;
    QMessageBox::Icon boxIcon = QMessageBox::Critical;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* const modal = QApplication::activeModalWidget();
        if (modal == w.pass.get() && modal->isVisible() && dialogTitle.isEmpty()) {
            dialogTitle = modal->windowTitle();
            QTest::keyClicks(w.pass->Edit1, QStringLiteral("wrong"));
            QTest::keyClick(w.pass->Edit1, Qt::Key_Return);
        } else if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->isVisible()) {
            boxText = box->text();
            boxCaption = box->windowTitle();
            boxIcon = box->icon();
            box->button(QMessageBox::Ok)->click();
        }
    });
    poll.start(10);

    w.form1->show();

    EXPECT_EQ(dialogTitle, "Database Password");
    EXPECT_EQ(boxText, kWrongPasswordMessage);
    EXPECT_EQ(boxCaption, "Orvane");
    EXPECT_EQ(boxIcon, QMessageBox::NoIcon);
    EXPECT_TRUE(w.form1->Ended());
    EXPECT_FALSE(w.form1->isVisible());
}

}  // namespace
}  // namespace orvane::test
