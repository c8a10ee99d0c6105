// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ClipboardForgetter.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include "front/QtTextWipe.h"
#include "ui/Clipboard.h"

namespace orvane {
namespace {

bool OnWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace

ClipboardForgetter::ClipboardForgetter(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setInterval(kDelay);
    connect(&timer_, &QTimer::timeout, this, &ClipboardForgetter::Forget);
    settle_.setSingleShot(true);
    settle_.setInterval(kSettle);
    connect(&settle_, &QTimer::timeout, this, [this] {
        // The program's own new copy is no manager's.
        QClipboard* const clipboard = QGuiApplication::clipboard();
        if (!emptied_.isEmpty() && !clipboard->ownsClipboard() && clipboard->text() == emptied_) {
            SayKept();
        }
        WipeIfAlone(emptied_);
        emptied_.clear();
    });
    // While the event loop still runs: later, a clipboard manager may already have been handed
    // what the clipboard holds.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            &ClipboardForgetter::Forget);
}

ClipboardForgetter::~ClipboardForgetter() {
    Forget();
    WipeIfAlone(emptied_);
    WipeIfAlone(copied_);
}

void ClipboardForgetter::Watch() {
    // A new copy of the program's own is no manager's: the last emptying's check is over.
    settle_.stop();
    WipeIfAlone(emptied_);
    emptied_.clear();
    watched_ = QGuiApplication::clipboard()->mimeData();
    WipeIfAlone(copied_);
    copied_ = OnWayland() && !watched_.isNull() ? watched_->text() : QString();
    timer_.start();
}

void ClipboardForgetter::Forget() {
    timer_.stop();
    if (StillOurs()) {
        WipeIfAlone(emptied_);
        emptied_ = watched_->text();
        EmptyClipboard();
        settle_.start();
    } else if (!copied_.isEmpty() && !watched_.isNull() &&
               QGuiApplication::clipboard()->text() == copied_) {
        // A Wayland compositor's or manager's keeper took the selection over with the copy
        // itself (weston does, at once): it is withdrawn as far as it can be, and said.
        EmptyClipboard();
        SayKept();
    }
    WipeIfAlone(copied_);
    copied_.clear();
    watched_.clear();
}

void ClipboardForgetter::SayKept() {
    if (!keptSaid_) {
        keptSaid_ = true;
        emit KeptElsewhere();
    }
}

bool ClipboardForgetter::StillOurs() const {
    if (watched_.isNull()) {
        return false;
    }
    QClipboard* const clipboard = QGuiApplication::clipboard();
    if (clipboard->mimeData() == watched_.data()) {
        return true;
    }
    // Wayland hands the owner an offer of its own selection, not the data it gave: there, that
    // the program still owns the selection says it.
    return OnWayland() && clipboard->ownsClipboard();
}

void ClipboardForgetter::SetDelay(const std::chrono::milliseconds delay) {
    timer_.setInterval(delay);
}

}  // namespace orvane
