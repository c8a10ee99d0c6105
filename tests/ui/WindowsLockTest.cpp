// The windows' lock: Ctrl+L, the idle time of the settings, the desktop's screen saver on a
// session bus of the test's own (dbus-daemon, with dbus-send as the screen saver); what a lock
// cancels, empties and keeps; the sign-in after it.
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

// A session bus of the test's own, up before any window asks for the session bus: the address
// is set in the environment Qt reads at its first connection.
class PrivateSessionBus : public ::testing::Environment {
public:
    void SetUp() override {
        address_ = QStringLiteral("unix:path=%1/bus").arg(QString::fromStdString(folder_.path()));
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--address=") + address_});
        ASSERT_TRUE(daemon_.waitForStarted(10000)) << "dbus-daemon did not start";
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QString::fromStdString(folder_.path() + "/bus")),
                                 10000);
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    }
    void TearDown() override {
        daemon_.kill();
        daemon_.waitForFinished();
    }
    static const QString& Address() { return address_; }

private:
    TempFolder folder_{"orvane-bus"};
    QProcess daemon_;
    static inline QString address_;
};
::testing::Environment* const bus = ::testing::AddGlobalTestEnvironment(new PrivateSessionBus);

// A screen saver that starts: its signal on the test's session bus, from another process.
void ScreenSaverStarts(const char* path, const char* member) {
    QProcess send;
    send.start(
        QStringLiteral("dbus-send"),
        {QStringLiteral("--bus=") + PrivateSessionBus::Address(), QStringLiteral("--type=signal"),
         QString::fromLatin1(path), QString::fromLatin1(member), QStringLiteral("boolean:true")});
    ASSERT_TRUE(send.waitForFinished(10000));
    ASSERT_EQ(send.exitCode(), 0) << send.readAllStandardError().toStdString();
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
        QTRY_VERIFY_WITH_TIMEOUT(sawLocked, 1000);
        EXPECT_EQ(host_->Texts(Kind::Dialog),
                  (std::vector<QString>{QStringLiteral("Database Password")}));
        EXPECT_FALSE(w_->form1->Locked());
        EXPECT_TRUE(w_->form1->isVisible());
        EXPECT_EQ(w_->Captions(), (std::vector<QString>{"bank", "mail"}));
        EXPECT_EQ(w_->session->MasterPassword().str(), "master");
        EXPECT_TRUE(QTest::qWaitForWindowActive(w_->form1.get()));
    }
}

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
    QTRY_VERIFY_WITH_TIMEOUT(sawLocked, 6000);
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
        QTRY_VERIFY_WITH_TIMEOUT(signedIn, 5000);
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
