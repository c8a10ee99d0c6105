#pragma once

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMetaType>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "store/QtTextWipe.h"

// The clipboard as the windows and the command line use it. The clipboard part needs no more
// than Qt GUI, so it lives here, inline, for orvane-cli to use without the windows' library.
namespace orvane {

// The MIME type and value that mark clipboard content as a secret.
inline constexpr const char* kPasswordHintMime = "x-kde-passwordManagerHint";
inline constexpr const char* kPasswordHintSecret = "secret";

// A password on the clipboard: plain text marked for clipboard managers as a secret (MIME type
// "x-kde-passwordManagerHint" with the value "secret") so that histories skip it. The password
// is held in two buffers of the program's own, the text and its UTF-8 form; whoever asks (Qt's
// platform clipboard for another program, a reader in this one) is handed these buffers
// shared, never a new conversion, and both are wiped when the clipboard lets go of the data:
// emptied, taken by another program, or at the program's end.
class PasswordMimeData final : public QMimeData {
public:
    explicit PasswordMimeData(const QString& text) : text_(text), utf8_(text.toUtf8()) {}
    ~PasswordMimeData() override {
        WipeIfAlone(text_);
        WipeIfAlone(utf8_);
    }
    PasswordMimeData(const PasswordMimeData&) = delete;
    PasswordMimeData& operator=(const PasswordMimeData&) = delete;

    QStringList formats() const override {
        return {QStringLiteral("text/plain"), QString::fromLatin1(kPasswordHintMime)};
    }

protected:
    QVariant retrieveData(const QString& mimeType, const QMetaType type) const override {
        if (mimeType == QLatin1String("text/plain")) {
            return type.id() == QMetaType::QString ? QVariant(text_) : QVariant(utf8_);
        }
        if (mimeType == QLatin1String(kPasswordHintMime)) {
            return QByteArray(kPasswordHintSecret);
        }
        return {};
    }

private:
    QString text_;
    QByteArray utf8_;
};

// Puts text on the system clipboard as a password (PasswordMimeData).
inline void SetClipboardPassword(const QString& text) {
    // The clipboard takes ownership of the data.
    QGuiApplication::clipboard()->setMimeData(std::make_unique<PasswordMimeData>(text).release());
}

// Empties the system clipboard: every format on it goes, whoever put it there.
inline void EmptyClipboard() {
    QGuiApplication::clipboard()->clear();
}

// The platform's default alert sound.
void Beep();

}  // namespace orvane
