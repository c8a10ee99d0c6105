// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's bindings: buttons, menu entries, shortcuts on press, the key-release table,
// Escape, Enter in the list and the double click, each running its named handler.
#include <gtest/gtest.h>

#include <QAction>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include "ui/AccountList.h"

#include "ScriptedModalHost.h"
#include "ShellTestSupport.h"

namespace orvane::test {
namespace {

using Calls = std::vector<std::string>;

// Signs in to a two-account store before each test and leaves the form active with "one" selected
// and nothing recorded. Tests then send keys, clicks or triggers and compare the handler names
// that Take() hands back, in the order they ran. Take() also empties the record, so each
// comparison covers only what happened since the previous one.
class KeyTable : public ::testing::Test {
protected:
    void SetUp() override {
        ForgetSettings();
        WriteIndependentStore(w.Folder(), ReferenceKeyText("pw"), {"one", "two"});
        for (auto& script : SignInWith(QStringLiteral("pw"))) {
            host.scripts.push_back(script);
        }
        // The store and the sign-in scripts have to be in place before the form is shown, because
        // the sign-in they answer follows from showing it.
        w.form1->show();
        // Qt matches window shortcuts only in the active window, so without this wait the press
        // half of the key tests could find nothing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.form1.get()));
        ASSERT_EQ(w.form1->SelectedName(), "one");
        // Drops whatever start-up recorded, so a test's first comparison starts from nothing.
        form().Take();
    }
    void TearDown() override { ForgetSettings(); }

    RecordingForm& form() { return *w.form1; }
    QTreeView* list() { return w.form1->ListView1; }
    // Press and release, as a user would, at the list (which has the focus).
    Calls Click(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // keyClick sends the press and then the release, so one call can return two names: Ctrl+E
        // gives Button4Click from the shortcut, then ListView1DblClick from the release table.
        QTest::keyClick(list(), key, modifiers);
        return form().Take();
    }

