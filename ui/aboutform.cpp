// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/aboutform.h"

#include <QLabel>
#include <QPixmap>

#include "ui/DialogLook.h"
#include "ui/Resources.h"

namespace orvane {

namespace {

constexpr const char* kPicture = ":/orvane/about.png";

}  // namespace

Tabout::Tabout(QWidget* parent) : QDialog(parent), Image1(new QLabel(this)) {
    LoadShellResources();
    setObjectName(QStringLiteral("about"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    // The box takes the picture's own size, read from the file's header alone: the picture itself
    // is decoded when the box is first shown (PreparePicture), not on every start.
    Image1->setGeometry(QRect(QPoint(0, 0), PngSize(QString::fromLatin1(kPicture))));
    // What the picture says, for a screen reader.
    Image1->setAccessibleName(QStringLiteral("Orvane, version 2.0"));
    Image1->setAccessibleDescription(QStringLiteral(
        "A password list for one user. Twofish, 8-bit cipher feedback, SHA-1. Copyright (c) the "
        "Orvane developers. No warranty of any kind. Keep your master password safe: nothing "
        "can recover it."));
    setFixedSize(Image1->size());
}

void Tabout::PreparePicture() {
    if (Image1->pixmap().isNull()) {
        Image1->setPixmap(QPixmap::fromImage(ReadPng(QString::fromLatin1(kPicture))));
    }
}

void Tabout::showEvent(QShowEvent* event) {
    PreparePicture();
    QDialog::showEvent(event);
    CentreOnDesktop(*this);
}

}  // namespace orvane
