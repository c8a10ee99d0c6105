// SPDX-License-Identifier: GPL-3.0-or-later
// Edit > Find... on a store the oracle wrote: letter case and accents aside, a term in the
// account, accounts that share a name, no match; the account chosen is selected in the list.
// Typing in the list moves to the first name that begins with what was typed.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include "ScriptedModalHost.h"
#include "ShellTestSupport.h"
#include "StoreOracle.h"
#include "tests/support/Files.h"
#include "ui/AccountList.h"
#include "ui/findform.h"

namespace orvane::test {
namespace {

using Kind = ScriptedModalHost::Kind;

// Windows-1252 bytes: "Caf\xE9" is "Café".
const std::vector<ReferenceAccount> kAccounts = {
    {"Caf\xE9 Noir", "barista", "pw1"},  {"mail", "work@example.org", "pw2"},
    {"mail", "home@example.org", "pw3"}, {"bank", "CAFETERIA-card", "pw4"},
    {"zeta", "nobody", "pw5"},           {"bar", "someone", "pw6"},
};

class Find : public ::testing::Test {
protected:
    void SetUp() override {
        ForgetSettings();
        WriteBytes(w_.Folder() + "/data.dat",
                   ReferencePackStore(kAccounts, ReferenceKeyText("master")));
        for (auto& step : SignInWith(QStringLiteral("master"))) {
            host_.scripts.push_back(std::move(step));
        }
        w_.form1->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w_.form1.get()));
    }
    void TearDown() override { ForgetSettings(); }

    static std::vector<QString> Rows(const TFind& find) {
        std::vector<QString> rows;
        for (int i = 0; i < find.ListBox1->count(); ++i) {
            rows.push_back(find.ListBox1->item(i)->text());
        }
        return rows;
    }

    // Opens Find, types term, checks what it lists, then chooses row (Enter) or cancels.
    void FindAndChoose(const QString& term, const std::vector<QString>& expected, int row) {
        host_.scripts.push_back([&, row](QDialog& dialog) {
            auto& find = dynamic_cast<TFind&>(dialog);
            find.show();  // as its own event loop would: the default button takes Enter
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&find));
            QTest::keyClicks(find.Edit1, term);
            EXPECT_EQ(Rows(find), expected);
            EXPECT_EQ(find.Button1->isEnabled(), !expected.empty());
            if (row < 0) {
                find.reject();
                return dialog.result();
            }
            for (int i = 0; i < row; ++i) {
                QTest::keyClick(find.Edit1, Qt::Key_Down);
            }
            QTest::keyClick(find.Edit1, Qt::Key_Return);
            return dialog.result();
        });
        // The shortcut acts in the active window.
        w_.form1->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w_.form1.get()));
        QTest::keyClick(w_.form1->ListView1, Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(host_.Texts(Kind::Dialog).back(), QStringLiteral("Find"));
    }

    // The account of the selected row, read through the session.
    std::string SelectedAccountField() {
        const std::optional<AccountPlace> selected = w_.form1->SelectedAccount();
        if (!selected) {
            return "(none)";
        }
        return w_.session->Find(*selected).account.str();
    }

    ScriptedModalHost host_;
    Windows<> w_;
};

TEST_F(Find, CaseAndAccentsAsideInNameOrAccount) {
    ASSERT_EQ(w_.form1->Find1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    const struct {
        const char* term;
        std::vector<QString> rows;
        int choose;
        const char* account;  // of the account then selected in the list
    } cases[] = {
        // "cafe" is in one name (accents aside) and one account (case aside).
        {"cafe", {"bank (CAFETERIA-card)", QString::fromUtf8("Café Noir (barista)")}, 1, "barista"},
        {"CAF\xC3\x89",
         {"bank (CAFETERIA-card)", QString::fromUtf8("Café Noir (barista)")},
         0,
         "CAFETERIA-card"},
        // Same-named accounts, told apart by their accounts; the second one chosen.
        {"mail", {"mail (work@example.org)", "mail (home@example.org)"}, 1, "home@example.org"},
        {"HOME@", {"mail (home@example.org)"}, 0, "home@example.org"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        w_.form1->ListView1->setCurrentIndex(w_.form1->Accounts->index(0));
        FindAndChoose(QString::fromUtf8(c.term), c.rows, c.choose);
        EXPECT_EQ(SelectedAccountField(), c.account);
        EXPECT_TRUE(w_.form1->Find->Edit1->text().isEmpty()) << "the term outlived the dialog";
        EXPECT_EQ(w_.form1->Find->ListBox1->count(), 0);
    }
}

TEST_F(Find, NoMatchOrCancelLeavesTheSelection) {
    w_.form1->ListView1->setCurrentIndex(w_.form1->Accounts->index(2));  // "mail", a row
    const std::string before = SelectedAccountField();
    FindAndChoose(QStringLiteral("nothing holds this"), {}, -1);
    EXPECT_EQ(SelectedAccountField(), before);
    FindAndChoose(QStringLiteral("zeta"), {"zeta (nobody)"}, -1);
    EXPECT_EQ(SelectedAccountField(), before);
}

TEST_F(Find, ADoubleClickChoosesToo) {
    host_.scripts.push_back([](QDialog& dialog) {
        auto& find = dynamic_cast<TFind&>(dialog);
        find.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&find));
        QTest::keyClicks(find.Edit1, QStringLiteral("some"));
        QTest::qWait(50);  // the list lays its rows out
        const QRect place = find.ListBox1->visualItemRect(find.ListBox1->item(0));
        QTest::mouseClick(find.ListBox1->viewport(), Qt::LeftButton, {}, place.center());
        QTest::mouseDClick(find.ListBox1->viewport(), Qt::LeftButton, {}, place.center());
        return dialog.result();
    });
    w_.form1->Find1->trigger();
    EXPECT_EQ(SelectedAccountField(), "someone");
}

TEST_F(Find, TypingInTheListMovesToTheFirstNameBeginningSo) {
    const struct {
        const char* typed;
        const char* name;
    } cases[] = {
        {"z", "zeta"}, {"ba", "bank"}, {"bar", "bar"}, {"b", "bank"}, {"cafe n", "Caf\xE9 Noir"},
        {"m", "mail"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        w_.form1->ListView1->setCurrentIndex(w_.form1->Accounts->index(0));
        QTest::qWait(QApplication::keyboardInputInterval() + 100);  // a new word, not more of one
        QTest::keyClicks(w_.form1->ListView1, QString::fromLatin1(c.typed));
        EXPECT_EQ(w_.form1->SelectedName(), c.name);
    }
}

}  // namespace
}  // namespace orvane::test
