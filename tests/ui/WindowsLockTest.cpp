// SPDX-License-Identifier: GPL-3.0-or-later
// The windows' lock: Ctrl+L, the idle time of the settings, the desktop's screen saver on a
// session bus of the test's own (dbus-daemon, with dbus-send as the screen saver), logind's Lock
// and PrepareForSleep on a system bus of the test's own (a stand-in logind in Python); what a
// lock cancels, empties and keeps; the sign-in after it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <cstdlib>
#include <memory>
#include <optional>

#include "ScriptedModalHost.h"
#include "ShellTestSupport.h"
#include "StoreOracle.h"
#include "tests/support/Files.h"
#include "tests/support/Settings.h"
#include "ui/AccountList.h"
#include "ui/LockTriggers.h"

namespace orvane::test {
namespace {

using Kind = ScriptedModalHost::Kind;

// A bus of the test's own (the session's, or the system's, whose usual configuration asks for
// root and its folders), up before any window asks for it: its address is set in the
// environment variable Qt reads at its first connection.
class PrivateBus : public ::testing::Environment {
public:
    explicit PrivateBus(const char* variable) : variable_(variable) {}
    void SetUp() override {
        const QString folder = QString::fromStdString(folder_.path());
        address_ = QStringLiteral("unix:path=%1/bus").arg(folder);
        // Everyone may own, send and receive: the test's processes are all the same user's.
        const QString config = QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <listen>%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)");
        WriteBytes(folder_.path() + "/bus.conf", config.arg(address_).toStdString());
        daemon_.start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--nofork"), QStringLiteral("--config-file=%1/bus.conf").arg(folder)});
        ASSERT_TRUE(daemon_.waitForStarted(10000)) << "dbus-daemon did not start";
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return QFile::exists(folder + QStringLiteral("/bus")); }, 10000));
        qputenv(variable_, address_.toUtf8());
    }
    void TearDown() override {
        daemon_.kill();
        daemon_.waitForFinished();
    }
    const QString& Address() const { return address_; }

private:
    const char* variable_;
    TempFolder folder_{"orvane-bus"};
    QProcess daemon_;
    QString address_;
};
PrivateBus* const sessionBus = static_cast<PrivateBus*>(
    ::testing::AddGlobalTestEnvironment(new PrivateBus("DBUS_SESSION_BUS_ADDRESS")));
PrivateBus* const systemBus = static_cast<PrivateBus*>(
    ::testing::AddGlobalTestEnvironment(new PrivateBus("DBUS_SYSTEM_BUS_ADDRESS")));

// logind as a desktop's programs meet it (tests/ui/logind_stand_in.py): it owns
// org.freedesktop.login1, knows this process's session in the way of `mode`, and emits Lock and
// PrepareForSleep when told.
class StandInLogind {
public:
    static constexpr const char* kSession = "/org/freedesktop/login1/session/_37";

    explicit StandInLogind(const char* mode) {
        const char* const script = std::getenv("ORVANE_LOGIND_STAND_IN");
        const char* const python = std::getenv("ORVANE_DEBIAN_PYTHON");
        EXPECT_TRUE(script != nullptr && python != nullptr) << "no stand-in logind named";
        if (script == nullptr || python == nullptr) {
            return;
        }
        process_.start(
            QString::fromLocal8Bit(python),
            {QString::fromLocal8Bit(script), systemBus->Address(), QString::fromLatin1(kSession),
             QString::number(QCoreApplication::applicationPid()), QString::fromLatin1(mode)});
        EXPECT_TRUE(process_.waitForStarted(10000));
        EXPECT_EQ(Answer(), "ready") << process_.readAllStandardError().toStdString();
    }
    ~StandInLogind() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    StandInLogind(const StandInLogind&) = delete;
    StandInLogind& operator=(const StandInLogind&) = delete;

    // Emits one signal ("lock PATH", "sleep true"), back once it has left.
    void Emit(const std::string& command) {
        process_.write(QByteArray::fromStdString(command + "\n"));
        EXPECT_EQ(Answer(), "done") << command;
    }

private:
    std::string Answer() {
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(10000)) {
                return "(no answer)";
            }
        }
        return process_.readLine().trimmed().toStdString();
    }

    QProcess process_;
};

