// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dataform.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <limits>
#include <vector>

#include "DialogTestSupport.h"

namespace orvane {
namespace {

using test::MessageBoxAnswerer;
using test::RunModal;

// Drives one TForm2 dialog with simulated keys, clicks and setter calls, and checks its layout,
// focus, OK button, text conversion and refusal of texts it cannot pass on. googletest builds a
// new fixture for each test, so the form starts fresh and whatever must survive between showings
// is checked inside a single test. Tests reach the dialog by two routes: ShowAndActivate shows it
// modeless and lets the test body act step by step, while RunModal takes a lambda that acts while
// the dialog is up and returns the dialog's result. Checks on an open modal dialog therefore have
// to be made inside that lambda.
class DataForm : public ::testing::Test {
protected:
    // Shows the dialog as a modeless window so that the test can act between events.
    void ShowAndActivate() {
        form.show();
        // Keyboard focus belongs to the active window, so focus checks mean nothing before this
        // wait ends. ASSERT_TRUE needs a function returning void, and its failure leaves this
        // helper only, not the calling test.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    TForm2 form;
};

TEST_F(DataForm, LooksAsTheCommandsExpect) {
    EXPECT_EQ(form.windowTitle(), "Add new account");
    EXPECT_EQ(form.size(), QSize(234, 222));
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "the border is fixed";
    const Qt::WindowFlags flags = form.windowFlags();
    // With CustomizeWindowHint set, Qt adds no title bar buttons by default, so the cleared flags
    // below really mean that the buttons are absent.
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinMaxButtonsHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
    // QFontInfo reports the font actually matched on this machine, not the one requested, so this
    // also needs Liberation Sans to be installed. The pixel size below is read from the request.
    EXPECT_EQ(QFontInfo(form.font()).family(), "Liberation Sans");
    EXPECT_EQ(form.font().pixelSize(), 11);

    EXPECT_EQ(form.Label1->text(), "Name:");
    // The numbers of labels and boxes do not run in parallel: Label3 belongs to Edit2 and Label2
    // to Edit3, as the pairs in rows spell out.
    EXPECT_EQ(form.Label3->text(), "Account");
    EXPECT_EQ(form.Label2->text(), "Password");
    EXPECT_EQ(form.CheckBox1->text(), "Show Password");
    EXPECT_EQ(form.Button1->text(), "&OK");
    EXPECT_EQ(form.Button2->text(), "&Cancel");
    EXPECT_TRUE(form.Button1->isDefault());
    EXPECT_FALSE(form.Button1->isEnabled());
    EXPECT_FALSE(form.CheckBox1->isChecked());
    EXPECT_EQ(form.Edit3->echoMode(), QLineEdit::Password);
    // 42 is the character code of the asterisk, the mask shown in place of each typed character.
    EXPECT_TRUE(form.Edit3->styleSheet().contains("lineedit-password-character: 42"));

    // Labels above their boxes, top to bottom; OK left of Cancel under the check box; nothing
    // outside the client area.
    const std::vector<std::pair<QLabel*, QLineEdit*>> rows = {
        {form.Label1, form.Edit1}, {form.Label3, form.Edit2}, {form.Label2, form.Edit3}};
    int previousBottom = 0;
    for (const auto& [label, edit] : rows) {
        EXPECT_EQ(edit->width(), 201);
        EXPECT_EQ(edit->maxLength(), std::numeric_limits<int>::max())
            << "the boxes set no limit of their own, and take away Qt's";
        EXPECT_GE(label->y(), previousBottom);
        // QRect::bottom() is y + height - 1. A label at y 4 with height 13 has bottom 16, so a box
        // at y 16 or lower down passes; the strict comparison for the buttons further down allows
        // no shared pixel row.
        EXPECT_GE(edit->y(), label->geometry().bottom());
        previousBottom = edit->geometry().bottom();
    }
    EXPECT_GE(form.CheckBox1->y(), previousBottom);
    EXPECT_GT(form.Button1->y(), form.CheckBox1->geometry().bottom());
    EXPECT_EQ(form.Button1->y(), form.Button2->y());
    EXPECT_LT(form.Button1->geometry().right(), form.Button2->x());
    // "Generate" in the place right of the check box, touching nothing else.
    for (const QWidget* other :
         {static_cast<QWidget*>(form.Edit3), static_cast<QWidget*>(form.Button1),
          static_cast<QWidget*>(form.Button2)}) {
        EXPECT_FALSE(form.Button3->geometry().intersects(other->geometry()));
    }
    // Measures the room that the check box's caption needs, whatever width the widget itself was
    // given.
    EXPECT_GE(form.Button3->x(), form.CheckBox1->x() + form.CheckBox1->sizeHint().width());
    // findChildren searches recursively and so also returns the widgets of dialogs owned by the
    // form. Those have another window(), and their geometry is not in this form's coordinates.
    for (const QWidget* child : form.findChildren<QWidget*>()) {
        if (child->window() != &form) {
            continue;  // the Generate Password dialog
        }
        EXPECT_TRUE(form.rect().contains(child->geometry())) << child->metaObject()->className();
    }
}

TEST_F(DataForm, TabOrderRunsThroughTheBoxesThenTheButtons) {
    // Tab skips disabled widgets, and OK is disabled while the password is empty, so without this
    // text Button1 would drop out of the order.
    form.Edit3->setText("p");
    ShowAndActivate();
    // Edit1 stands at both ends to check that Tab wraps round from the last stop to the first.
    const std::vector<QWidget*> order = {form.Edit1,   form.Edit2,     form.Edit3,   form.Button1,
                                         form.Button2, form.CheckBox1, form.Button3, form.Edit1};
    ASSERT_EQ(QApplication::focusWidget(), order.front());
    for (std::size_t i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order[i]) << "after Tab " << i;
    }
}

TEST_F(DataForm, OkIsEnabledExactlyWhilePasswordIsNotEmpty) {
    ShowAndActivate();
    QTest::keyClicks(form.Edit1, "name");
    EXPECT_FALSE(form.Button1->isEnabled()) << "Name alone";
    QTest::keyClick(form.Edit3, Qt::Key_X);
    EXPECT_TRUE(form.Button1->isEnabled()) << "one character typed";
    QTest::keyClick(form.Edit3, Qt::Key_Backspace);
    EXPECT_FALSE(form.Button1->isEnabled()) << "deleted again";
    // QLineEdit emits textEdited only for the user's edits, but textChanged for setText() as well.
    // This half of the test fails if the button follows typing alone.
    form.SetPasswordText("secret");
    EXPECT_TRUE(form.Button1->isEnabled()) << "set by a command";
    form.ClearTexts();
    EXPECT_FALSE(form.Button1->isEnabled()) << "emptied by a command";

    // Enter presses OK only when it is enabled.
    form.Edit1->setFocus();
    QTest::keyClick(form.Edit1, Qt::Key_Return);
    EXPECT_TRUE(form.isVisible());
    form.SetPasswordText("p");
    QTest::keyClick(form.Edit1, Qt::Key_Return);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(DataForm, ShowPasswordPersistsBetweenUses) {
    form.SetPasswordText("secret");
    ShowAndActivate();
    QTest::mouseClick(form.CheckBox1, Qt::LeftButton);
    EXPECT_EQ(form.Edit3->echoMode(), QLineEdit::Normal);
    // reject() only hides the dialog; the object and its check box live on. ClearTexts must then
    // empty the boxes without resetting that choice.
    form.reject();
    form.ClearTexts();

    ShowAndActivate();
    EXPECT_TRUE(form.CheckBox1->isChecked());
    EXPECT_EQ(form.Edit3->echoMode(), QLineEdit::Normal);
    QTest::mouseClick(form.CheckBox1, Qt::LeftButton);
    EXPECT_EQ(form.Edit3->echoMode(), QLineEdit::Password);
    form.reject();
    // The unticked state must persist too, so the form may not simply come up showing the password
    // after its first use.
    ShowAndActivate();
    EXPECT_EQ(form.Edit3->echoMode(), QLineEdit::Password);
}

TEST_F(DataForm, EachShowingFocusesTheNameBoxInTheMiddleOfTheDesktop) {
    for (int use = 0; use < 3; ++use) {
        ShowAndActivate();
        EXPECT_EQ(QApplication::focusWidget(), form.Edit1) << "use " << use;
        const QPoint offCentre =
            form.frameGeometry().center() - form.screen()->availableGeometry().center();
        // Adds the horizontal and vertical distances to leave room for integer rounding: one pixel
        // off each way gives 2 and passes, while 2 and 1 give 3 and fail.
        EXPECT_LE(offCentre.manhattanLength(), 2) << "use " << use;
        // Focus is moved away here and the window is moved to the corner below, so the next round
        // passes only if showing the form restores both.
        QTest::mouseClick(form.Edit3, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), form.Edit3);
        form.reject();
        form.move(0, 0);
    }
}

TEST_F(DataForm, OkAndCancelCloseWithTheirResults) {
    form.SetPasswordText("p");
    EXPECT_EQ(RunModal(form, [this] { QTest::mouseClick(form.Button1, Qt::LeftButton); }),
              QDialog::Accepted);
    EXPECT_EQ(RunModal(form, [this] { QTest::mouseClick(form.Button2, Qt::LeftButton); }),
              QDialog::Rejected);
    // The key goes to a box, not to the dialog: QLineEdit leaves Escape unhandled, so it travels
    // up to QDialog, which rejects.
    EXPECT_EQ(RunModal(form, [this] { QTest::keyClick(form.Edit2, Qt::Key_Escape); }),
              QDialog::Rejected);
    EXPECT_EQ(form.Edit3->text(), "p") << "the commands, not the dialog, empty the boxes";
}

TEST_F(DataForm, EmptiedBoxesCannotUndoBackToTheirTexts) {
    ShowAndActivate();
    // The texts are typed because typing builds an undo history, whereas setText() discards it.
    // Emptying the boxes with QLineEdit::clear() would leave "name" within reach of Ctrl+Z.
    QTest::keyClicks(form.Edit1, "name");
    QTest::keyClicks(form.Edit3, "secret");
    form.ClearTexts();
    for (QLineEdit* box : {form.Edit1, form.Edit3}) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(box->text().isEmpty());
    }
    EXPECT_FALSE(form.Button1->isEnabled());
}

TEST_F(DataForm, TextsTravelAsStoredBytes) {
    const std::string name("caf\xE9 \x80\x81", 7);
    form.SetNameText(name);
    // The explicit length keeps the zero byte; built from the bare literal, the string would end
    // after "a". The size of 3 checked below shows that the box holds all of it.
    form.SetAccountText(std::string("a\0b", 3));
    form.SetPasswordText("\xFF");
    // Byte 0x80 is the euro sign in Windows-1252, not U+0080 as in Latin-1. Byte 0x81 has no
    // character assigned there and comes through as U+0081, so that it can be turned back into the
    // same byte.
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("caf\u00E9 \u20AC\u0081"));
    EXPECT_EQ(form.Edit2->text().size(), 3);
    EXPECT_EQ(form.Edit3->text(), QStringLiteral("\u00FF"));
    EXPECT_EQ(form.NameText(), name);
    EXPECT_EQ(form.AccountText(), std::string("a\0b", 3));
    EXPECT_EQ(form.PasswordText(), "\xFF");
}

