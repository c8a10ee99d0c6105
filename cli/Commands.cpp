#include "cli/Commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include "cli/ExitStatus.h"
#include "crypto/Wipe.h"
#include "store/Charset.h"
#include "store/FieldRules.h"
#include "store/FileReplacement.h"
#include "store/ListCollation.h"
#include "store/Questions.h"
#include "store/RecordFile.h"
#include "transfer/AccountCsv.h"
#include "transfer/TransferErrors.h"
#include "ui/Clipboard.h"

namespace orvane::cli {

namespace {

constexpr const char* kPasswordChangedMessage = "Password changed and database updated.";
constexpr const char* kPasswordsDifferMessage = "The two passwords differ. Nothing was changed.";
constexpr int kDefaultClearAfter = 45;
constexpr const char* kClipboardRefilledMessage =
    "The clipboard was emptied, but a clipboard manager put the password back on it: empty it "
    "and its history in the clipboard manager.";

// --- Output ---

void Out(const QString& text) {
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
}

QString Shown(const std::string& bytes) {
    return FromWindows1252(bytes);
}

// Stored text as printed on standard output or error: a terminal gets its control characters
// escaped, a pipe or a file the text itself.
QString ShownOut(const std::string& bytes) {
    return ForOutput(STDOUT_FILENO, Shown(bytes));
}
QString ShownErr(const std::string& bytes) {
    return ForOutput(STDERR_FILENO, Shown(bytes));
}

QString Quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// --- The store ---

std::unique_ptr<StoreSession> OpenSession(
    const Invocation& call,
    const StoreSession::Leftovers leftovers = StoreSession::Leftovers::Remove) {
    auto session = std::make_unique<StoreSession>(call.folder, &MakeQtSettingsStore);
    // One writer per store, the windows included, from before the sign-in to the end.
    const bool goOn = session->Lock(
        [&call] { return call.terminal.Confirm(QString::fromLatin1(kNoLockQuestion)); }, leftovers);
    if (!goOn) {
        throw CliFailure(kStoreBusy, "No lock on the store; nothing was done.");
    }
    return session;
}

PasswordPrompt MasterPrompt(Terminal& terminal) {
    return [&terminal] { return terminal.Password(QStringLiteral("Master password: ")); };
}

void SignIn(StoreSession& session, Terminal& terminal) {
    const bool signedIn = session.SignIn(MasterPrompt(terminal), [&terminal] {
        return terminal.Confirm(QString::fromLatin1(kRegisterAnywayQuestion));
    });
    if (!signedIn) {
        throw CliFailure(kUsage, "No master password was given; nothing was done.");
    }
}

std::unique_ptr<StoreSession> SignedInSession(const Invocation& call) {
    std::unique_ptr<StoreSession> session = OpenSession(call);
    SignIn(*session, call.terminal);
    return session;
}

// The places of the records that carry name, in file order.
std::vector<AccountPlace> PlacesNamed(const StoreSession& session, const QString& name) {
    std::vector<AccountPlace> places;
    if (!IsWindows1252(name)) {
        return places;  // no stored name holds such a character
    }
    const SecretText bytes(ToWindows1252(name));
    NameList names;
    session.ReadNames(names);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names.names()[i] == bytes.str()) {
            places.push_back({names.records()[i], bytes});
        }
    }
    return places;
}

std::optional<int> IndexOption(const Invocation& call) {
    if (!call.parser.isSet(QStringLiteral("index"))) {
        return std::nullopt;
    }
    bool ok = false;
    const int index = call.parser.value(QStringLiteral("index")).toInt(&ok);
    if (!ok || index < 1) {
        throw CliFailure(kUsage, "--index takes a number from 1.");
    }
    return index;
}

