// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

class QDBusConnection;

// When the windows must lock: after a time without input in any of the program's windows, when
// the desktop's screen saver starts or the session locks (org.freedesktop.ScreenSaver and
// org.gnome.ScreenSaver ActiveChanged(true) on the session bus; logind's Lock of this session on
// the system bus), and before the machine sleeps (logind's PrepareForSleep(true)). Each bus is
// optional: without one, or without a screen saver on it, the others and the idle time still
// work, and nothing is said.
namespace orvane {

class LockTriggers : public QObject {
    Q_OBJECT

public:
    explicit LockTriggers(QObject* parent = nullptr);
    ~LockTriggers() override;
    LockTriggers(const LockTriggers&) = delete;
    LockTriggers& operator=(const LockTriggers&) = delete;

    // Starts watching: LockWanted comes after idle without input (zero: never for idle), or at
    // the first signal of a bus.
    void Arm(std::chrono::milliseconds idle);
    // Stops watching (while locked): nothing comes until the next Arm.
    void Disarm();
    bool Armed() const { return armed_; }

signals:
    void LockWanted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void ScreenSaverChanged(bool active);
    void SessionLocked();
    void PrepareForSleep(bool sleeping);

private:
    void Want();
    void ListenToSessionBus();
    void ListenToSystemBus();

    QTimer idle_;
    bool armed_ = false;
};

}  // namespace orvane
