// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/editform.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "front/Charset.h"
#include "ui/Clipboard.h"
#include "ui/DialogLook.h"

namespace orvane {
namespace {

// Read-only fields look flat and keep the arrow pointer: they show, they do not take typing.
const QString kFieldStyle =
    QStringLiteral("QLineEdit { border: 1px solid palette(mid); padding: 1px; }");

void MakeInfoField(QLineEdit& field, const QString& extraStyle = {}) {
    field.setReadOnly(true);
    field.setCursor(Qt::ArrowCursor);
    field.setStyleSheet(kFieldStyle + extraStyle);
}

// A label grows to its caption when the font needs a few pixels more than the layout gives, so
// that no caption is cut.
void PlaceLabel(QLabel& label, const int left, const int top, const int width, const int height) {
    const int needed = label.fontMetrics().horizontalAdvance(label.text());
    label.setGeometry(left, top, std::max(width, needed), height);
}

}  // namespace

TForm3::TForm3(QWidget* parent)
    : QDialog(parent),
      Label1(new QLabel(QStringLiteral("Name:"), this)),
      Label2(new QLabel(QStringLiteral("Password"), this)),
      Label3(new QLabel(QStringLiteral("Account"), this)),
      Edit1(new QLineEdit(this)),
      Edit2(new QLineEdit(this)),
      Edit3(new QLineEdit(this)),
      CheckBox1(new QCheckBox(QStringLiteral("Show Password"), this)),
      Button1(new QPushButton(QStringLiteral("Copy to Clipbo&ard"), this)),
      Button2(new QPushButton(QStringLiteral("&Co&py to Clipboard"), this)),
      Button3(new QPushButton(QStringLiteral("&Close"), this)) {
    setWindowTitle(QStringLiteral("Info:"));
    SetUpFixedDialog(*this, 359, 228);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    PlaceLabel(*Label1, 16, 8, 30, 14);
    Edit1->setGeometry(16, 24, 201, 20);
    PlaceLabel(*Label3, 16, 56, 41, 14);
    Edit2->setGeometry(16, 72, 201, 20);
    PlaceLabel(*Label2, 16, 104, 50, 14);
    Edit3->setGeometry(16, 120, 201, 20);
    CheckBox1->setGeometry(16, 152, 137, 17);
    Button1->setGeometry(240, 72, 97, 21);
    Button2->setGeometry(240, 120, 97, 21);
    Button3->setGeometry(16, 192, 75, 21);

    // Each field is named after its label, for a screen reader as for the eye. The two copy
    // buttons share a caption, so each says what it copies; Qt drops only the first "&" of a
    // caption, and the second button's has two.
    Label1->setBuddy(Edit1);
    Label3->setBuddy(Edit2);
    Label2->setBuddy(Edit3);
    Button1->setAccessibleDescription(QStringLiteral("Copies the account to the clipboard"));
    Button2->setAccessibleName(QStringLiteral("Copy to Clipboard"));
    Button2->setAccessibleDescription(QStringLiteral("Copies the password to the clipboard"));

    MakeInfoField(*Edit1);
    MakeInfoField(*Edit2);
    MakeInfoField(*Edit3, QStringLiteral(" QLineEdit { lineedit-password-character: 42; }"));
    SetPasswordMasked(*Edit3, true);

    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, CheckBox1);
    setTabOrder(CheckBox1, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);

    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, &TForm3::reject);
}

void TForm3::SetNameText(const std::string& bytes) {
    Edit1->setText(FromWindows1252(bytes));
}
void TForm3::SetAccountText(const std::string& bytes) {
    Edit2->setText(FromWindows1252(bytes));
}
void TForm3::SetPasswordText(const std::string& bytes) {
    Edit3->setText(FromWindows1252(bytes));
}

void TForm3::ClearTexts() {
    EmptyBoxes({Edit1, Edit2, Edit3});
}

void TForm3::Button1Click() {
    Edit2->selectAll();
    Edit2->copy();
    emit Copied();
}

void TForm3::Button2Click() {
    SetClipboardPassword(Edit3->text());
    emit Copied();
}

void TForm3::setVisible(const bool visible) {
    // As a dialog is shown, Qt makes its first auto-default button the default, the one Enter in
    // a field presses. With none auto-default at that moment the dialog has no default; after it
    // they are again, so the button that has the focus still takes Enter.
    const std::initializer_list<QPushButton*> buttons = {Button1, Button2, Button3};
    for (QPushButton* const button : buttons) {
        button->setAutoDefault(false);
    }
    QDialog::setVisible(visible);
    for (QPushButton* const button : buttons) {
        button->setAutoDefault(true);
    }
}

void TForm3::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnDesktop(*this);
}

void TForm3::CheckBox1Click() {
    SetPasswordMasked(*Edit3, !CheckBox1->isChecked());
}

}  // namespace orvane
