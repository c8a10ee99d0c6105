// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/generateform.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <cmath>

#include "front/Charset.h"
#include "front/PasswordGenerator.h"
#include "store/Account.h"
#include "ui/DialogLook.h"
#include "ui/ModalHost.h"

namespace orvane {

// Makes a password or a passphrase from the choices on screen and returns the one the user
// accepts. The choices feed Preview, which collects them into rules, asks the generator for a new
// text and shows it in Edit3 with its strength. Choose then reads Edit3, so what it returns is
// what was shown. The choices outlive a showing while the preview does not, and Preview turns OK
// on or off according to whether a text could be made.
TGenerate::TGenerate(QWidget* parent)
    : QDialog(parent),
      RadioButton1(new QRadioButton(QStringLiteral("&Characters"), this)),
      Label1(new QLabel(QStringLiteral("&Length:"), this)),
      SpinEdit1(new QSpinBox(this)),
      CheckBox1(new QCheckBox(QStringLiteral("&Upper case (A-Z)"), this)),
      CheckBox2(new QCheckBox(QStringLiteral("Lo&wer case (a-z)"), this)),
      CheckBox3(new QCheckBox(QStringLiteral("&Digits (0-9)"), this)),
      CheckBox4(new QCheckBox(QStringLiteral("&Symbols (!#$...)"), this)),
      Label2(new QLabel(QStringLiteral("Leave &out:"), this)),
      Edit1(new QLineEdit(this)),
      RadioButton2(new QRadioButton(QStringLiteral("Pass&phrase"), this)),
      Label3(new QLabel(QStringLiteral("&Words:"), this)),
      SpinEdit2(new QSpinBox(this)),
      Label4(new QLabel(QStringLiteral("Se&parator:"), this)),
      Edit2(new QLineEdit(QStringLiteral("-"), this)),
      Label5(new QLabel(QStringLiteral("Pre&view:"), this)),
      Edit3(new QLineEdit(this)),
      Label6(new QLabel(this)),
      Button1(new QPushButton(QStringLiteral("&New"), this)),
      Button2(new QPushButton(QStringLiteral("&OK"), this)),
      Button3(new QPushButton(QStringLiteral("&Cancel"), this)) {
    setObjectName(QStringLiteral("Generate"));
    setWindowTitle(QStringLiteral("Generate Password"));
    SetUpFixedDialog(*this, 330, 318);

    RadioButton1->setGeometry(16, 8, 200, 17);
    Label1->setGeometry(32, 34, 60, 14);
    SpinEdit1->setGeometry(100, 30, 60, 21);
    CheckBox1->setGeometry(32, 58, 140, 17);
    CheckBox2->setGeometry(176, 58, 140, 17);
    CheckBox3->setGeometry(32, 80, 140, 17);
    CheckBox4->setGeometry(176, 80, 140, 17);
    Label2->setGeometry(32, 108, 60, 14);
    Edit1->setGeometry(100, 104, 214, 21);
    RadioButton2->setGeometry(16, 136, 200, 17);
    Label3->setGeometry(32, 162, 60, 14);
    SpinEdit2->setGeometry(100, 158, 60, 21);
    Label4->setGeometry(176, 162, 64, 14);
    Edit2->setGeometry(244, 158, 70, 21);
    Label5->setGeometry(16, 194, 200, 14);
    Edit3->setGeometry(16, 210, 298, 21);
    Label6->setGeometry(16, 236, 298, 30);
    Button1->setGeometry(16, 280, 75, 25);
    Button2->setGeometry(150, 280, 75, 25);
    Button3->setGeometry(239, 280, 75, 25);

    // Each field is named after its label, for a screen reader as for the eye.
    Label1->setBuddy(SpinEdit1);
    Label2->setBuddy(Edit1);
    Label3->setBuddy(SpinEdit2);
    Label4->setBuddy(Edit2);
    Label5->setBuddy(Edit3);
    Label6->setWordWrap(true);
    Edit3->setReadOnly(true);
    Edit3->setAccessibleDescription(QStringLiteral("The password made, shown as it is"));

    // Stopping at kMaxFieldBytes keeps the length asked for within one field, and starting at 1
    // rules out an empty password.
    SpinEdit1->setRange(1, static_cast<int>(kMaxFieldBytes));
    SpinEdit1->setValue(static_cast<int>(kDefaultGeneratedLength));
    SpinEdit2->setRange(1, 19);  // 19 of the longest words, and their separators, fill a field
    SpinEdit2->setValue(static_cast<int>(kDefaultPassphraseWords));
    for (QCheckBox* const box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4}) {
        box->setChecked(true);
    }
    RadioButton1->setChecked(true);
    Button2->setDefault(true);

