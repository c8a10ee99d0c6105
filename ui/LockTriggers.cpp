// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/LockTriggers.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QEvent>
#include <QVariant>

namespace orvane {
namespace {

// The screen savers' interfaces, each at the object paths its implementations use.
struct ScreenSaver {
    const char* path;
    const char* interface;
};
constexpr ScreenSaver kScreenSavers[] = {
    {"/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"/org/gnome/ScreenSaver", "org.gnome.ScreenSaver"},
};

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";
constexpr const char* kLogindSession = "org.freedesktop.login1.Session";

bool IsInput(const QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TabletPress:
            return true;
        default:
            return false;
    }
}

// One of logind's questions whose answer is a session's object path.
QDBusReply<QDBusObjectPath> AskSession(const QDBusConnection& bus, const QString& method,
                                       const QVariant& argument) {
    QDBusMessage ask = QDBusMessage::createMethodCall(QString::fromLatin1(kLogind),
                                                      QString::fromLatin1(kLogindPath),
                                                      QString::fromLatin1(kLogindManager), method);
    ask << argument;
    return bus.call(ask, QDBus::Block, 2000);
}

}  // namespace

LockTriggers::LockTriggers(QObject* parent) : QObject(parent) {
    idle_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, this, &LockTriggers::Want);
    QCoreApplication::instance()->installEventFilter(this);
    ListenToSessionBus();
    ListenToSystemBus();
}

LockTriggers::~LockTriggers() = default;

void LockTriggers::ListenToSessionBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    // Any sender: a screen saver need not own the well-known name to be the desktop's.
    for (const ScreenSaver& saver : kScreenSavers) {
        bus.connect(QString(), QString::fromLatin1(saver.path),
                    QString::fromLatin1(saver.interface), QStringLiteral("ActiveChanged"), this,
                    SLOT(ScreenSaverChanged(bool)));
    }
}

void LockTriggers::ListenToSystemBus() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        return;
    }
    bus.connect(QString::fromLatin1(kLogind), QString::fromLatin1(kLogindPath),
                QString::fromLatin1(kLogindManager), QStringLiteral("PrepareForSleep"), this,
                SLOT(PrepareForSleep(bool)));
    // This process's session, when logind knows one. Desktops start programs in scopes of their
    // own, outside the session, where only the name "auto" (the caller's session, else the
    // user's display session) finds it; a logind older than that name knows the session by the
    // process. Plain calls with a short time limit: no introspection, and a bus without logind
    // answers at once.
    QDBusReply<QDBusObjectPath> session =
        AskSession(bus, QStringLiteral("GetSession"), QStringLiteral("auto"));
    if (!session.isValid()) {
        session = AskSession(bus, QStringLiteral("GetSessionByPID"),
                             QVariant::fromValue(static_cast<quint32>(::getpid())));
    }
    if (session.isValid()) {
        bus.connect(QString::fromLatin1(kLogind), session.value().path(),
                    QString::fromLatin1(kLogindSession), QStringLiteral("Lock"), this,
                    SLOT(SessionLocked()));
    }
}

void LockTriggers::Arm(const std::chrono::milliseconds idle) {
    armed_ = true;
    idle_.setInterval(idle);
    if (idle.count() > 0) {
        idle_.start();
    } else {
        idle_.stop();
    }
}

void LockTriggers::Disarm() {
    armed_ = false;
    idle_.stop();
}

bool LockTriggers::eventFilter(QObject* watched, QEvent* event) {
    // Input in any window of the program counts the idle time again.
    if (armed_ && idle_.interval() > 0 && IsInput(event->type())) {
        idle_.start();
    }
    return QObject::eventFilter(watched, event);
}

void LockTriggers::ScreenSaverChanged(const bool active) {
    if (active) {
        Want();
    }
}

void LockTriggers::SessionLocked() {
    Want();
}

void LockTriggers::PrepareForSleep(const bool sleeping) {
    if (sleeping) {
        Want();
    }
}

void LockTriggers::Want() {
    if (armed_) {
        emit LockWanted();
    }
}

}  // namespace orvane