// The records a name stands for: all of them, or the one --index picks.
std::vector<AccountPlace> Named(const StoreSession& session, const Invocation& call) {
    const QString name = call.arguments.at(0);
    std::vector<AccountPlace> places = PlacesNamed(session, name);
    if (places.empty()) {
        throw CliFailure(kUsage, ("No account is named " + Quoted(name) + ".").toStdString());
    }
    const std::optional<int> index = IndexOption(call);
    if (!index) {
        return places;
    }
    if (static_cast<std::size_t>(*index) > places.size()) {
        throw CliFailure(kUsage, QStringLiteral("--index %1: %2 accounts are named %3.")
                                     .arg(*index)
                                     .arg(places.size())
                                     .arg(Quoted(name))
                                     .toStdString());
    }
    return {places[static_cast<std::size_t>(*index - 1)]};
}

// The one record a name stands for; several without --index are listed, numbered, and refused.
AccountPlace OneNamed(const StoreSession& session, const Invocation& call) {
    std::vector<AccountPlace> places = Named(session, call);
    if (places.size() == 1) {
        return std::move(places.front());
    }
    for (std::size_t i = 0; i < places.size(); ++i) {
        const AccountFields fields = session.Find(places[i]);
        Say(QStringLiteral("%1. %2 (account %3)")
                .arg(i + 1)
                .arg(ShownErr(fields.name.str()), Quoted(ShownErr(fields.account.str()))));
    }
    throw CliFailure(kUsage, QStringLiteral("%1 accounts are named %2: pick one with --index N.")
                                 .arg(places.size())
                                 .arg(Quoted(call.arguments.at(0)))
                                 .toStdString());
}

// A field's text as the store takes it; refused with the windows' message otherwise.
SecretText FieldBytes(const char* fieldName, const QString& text, bool secret) {
    const QString refusal = FieldRefusal(QString::fromLatin1(fieldName), text, secret);
    if (!refusal.isEmpty()) {
        throw CliFailure(kUsage, refusal.toStdString());
    }
    return SecretText(ToWindows1252(text));
}

// An account's new password; the windows take none that is empty.
SecretText AccountPassword(Terminal& terminal) {
    std::optional<SecretText> password = terminal.NewPassword(QStringLiteral("Password: "));
    if (!password || password->empty()) {
        throw CliFailure(kUsage, "An account needs a password; nothing was changed.");
    }
    return std::move(*password);
}

// --- Files ---

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// --- The commands ---

QList<QCommandLineOption> NoOptions() {
    return {};
}

QCommandLineOption IndexOptionSpec() {
    return {QStringLiteral("index"), QStringLiteral("Picks the Nth of the accounts of that name."),
            QStringLiteral("N")};
}

QList<QCommandLineOption> ListOptions() {
    return {{QStringLiteral("json"), QStringLiteral("Prints the names as a JSON array.")}};
}

int List(const Invocation& call) {
    const std::unique_ptr<StoreSession> session = SignedInSession(call);
    NameList names;
    session->ReadNames(names);
    // The windows' order: the list's collation, names of equal order in file order.
    QStringList shown;
    shown.reserve(static_cast<qsizetype>(names.size()));
    for (const std::size_t index : ListOrder(
             names.size(), [&names](const std::size_t i) { return Shown(names.names()[i]); })) {
        shown.push_back(Shown(names.names()[index]));
    }
    if (call.parser.isSet(QStringLiteral("json"))) {
        const QByteArray json = QJsonDocument(QJsonArray::fromStringList(shown)).toJson();
        std::fwrite(json.constData(), 1, static_cast<std::size_t>(json.size()), stdout);
        return kOk;
    }
    for (const QString& name : shown) {
        Out(ForOutput(STDOUT_FILENO, name));
    }
    return kOk;
}

QList<QCommandLineOption> ShowOptions() {
    return {{QStringLiteral("reveal"), QStringLiteral("Prints the password as well.")},
            IndexOptionSpec()};
}

int Show(const Invocation& call) {
    const std::unique_ptr<StoreSession> session = SignedInSession(call);
    const std::vector<AccountPlace> places = Named(*session, call);
    const bool reveal = call.parser.isSet(QStringLiteral("reveal"));
    for (std::size_t i = 0; i < places.size(); ++i) {
        const AccountFields fields = session->Find(places[i]);
        if (places.size() > 1) {
            Out(QStringLiteral("%1%2.").arg(i == 0 ? QString() : QStringLiteral("\n")).arg(i + 1));
        }
        Out(QStringLiteral("Name: ") + ShownOut(fields.name.str()));
        Out(QStringLiteral("Account: ") + ShownOut(fields.account.str()));
        if (reveal) {
            QString password = ShownOut(fields.password.str());
            Out(QStringLiteral("Password: ") + password);
            password.fill(QChar(u'\0'));
        } else {
            Out(QStringLiteral("Password: (hidden; --reveal shows it)"));
        }
    }
    return kOk;
}

