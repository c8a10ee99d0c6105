// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/StatelessFileDialog.h"

#include <QFileInfo>
#include <QSettings>

namespace orvane::detail {
namespace {

// A folder of Qt's resource file system that does not exist; nothing can be made there.
const QString kNowhere = QStringLiteral(":/orvane/no-settings");

// The folder the user's native settings are in now, as Qt resolves it for a new QSettings.
QString UserSettingsFolder() {
    const QSettings probe(QSettings::NativeFormat, QSettings::UserScope,
                          QStringLiteral("QtProject"));
    return QFileInfo(probe.fileName()).path();
}

}  // namespace

DivertedUserSettings::DivertedUserSettings() {
    Divert();
}

DivertedUserSettings::~DivertedUserSettings() {
    Restore();
}

void DivertedUserSettings::Divert() {
    if (diverted_) {
        return;
    }
    userPath_ = UserSettingsFolder();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, kNowhere);
    diverted_ = true;
}

void DivertedUserSettings::Restore() {
    if (!diverted_) {
        return;
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userPath_);
    diverted_ = false;
}

}  // namespace orvane::detail

namespace orvane {

StatelessFileDialog::StatelessFileDialog(QWidget* parent) : QFileDialog(parent) {
    Restore();
}

StatelessFileDialog::~StatelessFileDialog() {
    Divert();
}

}  // namespace orvane
