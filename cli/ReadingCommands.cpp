// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Commands.h"

#include <unistd.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "cli/CommandSession.h"
#include "cli/ExitStatus.h"
#include "cli/NamedAccounts.h"
#include "cli/Output.h"
#include "cli/WholeRecords.h"
#include "front/ClipboardMark.h"
#include "front/ListCollation.h"
#include "front/QtTextWipe.h"
#include "front/Wording.h"
#include "system/SignalErase.h"

namespace orvane::cli {

namespace {

constexpr int kDefaultClearAfter = 45;
constexpr const char* kClipboardRefilledMessage =
    "The clipboard was emptied, but a clipboard manager put the password back on it: empty it "
    "and its history in the clipboard manager.";
// Under Wayland: the compositor itself may be what keeps it.
constexpr const char* kClipboardKeptOnWaylandMessage =
    "The clipboard was emptied, but the desktop or a clipboard manager keeps a copy of the "
    "password (weston does): empty it there.";
constexpr const char* kAccountRefilledMessage =
    "The clipboard was emptied, but a clipboard manager put the account back on it: empty it "
    "and its history in the clipboard manager.";

QList<QCommandLineOption> ListOptions() {
    return {{QStringLiteral("json"),
             QStringLiteral("Prints a JSON array of objects: index (as --index takes it), name "
                            "and account.")}};
}

// Every account in the windows' order with its index among the accounts of its name (file
// order), the number --index takes.
void ListJson(const StoreSession& session) {
    struct Row {
        QString name;
        QString account;
        int index = 0;
    };
    std::vector<Row> rows;
    std::map<QString, int> named;
    // Names and accounts alone: the list never shows a password.
    ReadWholeRecords([&] {
        session.ReadAccounts(
            [&](std::uint64_t, const AccountFields& fields) {
                Row row{Shown(fields.name.str()), Shown(fields.account.str())};
                row.index = ++named[row.name];
                rows.push_back(std::move(row));
            },
            AccountParts::NameAndAccount);
    });
    QJsonArray array;
    for (const std::size_t i :
         ListOrder(rows.size(), [&rows](const std::size_t at) { return rows[at].name; })) {
        array.push_back(QJsonObject{{QStringLiteral("index"), rows[i].index},
                                    {QStringLiteral("name"), rows[i].name},
                                    {QStringLiteral("account"), rows[i].account}});
    }
    PrintJson(array);
}

int List(const Invocation& call) {
    StoreSession* const session = SignedInSession(call);
    if (call.parser.isSet(QStringLiteral("json"))) {
        ListJson(*session);
        return kOk;
    }
    NameList names;
    ReadWholeRecords([&] { session->ReadNames(names); });
    // The windows' order: the list's collation, names of equal order in file order.
    QStringList shown;
    shown.reserve(static_cast<qsizetype>(names.size()));
    for (const std::size_t index : ListOrder(
             names.size(), [&names](const std::size_t i) { return Shown(names.names()[i]); })) {
        shown.push_back(Shown(names.names()[index]));
    }
    for (const QString& name : shown) {
        Out(ForOutput(STDOUT_FILENO, name));
    }
    return kOk;
}

QList<QCommandLineOption> ShowOptions() {
    return {{QStringLiteral("reveal"), QStringLiteral("Prints the password as well.")},
            IndexOptionSpec(),
            SearchOptionSpec(),
            {QStringLiteral("json"),
             QStringLiteral("Prints a JSON array of objects: index, name, account, and the "
                            "password with --reveal.")}};
}

int Show(const Invocation& call) {
    StoreSession* const session = SignedInSession(call);
    const std::vector<AccountPlace> places = Named(*session, call);
    const bool reveal = call.parser.isSet(QStringLiteral("reveal"));
    if (call.parser.isSet(QStringLiteral("json"))) {
        const std::optional<int> picked = IndexOption(call);
        QJsonArray array;
        for (std::size_t i = 0; i < places.size(); ++i) {
            const AccountFields fields = session->Find(places[i]);
            QJsonObject account{
                {QStringLiteral("index"), picked ? *picked : static_cast<int>(i + 1)},
                {QStringLiteral("name"), Shown(fields.name.str())},
                {QStringLiteral("account"), Shown(fields.account.str())}};
            if (reveal) {
                QString password = Shown(fields.password.str());
                account.insert(QStringLiteral("password"), password);
                WipeIfAlone(password);
            }
            array.push_back(account);
        }
        PrintJson(array);
        return kOk;
    }
    for (std::size_t i = 0; i < places.size(); ++i) {
        const AccountFields fields = session->Find(places[i]);
        if (places.size() > 1) {
            Out(QStringLiteral("%1%2.").arg(i == 0 ? QString() : QStringLiteral("\n")).arg(i + 1));
        }
        Out(QStringLiteral("Name: ") + ShownOut(fields.name.str()));
        Out(QStringLiteral("Account: ") + ShownOut(fields.account.str()));
        if (reveal) {
            QString password = ShownOut(fields.password.str());
            QString line = QStringLiteral("Password: ") + password;
            password.fill(QChar(u'\0'));
            OutSecret(line);
        } else {
            Out(QStringLiteral("Password: (hidden; --reveal shows it)"));
        }
    }
    return kOk;
}

QList<QCommandLineOption> CopyOptions() {
    return {IndexOptionSpec(),
            SearchOptionSpec(),
            {QStringLiteral("account"),
             QStringLiteral("Copies the account (user name) in place of the password.")},
            {QStringLiteral("clear-after"),
             QStringLiteral("Empties the clipboard after S seconds (default 45)."),
             QStringLiteral("S"), QString::number(kDefaultClearAfter)}};
}

// Shared by the signal handler and Copy. The handler does no more than set it, since quitting an
// event loop is not something a signal handler may do; Copy's timer looks at it.
std::atomic<bool> stopCopy{false};

void StopCopy(int) {
    stopCopy = true;
}

// The signals that end a run end copy's wait while the object lives (the clipboard is emptied
// on the way out); their handlers come back after it.
class StopSignals {
public:
    StopSignals() {
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
            saved_[i] = std::signal(kEndingSignals[i], StopCopy);
        }
    }
    ~StopSignals() {
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
            std::signal(kEndingSignals[i], saved_[i]);
        }
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    std::array<void (*)(int), kEndingSignals.size()> saved_{};
};

// A clipboard manager that keeps the clipboard from going empty answers the emptying within
// this time by taking it over with the last text it saw.
constexpr int kClipboardSettleMs = 500;

// True when, once a clipboard manager had the time to answer the emptying, the clipboard holds
// text again.
bool ClipboardRefilledWith(const QString& text) {
    QEventLoop settle;
    QTimer::singleShot(kClipboardSettleMs, &settle, &QEventLoop::quit);
    settle.exec();
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return QGuiApplication::clipboard()->text() == text;
    }
    // Wayland tells a program without a window nothing of the clipboard: it is read back as
    // any other program pastes it, with wl-paste. Where it cannot be read back, nothing says that
    // the password is gone (weston, for one, keeps a copy of every selection its owner clears).
    QProcess paste;
    paste.start(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")});
    if (!paste.waitForStarted(5000) || !paste.waitForFinished(10000) ||
        paste.exitStatus() != QProcess::NormalExit) {
        return true;
    }
    QByteArray pasted = paste.readAllStandardOutput();
    QString pastedText = QString::fromUtf8(pasted);
    const bool kept = paste.exitCode() == 0 && pastedText == text;
    WipeIfAlone(pasted);
    WipeIfAlone(pastedText);
    return kept;
}

int Copy(const Invocation& call) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        throw CliFailure(kFileError,
                         "copy needs a display: DISPLAY (or WAYLAND_DISPLAY) is not set.");
    }
    bool ok = false;
    const int seconds = call.parser.value(QStringLiteral("clear-after")).toInt(&ok);
    if (!ok || seconds < 1 || seconds > 24 * 3600) {
        throw CliFailure(kUsage, "--clear-after takes a number of seconds from 1 to 86400.");
    }
    const bool account = call.parser.isSet(QStringLiteral("account"));
    QString copied;
    {
        StoreSession* const session = SignedInSession(call);
        const AccountFields fields = session->Find(OneNamed(*session, call));
        copied = Shown(account ? fields.account.str() : fields.password.str());
    }
    // A store of the command's own is let go before the wait: the windows may open it meanwhile.
    call.sessions.Release();
    QClipboard* const clipboard = QGuiApplication::clipboard();
    if (account) {
        clipboard->setText(copied);
    } else {
        SetClipboardPassword(copied);
    }
    Say((account ? QStringLiteral("Account copied to clipboard.")
                 : QString::fromLatin1(kPasswordCopiedMessage)) +
        QStringLiteral(" It is emptied in %1 seconds, or when this command is interrupted.")
            .arg(seconds));

    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    // Another program's copy ends the wait: there is nothing of ours left to empty.
    QObject::connect(clipboard, &QClipboard::dataChanged, &loop, [&] {
        if (!clipboard->ownsClipboard()) {
            loop.quit();
        }
    });
    // Interrupted (Ctrl+C, a terminal closed): the clipboard is emptied all the same. The
    // signals are the program's again after the wait (the prompt of open goes on).
    stopCopy = false;
    const StopSignals stopSignals;
    QTimer stopWatch;
    QObject::connect(&stopWatch, &QTimer::timeout, &loop, [&] {
        if (stopCopy) {
            loop.quit();
        }
    });
    stopWatch.start(100);
    loop.exec();
    // The password, whoever serves it now (this command, or a clipboard manager that took it
    // over), goes; another program's text stays.
    int status = kOk;
    if (clipboard->text() == copied) {
        EmptyClipboard();
        if (ClipboardRefilledWith(copied)) {
            const bool wayland =
                QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
            Say(QString::fromLatin1(account   ? kAccountRefilledMessage
                                    : wayland ? kClipboardKeptOnWaylandMessage
                                              : kClipboardRefilledMessage));
            status = kFileError;
        } else {
            Say(QStringLiteral("Clipboard emptied."));
        }
    }
    copied.fill(QChar(u'\0'));
    return status;
}

}  // namespace

// Show and Copy are declared with one argument, the NAME; with --search, Named takes the term from
// the option and leaves the argument unread. List reads none.
QList<CommandSpec> ReadingCommands() {
    return {
        {"list", "", "Lists the account names, in the windows' order, one a line.", "", ListOptions,
         List, 0},
        {"show", "NAME | --search TERM",
         "Shows an account's name and account; its password with --reveal.",
         "Every account of that name is shown, numbered, unless --index picks one. --search TERM "
         "shows the one account whose name or account holds TERM; when several do, they are "
         "listed and nothing is shown (status 1).",
         ShowOptions, Show, 1},
        {"copy", "NAME | --search TERM",
         "Copies an account's password (or --account) to the clipboard (needs a display).",
         "The command stays until the clipboard is emptied: after --clear-after seconds, when "
         "interrupted, or when another program takes the clipboard. The clipboard is emptied only "
         "when it still holds what was copied; when a clipboard manager puts it back, copy says "
         "so and ends with status 5. --account copies the account (user name) instead, emptied "
         "by the same rule.",
         CopyOptions, Copy, 1},
    };
}

}  // namespace orvane::cli