QList<QCommandLineOption> CopyOptions() {
    return {IndexOptionSpec(),
            {QStringLiteral("clear-after"),
             QStringLiteral("Empties the clipboard after S seconds (default 45)."),
             QStringLiteral("S"), QString::number(kDefaultClearAfter)}};
}

std::atomic<bool> stopCopy{false};

void StopCopy(int) {
    stopCopy = true;
}

// A clipboard manager that keeps the clipboard from going empty answers the emptying within
// this time by taking it over with the last text it saw.
constexpr int kClipboardSettleMs = 500;

// True when, once a clipboard manager had the time to answer the emptying, the clipboard holds
// text again.
bool ClipboardRefilledWith(const QString& text) {
    QEventLoop settle;
    QTimer::singleShot(kClipboardSettleMs, &settle, &QEventLoop::quit);
    settle.exec();
    return QGuiApplication::clipboard()->text() == text;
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
    QString copied;
    {
        // The store is let go before the wait: the windows may open it meanwhile.
        const std::unique_ptr<StoreSession> session = SignedInSession(call);
        const AccountFields fields = session->Find(OneNamed(*session, call));
        copied = Shown(fields.password.str());
    }
    SetClipboardPassword(copied);
    QClipboard* const clipboard = QGuiApplication::clipboard();
    Say(QStringLiteral("Password copied to clipboard. It is emptied in %1 seconds, or when this "
                       "command is interrupted.")
            .arg(seconds));

    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    // Another program's copy ends the wait: there is nothing of ours left to empty.
    QObject::connect(clipboard, &QClipboard::dataChanged, &loop, [&] {
        if (!clipboard->ownsClipboard()) {
            loop.quit();
        }
    });
    // Interrupted (Ctrl+C, a terminal closed): the clipboard is emptied all the same.
    std::signal(SIGINT, StopCopy);
    std::signal(SIGTERM, StopCopy);
    std::signal(SIGHUP, StopCopy);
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
            Say(QString::fromLatin1(kClipboardRefilledMessage));
            status = kFileError;
        } else {
            Say(QStringLiteral("Clipboard emptied."));
        }
    }
    copied.fill(QChar(u'\0'));
    return status;
}

QList<QCommandLineOption> AddOptions() {
    return {{QStringLiteral("account"),
             QStringLiteral("The account (user name); asked for when not given."),
             QStringLiteral("ACCOUNT")}};
}

int Add(const Invocation& call) {
    const std::unique_ptr<StoreSession> session = SignedInSession(call);
    const SecretText name = FieldBytes("Name", call.arguments.at(0), false);
    const QString account = call.parser.isSet(QStringLiteral("account"))
                                ? call.parser.value(QStringLiteral("account"))
                                : call.terminal.Line(QStringLiteral("Account: "));
    const SecretText accountBytes = FieldBytes("Account", account, false);
    const SecretText password = AccountPassword(call.terminal);
    session->Add(name.str(), accountBytes.str(), password.str());
    Say(QStringLiteral("Account %1 added.").arg(Quoted(call.arguments.at(0))));
    return kOk;
}

QList<QCommandLineOption> EditOptions() {
    return {
        IndexOptionSpec(),
        {QStringLiteral("name"), QStringLiteral("The new name."), QStringLiteral("NAME")},
        {QStringLiteral("account"), QStringLiteral("The new account."), QStringLiteral("ACCOUNT")},
        {QStringLiteral("password"), QStringLiteral("Asks for a new password.")}};
}

