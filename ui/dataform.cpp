// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dataform.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <limits>

#include "front/Charset.h"
#include "front/FieldRules.h"
#include "front/QtTextWipe.h"
#include "ui/DialogLook.h"
#include "ui/ModalHost.h"
#include "ui/generateform.h"

namespace orvane {

TForm2::TForm2(QWidget* parent)
    : QDialog(parent),
      Label1(new QLabel(QStringLiteral("Name:"), this)),
      Label2(new QLabel(QStringLiteral("Password"), this)),
      Label3(new QLabel(QStringLiteral("Account"), this)),
      Edit1(new QLineEdit(this)),
      Edit2(new QLineEdit(this)),
      Edit3(new QLineEdit(this)),
      CheckBox1(new QCheckBox(QStringLiteral("Show Password"), this)),
      Button1(new QPushButton(QStringLiteral("&OK"), this)),
      Button2(new QPushButton(QStringLiteral("&Cancel"), this)),
      Button3(new QPushButton(QStringLiteral("&Generate"), this)),
      Generate(new TGenerate(this)) {
    setWindowTitle(QStringLiteral("Add new account"));
    SetUpFixedDialog(*this, 234, 222);

    Label1->setGeometry(16, 8, 201, 14);
    Edit1->setGeometry(16, 24, 201, 21);
    Label3->setGeometry(16, 56, 201, 14);
    Edit2->setGeometry(16, 72, 201, 21);
    Label2->setGeometry(16, 104, 201, 14);
    Edit3->setGeometry(16, 120, 201, 21);
    CheckBox1->setGeometry(16, 152, 137, 17);
    Button1->setGeometry(16, 184, 75, 25);
    Button2->setGeometry(142, 184, 75, 25);
    // The place right of "Show Password" held nothing.
    Button3->setGeometry(154, 150, 63, 21);
    Button3->setAutoDefault(false);
    auto* const generateKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), Edit3);
    generateKey->setContext(Qt::WidgetShortcut);
    connect(generateKey, &QShortcut::activated, this, [this] { Button3Click(); });

    // Each box is named after its label, for a screen reader as for the eye.
    Label1->setBuddy(Edit1);
    Label3->setBuddy(Edit2);
    Label2->setBuddy(Edit3);

    // Qt cuts what a box takes at 32767 characters by default: a longer paste would then be
    // refused with that length, not its own. Without a cut, OK refuses it whole, by its length
    // and the field's limit.
    for (QLineEdit* const box : {Edit1, Edit2, Edit3}) {
        box->setMaxLength(std::numeric_limits<int>::max());
    }

    Edit3->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    SetPasswordMasked(*Edit3, true);
    Button1->setDefault(true);
    Button1->setEnabled(false);

    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, CheckBox1);
    setTabOrder(CheckBox1, Button3);

    connect(Edit3, &QLineEdit::textChanged, this, [this] { Edit3Change(); });
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
    connect(Button1, &QPushButton::clicked, this, &TForm2::accept);
    connect(Button2, &QPushButton::clicked, this, &TForm2::reject);
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
}

void TForm2::Button3Click() {
    QString chosen = Generate->Choose();
    if (!chosen.isEmpty()) {
        Edit3->setText(chosen);
    }
    WipeIfAlone(chosen);
    Edit3->setFocus();
}

std::string TForm2::NameText() const {
    return ToWindows1252(Edit1->text());
}
std::string TForm2::AccountText() const {
    return ToWindows1252(Edit2->text());
}
std::string TForm2::PasswordText() const {
    return ToWindows1252(Edit3->text());
}

void TForm2::SetNameText(const std::string& bytes) {
    Edit1->setText(FromWindows1252(bytes));
}
void TForm2::SetAccountText(const std::string& bytes) {
    Edit2->setText(FromWindows1252(bytes));
}
void TForm2::SetPasswordText(const std::string& bytes) {
    Edit3->setText(FromWindows1252(bytes));
}

void TForm2::ClearTexts() {
    EmptyBoxes({Edit1, Edit2, Edit3});
}

void TForm2::accept() {
    // A text the store cannot hold is refused here, before the dialog closes, so no command ever
    // receives it and the user keeps what was typed.
    const struct {
        QString name;
        QLineEdit* edit;
        bool secret;
    } boxes[] = {
        {QStringLiteral("Name"), Edit1, false},
        {QStringLiteral("Account"), Edit2, false},
        {QStringLiteral("Password"), Edit3, true},
    };
    for (const auto& box : boxes) {
        const QString reason = FieldRefusal(box.name, box.edit->text(), box.secret);
        if (!reason.isEmpty()) {
            CurrentModalHost().ShowMessage(this, reason);
            box.edit->setFocus();
            return;
        }
    }
    QDialog::accept();
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnDesktop(*this);
    FormShow();
}

void TForm2::FormShow() {
    Edit1->setFocus();
}

void TForm2::Edit3Change() {
    Button1->setEnabled(!Edit3->text().isEmpty());
}

void TForm2::CheckBox1Click() {
    SetPasswordMasked(*Edit3, !CheckBox1->isChecked());
}

}  // namespace orvane
