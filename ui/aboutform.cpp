#include "ui/aboutform.h"

#include <QLabel>
#include <QPixmap>

#include "ui/DialogLook.h"
#include "ui/Resources.h"

namespace orvane {

Tabout::Tabout(QWidget* parent) : QDialog(parent), Image1(new QLabel(this)) {
    LoadShellResources();
    setObjectName(QStringLiteral("about"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    Image1->setPixmap(QPixmap(QStringLiteral(":/orvane/about.png")));
    Image1->move(0, 0);
    Image1->adjustSize();  // the picture's own size
    // What the picture says, for a screen reader.
    Image1->setAccessibleName(QStringLiteral("Orvane, version 2.0"));
    Image1->setAccessibleDescription(QStringLiteral(
        "A password list for one user. Twofish, 8-bit cipher feedback, SHA-1. Copyright (c) the "
        "Orvane developers. No warranty of any kind. Keep your master password safe: nothing "
        "can recover it."));
    setFixedSize(Image1->size());
}

void Tabout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnDesktop(*this);
}

}  // namespace orvane