int Edit(const Invocation& call) {
    const bool newName = call.parser.isSet(QStringLiteral("name"));
    const bool newAccount = call.parser.isSet(QStringLiteral("account"));
    const bool newPassword = call.parser.isSet(QStringLiteral("password"));
    if (!newName && !newAccount && !newPassword) {
        throw CliFailure(kUsage, "edit changes nothing without --name, --account or --password.");
    }
    const std::unique_ptr<StoreSession> session = SignedInSession(call);
    const AccountPlace place = OneNamed(*session, call);
    AccountFields fields = session->Find(place);
    if (newName) {
        fields.name = FieldBytes("Name", call.parser.value(QStringLiteral("name")), false);
    }
    if (newAccount) {
        fields.account = FieldBytes("Account", call.parser.value(QStringLiteral("account")), false);
    }
    if (newPassword) {
        fields.password = AccountPassword(call.terminal);
    }
    session->Edit(place, fields.name.str(), fields.account.str(), fields.password.str());
    Say(QStringLiteral("Account %1 changed.").arg(Quoted(call.arguments.at(0))));
    return kOk;
}

QList<QCommandLineOption> RemoveOptions() {
    return {IndexOptionSpec()};
}

int Remove(const Invocation& call) {
    const std::unique_ptr<StoreSession> session = SignedInSession(call);
    const AccountPlace place = OneNamed(*session, call);
    const QString question = QStringLiteral("You are about to delete ") +
                             ShownErr(place.name.str()) + QStringLiteral(", are you sure?");
    if (!call.terminal.Confirm(question)) {
        throw CliFailure(kUsage, "Nothing was deleted.");
    }
    session->Delete(place);
    Say(QStringLiteral("Account %1 deleted.").arg(Quoted(call.arguments.at(0))));
    return kOk;
}

int ChangePassword(const Invocation& call) {
    const std::unique_ptr<StoreSession> session = SignedInSession(call);
    Terminal& terminal = call.terminal;
    StoreSession::PasswordChange change = StoreSession::PasswordChange::Cancelled;
    try {
        change = session->ChangeMasterPassword(
            [&terminal] { return terminal.Password(QStringLiteral("New master password: ")); },
            [&terminal] { return terminal.Password(QStringLiteral("Again: ")); });
    } catch (const VerifierNotWritten& failure) {
        if (!failure.RollbackFailure().empty()) {
            Say(QString::fromStdString(failure.RollbackFailure()));
        }
        throw CliFailure(kFileError, kSettingsWriteFailedMessage);
    }
    switch (change) {
        case StoreSession::PasswordChange::Cancelled:
            throw CliFailure(kUsage, "No new password was given; nothing was changed.");
        case StoreSession::PasswordChange::Differs:
            throw CliFailure(kUsage, kPasswordsDifferMessage);
        case StoreSession::PasswordChange::NoStore:
            Say(QStringLiteral("Password changed; there is no store to update."));
            return kOk;
        case StoreSession::PasswordChange::Resealed:
            Say(QString::fromLatin1(kPasswordChangedMessage));
            return kOk;
    }
    return kOk;
}

int Backup(const Invocation& call) {
    const std::unique_ptr<StoreSession> session = SignedInSession(call);
    const std::string target = LocalPath(call.arguments.at(0));
    if (!FileExists(ProgramFolderPath(call.folder, kStoreFileName))) {
        Say(QStringLiteral("There is no store to back up; nothing was written."));
        return kOk;
    }
    if (FileExists(target) &&
        !call.terminal.Confirm(call.arguments.at(0) + QStringLiteral(" exists. Replace it?"))) {
        throw CliFailure(kUsage, "Nothing was written.");
    }
    session->Backup(target);
    Say(QStringLiteral("Store backed up to ") + call.arguments.at(0) + QLatin1Char('.'));
    return kOk;
}

int Restore(const Invocation& call) {
    const std::unique_ptr<StoreSession> session = SignedInSession(call);
    const std::string source = LocalPath(call.arguments.at(0));
    if (!FileExists(source)) {
        throw CliFailure(kFileError, call.arguments.at(0).toStdString() + ": " +
                                         FileErrorMessage(ENOENT, source) +
                                         "; nothing was restored.");
    }
    const bool restored =
        session->Restore(source, [&call](const StoreSession::RestoreQuestion& question) {
            return call.terminal.Confirm(RestoreQuestionText(question, call.arguments.at(0)));
        });
    if (!restored) {
        throw CliFailure(kUsage, "Nothing was restored.");
    }
    Say(QStringLiteral("Store restored from ") + call.arguments.at(0) + QLatin1Char('.'));
    return kOk;
}

