// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <optional>

#include "store/Account.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvane {

// The "Database Password" dialog: one instance for the run, used by the sign-in and by the
// change of master password. OK is possible only while the edit holds text, and only with
// characters of the program's character set (Windows-1252).
class Tpass : public QDialog {
    Q_OBJECT

public:
    explicit Tpass(QWidget* parent = nullptr);

    // Takes the typed password as Windows-1252 bytes into password and empties the edit at
    // once (undo history included), which disables OK for the next use.
    void TakePassword(SecretText& password);
    // Shows the dialog modally, under caption and label (what it asks, also the box's name
    // for a screen reader) for this showing alone, when they are given, and takes the password;
    // nothing on Cancel. Whatever the button, the edit is empty once the dialog has closed.
    std::optional<SecretText> Ask(const QString& caption = {}, const QString& label = {});
    // Asks as Ask does for the password of another program's file (a KeePass database): any
    // character is taken, and the password comes as UTF-8, the bytes such a file is keyed with.
    std::optional<SecretText> AskForeign(const QString& caption, const QString& label);
    // Asks as Ask does, keeping the strength estimate of what was typed (a new master password,
    // when a second entry follows) and nothing more of it.
    std::optional<SecretText> AskNew(const QString& label = {});
    // Asks as Ask does under caption, the strength of the password AskNew took shown above the
    // buttons ("Strength: weak (about 28 bits)") for this showing.
    std::optional<SecretText> AskAgain(const QString& caption, const QString& label);

    // Refuses, with a message, a password holding a character outside Windows-1252 (except
    // under AskForeign); the dialog then stays open with what was typed.
    void accept() override;

    QLabel* const Label1;
    QLineEdit* const Edit1;
    QPushButton* const Button1;
    QPushButton* const Button2;
    // The strength line of AskAgain; hidden otherwise.
    QLabel* const Label2;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Edit1Change();
    std::optional<SecretText> Show(const QString& caption, const QString& label, bool foreign);
    // Empties the edit (undo history included), wiping what it held where it can.
    void Empty();

    std::optional<double> newStrength_;  // set by AskNew

    // Set by each showing: true under AskForeign, when the text is taken as UTF-8 whatever it
    // holds.
    bool foreign_ = false;
};

}  // namespace orvane
