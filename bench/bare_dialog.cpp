// SPDX-License-Identifier: GPL-3.0-or-later
// The peer of the start-up benchmark: the least a Qt Widgets program does to show a password
// dialog of the sign-in's size (326 x 130) with a label, a password box and a button. Built in
// the same tree with the same flags as orvane, so that what orvane costs beyond it is its own.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Database Password"));
    dialog.setFixedSize(326, 130);
    QLabel label(QStringLiteral("Enter the database password:"), &dialog);
    label.setGeometry(16, 16, 173, 16);
    QLineEdit edit(&dialog);
    edit.setGeometry(16, 40, 289, 22);
    edit.setEchoMode(QLineEdit::Password);
    QPushButton button(QStringLiteral("&OK"), &dialog);
    button.setGeometry(16, 88, 89, 21);
    button.setDefault(true);
    return dialog.exec() == QDialog::Accepted ? 0 : 1;
}