QString Places(const std::vector<FieldPlace>& places) {
    QStringList words;
    for (const FieldPlace& place : places) {
        words.push_back(
            QStringLiteral("record %1 %2").arg(place.record + 1).arg(FieldWord(place.field)));
    }
    return places.empty() ? QStringLiteral("none") : words.join(QStringLiteral(", "));
}

QString VerifierWords(const VerifierState state) {
    switch (state) {
        case VerifierState::Matches:
            return QStringLiteral("matches the password");
        case VerifierState::HoldsKeyText:
            return QStringLiteral(
                "matches the password (in its old form, renewed at the next "
                "sign-in)");
        case VerifierState::Differs:
            return QStringLiteral("does not match the password");
        case VerifierState::Missing:
            return QStringLiteral("not registered: the next sign-in registers its password");
        case VerifierState::Unreadable:
            return QString::fromLatin1(kSettingsReadFailedMessage);
    }
    return {};
}

int Check(const Invocation& call) {
    // The leftovers of killed runs are reported, not removed: check changes nothing.
    const std::unique_ptr<StoreSession> session = OpenSession(call, StoreSession::Leftovers::Keep);
    const std::optional<StoreReport> report = session->Check(MasterPrompt(call.terminal));
    if (!report) {
        throw CliFailure(kUsage, "No master password was given; nothing was checked.");
    }
    Out(QStringLiteral("Store: ") +
        QFile::decodeName(
            QByteArray::fromStdString(ProgramFolderPath(call.folder, kStoreFileName))) +
        (report->storeExists ? QString() : QStringLiteral(" (none)")));
    Out(QStringLiteral("Records: %1").arg(report->records));
    Out(QStringLiteral("Trailing bytes: %1").arg(report->trailingBytes));
    Out(QStringLiteral("Slots that are not Base64: ") + Places(report->notBase64));
    Out(QStringLiteral("Fields that do not unseal to text: ") + Places(report->notText));
    QStringList groups;
    for (const SameNamed& group : report->sameNamed) {
        QStringList records;
        for (const std::uint64_t record : group.records) {
            records.push_back(QString::number(record + 1));
        }
        groups.push_back(Quoted(ShownOut(group.name.str())) + QStringLiteral(" in records ") +
                         records.join(QStringLiteral(", ")));
    }
    Out(QStringLiteral("Same-named records: ") +
        (groups.empty() ? QStringLiteral("none") : groups.join(QStringLiteral("; "))));
    const auto names = [](const std::vector<std::string>& files) {
        QStringList shown;
        for (const std::string& file : files) {
            shown.push_back(QFile::decodeName(QByteArray::fromStdString(file)));
        }
        return shown.empty() ? QStringLiteral("none") : shown.join(QStringLiteral(", "));
    };
    Out(QStringLiteral("Unfinished change of master password (the next sign-in ends it): ") +
        names(report->strayFiles));
    Out(QStringLiteral("Leftovers of killed runs (the next command removes them): ") +
        names(report->leftovers));
    Out(QStringLiteral("Verifier: ") + VerifierWords(report->verifier));

    // Damage first: a store that cannot be read whole, or a change of password that did not end.
    if (report->Unreadable() || !report->strayFiles.empty()) {
        Out(QStringLiteral("Result: damaged"));
        return kStoreDamaged;
    }
    if (report->verifier == VerifierState::Differs || report->verifier == VerifierState::Missing) {
        Out(QStringLiteral("Result: the password is not the registered one"));
        return kWrongPassword;
    }
    if (report->verifier == VerifierState::Unreadable) {
        Out(QStringLiteral("Result: the verifier cannot be read"));
        return kFileError;
    }
    if (!report->notText.empty()) {
        Out(QStringLiteral("Result: damaged"));
        return kStoreDamaged;
    }
    Out(QStringLiteral("Result: all is well"));
    return kOk;
}

