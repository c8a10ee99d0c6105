// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Accessibility.h"

#include <QAccessible>
#include <QLineEdit>
#include <QString>

namespace orvane {
namespace {

// The handler that was in force before, or nothing for Qt's own delivery to the bridge.
QAccessible::UpdateHandler below = nullptr;
// below cannot serve as this flag, as it is null after an install over Qt's own delivery too. A
// second install would get Update back as the handler before, and Forward would then call it
// without end.
bool installed = false;

// Declared ahead because Forward installs Update again, while Update hands Forward to
// DeliverMasked.
void Update(QAccessibleEvent* event);

void Forward(QAccessibleEvent& event) {
    if (below != nullptr) {
        below(&event);
        return;
    }
    // Qt hands an event to the platform's bridge only while no handler is installed.
    QAccessible::installUpdateHandler(nullptr);
    // With Update still installed, this call would come straight back to it and recurse.
    QAccessible::updateAccessibility(&event);
    // Put back at once, so that the next event is masked too.
    QAccessible::installUpdateHandler(&Update);
}

void Update(QAccessibleEvent* event) {
    DeliverMasked(*event, Forward);
}

// Any echo mode but Normal counts, NoEcho and PasswordEchoOnEdit included. A null object or
// another kind of widget gives a null cast and so false.
bool IsMasked(const QObject* object) {
    const auto* const edit = qobject_cast<const QLineEdit*>(object);
    return edit != nullptr && edit->echoMode() != QLineEdit::Normal;
}

// One star per UTF-16 unit, so lengths and positions in the event still agree; a character outside
// the BMP gives two.
QString Stars(const QString& text) {
    return QString(text.size(), QLatin1Char('*'));
}

}  // namespace

void MaskPasswordTextEvents() {
    if (installed) {
        return;
    }
    below = QAccessible::installUpdateHandler(&Update);
    installed = true;
}

// The masked copies live on the stack, so deliver must be done with the event when it returns.
void DeliverMasked(QAccessibleEvent& event, const std::function<void(QAccessibleEvent&)>& deliver) {
    if (!IsMasked(event.object())) {
        deliver(event);
        return;
    }
    switch (event.type()) {
        case QAccessible::TextInserted: {
            const auto& typed = static_cast<const QAccessibleTextInsertEvent&>(event);
            QAccessibleTextInsertEvent masked(typed.object(), typed.changePosition(),
                                              Stars(typed.textInserted()));
            // The constructor puts the cursor behind the inserted text (3 characters at 2 give 5),
            // so the event's real position is copied over.
            masked.setCursorPosition(typed.cursorPosition());
            deliver(masked);
            return;
        }
        case QAccessible::TextRemoved: {
            const auto& removed = static_cast<const QAccessibleTextRemoveEvent&>(event);
            QAccessibleTextRemoveEvent masked(removed.object(), removed.changePosition(),
                                              Stars(removed.textRemoved()));
            masked.setCursorPosition(removed.cursorPosition());
            deliver(masked);
            return;
        }
        case QAccessible::TextUpdated: {
            const auto& replaced = static_cast<const QAccessibleTextUpdateEvent&>(event);
            // The removed text comes before the inserted one; both are strings, so a swap would
            // compile. "abc" replaced by "xy" goes out as "***" and "**".
            QAccessibleTextUpdateEvent masked(replaced.object(), replaced.changePosition(),
                                              Stars(replaced.textRemoved()),
                                              Stars(replaced.textInserted()));
            masked.setCursorPosition(replaced.cursorPosition());
            deliver(masked);
            return;
        }
        default:
            deliver(event);
            return;
    }
}

}  // namespace orvane
