// SPDX-License-Identifier: GPL-3.0-or-later
// Database > Password Health: the findings of a store the oracle wrote, row by row, the breach
// list chosen through the file dialog and remembered in the settings store, and Enter on a row
// selecting that account in the main list; and the strength line of the password dialog when a
// new master password is asked for again. Driven offscreen through the scripted modal host.
#include <gtest/gtest.h>
#include <zxcvbn.h>

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ScriptedModalHost.h"
#include "ShellTestSupport.h"
#include "StoreOracle.h"
#include "store/SettingsStore.h"
#include "tests/support/Files.h"
#include "ui/healthform.h"

namespace orvane::test {
namespace {

using Kind = ScriptedModalHost::Kind;
using Rows = std::vector<std::vector<QString>>;

constexpr const char* kPassword = "Harbor#Lamp-52";
constexpr const char* kShared = "Vq7#kLz9!mPw2@xRt5";
// File order; the list shows Bank, Mail, Old, Work.
const std::vector<ReferenceAccount> kAccounts = {
    {"Work", "w", kShared},
    {"Old", "o", "letmein"},
    {"Mail", "m", kShared},
    {"Bank", "b", "Tb8!Wz3#Qn6$Gy1%Vh"},
};

QString Bits(const char* utf8) {
    return QString::number(std::lround(ZxcvbnMatch(utf8, nullptr, nullptr)));
}

Rows RowsOf(const THealth& health) {
    Rows rows;
    for (int i = 0; i < health.List->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* const item = health.List->topLevelItem(i);
        rows.push_back({item->text(0), item->text(1), item->text(2)});
    }
    return rows;
}

// The breach list's file dialog script: chooses path and presses the dialog's OK.
ScriptedModalHost::DialogScript ChooseBreachList(const std::string& path) {
    return [path](QDialog& d) {
        auto& files = dynamic_cast<QFileDialog&>(d);
        EXPECT_EQ(files.windowTitle(), "Select breach list:");
        files.selectFile(QString::fromStdString(path));
        d.setResult(QDialog::Rejected);
        d.accept();
        return d.result();
    };
}

class PasswordHealth : public ::testing::Test {
protected:
    PasswordHealth() {
        ForgetSettings();
        WriteBytes(Path("data.dat"), ReferencePackStore(kAccounts, ReferenceKeyText(kPassword)));
    }
    ~PasswordHealth() override { ForgetSettings(); }

    std::string Path(const std::string& name) const {
        return folder_.path().toStdString() + "/" + name;
    }
    TForm1& Form() { return *program_->form1; }
    void Start() {
        for (auto& script : SignInWith(QString::fromLatin1(kPassword))) {
            host_.scripts.push_back(script);
        }
        Form().show();
        ASSERT_FALSE(Form().Ended());
    }
    // A breach list ordered by hash that holds "letmein", seen 42 times.
    std::string BreachFile() const {
        WriteBytes(Path("hibp.txt"), ReferenceBreachList({{"letmein", 42}}, 300));
        return Path("hibp.txt");
    }

