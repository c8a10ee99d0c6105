// SPDX-License-Identifier: GPL-3.0-or-later
#include "front/ClipboardMark.h"

#include <QClipboard>
#include <QGuiApplication>
#include <memory>

namespace orvane {

void SetClipboardPassword(const QString& text) {
    // The clipboard takes ownership of the data.
    QGuiApplication::clipboard()->setMimeData(std::make_unique<PasswordMimeData>(text).release());
}

void EmptyClipboard() {
    QGuiApplication::clipboard()->clear();
}

}  // namespace orvane
