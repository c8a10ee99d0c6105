#include "ui/Clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <memory>

namespace orvane {

void SetClipboardPassword(const QString& text) {
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    data->setData(QString::fromLatin1(kPasswordHintMime), QByteArray(kPasswordHintSecret));
    // The clipboard takes ownership of the data.
    QGuiApplication::clipboard()->setMimeData(data.release());
}

void EmptyClipboard() {
    QGuiApplication::clipboard()->clear();
}

void Beep() {
    QApplication::beep();
}

}  // namespace orvane