    // Declared before the windows, so it is built first and outlives them.
    ScriptedModalHost host;
    Windows<RecordingForm> w;
};

TEST_F(KeyTable, ShortcutsActOnPressAndTheReleaseTableOnRelease) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Calls calls;  // press first, then release
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // A single name means only one half matched: Ctrl+C has a shortcut but no release entry, while
    // Shift+F2 misses the shortcut and runs on release alone.
    const Case cases[] = {
        {Qt::Key_A, ctrl, {"Button1Click", "Button1Click"}},
        {Qt::Key_E, ctrl, {"Button4Click", "ListView1DblClick"}},
        {Qt::Key_D, ctrl, {"Button2Click", "Button2Click"}},
        {Qt::Key_F2, Qt::NoModifier, {"Emptyclipboard1Click", "Emptyclipboard1Click"}},
        {Qt::Key_F3, Qt::NoModifier, {"ViewAccount1Click", "ViewAccount1Click"}},
        {Qt::Key_C, ctrl, {"Copypasswordtoclipboard1Click"}},
        // The release table wants exactly Ctrl; F2 and F3 match with any modifiers.
        {Qt::Key_A, ctrl | Qt::ShiftModifier, {}},
        {Qt::Key_D, ctrl | Qt::AltModifier, {}},
        {Qt::Key_E, Qt::NoModifier, {}},
        {Qt::Key_F2, Qt::ShiftModifier, {"Emptyclipboard1Click"}},
        {Qt::Key_F3, ctrl | Qt::AltModifier, {"ViewAccount1Click"}},
        // F1 is a disabled entry.
        {Qt::Key_F1, Qt::NoModifier, {}},
        {Qt::Key_Escape, Qt::ShiftModifier, {}},
    };
    for (const Case& c : cases) {
        // Names the key combination in a failure, as all cases share one window.
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
        EXPECT_EQ(Click(c.key, c.modifiers), c.calls);
    }
    EXPECT_FALSE(form().Ended());
}

TEST_F(KeyTable, OnlyARealReleaseCountsAndNoControlSeesAReleaseAtAll) {
    // The last argument marks the event as auto-repeat, the kind sent while a key is held down.
    QKeyEvent repeated(QEvent::KeyRelease, Qt::Key_F2, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(list(), &repeated);
    EXPECT_EQ(form().Take(), Calls{});
    // An event starts out accepted and QWidget's default release handler ignores it, so one still
    // accepted was stopped before the list.
    EXPECT_TRUE(repeated.isAccepted());

    QKeyEvent real(QEvent::KeyRelease, Qt::Key_F2, Qt::NoModifier);
    QCoreApplication::sendEvent(list(), &real);
    // No press was sent, so the single call comes from the release table.
    EXPECT_EQ(form().Take(), Calls{"Emptyclipboard1Click"});

    // The release table also runs when a button has the focus.
    QTest::keyRelease(w.form1->Button4, Qt::Key_A, Qt::ControlModifier);
    // The key picks the handler, not the button that receives it: Ctrl+A on Button4 runs
    // Button1Click.
    EXPECT_EQ(form().Take(), Calls{"Button1Click"});
}

TEST_F(KeyTable, EnterInTheListViewsOnlyWithASelection) {
    EXPECT_EQ(Click(Qt::Key_Return), Calls{"ViewAccount1Click"});
    // Clearing the selection leaves the current row current, so the next Enter shows that the
    // selection is what counts.
    list()->selectionModel()->clearSelection();
    EXPECT_EQ(Click(Qt::Key_Return), Calls{});
}

TEST_F(KeyTable, DoubleClickButtonsAndMenuEntriesRunTheirHandlers) {
    const QRect first = list()->visualRect(w.form1->Accounts->index(0));
    // visualRect gives viewport coordinates, so the click goes to the viewport and not to the list
    // itself.
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    EXPECT_EQ(form().Take(), Calls{"ListView1DblClick"});

    QTest::mouseClick(w.form1->Button1, Qt::LeftButton);
    QTest::mouseClick(w.form1->Button4, Qt::LeftButton);
    QTest::mouseClick(w.form1->Button2, Qt::LeftButton);
    // Taken once after three clicks, which checks their order as well.
    EXPECT_EQ(form().Take(), (Calls{"Button1Click", "Button4Click", "Button2Click"}));

    const std::pair<QAction*, const char*> entries[] = {
        {w.form1->Addaccount1, "Button1Click"},
        {w.form1->Editaccount1, "Button4Click"},
        {w.form1->ViewAccount1, "ViewAccount1Click"},
        {w.form1->Deleteaccount1, "Button2Click"},
        {w.form1->Copypasswordtoclipboard1, "Copypasswordtoclipboard1Click"},
        {w.form1->Emptyclipboard1, "Emptyclipboard1Click"},
        {w.form1->Changedatabasepassword1, "Changedatabasepassword1Click"},
        {w.form1->Backupdatabase1, "Backupdatabase1Click"},
        {w.form1->Restoredatabase1, "Restoredatabase1Click"},
        {w.form1->About1, "About1Click"},
    };
    for (const auto& [action, handler] : entries) {
        action->trigger();
        // Taken after each trigger, so a handler run by the wrong entry is pinned to that entry.
        EXPECT_EQ(form().Take(), Calls{handler}) << action->text().toStdString();
    }
    // Disabled entries run nothing, whoever asks.
    w.form1->Properties1->trigger();
    w.form1->Help2->trigger();
    EXPECT_EQ(form().Take(), Calls{});
    EXPECT_FALSE(form().Ended());
}

TEST_F(KeyTable, EscapeWithNoModifierEndsTheProgram) {
    // The combination that must do nothing comes first, since plain Escape ends the program for
    // the rest of the test.
    EXPECT_EQ(Click(Qt::Key_Escape, Qt::ShiftModifier), Calls{});
    EXPECT_FALSE(form().Ended());
    EXPECT_EQ(Click(Qt::Key_Escape), Calls{"Button3Click"});
    EXPECT_TRUE(form().Ended());
    // The fixture still owns the form after the end, so it can be asked whether it is hidden.
    EXPECT_FALSE(form().isVisible());
}

TEST_F(KeyTable, ExitFromTheMenuEndsTheProgram) {
    w.form1->Exit1->trigger();
    // The menu's exit goes through the same handler as Escape.
    EXPECT_EQ(form().Take(), Calls{"Button3Click"});
    EXPECT_TRUE(form().Ended());
}

}  // namespace
}  // namespace orvane::test
