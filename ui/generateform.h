// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace orvane {

// The "Generate Password" dialog of the account entry dialog: a password of characters (its
// length, its classes, characters left out) or a passphrase of words from the EFF long word list
// (how many, the separator), made by the generator of both front ends (front/PasswordGenerator.h),
// with a preview and its strength in bits. Every change of a choice makes a new preview; "&New"
// makes another. One instance lives for the run; every showing ends with the preview emptied.
class TGenerate : public QDialog {
    Q_OBJECT

public:
    explicit TGenerate(QWidget* parent = nullptr);

    // Shows the dialog modally; the password chosen (as shown), or an empty text on Cancel.
    QString Choose();
    // Empties the preview, undo history included.
    void ClearTexts();

    QRadioButton* const RadioButton1;  // characters
    QLabel* const Label1;
    QSpinBox* const SpinEdit1;   // length
    QCheckBox* const CheckBox1;  // upper case
    QCheckBox* const CheckBox2;  // lower case
    QCheckBox* const CheckBox3;  // digits
    QCheckBox* const CheckBox4;  // symbols
    QLabel* const Label2;
    QLineEdit* const Edit1;            // characters left out
    QRadioButton* const RadioButton2;  // passphrase
    QLabel* const Label3;
    QSpinBox* const SpinEdit2;  // words
    QLabel* const Label4;
    QLineEdit* const Edit2;  // separator
    QLabel* const Label5;
    QLineEdit* const Edit3;      // preview
    QLabel* const Label6;        // strength, or why nothing can be made
    QPushButton* const Button1;  // new
    QPushButton* const Button2;  // OK
    QPushButton* const Button3;  // Cancel

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Preview();
};

}  // namespace orvane
