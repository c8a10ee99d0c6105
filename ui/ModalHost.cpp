// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ModalHost.h"

#include <QDialog>
#include <QGridLayout>
#include <QSpacerItem>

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

// Names, accounts and file names in a text are the user's: shown as they are, never as markup
// (a name "<img src=...>" would otherwise be loaded). The box is at least as wide as its title
// with room for the title bar's buttons, which Qt's own sizing leaves out.
void Prepare(QMessageBox& box) {
    box.setTextFormat(Qt::PlainText);
    constexpr int kTitleBarButtons = 160;
    const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + kTitleBarButtons;
    if (auto* const grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, QString::fromLatin1(kApplicationTitle), text, QMessageBox::Ok, parent);
    Prepare(box);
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
    Prepare(box);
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
