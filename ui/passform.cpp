// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/passform.h"

#include <QByteArray>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <limits>
#include <string>

#include "front/Charset.h"
#include "front/FieldRules.h"
#include "front/PasswordStrength.h"
#include "front/QtTextWipe.h"
#include "front/Wording.h"
#include "store/Account.h"
#include "ui/DialogLook.h"
#include "ui/ModalHost.h"

namespace orvane {

// Asks for a password in a reusable modal dialog and hands it back as secret text. The four Ask
// methods go through Show; foreign_, set before the dialog opens, picks both the check made in
// accept and the encoding of the result. AskNew leaves a strength figure for AskAgain, so it has
// to run first for the strength line to appear.
Tpass::Tpass(QWidget* parent)
    : QDialog(parent),
      Label1(new QLabel(QString::fromLatin1(kSignInPasswordLabel), this)),
      Edit1(new QLineEdit(this)),
      Button1(new QPushButton(QStringLiteral("&OK"), this)),
      Button2(new QPushButton(QStringLiteral("&Cancel"), this)),
      Label2(new QLabel(this)) {
    setObjectName(QStringLiteral("pass"));
    setWindowTitle(QStringLiteral("Database Password"));
    SetUpFixedDialog(*this, 326, 130);

    QFont labelFont = font();
    labelFont.setPixelSize(13);
    Label1->setFont(labelFont);
    // Wide enough for the longest question a showing puts there.
    Label1->setGeometry(16, 16, 294, 16);

    Edit1->setGeometry(16, 40, 289, 22);
    Label1->setBuddy(Edit1);  // the box's name for a screen reader
    Edit1->setEchoMode(QLineEdit::Password);
    // QLineEdit stops at 32767 characters by default and would cut a longer paste short.
    Edit1->setMaxLength(std::numeric_limits<int>::max());

    // In the free space between the box and the buttons.
    Label2->setObjectName(QStringLiteral("Strength"));
    Label2->setGeometry(16, 66, 289, 16);
    Label2->hide();

    Button1->setGeometry(16, 88, 89, 21);
    Button1->setDefault(true);
    // The edit starts empty and textChanged fires only on a change, so the first state is set by
    // hand.
    Button1->setEnabled(false);
    Button2->setGeometry(216, 88, 89, 21);

    setTabOrder(Edit1, Button1);
    setTabOrder(Button1, Button2);

    connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    connect(Button1, &QPushButton::clicked, this, &Tpass::accept);
    connect(Button2, &QPushButton::clicked, this, &Tpass::reject);
}

void Tpass::Edit1Change() {
    Button1->setEnabled(!Edit1->text().isEmpty());
}

void Tpass::accept() {
    // accept can be called without the button, so disabling OK does not by itself keep an empty
    // password out.
    if (Edit1->text().isEmpty()) {
        return;
    }
    if (!foreign_ && !IsWindows1252(Edit1->text())) {
        CurrentModalHost().ShowMessage(this, QString::fromLatin1(kMasterPasswordCharsetMessage));
        Edit1->setFocus();
        return;
    }
    QDialog::accept();
}

void Tpass::TakePassword(SecretText& password) {
    QString typed = Edit1->text();
    // QString shares its buffer between copies, so the edit has to let go of the text before typed
    // can be its last holder at the wipe below.
    Empty();
    password = SecretText(ToWindows1252(typed));
    WipeIfAlone(typed);
}

void Tpass::Empty() {
    // When the caller holds its own copy of the text, this one is not alone, which is why
    // TakePassword and Show wipe theirs after this returns.
    QString typed = Edit1->text();
    // setText, unlike clear(), also drops the edit's undo history.
    Edit1->setText(QString());
    WipeIfAlone(typed);
}

std::optional<SecretText> Tpass::Ask(const QString& caption, const QString& label) {
    return Show(caption, label, false);
}

std::optional<SecretText> Tpass::AskForeign(const QString& caption, const QString& label) {
    return Show(caption, label, true);
}

std::optional<SecretText> Tpass::AskNew(const QString& label) {
    std::optional<SecretText> password = Show({}, label, false);
    // A cancelled entry resets the figure, so AskAgain cannot show the strength of an earlier
    // password.
    newStrength_ = password ? std::optional<double>(StrengthBits(password->str())) : std::nullopt;
    return password;
}

std::optional<SecretText> Tpass::AskAgain(const QString& caption, const QString& label) {
    if (newStrength_) {
        Label2->setText(StrengthLine(*newStrength_));
        Label2->show();
    }
    std::optional<SecretText> password = Show(caption, label, false);
    Label2->hide();
    Label2->clear();
    return password;
}

std::optional<SecretText> Tpass::Show(const QString& caption, const QString& label,
                                      const bool foreign) {
    // Every showing says whose password it asks for, so none inherits the last one's.
    foreign_ = foreign;
    // Saved before the overrides and put back right after Exec, ahead of the Cancel return, so
    // both outcomes restore them.
    const QString usualCaption = windowTitle();
    const QString usualLabel = Label1->text();
    if (!caption.isEmpty()) {
        setWindowTitle(caption);
    }
    if (!label.isEmpty()) {
        Label1->setText(label);
    }
    const int result = CurrentModalHost().Exec(*this);
    setWindowTitle(usualCaption);
    Label1->setText(usualLabel);
    if (result != QDialog::Accepted) {
        // A password typed for one question must never be offered to the next.
        Empty();
        return std::nullopt;
    }
    SecretText password;
    // The encodings differ beyond ASCII: é is the two bytes C3 A9 in UTF-8 but the single byte E9
    // in Windows-1252.
    if (foreign_) {
        QString typed = Edit1->text();
        Empty();
        QByteArray utf8 = typed.toUtf8();
        password = SecretText(std::string(utf8.constData(), static_cast<std::size_t>(utf8.size())));
        WipeIfAlone(utf8);
        WipeIfAlone(typed);
    } else {
        TakePassword(password);
    }
    return password;
}

void Tpass::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnDesktop(*this);
    // The dialog is reused, so focus could otherwise still be on the button that closed it last
    // time.
    Edit1->setFocus();
}

}  // namespace orvane
