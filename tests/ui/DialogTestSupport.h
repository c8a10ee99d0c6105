#pragma once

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
// action must close the dialog; exec()'s result is returned.
inline int RunModal(QDialog& dialog, std::function<void()> action) {
    QTimer::singleShot(0, &dialog, std::move(action));
    return dialog.exec();
}

}  // namespace orvane::test
