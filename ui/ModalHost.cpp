#include "ui/ModalHost.h"

#include <QDialog>

namespace orvane {
namespace {

QtModalHost& RealHost() {
    static QtModalHost host;
    return host;
}

ModalHost* current = nullptr;

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, QString::fromLatin1(kApplicationTitle), text, QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace

void QtModalHost::ShowMessage(QWidget* parent, const QString& text) {
    ShowBox(parent, QMessageBox::NoIcon, text);
}

void QtModalHost::ShowError(QWidget* parent, const QString& text) {
    ShowBox(parent, QMessageBox::Critical, text);
}

bool QtModalHost::Confirm(QWidget* parent, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

int QtModalHost::Exec(QDialog& dialog) {
    return dialog.exec();
}

ModalHost& CurrentModalHost() {
    return current != nullptr ? *current : RealHost();
}

ScopedModalHost::ScopedModalHost(ModalHost& host) : previous_(current) {
    current = &host;
}

ScopedModalHost::~ScopedModalHost() {
    current = previous_;
}

}  // namespace orvane
