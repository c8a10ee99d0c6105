// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvane {

// The account info dialog: shows one account read-only and copies its Account or Password to the
// clipboard. One instance lives for the whole run; "Show Password" persists between showings.
class TForm3 : public QDialog {
    Q_OBJECT

public:
    explicit TForm3(QWidget* parent = nullptr);

    // Fill the fields from stored bytes (every byte value shows as one character).
    void SetNameText(const std::string& bytes);
    void SetAccountText(const std::string& bytes);
    void SetPasswordText(const std::string& bytes);
    // Empties the three fields, undo history included (done by every command after a use).
    void ClearTexts();

    // "Copy to Clipboard" beside the Account: the field's own select-all and copy.
    void Button1Click();
    // "Copy to Clipboard" beside the Password: the whole Password text, masked or not, goes to
    // the clipboard marked as a secret. Also run by the main window's copy command.
    void Button2Click();

signals:
    // Either button has just put text on the clipboard (the main window forgets it later).
    void Copied();

public:
    QLabel* const Label1;
    QLabel* const Label2;
    QLabel* const Label3;
    QLineEdit* const Edit1;
    QLineEdit* const Edit2;
    QLineEdit* const Edit3;
    QCheckBox* const CheckBox1;
    QPushButton* const Button1;
    QPushButton* const Button2;
    QPushButton* const Button3;

    // Keeps the dialog without a default button: Enter in a field presses nothing, Enter on a
    // button presses that button.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CheckBox1Click();
};

}  // namespace orvane
