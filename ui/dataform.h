// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvane {

class TGenerate;

// The account entry dialog, used by Add and by Edit. One instance lives for the whole run; the
// "Show Password" choice and the mask of the Password box persist between uses.
class TForm2 : public QDialog {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);

    // The boxes' texts as stored bytes (Windows-1252). Throw Error for a character outside the
    // character set; OK never closes the dialog with such a text (see accept()).
    std::string NameText() const;
    std::string AccountText() const;
    std::string PasswordText() const;
    // Fill the boxes from stored bytes (every byte value shows as one character).
    void SetNameText(const std::string& bytes);
    void SetAccountText(const std::string& bytes);
    void SetPasswordText(const std::string& bytes);
    // Empties the three boxes, undo history included (done by every command after a use).
    void ClearTexts();

    // OK closes the dialog only when every box holds a text that can be stored; otherwise the
    // reason is shown and the dialog stays open with what was typed.
    void accept() override;

    QLabel* const Label1;
    QLabel* const Label2;
    QLabel* const Label3;
    QLineEdit* const Edit1;
    QLineEdit* const Edit2;
    QLineEdit* const Edit3;
    QCheckBox* const CheckBox1;
    QPushButton* const Button1;
    QPushButton* const Button2;
    // "&Generate", beside "Show Password" (also Ctrl+G in the Password box): the "Generate
    // Password" dialog, whose password fills the Password box.
    QPushButton* const Button3;
    TGenerate* const Generate;
    void Button3Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void Edit3Change();
    void CheckBox1Click();
};

}  // namespace orvane