// A text the store cannot hold never leaves the dialog: OK shows why, and the dialog stays open
// with every box as typed and the offending box focused.
TEST_F(DataForm, OkRefusesTextsTheStoreCannotHold) {
    const QString long190(190, QChar(0xE9));
    // Each field is tried one character over the limit and with a character outside Windows-1252.
    // The Name and Account messages quote that character; the Password message does not, so no
    // part of a password appears on screen.
    const struct {
        int box;  // 0 Name, 1 Account, 2 Password
        QString text;
        QString message;
    } cases[] = {
        {0, long190, "The Name cannot be stored: it is 190 characters long, at most 189 fit."},
        {1, QString(190, 'a'),
         "The Account cannot be stored: it is 190 characters long, at most 189 fit."},
        {2, QString(190, 'p'),
         "The Password cannot be stored: it is 190 characters long, at most 189 fit."},
        {0, QStringLiteral("\u03A9mega"),
         "The Name cannot be stored: the character \"\u03A9\" is not in the Western European "
         "character set (Windows-1252)."},
        {1, QStringLiteral("me \U0001F600"),
         "The Account cannot be stored: the character \"\U0001F600\" is not in the Western "
         "European character set (Windows-1252)."},
        {2, QStringLiteral("pa\u0101ss"),
         "The Password cannot be stored: it contains a character that is not in the Western "
         "European character set (Windows-1252)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        QLineEdit* const boxes[] = {form.Edit1, form.Edit2, form.Edit3};
        for (QLineEdit* box : boxes) {
            // The form is shared by all cases, so a refused text left from the previous case would
            // be refused again in place of the one under test.
            box->setText("fine");
        }
        boxes[c.box]->setText(c.text);
        const MessageBoxAnswerer answerer;
        bool openAfterOk = false;
        QWidget* focusAfterOk = nullptr;
        const int result = RunModal(form, [&] {
            QTest::mouseClick(form.Button1, Qt::LeftButton);
            // Both values are read before reject(), which hides the form and would make the
            // visibility check false.
            openAfterOk = form.isVisible();
            focusAfterOk = form.focusWidget();
            // A refused OK leaves the dialog running, so this call is what ends RunModal and gives
            // the Rejected result.
            form.reject();
        });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(answerer.Texts(), QStringList{c.message});
        EXPECT_EQ(answerer.Captions(), QStringList{"Orvane"});
        EXPECT_TRUE(openAfterOk);
        EXPECT_EQ(focusAfterOk, boxes[c.box]);
        for (int b = 0; b < 3; ++b) {
            EXPECT_EQ(boxes[b]->text(), b == c.box ? c.text : QStringLiteral("fine"));
        }
    }
}

// A paste far beyond a field's limit goes into the box whole (Qt would cut it at 32767
// characters), so OK refuses it by its own length and the field's limit.
TEST_F(DataForm, APasteBeyondAFieldsLimitIsRefusedByItsOwnLengthAndTheLimit) {
    const QString pasted(100000, QChar(0xE9));
    const QString messages[] = {
        "The Name cannot be stored: it is 100000 characters long, at most 189 fit.",
        "The Account cannot be stored: it is 100000 characters long, at most 189 fit.",
        "The Password cannot be stored: it is 100000 characters long, at most 189 fit.",
    };
    QLineEdit* const boxes[] = {form.Edit1, form.Edit2, form.Edit3};
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        for (QLineEdit* box : boxes) {
            box->setText("fine");
        }
        QGuiApplication::clipboard()->setText(pasted);
        // Selecting first makes the paste replace "fine"; appended to it, the text would be 100004
        // characters long and match neither the pasted string nor the message.
        boxes[b]->selectAll();
        QTest::keyClick(boxes[b], Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(boxes[b]->text(), pasted);
        const MessageBoxAnswerer answerer;
        bool openAfterOk = false;
        EXPECT_EQ(RunModal(form,
                           [&] {
                               QTest::mouseClick(form.Button1, Qt::LeftButton);
                               openAfterOk = form.isVisible();
                               form.reject();
                           }),
                  QDialog::Rejected);
        EXPECT_TRUE(openAfterOk);
        EXPECT_EQ(answerer.Texts(), QStringList{messages[b]});
    }
    // The clipboard belongs to the whole application and would carry the long text into later
    // tests.
    QGuiApplication::clipboard()->clear();
}

TEST_F(DataForm, OkAcceptsTheLongestStorableTexts) {
    // The other side of the limit from the 190-character cases: 189 must pass, and a check that
    // counted UTF-8 bytes would refuse it.
    const std::string longest(189, '\xE9');  // 189 bytes, 378 in UTF-8
    form.SetNameText(longest);
    form.SetAccountText(longest);
    form.SetPasswordText(longest);
    const MessageBoxAnswerer answerer;
    EXPECT_EQ(RunModal(form, [this] { QTest::keyClick(form.Edit1, Qt::Key_Return); }),
              QDialog::Accepted);
    EXPECT_TRUE(answerer.Texts().isEmpty());
    EXPECT_EQ(form.NameText(), longest);
    EXPECT_EQ(form.PasswordText(), longest);
}

}  // namespace
}  // namespace orvane