// A signal on one of the test's buses, from another process (dbus-send), which owns no name.
void SendSignal(const QString& address, const char* path, const char* member,
                QStringList arguments) {
    QProcess send;
    arguments.prepend(QString::fromLatin1(member));
    arguments.prepend(QString::fromLatin1(path));
    arguments.prepend(QStringLiteral("--type=signal"));
    arguments.prepend(QStringLiteral("--bus=") + address);
    send.start(QStringLiteral("dbus-send"), arguments);
    ASSERT_TRUE(send.waitForFinished(10000));
    ASSERT_EQ(send.exitCode(), 0) << send.readAllStandardError().toStdString();
}

// A screen saver that starts.
void ScreenSaverStarts(const char* path, const char* member) {
    SendSignal(sessionBus->Address(), path, member, {QStringLiteral("boolean:true")});
}

const std::vector<ReferenceAccount> kAccounts = {{"mail", "me", "Sand-Lantern-19"},
                                                 {"bank", "you", "Quiet-Harbour-7"}};

class WindowsLock : public ::testing::Test {
protected:
    void SetUp() override {
        ForgetSettings();
        QGuiApplication::clipboard()->clear();
        w_ = std::make_unique<Windows<>>();
        WriteBytes(w_->Folder() + "/data.dat",
                   ReferencePackStore(kAccounts, ReferenceKeyText("master")));
    }
    void TearDown() override {
        host_.reset();
        w_.reset();
        ForgetSettings();
    }

    // The settings' idle time, written as a user would edit pro.conf (after the first sign-in
    // made the file).
    static void SetLockAfter(const QString& seconds) {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "tovik", "pro");
        settings.setValue(QStringLiteral("LockAfter"), seconds);
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }

    // Signs in through a scripted host, which stays in force.
    void SignIn() {
        host_.emplace();
        for (auto& step : SignInWith(QStringLiteral("master"))) {
            host_->scripts.push_back(std::move(step));
        }
        w_->form1->show();
        ASSERT_TRUE(w_->form1->isVisible());
        ASSERT_EQ(w_->Captions(), (std::vector<QString>{"bank", "mail"}));
    }

    // What a lock leaves: no list, no password, the window hidden.
    void ExpectLocked() {
        EXPECT_TRUE(w_->form1->Locked());
        EXPECT_FALSE(w_->form1->isVisible());
        EXPECT_EQ(w_->form1->Accounts->Count(), 0);
        EXPECT_TRUE(w_->session->MasterPassword().str().empty());
        EXPECT_TRUE(w_->session->KeyText().str().empty());
    }

    std::string Store() const { return ReadBytes(w_->Folder() + "/data.dat"); }

    std::optional<ScriptedModalHost> host_;
    std::unique_ptr<Windows<>> w_;
};

// Every way to lock, each followed by the sign-in, which brings the list back.
TEST_F(WindowsLock, EachTriggerLocksAndTheSignInBringsTheListBack) {
    const struct {
        const char* name;
        std::function<void(TForm1&)> lock;
    } triggers[] = {
        {"Ctrl+L", [](TForm1& form) { QTest::keyClick(&form, Qt::Key_L, Qt::ControlModifier); }},
        {"Database > Lock", [](TForm1& form) { form.Lock1->trigger(); }},
        {"freedesktop screen saver",
         [](TForm1&) {
             ScreenSaverStarts("/org/freedesktop/ScreenSaver",
                               "org.freedesktop.ScreenSaver.ActiveChanged");
         }},
        {"GNOME screen saver",
         [](TForm1&) {
             ScreenSaverStarts("/org/gnome/ScreenSaver", "org.gnome.ScreenSaver.ActiveChanged");
         }},
    };
    SignIn();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w_->form1.get()));
    ASSERT_EQ(w_->form1->Lock1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    for (const auto& trigger : triggers) {
        SCOPED_TRACE(trigger.name);
        host_->shown.clear();
        // The sign-in after the lock is answered only once the lock has been seen.
        bool sawLocked = false;
        host_->scripts.push_back([&](QDialog& dialog) {
            ExpectLocked();
            sawLocked = true;
            return TypePassword(QStringLiteral("master"))(dialog);
        });
        trigger.lock(*w_->form1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return sawLocked; }, 1000)) << "the lock did not come";
        EXPECT_EQ(host_->Texts(Kind::Dialog),
                  (std::vector<QString>{QStringLiteral("Database Password")}));
        EXPECT_FALSE(w_->form1->Locked());
        EXPECT_TRUE(w_->form1->isVisible());
        EXPECT_EQ(w_->Captions(), (std::vector<QString>{"bank", "mail"}));
        EXPECT_EQ(w_->session->MasterPassword().str(), "master");
        EXPECT_TRUE(QTest::qWaitForWindowActive(w_->form1.get()));
    }
}

