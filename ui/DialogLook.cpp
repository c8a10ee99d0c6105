// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/DialogLook.h"

#include <QDialog>
#include <QFont>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

#include "front/QtTextWipe.h"

namespace orvane {

QFont WindowFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    return font;
}

void SetUpFixedDialog(QDialog& dialog, const int clientWidth, const int clientHeight) {
    dialog.setFont(WindowFont());
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint);
    dialog.setFixedSize(clientWidth, clientHeight);
    dialog.setSizeGripEnabled(false);
}

void CentreOnDesktop(QWidget& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

void SetPasswordMasked(QLineEdit& edit, const bool masked) {
    edit.setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

void EmptyBoxes(const std::initializer_list<QLineEdit*> boxes) {
    // setText, unlike clear(), also drops the undo history. The text the box gives up is wiped
    // once nothing else holds it (a password on the clipboard still does, and wipes it itself).
    for (QLineEdit* const box : boxes) {
        QString given = box->text();
        box->setText(QString());
        WipeIfAlone(given);
    }
}

}  // namespace orvane
