// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/editform.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include "DialogTestSupport.h"
#include "front/Charset.h"
#include "tests/support/Clipboard.h"
#include "ui/Clipboard.h"

namespace orvane {
namespace {

using test::RunModal;

// Drives the TForm3 dialog through its own controls and checks what the user would see: layout,
// focus order, echo mode, visibility and the text left on the system clipboard. Each fixture test
// gets a new form, fills it through its setters, and then acts on it shown, modal or hidden. The
// clipboard is shared by the whole process, so SetUp gives it a known text before every fixture
// test. The last test needs no form and calls the clipboard functions directly.
class EditForm : public ::testing::Test {
protected:
    void SetUp() override { QGuiApplication::clipboard()->setText("before"); }
    // Focus and key handling need an active window, so tests that click or type outside RunModal
    // call this first. It must return void, because ASSERT_TRUE expands to a plain return.
    void ShowAndActivate() {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    TForm3 form;
};

TEST_F(EditForm, LayoutMatchesTheAgreedTable) {
    EXPECT_EQ(form.windowTitle(), "Info:");
    EXPECT_EQ(form.size(), QSize(359, 228));
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "the border is fixed";
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(form.font().pixelSize(), 11);

    const struct {
        QWidget* control;
        QString text;
        QRect geometry;
    } table[] = {
        {form.Label1, "Name:", {16, 8, 30, 14}},
        {form.Edit1, "", {16, 24, 201, 20}},
        {form.Label3, "Account", {16, 56, 41, 14}},
        {form.Edit2, "", {16, 72, 201, 20}},
        {form.Label2, "Password", {16, 104, 50, 14}},
        {form.Edit3, "", {16, 120, 201, 20}},
        {form.CheckBox1, "Show Password", {16, 152, 137, 17}},
        {form.Button1, "Copy to Clipbo&ard", {240, 72, 97, 21}},
        {form.Button2, "&Co&py to Clipboard", {240, 120, 97, 21}},
        {form.Button3, "&Close", {16, 192, 75, 21}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.text.toStdString());
        if (auto* label = qobject_cast<QLabel*>(row.control)) {
            // A label keeps its place and grows only as far as its caption needs.
            EXPECT_EQ(label->pos(), row.geometry.topLeft());
            EXPECT_EQ(label->height(), row.geometry.height());
            EXPECT_GE(label->width(), row.geometry.width());
            // right() is x + width - 1, so Edit1 ends at 16 + 201 - 1 = 216, and a label starting
            // at x = 16 may be at most 200 wide.
            EXPECT_LT(label->geometry().right(), form.Edit1->geometry().right());
            EXPECT_EQ(label->text(), row.text);
            EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(row.text), label->width())
                << "the caption is not cut";
            continue;
        }
        EXPECT_EQ(row.control->geometry(), row.geometry);
        // The check box is a QAbstractButton too, so its caption is compared here along with those
        // of the three push buttons. The line edits fail the cast, and their empty table text is
        // not compared.
        if (auto* button = qobject_cast<QAbstractButton*>(row.control)) {
            EXPECT_EQ(button->text(), row.text);
        }
    }
    for (QLineEdit* field : {form.Edit1, form.Edit2, form.Edit3}) {
        EXPECT_TRUE(field->isReadOnly());
        EXPECT_EQ(field->cursor().shape(), Qt::ArrowCursor);
    }
    EXPECT_EQ(form.Edit3->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(form.CheckBox1->isChecked());

    ShowAndActivate();
    const std::vector<QWidget*> order = {form.Edit1,   form.Edit2,   form.Edit3,  form.CheckBox1,
                                         form.Button1, form.Button2, form.Button3};
    form.Edit1->setFocus();
    // Edit1 has the focus by hand, so the loop starts at 1 and six Tabs must reach the other six
    // controls in turn.
    for (std::size_t i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order[i]) << "after Tab " << i;
    }
}

TEST_F(EditForm, AccountCopyUsesTheFieldsOwnSelectAllAndCopy) {
    form.SetNameText("name");
    // The setters take Windows-1252 bytes: E9 must arrive on the clipboard as U+00E9. The hex
    // escape ends at '@', which is no hex digit.
    form.SetAccountText("user\xE9@example");
    form.SetPasswordText("secret");
    ShowAndActivate();
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("user\u00E9@example"));
    EXPECT_EQ(form.Edit2->selectedText(), form.Edit2->text()) << "the text stays selected";
    EXPECT_FALSE(test::ClipboardMarkedSecret()) << "an account name is no secret";
}

TEST_F(EditForm, PasswordCopyTakesTheWholeTextMaskedOrNotAndMarksItSecret) {
    // The explicit length 4 keeps the zero byte and the 'z' behind it, which a plain C string
    // would lose. The bytes 80 and 81 test the conversion outside ASCII.
    const std::string passwords[] = {"p@ss word", std::string("\x80\x81\0z", 4),
                                     std::string(189, 'x')};
    for (const bool masked : {true, false}) {
        ShowAndActivate();
        // The box starts unchecked. In the first pass masked is true and differs from false, so
        // nothing is clicked; in the second both are false, and one click unmasks the field.
        if (masked == form.CheckBox1->isChecked()) {
            QTest::mouseClick(form.CheckBox1, Qt::LeftButton);
        }
        ASSERT_EQ(form.Edit3->echoMode() == QLineEdit::Password, masked);
        for (const std::string& password : passwords) {
            form.SetPasswordText(password);
            form.Edit3->setSelection(0, 1);  // a partial selection does not limit the copy
            QTest::mouseClick(form.Button2, Qt::LeftButton);
            // Converting back to bytes compares the whole password, length included, so a copy cut
            // at the zero byte would fail.
            EXPECT_EQ(ToWindows1252(QGuiApplication::clipboard()->text()), password);
            EXPECT_TRUE(test::ClipboardMarkedSecret());
        }
        // Closes the dialog so that the next pass shows it anew; the check box keeps its state.
        form.reject();
    }
}

TEST_F(EditForm, PasswordCopyWorksWhileHiddenAndCopiesEmptyText) {
    // The main window's copy command fills the hidden dialog and runs Button2Click.
    form.SetPasswordText("hidden");
    form.Button2Click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "hidden");
    form.ClearTexts();
    form.Button2Click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "") << "no match leaves an empty text";
    // An empty clipboard would also read as "", so the mark is what shows that the second copy
    // really placed an empty text.
    EXPECT_TRUE(test::ClipboardMarkedSecret());
    EXPECT_FALSE(form.isVisible());
}