// logind's Lock of this session and PrepareForSleep(true) lock; its Lock of another session,
// PrepareForSleep(false) (the wake) and a Lock from anyone but logind do not. Each way logind
// knows the session: by the process (its scope is the session's), or only as the user's display
// session (a program the desktop started in a scope of its own).
class LogindLock : public WindowsLock, public ::testing::WithParamInterface<const char*> {
protected:
    // The stand-in is up before the windows, which ask for the session once, at their start.
    void SetUp() override {
        logind_.emplace(GetParam());
        WindowsLock::SetUp();
    }
    void TearDown() override {
        WindowsLock::TearDown();
        logind_.reset();
    }
    std::optional<StandInLogind> logind_;
};

TEST_P(LogindLock, TheSessionsLockAndTheSleepLockAndNothingElse) {
    SignIn();
    const std::string before = Store();
    const std::string session = StandInLogind::kSession;
    const struct {
        const char* name;
        std::function<void()> lock;
    } triggers[] = {
        {"Lock", [&] { logind_->Emit("lock " + session); }},
        {"PrepareForSleep(true)", [&] { logind_->Emit("sleep true"); }},
    };
    for (const auto& trigger : triggers) {
        SCOPED_TRACE(trigger.name);
        host_->shown.clear();
        // What must not lock comes first, from the same sender as the lock where it can: logind's
        // signals arrive in order, so one that locked would have used the sign-in's answer.
        SendSignal(systemBus->Address(), StandInLogind::kSession,
                   "org.freedesktop.login1.Session.Lock", {});
        logind_->Emit("lock /org/freedesktop/login1/session/_38");
        logind_->Emit("sleep false");
        bool sawLocked = false;
        host_->scripts.push_back([&](QDialog& dialog) {
            ExpectLocked();
            EXPECT_EQ(Store(), before);
            sawLocked = true;
            return TypePassword(QStringLiteral("master"))(dialog);
        });
        trigger.lock();
        ASSERT_TRUE(QTest::qWaitFor([&] { return sawLocked; }, 5000)) << "the lock did not come";
        EXPECT_EQ(host_->Texts(Kind::Dialog),
                  (std::vector<QString>{QStringLiteral("Database Password")}));
        EXPECT_FALSE(w_->form1->Ended());
        EXPECT_TRUE(w_->form1->isVisible());
        EXPECT_EQ(w_->Captions(), (std::vector<QString>{"bank", "mail"}));
        EXPECT_EQ(Store(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(SessionFound, LogindLock, ::testing::Values("scope", "app"));

TEST_F(WindowsLock, AWrongPasswordAtTheLocksSignInEndsTheProgram) {
    SignIn();
    const QSignalSpy ended(w_->form1.get(), &TForm1::ProgramEnded);
    host_->scripts.push_back(TypePassword(QStringLiteral("not it")));
    w_->form1->Lock1->trigger();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_TRUE(w_->form1->Ended());
    EXPECT_FALSE(w_->form1->isVisible());
    EXPECT_EQ(host_->Texts(Kind::Message).size(), 1U) << "the wrong password is said once";
}

TEST_F(WindowsLock, IdleTimeLocksOnlyWithoutInput) {
    SignIn();  // the first sign-in writes the settings file
    SetLockAfter(QStringLiteral("2"));
    host_->scripts.push_back(TypePassword(QStringLiteral("master")));
    w_->form1->Lock1->trigger();  // the next sign-in reads the new idle time
    ASSERT_TRUE(w_->form1->isVisible());

    // Steady input (a key every half second, for twice the idle time): no lock.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(w_->form1->ListView1, Qt::Key_Down);
        QTest::qWait(500);
        ASSERT_TRUE(w_->form1->isVisible()) << "locked after " << i << " keys";
    }

    // No input: the lock comes, then the sign-in.
    host_->shown.clear();
    bool sawLocked = false;
    host_->scripts.push_back([&](QDialog& dialog) {
        ExpectLocked();
        sawLocked = true;
        return PressCancel()(dialog);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sawLocked; }, 6000)) << "the lock did not come";
    EXPECT_TRUE(w_->form1->Ended()) << "Cancel at the lock's sign-in ends the program";
}

TEST_F(WindowsLock, ZeroNeverLocksByItself) {
    SignIn();
    SetLockAfter(QStringLiteral("0"));
    host_->scripts.push_back(TypePassword(QStringLiteral("master")));
    w_->form1->Lock1->trigger();
    QTest::qWait(2500);
    EXPECT_TRUE(w_->form1->isVisible());
    EXPECT_FALSE(w_->form1->Locked());
}

TEST_F(WindowsLock, TheClipboardIsEmptiedOnlyOfWhatTheWindowsPutThere) {
    SignIn();
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced);
        w_->form1->ListView1->setCurrentIndex(w_->form1->Accounts->index(1));
        w_->form1->Copypasswordtoclipboard1->trigger();
        ASSERT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Sand-Lantern-19"));
        if (replaced) {
            QGuiApplication::clipboard()->setText(QStringLiteral("copied later"));
        }
        host_->scripts.push_back(TypePassword(QStringLiteral("master")));
        w_->form1->Lock1->trigger();
        EXPECT_EQ(QGuiApplication::clipboard()->text(),
                  replaced ? QStringLiteral("copied later") : QString());
    }
}

