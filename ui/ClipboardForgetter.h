// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>

// A password the windows copied does not stay on the clipboard: it goes a while after the copy
// and when the program ends, each time only if the clipboard still holds what was copied. Text
// another program copied since (even the same text) is left alone.
namespace orvane {

class ClipboardForgetter : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDelay{45'000};

    explicit ClipboardForgetter(QObject* parent = nullptr);
    // The program's end: what was copied goes, if it is still there.
    ~ClipboardForgetter() override;
    ClipboardForgetter(const ClipboardForgetter&) = delete;
    ClipboardForgetter& operator=(const ClipboardForgetter&) = delete;

    // Takes what the clipboard holds now (just copied) as the program's own: it is emptied
    // after the delay, counted again from now.
    void Watch();
    // Empties the clipboard when it still holds what Watch took; forgets it either way.
    void Forget();

    // Test seam: the time from a copy to the emptying.
    void SetDelay(std::chrono::milliseconds delay);

    // How long a clipboard manager (or a compositor that keeps the selection) is given to put
    // the text back after the emptying.
    static constexpr std::chrono::milliseconds kSettle{500};

signals:
    // The clipboard held the copied text again once it had been emptied: a clipboard manager or
    // the desktop keeps a copy. Said once a run.
    void KeptElsewhere();

private:
    // The clipboard still holds what Watch took.
    bool StillOurs() const;
    void SayKept();

    // The data the clipboard was given; the clipboard owns it and deletes it when it lets go
    // (emptied, or taken by another program), which clears this pointer.
    QPointer<const QMimeData> watched_;
    QTimer timer_;
    // The text emptied, kept only until the settle time has passed, then wiped.
    QString emptied_;
    // Under Wayland, what was copied, until it is forgotten: a keeper that takes the selection
    // over at once holds the same text under another owner.
    QString copied_;
    QTimer settle_;
    bool keptSaid_ = false;
};

}  // namespace orvane
