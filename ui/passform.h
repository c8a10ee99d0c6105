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
    // Shows the dialog modally (under caption, when one is given, for this showing alone) and
    // takes the password; nothing on Cancel, when the edit keeps what was typed.
    std::optional<SecretText> Ask(const QString& caption = {});

    // Refuses, with a message, a password holding a character outside Windows-1252; the
    // dialog then stays open with what was typed.
    void accept() override;

    QLabel* const Label1;
    QLineEdit* const Edit1;
    QPushButton* const Button1;
    QPushButton* const Button2;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Edit1Change();
};

}  // namespace orvane