// The real dialogs (Qt's own nested event loops), each open when the lock comes: cancelled, the
// store byte for byte as it was, the typed texts gone; the sign-in follows once the command ends.
TEST_F(WindowsLock, ADialogOpenAtTheLockIsCancelledAndWritesNothing) {
    SignIn();
    host_.reset();  // from here on, the real windows
    const std::string before = Store();
    const struct {
        const char* name;
        std::function<void()> open;
    } commands[] = {
        {"Add", [this] { w_->form1->Button1->click(); }},
        {"Edit", [this] { w_->form1->Button4->click(); }},
        {"Delete's question", [this] { w_->form1->Button2->click(); }},
        {"View", [this] { w_->form1->ViewAccount1->trigger(); }},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.name);
        w_->form1->ListView1->setCurrentIndex(w_->form1->Accounts->index(0));
        bool typed = false;
        bool signedIn = false;
        std::function<void()> step;
        step = [&] {
            QWidget* const modal = QApplication::activeModalWidget();
            if (!typed) {
                if (modal == nullptr) {
                    QTimer::singleShot(50, step);
                    return;
                }
                if (modal == w_->form2.get()) {
                    w_->form2->Edit1->setText(QStringLiteral("typed name"));
                    w_->form2->Edit3->setText(QStringLiteral("typed password"));
                }
                typed = true;
                emit w_->form1->Locking->LockWanted();
                QTimer::singleShot(50, step);
                return;
            }
            if (modal != w_->pass.get()) {
                QTimer::singleShot(50, step);
                return;
            }
            EXPECT_FALSE(w_->form2->isVisible());
            EXPECT_TRUE(w_->form2->Edit1->text().isEmpty());
            EXPECT_TRUE(w_->form2->Edit3->text().isEmpty());
            EXPECT_TRUE(w_->form3->Edit3->text().isEmpty());
            EXPECT_EQ(w_->form1->Accounts->Count(), 0);
            w_->pass->Edit1->setText(QStringLiteral("master"));
            signedIn = true;
            w_->pass->Button1->click();
        };
        QTimer::singleShot(50, step);
        command.open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return signedIn; }, 5000))
            << "the sign-in after the lock did not come";
        EXPECT_EQ(Store(), before);
        EXPECT_TRUE(w_->form1->isVisible());
        EXPECT_EQ(w_->Captions(), (std::vector<QString>{"bank", "mail"}));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(WindowsLock, TheStoreStaysHeldWhileLocked) {
    const char* const cli = std::getenv("ORVANE_CLI_PROGRAM");
    ASSERT_TRUE(cli != nullptr && *cli != '\0') << "ORVANE_CLI_PROGRAM names no program";
    ASSERT_TRUE(w_->session->Lock());
    SignIn();
    int listStatus = -1;
    host_->scripts.push_back([&](QDialog& dialog) {
        ExpectLocked();
        QProcess list;
        list.start(QString::fromLocal8Bit(cli),
                   {QStringLiteral("--store"), QString::fromStdString(w_->Folder()),
                    QStringLiteral("list")});
        list.closeWriteChannel();
        EXPECT_TRUE(list.waitForFinished(20000));
        listStatus = list.exitCode();
        return TypePassword(QStringLiteral("master"))(dialog);
    });
    w_->form1->Lock1->trigger();
    EXPECT_EQ(listStatus, 3) << "orvane-cli list was not refused while the windows were locked";
}

}  // namespace
}  // namespace orvane::test
