#pragma once

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>
#include <memory>

// The clipboard as the windows and the command line use it. The clipboard part needs no more
// than Qt GUI, so it lives here, inline, for orvane-cli to use without the windows' library.
namespace orvane {

// The MIME type and value that mark clipboard content as a secret.
inline constexpr const char* kPasswordHintMime = "x-kde-passwordManagerHint";
inline constexpr const char* kPasswordHintSecret = "secret";

// Puts text on the system clipboard as plain text, marked for clipboard managers as a secret
// (MIME type "x-kde-passwordManagerHint" with the value "secret") so that histories skip it.
inline void SetClipboardPassword(const QString& text) {
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    data->setData(QString::fromLatin1(kPasswordHintMime), QByteArray(kPasswordHintSecret));
    // The clipboard takes ownership of the data.
    QGuiApplication::clipboard()->setMimeData(data.release());
}

// Empties the system clipboard: every format on it goes, whoever put it there.
inline void EmptyClipboard() {
    QGuiApplication::clipboard()->clear();
}

// The platform's default alert sound.
void Beep();

}  // namespace orvane