TEST_F(EditForm, ShowPasswordPersistsAcrossShowings) {
    form.SetPasswordText("secret");
    // Rejected alone proves little, since RunModal also rejects a dialog left open; that case is
    // reported by its own failure.
    EXPECT_EQ(RunModal(form,
                       [this] {
                           QTest::mouseClick(form.CheckBox1, Qt::LeftButton);
                           QTest::mouseClick(form.Button3, Qt::LeftButton);
                       }),
              QDialog::Rejected);
    form.ClearTexts();
    EXPECT_TRUE(form.CheckBox1->isChecked());
    EXPECT_EQ(form.Edit3->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(RunModal(form,
                       [this] {
                           EXPECT_EQ(form.Edit3->echoMode(), QLineEdit::Normal);
                           // The box is still checked from the first showing, so this click
                           // unchecks it and the field must be masked again.
                           QTest::mouseClick(form.CheckBox1, Qt::LeftButton);
                           QTest::keyClick(&form, Qt::Key_Escape);
                       }),
              QDialog::Rejected);
    EXPECT_EQ(form.Edit3->echoMode(), QLineEdit::Password);
}

TEST_F(EditForm, EnterPressesOnlyTheButtonThatHasTheFocus) {
    form.SetNameText("name");
    form.SetAccountText("account");
    form.SetPasswordText("secret");
    const struct {
        QWidget* focus;
        Qt::Key key;
        QString clipboard;  // after the key
        bool open;          // the dialog after the key
    } cases[] = {
        {form.Edit1, Qt::Key_Return, "before", true},
        {form.Edit1, Qt::Key_Enter, "before", true},
        {form.Edit2, Qt::Key_Return, "before", true},
        {form.Edit3, Qt::Key_Return, "before", true},
        {form.CheckBox1, Qt::Key_Return, "before", true},
        {form.Button1, Qt::Key_Return, "account", true},
        {form.Button2, Qt::Key_Return, "secret", true},
        {form.Button3, Qt::Key_Return, "before", false},
    };
    // Each case shows the dialog anew: no showing may leave a default button behind.
    for (const auto& c : cases) {
        // The index comes from the address of c, so c must stay a reference into cases.
        SCOPED_TRACE("case " + std::to_string(&c - cases));
        // An earlier case may have copied "account" or "secret", which would hide a wrong or
        // missing copy in this one.
        QGuiApplication::clipboard()->setText("before");
        ShowAndActivate();
        // Checked before the focus is set, because a QPushButton with autoDefault becomes the
        // default button on receiving it.
        for (const QPushButton* button : {form.Button1, form.Button2, form.Button3}) {
            EXPECT_FALSE(button->isDefault()) << button->text().toStdString();
        }
        c.focus->setFocus();
        QTest::keyClick(c.focus, c.key);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboard);
        EXPECT_EQ(form.isVisible(), c.open);
        // Without this a dialog still open would not be shown anew in the next case.
        form.hide();
    }
}

TEST_F(EditForm, FieldsShowStoredBytesAndEmpty) {
    form.SetNameText("caf\xE9");
    form.SetAccountText("\x9F");
    // Length 2 keeps the leading zero byte. 8D has no character in Windows-1252 and must come
    // through as U+008D.
    form.SetPasswordText(std::string("\0\x8D", 2));
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("caf\u00E9"));
    EXPECT_EQ(form.Edit2->text(), QStringLiteral("\u0178"));
    EXPECT_EQ(form.Edit3->text(), QString(QChar(0)) + QChar(0x8D));
    form.ClearTexts();
    for (QLineEdit* field : {form.Edit1, form.Edit2, form.Edit3}) {
        EXPECT_TRUE(field->text().isEmpty());
    }
}

TEST(SystemClipboard, EmptyClipboardRemovesEveryFormat) {
    auto* foreign = new QMimeData;  // as another program would leave it
    foreign->setText("other");
    foreign->setHtml("<b>other</b>");
    foreign->setData("application/x-other", "data");
    // The clipboard takes ownership of the object, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(foreign);
    EmptyClipboard();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Either no data object or one without formats counts as empty.
    EXPECT_TRUE(data == nullptr || data->formats().isEmpty());

    SetClipboardPassword("pw");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "pw");
    // Emptying must remove the program's own password as well, together with its secret mark.
    EmptyClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
    EXPECT_FALSE(test::ClipboardMarkedSecret());
}

}  // namespace
}  // namespace orvane
