// SPDX-License-Identifier: GPL-3.0-or-later
// What the accessibility bridge is handed for a text change of an edit box: stars for a masked
// box, the text itself for an open one, every other event as it was. The events are made as
// Qt's line edit makes them (typing, setText, emptying, replacing); the end-to-end AT-SPI test
// listens to the real ones on the accessibility bus.
#include "ui/Accessibility.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLineEdit>
#include <functional>
#include <memory>
#include <string>

namespace orvane {
namespace {

struct Delivered {
    QAccessible::Event type = QAccessible::InvalidEvent;
    const QObject* source = nullptr;
    int position = -1;
    int cursor = -1;
    QString removed;
    QString inserted;
    bool operator==(const Delivered&) const = default;
};

void PrintTo(const Delivered& event, std::ostream* out) {
    *out << "{event " << event.type << " at " << event.position << ", cursor " << event.cursor
         << ", removed \"" << event.removed.toStdString() << "\", inserted \""
         << event.inserted.toStdString() << "\"}";
}

Delivered Describe(const QAccessibleEvent& event) {
    Delivered seen;
    seen.type = event.type();
    seen.source = event.object();
    switch (event.type()) {
        case QAccessible::TextInserted: {
            const auto& e = static_cast<const QAccessibleTextInsertEvent&>(event);
            seen.position = e.changePosition();
            seen.cursor = e.cursorPosition();
            seen.inserted = e.textInserted();
            break;
        }
        case QAccessible::TextRemoved: {
            const auto& e = static_cast<const QAccessibleTextRemoveEvent&>(event);
            seen.position = e.changePosition();
            seen.cursor = e.cursorPosition();
            seen.removed = e.textRemoved();
            break;
        }
        case QAccessible::TextUpdated: {
            const auto& e = static_cast<const QAccessibleTextUpdateEvent&>(event);
            seen.position = e.changePosition();
            seen.cursor = e.cursorPosition();
            seen.removed = e.textRemoved();
            seen.inserted = e.textInserted();
            break;
        }
        default:
            break;
    }
    return seen;
}

// Everything deliver was called with.
std::vector<Delivered> Deliver(QAccessibleEvent& event) {
    std::vector<Delivered> delivered;
    DeliverMasked(event, [&delivered](QAccessibleEvent& e) { delivered.push_back(Describe(e)); });
    return delivered;
}

TEST(TextEventsToTheBridge, AMaskedBoxsTextChangesCarryStarsAnOpenBoxsTheText) {
    using E = QAccessible::Event;
    // The events as QLineEdit makes them: a key typed at 2, a text set into an empty box, the
    // box emptied, its text replaced.
    const struct {
        const char* what;
        std::function<std::unique_ptr<QAccessibleEvent>(QObject*)> make;
        Delivered open;    // source filled in below
        Delivered masked;  // likewise
    } cases[] = {
        {"typed",
         [](QObject* box) { return std::make_unique<QAccessibleTextInsertEvent>(box, 2, "#"); },
         {E::TextInserted, nullptr, 2, 3, "", "#"},
         {E::TextInserted, nullptr, 2, 3, "", "*"}},
        {"set",
         [](QObject* box) {
             return std::make_unique<QAccessibleTextInsertEvent>(box, 0, "s3cret pw");
         },
         {E::TextInserted, nullptr, 0, 9, "", "s3cret pw"},
         {E::TextInserted, nullptr, 0, 9, "", "*********"}},
        {"emptied",
         [](QObject* box) {
             return std::make_unique<QAccessibleTextRemoveEvent>(box, 0, "s3cret");
         },
         {E::TextRemoved, nullptr, 0, 0, "s3cret", ""},
         {E::TextRemoved, nullptr, 0, 0, "******", ""}},
        {"replaced",
         [](QObject* box) {
             return std::make_unique<QAccessibleTextUpdateEvent>(box, 0, "old", "newer");
         },
         {E::TextUpdated, nullptr, 0, 5, "old", "newer"},
         {E::TextUpdated, nullptr, 0, 5, "***", "*****"}},
    };
    const struct {
        QLineEdit::EchoMode mode;
        bool masked;
    } boxes[] = {{QLineEdit::Normal, false},
                 {QLineEdit::Password, true},
                 {QLineEdit::NoEcho, true},
                 {QLineEdit::PasswordEchoOnEdit, true}};
    for (const auto& c : cases) {
        for (const auto& b : boxes) {
            SCOPED_TRACE(std::string(c.what) + ", echo mode " + std::to_string(b.mode));
            QLineEdit box;
            box.setEchoMode(b.mode);
            const std::unique_ptr<QAccessibleEvent> event = c.make(&box);
            Delivered expected = b.masked ? c.masked : c.open;
            expected.source = &box;
            EXPECT_EQ(Deliver(*event), std::vector<Delivered>{expected});
        }
    }
}

TEST(TextEventsToTheBridge, EveryOtherEventPassesAsItIs) {
    QLineEdit box;
    box.setEchoMode(QLineEdit::Password);
    for (const QAccessible::Event type :
         {QAccessible::Focus, QAccessible::NameChanged, QAccessible::ObjectShow}) {
        QAccessibleEvent event(&box, type);
        std::vector<const QAccessibleEvent*> delivered;
        DeliverMasked(event, [&delivered](QAccessibleEvent& e) { delivered.push_back(&e); });
        EXPECT_EQ(delivered, std::vector<const QAccessibleEvent*>{&event}) << type;
    }
    // A text change of anything but an edit box is not touched either.
    QObject other;
    QAccessibleTextInsertEvent typed(&other, 0, "text");
    std::vector<const QAccessibleEvent*> delivered;
    DeliverMasked(typed, [&delivered](QAccessibleEvent& e) { delivered.push_back(&e); });
    EXPECT_EQ(delivered, std::vector<const QAccessibleEvent*>{&typed});
}

}  // namespace
}  // namespace orvane
