// orvane-cli: the store of the windows from a terminal, over the same store session.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Terminal.h"
#include "crypto/Twofish.h"
#include "store/ProcessHardening.h"
#include "store/StoreErrors.h"
#include "transfer/TransferErrors.h"

namespace orvane::cli {
namespace {

constexpr const char* kExitStatuses =
    "Exit status:\n"
    "  0  done\n"
    "  1  usage: the command line or its input cannot be used (nothing was changed, except by\n"
    "     import, which adds the rows it could take)\n"
    "  2  wrong password (also a KeePass database's password that does not open it)\n"
    "  3  store locked (the windows or another orvane-cli have it open, or no lock can be had\n"
    "     and going on was declined), or it or the master password changed meanwhile\n"
    "  4  store damaged (also a KeePass database that is damaged or cut short)\n"
    "  5  file error (a file, the settings store or the display failed, or a clipboard manager\n"
    "     put the copied password back)\n";

void Print(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
}

// Every option of every command, each name once: the parser knows them all, and each command
// then refuses the ones that are not its own.
QList<QCommandLineOption> AllOptions() {
    QList<QCommandLineOption> all = CommonOptions();
    QStringList names;
    for (const QCommandLineOption& option : all) {
        names += option.names();
    }
    for (const CommandSpec& command : Commands()) {
        for (const QCommandLineOption& option : command.options()) {
            if (!names.contains(option.names().front())) {
                names += option.names();
                all.push_back(option);
            }
        }
    }
    return all;
}

QString OptionLines(const QList<QCommandLineOption>& options) {
    QString text;
    for (const QCommandLineOption& option : options) {
        QString left = QStringLiteral("  --") + option.names().front();
        if (!option.valueName().isEmpty()) {
            left += QLatin1Char(' ') + option.valueName();
        }
        text +=
            left.leftJustified(22) + QLatin1Char(' ') + option.description() + QLatin1Char('\n');
    }
    return text;
}

QString GeneralHelp() {
    QString text = QStringLiteral(
        "Usage: orvane-cli [--store FOLDER] [--password-fd N] [--yes] COMMAND [ARGUMENTS]\n\n"
        "The accounts of Orvane (data.dat beside the program) from a terminal. The master\n"
        "password is read from the terminal without echo, or from descriptor N.\n\nCommands:\n");
    for (const CommandSpec& command : Commands()) {
        const QString left = QStringLiteral("  ") + QLatin1String(command.name) + QLatin1Char(' ') +
                             QLatin1String(command.syntax);
        text += left.leftJustified(16) + QLatin1Char(' ') + QLatin1String(command.summary) +
                QLatin1Char('\n');
    }
    const QList<QCommandLineOption> more = {
        {QStringLiteral("help"), QStringLiteral("Shows the help of a command.")},
        {QStringLiteral("version"), QStringLiteral("Shows the version.")}};
    text += QStringLiteral("\nOptions of every command:\n") + OptionLines(CommonOptions()) +
            OptionLines(more) + QLatin1Char('\n') + QLatin1String(kExitStatuses) +
            QStringLiteral("\n'orvane-cli COMMAND --help' tells more of one command.\n");
    return text;
}

QString CommandHelp(const CommandSpec& command) {
    QString text = QStringLiteral("Usage: orvane-cli [options] ") + QLatin1String(command.name);
    if (*command.syntax != '\0') {
        text += QLatin1Char(' ') + QLatin1String(command.syntax);
    }
    text += QStringLiteral("\n\n") + QLatin1String(command.summary) + QLatin1Char('\n');
    if (*command.details != '\0') {
        text += QLatin1String(command.details) + QLatin1Char('\n');
    }
    const QList<QCommandLineOption> own = command.options();
    if (!own.isEmpty()) {
        text += QStringLiteral("\nOptions:\n") + OptionLines(own);
    }
    text += QStringLiteral("\nOptions of every command:\n") + OptionLines(CommonOptions()) +
            QLatin1Char('\n') + QLatin1String(kExitStatuses);
    return text;
}

// The options set that the command does not take.
QStringList Foreign(const QCommandLineParser& parser, const CommandSpec& command) {
    QStringList allowed = {QStringLiteral("help"), QStringLiteral("version")};
    for (const QCommandLineOption& option : CommonOptions() + command.options()) {
        allowed += option.names();
    }
    QStringList foreign;
    for (const QString& name : parser.optionNames()) {
        if (!allowed.contains(name)) {
            foreign += name;
        }
    }
    return foreign;
}

std::optional<int> PasswordFd(const QCommandLineParser& parser) {
    if (!parser.isSet(QStringLiteral("password-fd"))) {
        return std::nullopt;
    }
    bool ok = false;
    const int fd = parser.value(QStringLiteral("password-fd")).toInt(&ok);
    // Only a descriptor the caller handed over: one the toolkit opened for itself is no source
    // of passwords.
    if (!ok || !WasOpenAtStart(fd)) {
        throw CliFailure(kUsage, "--password-fd names no open descriptor.");
    }
    return fd;
}

// The message and exit status of a failure a command did not handle itself.
int Report(const std::exception_ptr& failure) {
    const auto fail = [](const char* message, ExitStatus status) {
        Say(QString::fromUtf8(message));
        return static_cast<int>(status);
    };
    try {
        std::rethrow_exception(failure);
    } catch (const CliFailure& e) {
        return fail(e.what(), e.status());
    } catch (const StoreBusy& e) {
        switch (e.Holder()) {
            case LockHolder::Windows:
                return fail(kBusyWithWindowsMessage, kStoreBusy);
            case LockHolder::Cli:
                return fail(kBusyWithCliMessage, kStoreBusy);
            case LockHolder::Unknown:
                break;
        }
        return fail(e.what(), kStoreBusy);
    } catch (const transfer::ImportRefused& e) {
        return fail(e.what(), kUsage);
    } catch (const KeyChangedElsewhere& e) {
        return fail(e.what(), kStoreBusy);
    } catch (const StoreChanged& e) {
        return fail(e.what(), kStoreBusy);
    } catch (const SignInRefused& e) {
        const bool wrong = std::string(e.what()) == kWrongPasswordMessage;
        return fail(e.what(), wrong ? kWrongPassword : kFileError);
    } catch (const FileError& e) {
        // A record cut short is a damaged store; anything else is the file system's.
        return fail(e.what(), e.code() == kReadBeyondEndCode ? kStoreDamaged : kFileError);
    } catch (const Error& e) {
        const bool damaged = std::string(e.what()) == kBase64FormatMessage;
        return fail(e.what(), damaged ? kStoreDamaged : kFileError);
    } catch (const std::exception& e) {
        return fail(e.what(), kFileError);
    }
}

int Run() {
    QCommandLineParser parser;
    parser.addOptions(AllOptions());
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOption(help);
    parser.addOption(version);
    if (!parser.parse(QCoreApplication::arguments())) {
        Say(parser.errorText() + QStringLiteral("\n'orvane-cli --help' lists the commands."));
        return kUsage;
    }
    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(version)) {
        Print(QStringLiteral("orvane-cli ") + QCoreApplication::applicationVersion() +
              QLatin1Char('\n'));
        return kOk;
    }
    if (positional.isEmpty()) {
        if (parser.isSet(help)) {
            Print(GeneralHelp());
            return kOk;
        }
        Say(GeneralHelp());
        return kUsage;
    }
    const CommandSpec* const command = FindCommand(positional.front());
    if (command == nullptr) {
        Say(QStringLiteral("Unknown command \"%1\". 'orvane-cli --help' lists the commands.")
                .arg(positional.front()));
        return kUsage;
    }
    if (parser.isSet(help)) {
        Print(CommandHelp(*command));
        return kOk;
    }
    const QStringList foreign = Foreign(parser, *command);
    if (!foreign.isEmpty()) {
        Say(QStringLiteral("%1 does not take --%2. 'orvane-cli %1 --help' tells what it takes.")
                .arg(QLatin1String(command->name), foreign.front()));
        return kUsage;
    }
    const QStringList arguments = positional.mid(1);
    if (arguments.size() != command->positional) {
        Say(QStringLiteral("Usage: orvane-cli [options] %1 %2")
                .arg(QLatin1String(command->name), QLatin1String(command->syntax))
                .trimmed());
        return kUsage;
    }
    try {
        const std::optional<int> fd = PasswordFd(parser);
        Terminal terminal(fd, parser.isSet(QStringLiteral("yes")));
        const QString store = parser.isSet(QStringLiteral("store"))
                                  ? parser.value(QStringLiteral("store"))
                                  : QCoreApplication::applicationDirPath();
        const Invocation call{parser, arguments, terminal, QFile::encodeName(store).toStdString()};
        return command->run(call);
    } catch (...) {
        return Report(std::current_exception());
    }
}

// copy alone needs a display; every other command runs without one. The command is the first
// argument that is neither an option nor an option's value.
bool WantsClipboard(int argc, char** argv) {
    QStringList valued;
    for (const QCommandLineOption& option : AllOptions()) {
        if (!option.valueName().isEmpty()) {
            valued += QStringLiteral("--") + option.names().front();
        }
    }
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (valued.contains(argument)) {
            ++i;
        } else if (!argument.startsWith(QLatin1Char('-'))) {
            return argument == QLatin1String("copy");
        }
    }
    return false;
}

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* const value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

// Qt ends the process with abort() when it cannot open the display it was given; copy ends
// with a message and the file-error status instead.
QtMessageHandler qtMessages = nullptr;

void EndOnFatalQtMessage(const QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
    if (type == QtFatalMsg) {
        const char* const display = std::getenv("DISPLAY");
        std::fprintf(stderr, "orvane-cli: copy could not open the display%s%s.\n",
                     display != nullptr ? " " : "", display != nullptr ? display : "");
        std::fflush(stderr);
        std::_Exit(kFileError);
    }
    qtMessages(type, context, message);
}

}  // namespace
}  // namespace orvane::cli

int main(int argc, char** argv) {
    orvane::cli::NoteOpenDescriptors();
    orvane::KeepSecretsOutOfDumps();
    orvane::TwofishInitTables();
    std::unique_ptr<QCoreApplication> application;
    if (orvane::cli::WantsClipboard(argc, argv) && orvane::cli::HasDisplay()) {
        orvane::cli::qtMessages = qInstallMessageHandler(&orvane::cli::EndOnFatalQtMessage);
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("orvane-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANE_VERSION));
    const int status = orvane::cli::Run();
    std::fflush(stdout);
    return status;
}
