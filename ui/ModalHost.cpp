#include "ui/ModalHost.h"

#include <QDialog>

namespace orvane {
namespace {

QtModalHost& RealHost() {
    static QtModalHost host;
    return host;
}

ModalHost* current = nullptr;

class RefusingHost final : public ModalHost {
public:
    void ShowMessage(QWidget*, const QString&) override {}
    void ShowError(QWidget*, const QString&) override {}
    bool Confirm(QWidget*, const QString&, const QString&, Default) override { return false; }
    int Exec(QDialog&) override { return QDialog::Rejected; }
};

RefusingHost& Refusing() {
    static RefusingHost host;
    return host;
}

// A modal window that closes hands the keyboard back to the window it belongs to. A window
// manager does so by itself; without one the keyboard would stay with no window at all.
void ReturnKeyboard(QWidget* const parent) {
    if (parent != nullptr && parent->window()->isVisible()) {
        parent->window()->activateWindow();
    }
}

int ExecModal(QDialog& modal) {
    const int result = modal.exec();
    ReturnKeyboard(modal.parentWidget());
    return result;
}

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, QString::fromLatin1(kApplicationTitle), text, QMessageBox::Ok, parent);
    ExecModal(box);
}

}  // namespace

void QtModalHost::ShowMessage(QWidget* parent, const QString& text) {
    ShowBox(parent, QMessageBox::NoIcon, text);
}

void QtModalHost::ShowError(QWidget* parent, const QString& text) {
    ShowBox(parent, QMessageBox::Critical, text);
}

bool QtModalHost::Confirm(QWidget* parent, const QString& caption, const QString& text,
                          const Default byDefault) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setDefaultButton(byDefault == Default::Yes ? QMessageBox::Yes : QMessageBox::No);
    return ExecModal(box) == QMessageBox::Yes;
}

int QtModalHost::Exec(QDialog& dialog) {
    return ExecModal(dialog);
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

ScopedModalRefusal::ScopedModalRefusal() : refusing_(Refusing()) {}

ScopedModalRefusal::~ScopedModalRefusal() = default;

}  // namespace orvane
