// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace orvane::test {

// While it lives, answers every message box that opens: records its text and presses OK.
class MessageBoxAnswerer {
public:
    MessageBoxAnswerer() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) {
                return;
            }
            texts_.append(box->text());
            captions_.append(box->windowTitle());
            if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                ok->click();
            } else {
                box->reject();
            }
        });
        timer_.start(5);
    }
    const QStringList& Texts() const { return texts_; }
    const QStringList& Captions() const { return captions_; }

private:
    QTimer timer_;
    QStringList texts_;
    QStringList captions_;
};

// Runs a dialog modally, as the commands do, and acts on it from inside its event loop. The
// action should close the dialog; one left open is a failure and is closed, so nothing hangs.
inline int RunModal(QDialog& dialog, std::function<void()> action) {
    QTimer::singleShot(0, &dialog, [&dialog, act = std::move(action)] {
        act();
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the dialog is still open after the action";
            dialog.reject();
        }
    });
    return dialog.exec();
}

}  // namespace orvane::test