    ScriptedModalHost host_;
    QTemporaryDir folder_;
    std::unique_ptr<Program> program_ =
        std::make_unique<Program>(folder_.path().toStdString(), &MakeQtSettingsStore);
};

TEST_F(PasswordHealth, ListsTheFindingsAndEnterSelectsTheAccountInTheMainList) {
    Start();
    Rows shown;
    QString summary;
    QString breachLine;
    host_.scripts.push_back([&](QDialog& dialog) {
        auto& health = dynamic_cast<THealth&>(dialog);
        shown = RowsOf(health);
        summary = health.Label1->text();
        breachLine = health.Label2->text();
        // Down to the third row, Enter.
        health.List->setFocus();
        health.List->setCurrentItem(health.List->topLevelItem(2));
        QTest::keyClick(health.List, Qt::Key_Return);
        return health.result();
    });
    Form().PasswordHealth1->trigger();
    EXPECT_EQ(host_.Texts(Kind::Dialog).back(), "Password Health");
    EXPECT_EQ(shown, (Rows{{"Mail", "reused with Work", "2 accounts"},
                           {"Work", "reused with Mail", "2 accounts"},
                           {"Old", "weak", "about " + Bits("letmein") + " bits"}}));
    EXPECT_EQ(summary, "1 reused (2 accounts), 1 weak, 0 breached");
    EXPECT_TRUE(breachLine.startsWith("No breach list chosen")) << breachLine.toStdString();
    // "Old" is the second record of the file.
    ASSERT_TRUE(Form().SelectedAccount());
    EXPECT_EQ(Form().SelectedAccount()->record, 1U);
    EXPECT_EQ(Form().SelectedAccount()->name.str(), "Old");
    EXPECT_TRUE(host_.Texts(Kind::Error).empty());
}

TEST_F(PasswordHealth, TheBreachListChosenIsLookedUpAndRememberedAndABadOneRefused) {
    Start();
    const std::string list = BreachFile();
    WriteBytes(Path("notes.txt"), "a file of notes\n");
    Rows withList;
    QString breachLine;
    host_.scripts.push_back([&](QDialog& dialog) {
        auto& health = dynamic_cast<THealth&>(dialog);
        // First a file that is no breach list, then the list.
        health.Button1->click();
        health.Button1->click();
        withList = RowsOf(health);
        breachLine = health.Label2->text();
        health.Button2->click();
        return health.result();
    });
    host_.scripts.push_back(ChooseBreachList(Path("notes.txt")));
    host_.scripts.push_back(ChooseBreachList(list));
    Form().PasswordHealth1->trigger();
    ASSERT_EQ(host_.Texts(Kind::Message).size(), 1U);
    EXPECT_TRUE(host_.Texts(Kind::Message)[0].contains("This is not a breach list"))
        << host_.Texts(Kind::Message)[0].toStdString();
    const Rows expected = {{"Old", "breached", "seen 42 times"},
                           {"Mail", "reused with Work", "2 accounts"},
                           {"Work", "reused with Mail", "2 accounts"},
                           {"Old", "weak", "about " + Bits("letmein") + " bits"}};
    EXPECT_EQ(withList, expected);
    EXPECT_EQ(breachLine, "Breach list: " + QString::fromStdString(list));
    const std::string settings =
        ReadBytes(std::string(qgetenv("XDG_CONFIG_HOME")) + "/tovik/pro.conf");
    EXPECT_NE(settings.find("BreachList=" + list), std::string::npos) << settings;

    // Opened again, the remembered list is used at once; once it is gone, that is said and the
    // rest is shown.
    Rows again;
    host_.scripts.push_back([&](QDialog& dialog) {
        again = RowsOf(dynamic_cast<THealth&>(dialog));
        return QDialog::Rejected;
    });
    Form().PasswordHealth1->trigger();
    EXPECT_EQ(again, expected);
    std::filesystem::remove(list);
    host_.scripts.push_back([&](QDialog& dialog) {
        again = RowsOf(dynamic_cast<THealth&>(dialog));
        return QDialog::Rejected;
    });
    Form().PasswordHealth1->trigger();
    EXPECT_EQ(again, Rows(expected.begin() + 1, expected.end()));
    EXPECT_EQ(host_.Texts(Kind::Message).back(), QString::fromStdString(list) + ": File not found");
}

// The breach list chosen cannot be remembered (the settings file has become a folder): the
// failure goes to the error report, the dialog stays, and the list is not used.
TEST_F(PasswordHealth, ASettingsFailureFromTheBreachListButtonIsReportedAndTheDialogStays) {
    Start();
    const std::string list = BreachFile();
    const std::string settings = std::string(qgetenv("XDG_CONFIG_HOME")) + "/tovik/pro.conf";
    Rows after;
    bool stillOpen = false;
    host_.scripts.push_back([&](QDialog& dialog) {
        auto& health = dynamic_cast<THealth&>(dialog);
        std::filesystem::rename(settings, settings + ".kept");
        std::filesystem::create_directory(settings);
        health.Button1->click();
        std::filesystem::remove(settings);
        std::filesystem::rename(settings + ".kept", settings);
        after = RowsOf(health);
        stillOpen = health.result() == 0 && !health.ChosenRecord();
        return QDialog::Rejected;
    });
    host_.scripts.push_back(ChooseBreachList(list));
    Form().PasswordHealth1->trigger();
    ASSERT_EQ(host_.Texts(Kind::Error).size(), 1U);
    EXPECT_TRUE(host_.Texts(Kind::Error)[0].contains("not a regular file"))
        << host_.Texts(Kind::Error)[0].toStdString();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(after.size(), 3U);  // no breached row
    EXPECT_EQ(ReadBytes(settings).find("BreachList"), std::string::npos);
    EXPECT_FALSE(Form().Ended());
}

TEST_F(PasswordHealth, TheConfirmationOfANewMasterPasswordSaysItsStrength) {
    // The first registration.
    QString atRegistration;
    host_.scripts.push_back(TypePassword(QString::fromLatin1(kPassword)));
    host_.scripts.push_back([&](QDialog& dialog) {
        const auto& pass = dynamic_cast<Tpass&>(dialog);
        atRegistration = pass.Label2->isVisibleTo(&dialog) ? pass.Label2->text() : QString();
        return TypePassword(QString::fromLatin1(kPassword))(dialog);
    });
    Form().show();
    ASSERT_FALSE(Form().Ended());
    const double bits = ZxcvbnMatch(kPassword, nullptr, nullptr);
    const char* const word = bits < 40    ? "weak"
                             : bits < 75  ? "fair"
                             : bits < 100 ? "good"
                                          : "strong";
    EXPECT_EQ(
        atRegistration,
        QStringLiteral("Strength: %1 (about %2 bits)").arg(QLatin1String(word), Bits(kPassword)));

    // A change to a weak one: the second entry's dialog says so, and the line is gone after.
    QString atChange;
    host_.scripts.push_back(TypePassword(QStringLiteral("password1")));
    host_.scripts.push_back([&](QDialog& dialog) {
        const auto& pass = dynamic_cast<Tpass&>(dialog);
        atChange = pass.Label2->isVisibleTo(&dialog) ? pass.Label2->text() : QString();
        return TypePassword(QStringLiteral("password1"))(dialog);
    });
    Form().Changedatabasepassword1->trigger();
    EXPECT_EQ(atChange, "Strength: weak (about " + Bits("password1") + " bits)");
    EXPECT_EQ(host_.Texts(Kind::Dialog),
              (std::vector<QString>{"Database Password", "Confirm Database Password",
                                    "Database Password", "Confirm New Password"}));
    EXPECT_FALSE(program_->pass->Label2->isVisibleTo(program_->pass.get()));
    EXPECT_EQ(ReferenceUnpackStore(ReadBytes(Path("data.dat")), ReferenceKeyText("password1")),
              kAccounts);
}

}  // namespace
}  // namespace orvane::test