    // Each call starts from the widget the one before ended with, which makes a single chain; a
    // field added in the middle has to be joined to both its neighbours.
    setTabOrder(RadioButton1, SpinEdit1);
    setTabOrder(SpinEdit1, CheckBox1);
    setTabOrder(CheckBox1, CheckBox2);
    setTabOrder(CheckBox2, CheckBox3);
    setTabOrder(CheckBox3, CheckBox4);
    setTabOrder(CheckBox4, Edit1);
    setTabOrder(Edit1, RadioButton2);
    setTabOrder(RadioButton2, SpinEdit2);
    setTabOrder(SpinEdit2, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);

    // Connected after the starting values are set, so building the dialog generates nothing; the
    // first preview comes from Choose.
    const auto preview = [this] { Preview(); };
    // One radio button is enough: the two share a parent and exclude each other, so choosing
    // either one toggles RadioButton1. Listening to both would generate twice for one switch.
    connect(RadioButton1, &QRadioButton::toggled, this, preview);
    connect(SpinEdit1, &QSpinBox::valueChanged, this, preview);
    connect(SpinEdit2, &QSpinBox::valueChanged, this, preview);
    for (QCheckBox* const box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4}) {
        connect(box, &QCheckBox::toggled, this, preview);
    }
    connect(Edit1, &QLineEdit::textChanged, this, preview);
    connect(Edit2, &QLineEdit::textChanged, this, preview);
    // This changes no choice: it runs Preview again under the same rules for another draw.
    connect(Button1, &QPushButton::clicked, this, preview);
    connect(Button2, &QPushButton::clicked, this, &TGenerate::accept);
    connect(Button3, &QPushButton::clicked, this, &TGenerate::reject);
}

QString TGenerate::Choose() {
    // Needed at each showing because the last one ended with Edit3 emptied. It works from the
    // choices as they were left.
    Preview();
    const int result = CurrentModalHost().Exec(*this);
    // Read out before ClearTexts empties Edit3. The copy is then the caller's to dispose of:
    // TForm2::Button3Click passes it to WipeIfAlone once the Password box is filled.
    const QString chosen = result == QDialog::Accepted ? Edit3->text() : QString();
    ClearTexts();
    return chosen;
}

void TGenerate::ClearTexts() {
    // Only the generated text goes; Edit1 and Edit2 hold choices and keep them for the next
    // showing.
    EmptyBoxes({Edit3});
}

void TGenerate::Preview() {
    const bool characters = RadioButton1->isChecked();
    // The casts give the braced list one element type, which the loop needs. Disabled parts keep
    // their values, so switching to a passphrase and back brings the earlier choices into use
    // again.
    for (QWidget* const part : {static_cast<QWidget*>(SpinEdit1), static_cast<QWidget*>(CheckBox1),
                                static_cast<QWidget*>(CheckBox2), static_cast<QWidget*>(CheckBox3),
                                static_cast<QWidget*>(CheckBox4), static_cast<QWidget*>(Edit1)}) {
        part->setEnabled(characters);
    }
    SpinEdit2->setEnabled(!characters);
    Edit2->setEnabled(!characters);
    try {
        SecretText made;
        double bits = 0;
        if (characters) {
            PasswordRules rules;
            rules.length = static_cast<std::size_t>(SpinEdit1->value());
            rules.upper = CheckBox1->isChecked();
            rules.lower = CheckBox2->isChecked();
            rules.digits = CheckBox3->isChecked();
            rules.symbols = CheckBox4->isChecked();
            rules.exclude = Edit1->text();
            made = GeneratePassword(rules);
            // Strength is worked out from the rules, not from the text just made, so another draw
            // under the same rules leaves the figure unchanged.
            bits = PasswordStrengthBits(rules);
        } else {
            PassphraseRules rules;
            rules.words = static_cast<std::size_t>(SpinEdit2->value());
            rules.separator = Edit2->text();
            made = GeneratePassphrase(rules);
            bits = PassphraseStrengthBits(rules);
        }
        // Edit3 is not connected to Preview, so filling it here does not start another round.
        Edit3->setText(FromWindows1252(made.str()));
        // Rounded down so that the figure does not overstate the strength: 77.9 is shown as 77.
        Label6->setText(QStringLiteral("Strength: %1 bits").arg(std::floor(bits)));
        Button2->setEnabled(true);
    } catch (const PasswordRulesRefused& refused) {
        // The old preview is removed too, so no password made under earlier choices stands beside
        // the refusal. OK stays off until a later Preview succeeds.
        EmptyBoxes({Edit3});
        Label6->setText(QString::fromLatin1(refused.what()));
        Button2->setEnabled(false);
    }
}

void TGenerate::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnDesktop(*this);
    // The dialog is reused, so focus is put on OK at each showing, wherever it was left; Enter
    // then takes the first preview as it stands.
    Button2->setFocus();
}

}  // namespace orvane
