// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "front/QtTextWipe.h"

// A password on the system clipboard, as the windows and the command line put it there: Qt GUI
// alone, in a target of its own (front_clipboard) so that nothing else pulls Qt GUI in.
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
void SetClipboardPassword(const QString& text);

// Empties the system clipboard: every format on it goes, whoever put it there.
void EmptyClipboard();

}  // namespace orvane
