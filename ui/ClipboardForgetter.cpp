#include "ui/ClipboardForgetter.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include "front/QtTextWipe.h"
#include "ui/Clipboard.h"

namespace orvane {

ClipboardForgetter::ClipboardForgetter(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setInterval(kDelay);
    connect(&timer_, &QTimer::timeout, this, &ClipboardForgetter::Forget);
    settle_.setSingleShot(true);
    settle_.setInterval(kSettle);
    connect(&settle_, &QTimer::timeout, this, [this] {
        if (!keptSaid_ && !emptied_.isEmpty() && QGuiApplication::clipboard()->text() == emptied_) {
            keptSaid_ = true;
            emit KeptElsewhere();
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
}

void ClipboardForgetter::Watch() {
    watched_ = QGuiApplication::clipboard()->mimeData();
    timer_.start();
}

void ClipboardForgetter::Forget() {
    timer_.stop();
    if (!watched_.isNull() && QGuiApplication::clipboard()->mimeData() == watched_.data()) {
        WipeIfAlone(emptied_);
        emptied_ = watched_->text();
        EmptyClipboard();
        settle_.start();
    }
    watched_.clear();
}

void ClipboardForgetter::SetDelay(const std::chrono::milliseconds delay) {
    timer_.setInterval(delay);
}

}  // namespace orvane
