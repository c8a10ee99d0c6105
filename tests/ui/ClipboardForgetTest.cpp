// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's Copy Password: the password leaves the clipboard a while after the copy and
// when the windows go, but only while the clipboard still holds it; text copied after it stays.
// The delay is shortened through the forgetter's seam (the real 45 seconds: tests/e2e).
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <chrono>
#include <memory>

#include "ScriptedModalHost.h"
#include "ShellTestSupport.h"
#include "StoreOracle.h"
#include "tests/support/Files.h"
#include "ui/AccountList.h"
#include "ui/ClipboardForgetter.h"
#include "ui/editform.h"

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kShortDelay = 600ms;

class ClipboardForget : public ::testing::Test {
protected:
    void SetUp() override {
        ForgetSettings();
        QGuiApplication::clipboard()->clear();
        w_ = std::make_unique<Windows<>>();
        WriteBytes(
            w_->Folder() + "/data.dat",
            ReferencePackStore({{"mail", "me", "Sand-Lantern-19"}}, ReferenceKeyText("master")));
        for (auto& step : SignInWith(QStringLiteral("master"))) {
            host_.scripts.push_back(std::move(step));
        }
        w_->form1->show();
        ASSERT_TRUE(w_->form1->isVisible());
        w_->form1->ListView1->setCurrentIndex(w_->form1->Accounts->index(0));
        w_->form1->CopiedPassword->SetDelay(kShortDelay);
    }
    void TearDown() override {
        w_.reset();
        ForgetSettings();
    }

    static QString Clipboard() { return QGuiApplication::clipboard()->text(); }
    void Copy() {
        w_->form1->Copypasswordtoclipboard1->trigger();
        ASSERT_EQ(Clipboard(), QStringLiteral("Sand-Lantern-19"));
    }

    ScriptedModalHost host_;
    std::unique_ptr<Windows<>> w_;
};

TEST_F(ClipboardForget, TheCopiedPasswordGoesAfterTheDelay) {
    Copy();
    QTest::qWait(50);
    EXPECT_EQ(Clipboard(), QStringLiteral("Sand-Lantern-19")) << "emptied before its time";
    EXPECT_TRUE(QTest::qWaitFor([] { return Clipboard().isEmpty(); }, 5000)) << "not emptied";
}

TEST_F(ClipboardForget, ASecondCopyCountsTheDelayAgain) {
    Copy();
    QTest::qWait(400);
    Copy();
    QTest::qWait(400);  // 800 ms after the first copy, 400 after the second
    EXPECT_EQ(Clipboard(), QStringLiteral("Sand-Lantern-19"));
    EXPECT_TRUE(QTest::qWaitFor([] { return Clipboard().isEmpty(); }, 5000)) << "not emptied";
}

TEST_F(ClipboardForget, TextCopiedAfterThePasswordStays) {
    Copy();
    // Another copy, of other text and of the same text: neither is the program's any more.
    for (const QString& other :
         {QStringLiteral("someone else's text"), QStringLiteral("Sand-Lantern-19")}) {
        SCOPED_TRACE(other.toStdString());
        Copy();
        QGuiApplication::clipboard()->setText(other);
        QTest::qWait(3 * static_cast<int>(kShortDelay.count()));
        EXPECT_EQ(Clipboard(), other);
    }
}

TEST_F(ClipboardForget, TheEndOfTheWindowsEmptiesTheClipboardOnlyOfThePassword) {
    w_->form1->CopiedPassword->SetDelay(1h);
    Copy();
    w_.reset();
    EXPECT_EQ(Clipboard(), QString()) << "the password outlived the windows";

    SetUp();
    w_->form1->CopiedPassword->SetDelay(1h);
    Copy();
    QGuiApplication::clipboard()->setText(QStringLiteral("copied later"));
    w_.reset();
    EXPECT_EQ(Clipboard(), QStringLiteral("copied later"));
}

TEST_F(ClipboardForget, EmptyClipboardLeavesNothingForTheTimerToTouch) {
    Copy();
    w_->form1->Emptyclipboard1->trigger();
    QGuiApplication::clipboard()->setText(QStringLiteral("copied later"));
    QTest::qWait(3 * static_cast<int>(kShortDelay.count()));
    EXPECT_EQ(Clipboard(), QStringLiteral("copied later"));
}

// The info dialog's own buttons: the account and the password it copies go as Copy's copy does.
TEST_F(ClipboardForget, TheInfoDialogsCopiesGoAfterTheDelayToo) {
    const struct {
        const char* button;
        QString copied;
    } cases[] = {{"account", QStringLiteral("me")},
                 {"password", QStringLiteral("Sand-Lantern-19")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        host_.scripts.push_back([&c](QDialog& dialog) {
            auto& info = dynamic_cast<TForm3&>(dialog);
            (c.copied == QStringLiteral("me") ? info.Button1 : info.Button2)->click();
            return static_cast<int>(QDialog::Rejected);
        });
        w_->form1->ViewAccount1->trigger();
        ASSERT_EQ(Clipboard(), c.copied);
        QTest::qWait(50);
        EXPECT_EQ(Clipboard(), c.copied) << "emptied before its time";
        EXPECT_TRUE(QTest::qWaitFor([] { return Clipboard().isEmpty(); }, 5000)) << "not emptied";
    }
}

// A clipboard manager that puts the last text back when the clipboard goes empty: the windows
// say once that a copy is kept elsewhere.
TEST_F(ClipboardForget, AClipboardManagerThatKeepsTheCopyIsSaidOnce) {
    QClipboard* const clipboard = QGuiApplication::clipboard();
    QString last;
    const QMetaObject::Connection manager =
        QObject::connect(clipboard, &QClipboard::dataChanged, [&] {
            const QString now = clipboard->text();
            if (!now.isEmpty()) {
                last = now;
            } else if (!last.isEmpty()) {
                QTimer::singleShot(50, [clipboard, text = last] { clipboard->setText(text); });
            }
        });
    const QString kept = QStringLiteral(
        "The clipboard was emptied, but a clipboard manager or the desktop keeps a copy of what "
        "Orvane put there: empty its history there.");
    for (int copy = 0; copy < 2; ++copy) {
        SCOPED_TRACE(copy);
        Copy();
        // The delay, the manager's answer and the settle time.
        QTest::qWait(static_cast<int>((kShortDelay + ClipboardForgetter::kSettle).count()) + 600);
        EXPECT_EQ(Clipboard(), QStringLiteral("Sand-Lantern-19")) << "the manager put it back";
        const std::vector<QString> said = host_.Texts(ScriptedModalHost::Kind::Message);
        EXPECT_EQ(std::count(said.begin(), said.end(), kept), 1);
    }
    QObject::disconnect(manager);
}

}  // namespace
}  // namespace orvane::test