QString CsvPath(const Invocation& call) {
    const QString path = call.parser.value(QStringLiteral("csv"));
    if (path.isEmpty()) {
        throw CliFailure(kUsage, "Name the CSV file with --csv FILE.");
    }
    return path;
}

QList<QCommandLineOption> ExportOptions() {
    return {
        {QStringLiteral("csv"), QStringLiteral("The CSV file to write (- for standard output)."),
         QStringLiteral("FILE")},
        {QStringLiteral("format"),
         QStringLiteral("The columns: orvane (default), keepassxc, bitwarden or chrome."),
         QStringLiteral("FORMAT"), QStringLiteral("orvane")},
        {QStringLiteral("force"), QStringLiteral("Replaces FILE when it exists.")}};
}

// An export target refused, as this command says it.
[[noreturn]] void RefuseTarget(const transfer::ExportTargetRefused& refused) {
    if (refused.reason() == transfer::ExportTargetRefused::Reason::Exists) {
        throw CliFailure(kFileError, refused.path() + " exists: give --force to replace it.");
    }
    throw CliFailure(kUsage, refused.path() +
                                 " is not a regular file (a pipe, a device or a folder): export "
                                 "writes a file of its own, or standard output with --csv -. "
                                 "Nothing was written.");
}

int Export(const Invocation& call) {
    const QString path = CsvPath(call);
    const std::optional<transfer::CsvFormat> format =
        transfer::CsvFormatNamed(call.parser.value(QStringLiteral("format")));
    if (!format) {
        throw CliFailure(kUsage, "--format takes orvane, keepassxc, bitwarden or chrome.");
    }
    const std::string target = LocalPath(path);
    const bool replace = call.parser.isSet(QStringLiteral("force"));
    try {
        // A target that cannot take the file asks for no password.
        transfer::CheckExportTarget(target, replace);
        const std::unique_ptr<StoreSession> session = SignedInSession(call);
        transfer::ExportFile file(target, replace);
        if (file.ToStandardOutput() && ::isatty(STDOUT_FILENO) != 0) {
            // A terminal shows control characters escaped; line ends stay.
            file.FilterWith([](const std::string& bytes) {
                QString text =
                    QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
                QByteArray shown = EscapeControls(text, true).toUtf8();
                std::string out(shown.constData(), static_cast<std::size_t>(shown.size()));
                text.fill(QChar(u'\0'));
                shown.fill('\0');
                return out;
            });
        }
        const std::uint64_t count = transfer::ExportCsv(*session, *format, file);
        if (file.ToStandardOutput()) {
            Say(QStringLiteral("%1 accounts exported to standard output, every password in clear "
                               "text.")
                    .arg(count));
        } else {
            Say(QStringLiteral("%1 accounts exported to %2. The file holds every password in clear "
                               "text: keep it safe and delete it when it is no longer needed.")
                    .arg(count)
                    .arg(path));
        }
    } catch (const transfer::ExportTargetRefused& refused) {
        RefuseTarget(refused);
    }
    return kOk;
}

QList<QCommandLineOption> ImportOptions() {
    return {
        {QStringLiteral("csv"), QStringLiteral("The CSV file to read."), QStringLiteral("FILE")}};
}

int Import(const Invocation& call) {
    const QString path = CsvPath(call);
    const transfer::CsvInput input(LocalPath(path));
    const transfer::ImportedAccounts imported = transfer::ReadCsvAccounts(input);
    if (imported.readAsWindows1252) {
        Say(QStringLiteral("The file is not UTF-8: it was read as Windows-1252."));
    }
    for (const transfer::LeftOutRow& row : imported.leftOut) {
        Say(QStringLiteral("Row %1 (line %2) left out: %3")
                .arg(row.row)
                .arg(row.line)
                .arg(row.refusal.reason));
    }
    // The sign-in comes after the file is read: a file that cannot be used asks for nothing.
    const std::unique_ptr<StoreSession> session = SignedInSession(call);
    if (!imported.accounts.empty()) {
        session->AddAll(imported.accounts);
    }
    Say(imported.Summary());
    return imported.leftOut.empty() ? kOk : kUsage;
}

}  // namespace

