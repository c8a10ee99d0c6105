// SPDX-License-Identifier: GPL-3.0-or-later
// The application error report, the windows' fixed properties, the About box, and icons made
// when first drawn.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "ui/AccountList.h"

#include "ScriptedModalHost.h"
#include "ShellTestSupport.h"
#include "store/RecordFile.h"
#include "ui/DeferredIcon.h"
#include "ui/ErrorReport.h"

namespace orvane::test {
namespace {

using Kind = ScriptedModalHost::Kind;

// Only the last character decides. Its byte is compared with "." (0x2E): "5" is 0x35, so "I/O
// error 5" gains a stop, while a space (0x20), "!" (0x21) and "." itself add nothing. An empty
// message has no last character and stays empty.
TEST(ErrorReport, AFullStopIsAddedOnlyAfterACharacterThatSortsAfterIt) {
    // The 0xE9 case guards the comparison's signedness: as a signed char that byte is negative and
    // would sort before ".", so no stop would be added.
    const std::pair<std::string, std::string> cases[] = {
        {"File not found", "File not found."},
        {"I/O error 5", "I/O error 5."},
        {"Wrong password. Terminating...", "Wrong password. Terminating..."},
        {"Done!", "Done!"},   // "!" sorts before "."
        {"a-", "a-"},         // "-" too
        {"path/", "path/."},  // "/" sorts after "."
        {"trailing ", "trailing "},
        {"caf\xe9", "caf\xe9."},  // bytes above 127 sort after "."
        {"", ""},
    };
    for (const auto& [message, shown] : cases) {
        EXPECT_EQ(ErrorReportText(message), shown) << message;
    }
}

TEST(ErrorReport, EveryUncaughtFailureOfACommandIsReportedAndTheProgramGoesOn) {
    ForgetSettings();
    // The host has to be in place before the window is shown, because showing it runs the sign-in,
    // whose dialogs take the scripts pushed below. Being declared first, it also outlives the
    // windows.
    ScriptedModalHost host;
    Windows<RecordingForm> w;
    for (auto& script : SignInWith(QStringLiteral("pw"))) {
        host.scripts.push_back(script);
    }
    w.form1->show();
    // Qt delivers a shortcut only to the active window, so F3 below would do nothing if the test
    // did not wait here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form1.get()));

    struct Case {
        std::function<void()> fail;
        const char* report;
    };
    // Two of the program's own exception types and a standard one, so that the report does not
    // depend on the type thrown. The first two messages gain a full stop; the third already ends
    // in one and is shown as it is.
    const Case cases[] = {
        {[] { throw FileError(ENOENT, kFileNotFoundMessage); }, "File not found."},
        {[] { throw Error("Base64: Incorrect string format"); },
         "Base64: Incorrect string format."},
        {[] { throw std::runtime_error("Terminating..."); }, "Terminating..."},
    };
    for (const Case& c : cases) {
        // The form notes the handler's name and then calls this, so the exception leaves the
        // handler just as one from a real command would.
        w.form1->fail = c.fail;
        // Drops the sign-in dialogs and the reports of the round before, so the count below
        // belongs to this case alone.
        host.shown.clear();
        w.form1->Addaccount1->trigger();                  // a menu entry
        QTest::keyClick(w.form1->ListView1, Qt::Key_F3);  // a shortcut, then the release
        w.form1->Button2->click();                        // a button
        // Four reports a round: one for the menu entry, two for F3 (its shortcut and its release)
        // and one for the button. A failure that went unreported, or was reported twice, changes
        // the count.
        const std::vector<QString> expected(4, QString::fromLatin1(c.report));
        EXPECT_EQ(host.Texts(Kind::Error), expected);
    }
    // Handlers stop throwing from here on. The names gathered during the rounds are then
    // discarded, so the last comparison sees only the click on Button1.
    w.form1->fail = nullptr;
    w.form1->Take();
    EXPECT_FALSE(w.form1->Ended());
    EXPECT_TRUE(w.form1->isVisible());
    w.form1->Button1->click();
    EXPECT_EQ(w.form1->Take(), std::vector<std::string>{"Button1Click"});
    ForgetSettings();
}

// The real report: a message box with the stop icon, the caption "Orvane" and one OK button.
TEST(ErrorReport, TheRealReportIsAStopBoxWithOneOkButton) {
    QWidget parent;
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    // The message box blocks in its own event loop, so the check is queued before the report is
    // raised and runs inside that loop. Clicking OK at the end is what lets RunReported return;
    // the values are copied out because the box may be gone by then.
    QTimer::singleShot(0, [&] {
        auto* const box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        caption = box->windowTitle();
        icon = box->icon();
        buttons = static_cast<int>(box->buttons().size());
        box->button(QMessageBox::Ok)->click();
    });
    RunReported(&parent, [] { throw FileError(EACCES, kAccessDeniedMessage); });
    EXPECT_EQ(text, "File access denied.");
    EXPECT_EQ(caption, "Orvane");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, 1);
}

TEST(Windows, MainWindowLooksAsDesigned) {
    // The form is built but never shown, so no sign-in starts, and the session can do with a
    // folder that does not exist and a factory that returns no store.
    StoreSession session("/nonexistent", [] { return std::unique_ptr<SettingsStore>(); });
    TForm1 form(session);
    EXPECT_EQ(form.windowTitle(), "Orvane v2.0");
    EXPECT_EQ(form.centralWidget()->size(), QSize(378, 266));
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "not resizable";
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(form.pos(), QPoint(192, 107));
    EXPECT_EQ(form.font().family(), "Liberation Sans");
    EXPECT_EQ(form.font().pixelSize(), 11);

    const QTreeView& list = *form.ListView1;
    EXPECT_EQ(list.geometry(), QRect(8, 16, 361, 201));
    EXPECT_TRUE(list.isHeaderHidden());
    EXPECT_EQ(list.model()->headerData(0, Qt::Horizontal).toString(), "Accounts");
    EXPECT_FALSE(list.rootIsDecorated());
    EXPECT_EQ(list.columnWidth(0), 350);
    EXPECT_EQ(list.selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(list.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(list.toolTip(), "Double click to view account");

    // The rows stand in the expected tab order, left to right on the window, which is not the
    // order of the member names: Button4 comes second.
    const std::tuple<QPushButton*, const char*, QRect> buttons[] = {
        {form.Button1, "&Add", {8, 232, 75, 21}},
        {form.Button4, "&Edit", {96, 232, 75, 21}},
        {form.Button2, "&Delete", {184, 232, 75, 21}},
        {form.Button3, "E&xit", {296, 232, 75, 21}},
    };
    QList<QWidget*> tabOrder;
    for (const auto& [button, caption, geometry] : buttons) {
        EXPECT_EQ(button->text(), caption);
        EXPECT_EQ(button->geometry(), geometry);
        EXPECT_FALSE(button->isDefault());
        tabOrder << button;
    }
    // The controls in the focus chain from the list on, in order.
    QList<QWidget*> chain;
    QWidget* next = form.ListView1;
    // The focus chain is a ring through all the window's widgets, including ones of no interest
    // here. The walk goes round once and keeps the list and the four buttons. The test comes at
    // the end of the loop because the walk starts on the widget that stops it.
    do {
        if (next == form.ListView1 || tabOrder.contains(next)) {
            chain << next;
        }
        next = next->nextInFocusChain();
    } while (next != form.ListView1);
    // The list goes in front only now, since the walk above tests for it separately and the chain
    // begins with it.
    tabOrder.prepend(form.ListView1);
    EXPECT_EQ(chain, tabOrder);

    // The menu bar: captions, shortcuts, enabled state, in order.
    QStringList menu;
    // Flattens the menus into one list of strings, each entry as caption, shortcut and state. An
    // entry without a shortcut keeps its bar, so "  &Properties||disabled" has an empty shortcut
    // and is greyed. Every title must have a menu, as it is followed without a check.
    for (QAction* title : form.menuBar()->actions()) {
        menu << title->text();
        for (QAction* entry : title->menu()->actions()) {
            menu << (entry->isSeparator() ? QStringLiteral("-")
                                          : QStringLiteral("  %1|%2%3")
                                                .arg(entry->text(), entry->shortcut().toString(),
                                                     entry->isEnabled() ? "" : "|disabled"));
        }
    }
    // The whole list is compared, so an entry added, removed or moved in the menus fails here
    // until this list is changed with it.
    EXPECT_EQ(menu, (QStringList{"&File",
                                 "  &Import...|",
                                 "  Ex&port...|",
                                 "-",
                                 "  E&xit|",
                                 "&Edit",
                                 "  &Add Account|Ctrl+A",
                                 "  &Edit Account|Ctrl+E",
                                 "  &View Account|F3",
                                 "  &Delete Account|Ctrl+D",
                                 "-",
                                 "  &Copy Password to Clipboard|Ctrl+C",
                                 "  Empty Clipboard|F2",
                                 "-",
                                 "  &Find...|Ctrl+F",
                                 "&Database",
                                 "  &Change Database Password|",
                                 "  &Backup Database|",
                                 "  &Restore Database from Backup|",
                                 "  &Merge...|",
                                 "  Password &Health...|",
                                 "-",
                                 "  &Properties||disabled",
                                 "-",
                                 "  &Lock|Ctrl+L",
                                 "&Help",
                                 "  &Help|F1|disabled",
                                 "  &About|"}));
}

TEST(Windows, PasswordDialogLooksAsDesigned) {
    Tpass pass;
    EXPECT_EQ(pass.windowTitle(), "Database Password");
    EXPECT_EQ(pass.size(), QSize(326, 130));
    EXPECT_FALSE(pass.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(pass.windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_EQ(pass.Label1->text(), "Enter the database password:");
    EXPECT_EQ(pass.Label1->font().pixelSize(), 13);
    EXPECT_EQ(pass.Edit1->geometry(), QRect(16, 40, 289, 22));
    EXPECT_EQ(pass.Edit1->echoMode(), QLineEdit::Password);
    // The mask character comes from the style and not from the line edit, so the style is asked
    // with this widget as its subject.
    EXPECT_EQ(
        pass.Edit1->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, pass.Edit1),
        '*');
    EXPECT_EQ(pass.Button1->text(), "&OK");
    EXPECT_TRUE(pass.Button1->isDefault());
    EXPECT_EQ(pass.Button1->geometry(), QRect(16, 88, 89, 21));
    EXPECT_EQ(pass.Button2->text(), "&Cancel");
    EXPECT_EQ(pass.Button2->geometry(), QRect(216, 88, 89, 21));
}

// The password box sets no limit: a long paste is the password whole, never a password cut
// short at Qt's default of 32767 characters that the user did not type.
TEST(Windows, ThePasswordBoxTakesALongPasteWhole) {
    Tpass pass;
    // About three times Qt's default limit, so a box that still had that limit would hand back a
    // shorter text and fail the comparison.
    const QString pasted(100000, 'k');
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(pass.Edit1, Qt::Key_V, Qt::ControlModifier);
    // The clipboard is shared by the whole process, so the long text is not left for later tests.
    QGuiApplication::clipboard()->clear();
    SecretText taken;
    pass.TakePassword(taken);
    EXPECT_EQ(taken.str(), std::string(100000, 'k'));
}

TEST(Windows, AboutBoxTakesThePicturesSizeAndOpensModally) {
    ForgetSettings();
    ScriptedModalHost host;
    Windows<> w;
    for (auto& script : SignInWith(QStringLiteral("pw"))) {
        host.scripts.push_back(script);
    }
    w.form1->show();

    EXPECT_EQ(w.about->windowTitle(), "About");
    EXPECT_EQ(w.about->size(), QSize(219, 225));
    EXPECT_EQ(w.about->Image1->geometry(), QRect(0, 0, 219, 225));

    QSize shown;
    QSize picture;
    // Pushed after the sign-in has used up its own scripts, since the host hands them out in
    // order. The sizes are read while the box is up, which shows that opening it does not lay it
    // out anew.
    host.scripts.push_back([&](QDialog& d) {
        shown = d.size();
        picture = w.about->Image1->pixmap().size();
        return QDialog::Rejected;
    });
    w.form1->About1->trigger();
    EXPECT_EQ(host.Texts(Kind::Dialog).back(), "About");
    EXPECT_EQ(shown, QSize(219, 225));
    EXPECT_EQ(picture, QSize(219, 225));
    EXPECT_EQ(w.about->Image1->geometry(), QRect(0, 0, 219, 225));
    ForgetSettings();
}

// An icon made when first drawn: not before, once for all its copies, and the icon it stands for.
TEST(Windows, ADeferredIconIsMadeOnceWhenFirstDrawn) {
    QPixmap red(16, 16);
    red.fill(Qt::red);
    int made = 0;
    const QIcon deferred = DeferredIcon([&] {
        ++made;
        return QIcon(red);
    });
    // Copied before anything is drawn, so both icons must share the one that is still to be made.
    const QIcon copy = deferred;
    // Asking whether the icon is null must not make it either, which is why the count is checked
    // after this line.
    EXPECT_FALSE(deferred.isNull());
    EXPECT_EQ(made, 0) << "made before it was drawn";

    // The copy is drawn first and the original is questioned after it. The count stays at 1 only
    // if both use the same made icon. A request for 32 pixels answers 16, as the made icon is not
    // enlarged.
    EXPECT_EQ(copy.pixmap(16).toImage(), red.toImage());
    EXPECT_EQ(deferred.availableSizes(), QList<QSize>{QSize(16, 16)});
    EXPECT_EQ(deferred.actualSize(QSize(32, 32)), QSize(16, 16));
    EXPECT_EQ(made, 1) << "made again for a copy or a second question";
}

// The one icon the main window's menu bar asks for as it is made (for the button shown when its
// menus do not fit) is deferred, and is the base style's own, at every size.
TEST(Windows, TheMenuBarsOverflowIconIsTheStylesOwn) {
    const auto* const style = qobject_cast<const QProxyStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    // Taken from the wrapped style directly, past the proxy, to have something to compare the
    // proxy's icon with.
    const QIcon own = style->baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    const QIcon given = style->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    // Without a size the two lists would match as empty and the loop below would compare nothing,
    // so the test stops here instead.
    ASSERT_FALSE(own.availableSizes().isEmpty());
    EXPECT_EQ(given.availableSizes(), own.availableSizes());
    for (const QSize& size : own.availableSizes()) {
        EXPECT_EQ(given.pixmap(size).toImage(), own.pixmap(size).toImage()) << size.width();
    }
}

}  // namespace
}  // namespace orvane::test
