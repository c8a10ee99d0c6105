// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/Clipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace orvane::test {

namespace {

// The mark as clipboard managers (KDE's Klipper and those that follow it) read it, written out
// here rather than taken from the program, so that a wrong mark in the program shows.
const QString kHintMime = QStringLiteral("x-kde-passwordManagerHint");
const QByteArray kHintSecret = QByteArrayLiteral("secret");

}  // namespace

QString ClipboardText() {
    return QGuiApplication::clipboard()->text();
}

bool ClipboardMarkedSecret() {
    const QMimeData* const data = QGuiApplication::clipboard()->mimeData();
    return data != nullptr && data->data(kHintMime) == kHintSecret;
}

bool ClipboardEmpty() {
    const QMimeData* const data = QGuiApplication::clipboard()->mimeData();
    return data == nullptr || data->formats().isEmpty();
}

}  // namespace orvane::test