QList<QCommandLineOption> CommonOptions() {
    return {
        {QStringLiteral("store"),
         QStringLiteral("The folder of data.dat (default: the folder of orvane-cli)."),
         QStringLiteral("FOLDER")},
        {QStringLiteral("password-fd"),
         QStringLiteral("Reads passwords from descriptor N, one a line, instead of the terminal."),
         QStringLiteral("N")},
        {QStringLiteral("yes"), QStringLiteral("Answers yes to every question.")},
    };
}

const QList<CommandSpec>& Commands() {
    static const QList<CommandSpec> commands = {
        {"list", "", "Lists the account names, in the windows' order, one a line.", "", ListOptions,
         List, 0},
        {"show", "NAME", "Shows an account's name and account; its password with --reveal.",
         "Every account of that name is shown, numbered, unless --index picks one.", ShowOptions,
         Show, 1},
        {"copy", "NAME", "Copies an account's password to the clipboard (needs a display).",
         "The command stays until the clipboard is emptied: after --clear-after seconds, when "
         "interrupted, or when another program takes the clipboard. The clipboard is emptied only "
         "when it still holds the password; when a clipboard manager puts it back, copy says so "
         "and ends with status 5.",
         CopyOptions, Copy, 1},
        {"add", "NAME", "Adds an account; its password is asked for (twice at a terminal).",
         "At most 189 characters a field, all of the Western European character set "
         "(Windows-1252).",
         AddOptions, Add, 1},
        {"edit", "NAME", "Changes an account's name, account or password.",
         "The account's record is rewritten last in the store, as the windows do.", EditOptions,
         Edit, 1},
        {"rm", "NAME", "Deletes an account, after a question (--yes answers it).", "",
         RemoveOptions, Remove, 1},
        {"passwd", "", "Changes the master password and re-seals every account.",
         "The new password is asked for twice (from --password-fd: the next two lines).", NoOptions,
         ChangePassword, 0},
        {"backup", "FILE", "Copies the store to FILE (asks before replacing a file).", "",
         NoOptions, Backup, 1},
        {"restore", "FILE", "Replaces the store by the backup FILE, after a question.",
         "A file that is not a store is refused; a failure leaves the old store.", NoOptions,
         Restore, 1},
        {"check", "", "Reads the whole store and reports what is wrong; changes nothing.",
         "Reports the record count, trailing bytes, slots that are not Base64, fields that do not "
         "unseal to text, same-named records, the files of an unfinished change of password, the "
         "leftovers of killed runs (no damage: the next command removes them) and whether the "
         "verifier matches the password. Exit status 0 only when all is well, 4 for a damaged "
         "store, 5 for a store that is not a regular file.",
         NoOptions, Check, 0},
        {"export", "", "Writes every account to a CSV file (mode 0600) in clear text.",
         "UTF-8. --format orvane writes name,account,password; keepassxc, bitwarden and chrome "
         "write the columns those managers' CSV importers take as they are. An existing file is "
         "replaced only with --force; a pipe, a device or a folder is refused. --csv - writes to "
         "standard output.",
         ExportOptions, Export, 0},
        {"import", "", "Adds the accounts of a CSV file in one rewrite of the store.",
         "The header tells the layout: the CSV exports of Chrome, Edge, Firefox, Safari, "
         "Bitwarden, LastPass, 1Password, KeePass 1.x, KeePassX, KeePassXC, Dashlane and "
         "NordPass, and this program's own (name,account,password), columns in any order and "
         "letter case. A row with neither a user name nor a password (a note, a card, an "
         "identity) is left out, as is one the store cannot hold; each is named by row and line. "
         "A file that is not UTF-8 is read as Windows-1252. Exit status 1 when a row was left "
         "out.",
         ImportOptions, Import, 0},
    };
    return commands;
}

const CommandSpec* FindCommand(const QString& name) {
    for (const CommandSpec& command : Commands()) {
        if (name == QLatin1String(command.name)) {
            return &command;
        }
    }
    return nullptr;
}

}  // namespace orvane::cli
