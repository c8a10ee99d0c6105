// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Dispatch.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <cstdio>
#include <optional>
#include <utility>

#include "cli/ExitStatus.h"
#include "cli/Output.h"
#include "front/PasswordGenerator.h"
#include "front/Wording.h"
#include "store/StoreErrors.h"
#include "store/StoreHome.h"
#include "transfer/TransferErrors.h"

namespace orvane::cli {

namespace {

// Help is wrapped for a terminal of 80 columns.
constexpr qsizetype kHelpWidth = 79;

// text's words in lines of at most kHelpWidth columns, the first going on from column `at`,
// the others indented by indent spaces.
QString Wrapped(const QString& text, const qsizetype indent, qsizetype at) {
    // Empty parts are skipped, so runs of spaces in text collapse to one. An empty result marks
    // the first word, which goes in at column `at` without a width test and so stays beside
    // whatever the caller has put before it.
    QString wrapped;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const bool first = wrapped.isEmpty();
        // The 1 is the space before the word. With `at` at 70, a word of 8 letters ends at 79 and
        // stays; one of 9 goes to a new line. A word longer than a whole line is put there
        // unbroken.
        if (!first && at + 1 + word.size() > kHelpWidth) {
            wrapped += QLatin1Char('\n') + QString(indent, QLatin1Char(' '));
            at = indent;
        } else if (!first) {
            wrapped += QLatin1Char(' ');
            ++at;
        }
        wrapped += word;
        at += word.size();
    }
    return wrapped;
}

// A left column of width columns, then text wrapped beside it (below it when it is wider).
QString Beside(const QString& left, const qsizetype width, const QString& text) {
    // With width 16, "  generate [LENGTH]" has 19 characters, so its text starts on the next line
    // after 17 spaces, the same column it has beside a left that fits.
    if (left.size() > width) {
        return left + QLatin1Char('\n') + QString(width + 1, QLatin1Char(' ')) +
               Wrapped(text, width + 1, width + 1) + QLatin1Char('\n');
    }
    // leftJustified pads but does not cut; the extra space keeps a left of exactly width
    // characters apart from the text.
    return left.leftJustified(width) + QLatin1Char(' ') + Wrapped(text, width + 1, width + 1) +
           QLatin1Char('\n');
}

// The exit statuses, worded as the manual page and the README word them.
constexpr std::pair<int, const char*> kExitStatuses[] = {
    {0, "done (check: all is well)"},
    {1,
     "usage: the command line or its input cannot be used (a file that is no backup, an export"
     " target that exists without --force, a CSV file that cannot be read, a file that is not "
     "a KeePass database this program reads), or a question was answered no; import: some rows"
     " or entries were left out, the rest added; report: a password to change was found"},
    {2,
     "wrong password (check: a verifier of another password, or none registered; import "
     "--kdbx: a password that does not open the KeePass database, also when it needs a key "
     "file or a hardware key)"},
    {3,
     "the store is locked by the windows or another run, no lock can be had and going on was "
     "declined, or the store or the master password changed meanwhile"},
    {4,
     "the store is damaged: a partial record, a slot that is not Base64, a field that does not"
     " unseal to text, an unfinished change of master password; import --kdbx: a KeePass "
     "database damaged or cut short"},
    {5,
     "a file error (check: a store that is not a regular file), a failing settings store, no "
     "display for copy, or a clipboard manager that put the copied password back"},
};

QString ExitStatusLines() {
    QString text = QStringLiteral("Exit status:\n");
    for (const auto& [status, meaning] : kExitStatuses) {
        text += Beside(QStringLiteral("  %1").arg(status), 4, QString::fromLatin1(meaning));
    }
    return text;
}

void Print(const QString& text) {
    // The length written is that of the converted bytes, not of text: a letter beyond ASCII takes
    // more than one byte in UTF-8.
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
}

// Every option: first those of the command (when given), then the common ones, then the other
// commands', each name once. The parser knows them all, so that a command can refuse one that
// is not its own by name; where two commands use a name differently (copy's --account is a
// switch, add's takes a value), the command's own use wins.
QList<QCommandLineOption> AllOptions(const CommandSpec* command) {
    QList<QCommandLineOption> all;
    QStringList names;
    const auto take = [&](const QList<QCommandLineOption>& options) {
        for (const QCommandLineOption& option : options) {
            // QCommandLineParser refuses an option whose name it already has, so duplicates are
            // dropped here. An option is looked up by its first name, but all its names are
            // recorded once it is taken, so an earlier option's alias blocks a later one too.
            if (!names.contains(option.names().front())) {
                names += option.names();
                all.push_back(option);
            }
        }
    };
    if (command != nullptr) {
        take(command->options());
    }
    take(CommonOptions());
    // If command comes up again in this list, its options are already known by name and take drops
    // them.
    for (const CommandSpec& other : Commands()) {
        take(other.options());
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
        // "  --exclude CHARS" has 17 characters and fits the column of 22; a longer left gets its
        // description on the line below.
        text += Beside(left, 22, option.description());
    }
    return text;
}

// The options set that the command does not take.
QStringList Foreign(const QCommandLineParser& parser, const CommandSpec& command) {
    QStringList allowed = {QStringLiteral("help"), QStringLiteral("version")};
    for (const QCommandLineOption& option : CommonOptions() + command.options()) {
        allowed += option.names();
    }
    QStringList foreign;
    // optionNames gives the names as they were typed, which is why allowed holds all the names of
    // an option and not just the first.
    for (const QString& name : parser.optionNames()) {
        if (!allowed.contains(name)) {
            foreign += name;
        }
    }
    return foreign;
}

bool Takes(const CommandSpec& command, const char* optionName) {
    for (const QCommandLineOption& option : command.options()) {
        if (option.names().contains(QLatin1String(optionName))) {
            return true;
        }
    }
    return false;
}

std::optional<int> PasswordFd(const QCommandLineParser& parser) {
    if (!parser.isSet(QStringLiteral("password-fd"))) {
        return std::nullopt;
    }
    bool ok = false;
    // toInt gives 0 when it fails, and 0 is also the number of standard input. So ok is tested
    // before fd: "--password-fd abc" must not end up reading passwords from there.
    const int fd = parser.value(QStringLiteral("password-fd")).toInt(&ok);
    // Only a descriptor the caller handed over: one the toolkit opened for itself is no source
    // of passwords.
    if (!ok || !WasOpenAtStart(fd)) {
        throw CliFailure(kUsage, "--password-fd names no open descriptor.");
    }
    return fd;
}

// A command's status, once the warning of a change it made whose durability is in doubt is
// said: the change was made, so the status stays.
int WarnedOf(const Invocation& call, const int status) {
    // A command that holds no session has nothing to warn of, so a null Current() is passed over.
    if (StoreSession* const session = call.sessions.Current()) {
        if (const std::optional<FileError> doubt = session->TakeWarning()) {
            Say(ChangeMadeWarning(*doubt));
        }
    }
    return status;
}

// The message and exit status of a failure a command did not handle itself.
int Report(const std::exception_ptr& failure) {
    const auto fail = [](const char* message, ExitStatus status) {
        Say(QString::fromUtf8(message));
        return static_cast<int>(status);
    };
    try {
        // Rethrowing lets one list of handlers sort the failure by type. Handlers are tried in
        // order, so std::exception has to stay last: placed higher, it would catch CliFailure and
        // the other types derived from it, and their own statuses would be lost. IdleEnd and
        // Interrupted are caught as CliFailure and keep the status they were thrown with.
        std::rethrow_exception(failure);
    } catch (const CliFailure& e) {
        return fail(e.what(), e.status());
    } catch (const StoreBusy& e) {
        // A known holder gets a fixed message; an unknown one leaves the switch and gets the
        // exception's own text. The status is the same for all three.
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
    } catch (const WrongPassword& e) {
        return fail(e.what(), kWrongPassword);
    } catch (const BackupPasswordWrong& e) {
        return fail(e.what(), kWrongPassword);
    } catch (const SignInRefused& e) {
        // The settings store failed.
        return fail(e.what(), kFileError);
    } catch (const MasterPasswordRefused& e) {
        return fail(e.what(), kUsage);
    } catch (const InputRefused& e) {
        return fail(e.what(), kUsage);
    } catch (const RecordCutShort& e) {
        return fail(e.what(), kStoreDamaged);
    } catch (const StoreDamaged& e) {
        return fail(e.what(), kStoreDamaged);
    } catch (const FileError& e) {
        // A file failed: named.
        Say(FileFailureText(e));
        return kFileError;
    } catch (const std::exception& e) {
        // The settings store or the display failed.
        return fail(e.what(), kFileError);
    }
}

// --generate takes its length only when one follows: "--generate 24" and "--generate=24" give
// 24, a bare "--generate" the default length.
QStringList WithGenerateLengths(const QStringList& arguments) {
    QStringList words;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // A word already written as "--generate=24" does not match here and passes through
        // unchanged, so running this twice over the same words changes nothing.
        if (arguments[i] != QLatin1String("--generate")) {
            words += arguments[i];
            continue;
        }
        bool number = false;
        // The next word is only looked at here and is consumed below if it is a number. In
        // "--generate --yes" the second word stays an option; in "--generate 24" the 24 is taken
        // as the length, even if it was meant as a name, so a name of digits has to stand before
        // --generate.
        if (i + 1 < arguments.size()) {
            arguments[i + 1].toUInt(&number);
        }
        words += QStringLiteral("--generate=") +
                 (number ? arguments[++i] : QString::number(kDefaultGeneratedLength));
    }
    return words;
}

// The command word: the first argument that is neither an option nor an option's value.
std::optional<qsizetype> CommandWord(const QStringList& arguments) {
    // The command is not known yet, so the options of all commands count. Those with a value name
    // take the following word as their value.
    QStringList valued;
    for (const QCommandLineOption& option : AllOptions(nullptr)) {
        if (!option.valueName().isEmpty()) {
            valued += QStringLiteral("--") + option.names().front();
        }
    }
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // For "orvane-cli --store /srv/a copy mail", i is 1 at --store, steps over the folder and
        // finds copy at 3. "--store=/srv/a" is one word beginning with a dash, so nothing after it
        // is skipped.
        if (valued.contains(arguments[i])) {
            ++i;
        } else if (!arguments[i].startsWith(QLatin1Char('-'))) {
            return i;
        }
    }
    return std::nullopt;
}

QString UsagePrefix(const OpenStore* open) {
    return open != nullptr ? QString() : QStringLiteral("orvane-cli [options] ");
}

// Where more is told: the prompt's own help, or the program's.
QString HelpHint(const OpenStore* open, const QString& command = {}) {
    if (open != nullptr) {
        // For copy this gives 'help copy' at the prompt and 'orvane-cli copy --help' outside it.
        // Without a command the placeholder is filled with nothing, so no stray space is left.
        return QStringLiteral("'help%1'").arg(command.isEmpty() ? QString() : u' ' + command);
    }
    return QStringLiteral("'orvane-cli%1 --help'")
        .arg(command.isEmpty() ? QString() : u' ' + command);
}

// The parser's complaint with each option it names ('jsn') as the user typed it ("--jsn").
QString ParseError(const QCommandLineParser& parser, const QStringList& arguments) {
    QString text = parser.errorText();
    static const QRegularExpression named(QStringLiteral("'([^']*)'"));
    QRegularExpressionMatchIterator found = named.globalMatch(text);
    QList<std::pair<QString, QString>> replacements;
    while (found.hasNext()) {
        const QString name = found.next().captured(1);
        // The form used when no argument matches: in "-xh" the parser may complain of 'x', though
        // no word "-x" was typed. One letter then gets one dash, a longer name two.
        QString typed = (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        for (const QString& argument : arguments) {
            // Only the part before '=' is compared, so "--jsn=1" is found for 'jsn' and its value
            // is kept out of the message.
            const QString bare = argument.section(QLatin1Char('='), 0, 0);
            if (bare == QStringLiteral("--") + name || bare == QStringLiteral("-") + name) {
                typed = bare;
                break;
            }
        }
        replacements.push_back({QLatin1Char('\'') + name + QLatin1Char('\''), Quoted(typed)});
    }
    // The quotes are part of what is replaced, so the same letters elsewhere in the message stay
    // as they are.
    for (const auto& [from, to] : replacements) {
        text.replace(from, to);
    }
    return text;
}

int Dispatch(const QStringList& arguments, const OpenStore* open) {
    // The command is looked for before parsing, because the set of options given to the parser
    // depends on it. A word that names no command leaves command null; that is told further down,
    // once the parser has accepted the line.
    const std::optional<qsizetype> word = CommandWord(arguments);
    const CommandSpec* const command =
        word ? FindCommand(arguments[*word]) : static_cast<const CommandSpec*>(nullptr);
    QCommandLineParser parser;
    parser.addOptions(AllOptions(command));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOption(help);
    parser.addOption(version);
    // parse reports an error and returns, where process would end the program. A mistyped line at
    // the prompt must not end the session open holds.
    if (!parser.parse(arguments)) {
        Say(ForOutput(STDERR_FILENO, ParseError(parser, arguments)) + QLatin1Char('\n') +
            HelpHint(open) + QStringLiteral(" lists the commands."));
        return kUsage;
    }
    const QStringList positional = parser.positionalArguments();
    // --version is answered before the command word is looked at, so it wins over --help and over
    // an unknown command.
    if (parser.isSet(version)) {
        Print(QStringLiteral("orvane-cli ") + QCoreApplication::applicationVersion() +
              QLatin1Char('\n'));
        return kOk;
    }
    // No command word at all: asked for with --help, the general help is the result and gives 0;
    // without it, the same text goes out through Say as a complaint and gives 1.
    if (positional.isEmpty()) {
        if (parser.isSet(help)) {
            Print(GeneralHelp());
            return kOk;
        }
        Say(GeneralHelp());
        return kUsage;
    }
    if (command == nullptr) {
        Say(QStringLiteral("Unknown command \"%1\". %2 lists the commands.")
                .arg(ForOutput(STDERR_FILENO, positional.front()), HelpHint(open)));
        return kUsage;
    }
    // Help comes before the checks of options and word count, so "copy --help" works without the
    // name copy would otherwise ask for.
    if (parser.isSet(help)) {
        Print(CommandHelp(*command));
        return kOk;
    }
    const QStringList foreign = Foreign(parser, *command);
    if (!foreign.isEmpty()) {
        Say(QStringLiteral("%1 does not take --%2. %3 tells what it takes.")
                .arg(QLatin1String(command->name), ForOutput(STDERR_FILENO, foreign.front()),
                     HelpHint(open, QLatin1String(command->name))));
        return kUsage;
    }
    if (open != nullptr) {
        // The terminal, folder and session of the prompt exist already and the branch for open
        // below does not read these two options. They are refused rather than silently ignored.
        for (const char* const name : {"store", "password-fd"}) {
            if (parser.isSet(QLatin1String(name))) {
                Say(QStringLiteral("--%1 is given to open, not at its prompt.")
                        .arg(QLatin1String(name)));
                return kUsage;
            }
        }
    }
    const QStringList commandArguments = positional.mid(1);
    // --search TERM stands in for the name.
    const bool searching = Takes(*command, "search") && parser.isSet(QStringLiteral("search"));
    // Both bounds move down together. A command with positional 1 and optional 0 takes exactly one
    // word, and with --search none, so a name and a search term cannot be given at once. generate,
    // with 0 and 1, takes none or one.
    const qsizetype fewest = command->positional - (searching ? 1 : 0);
    if (commandArguments.size() < fewest || commandArguments.size() > fewest + command->optional) {
        // trimmed removes the space left at the end when the command's syntax is empty.
        Say((QStringLiteral("Usage: ") + UsagePrefix(open) + QLatin1String(command->name) +
             QLatin1Char(' ') + QLatin1String(command->syntax))
                .trimmed());
        return kUsage;
    }
    try {
        if (open != nullptr) {
            // The terminal outlives this line, so the answer is set anew for each one: --yes typed
            // with one command does not carry over to the next, unless open itself was given it.
            open->terminal.AnswerYes(open->yes || parser.isSet(QStringLiteral("yes")));
            const Invocation call{parser,       commandArguments, open->terminal,
                                  open->folder, open->sessions,   true};
            // The command runs while the argument is evaluated, so WarnedOf asks for the warning
            // after the change. If the command throws, WarnedOf is not entered and the handlers
            // below take over.
            return WarnedOf(call, command->run(call));
        }
        // Read inside the try, so that a refused descriptor becomes a message and status 1 through
        // Report.
        const std::optional<int> fd = PasswordFd(parser);
        Terminal terminal(fd, parser.isSet(QStringLiteral("yes")));
        const std::string folder =
            parser.isSet(QStringLiteral("store"))
                ? QFile::encodeName(parser.value(QStringLiteral("store"))).toStdString()
                : StoreHome(
                      QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
        // Declared after terminal and therefore destroyed before it. When the command throws, both
        // are gone by the time a handler below calls Report, so the message is said after the
        // session has ended.
        OwnSession sessions(folder, terminal);
        const Invocation call{parser, commandArguments, terminal, folder, sessions};
        return WarnedOf(call, command->run(call));
    } catch (const IdleEnd&) {
        if (open != nullptr) {
            throw;  // nobody is there: the prompt closes the store
        }
        // Without a prompt to go back to, the idle end is told like other failures, with the
        // status it carries.
        return Report(std::current_exception());
    } catch (...) {
        return Report(std::current_exception());
    }
}

}  // namespace

QString GeneralHelp(const bool atPrompt) {
    QString text = QStringLiteral(
        "Usage: orvane-cli [--store FOLDER] [--password-fd N] [--yes] COMMAND [ARGUMENTS]\n\n"
        "The accounts of Orvane (data.dat beside the program, or in ~/.local/share/orvane\n"
        "when it is installed) from a terminal. The master password is read from the\n"
        "terminal without echo, or from descriptor N.\n\nCommands:\n");
    for (const CommandSpec& command : Commands()) {
        // A long synopsis has its summary on a line of its own, in the column of the others.
        text += Beside(QStringLiteral("  ") + QLatin1String(command.name) + QLatin1Char(' ') +
                           QLatin1String(command.syntax),
                       16, QLatin1String(command.summary));
    }
    // Dispatch adds these two to the parser itself, so CommonOptions does not supply them and they
    // are listed by hand.
    const QList<QCommandLineOption> more = {
        {QStringLiteral("help"), QStringLiteral("Shows the help of a command.")},
        {QStringLiteral("version"), QStringLiteral("Shows the version.")}};
    text += QStringLiteral("\nOptions of every command:\n") + OptionLines(CommonOptions()) +
            OptionLines(more) + QLatin1Char('\n') + ExitStatusLines() +
            (atPrompt ? QStringLiteral("\n'help COMMAND' (or 'COMMAND --help') tells more of one "
                                       "command.\n")
                      : QStringLiteral("\n'orvane-cli help COMMAND' (or 'orvane-cli COMMAND "
                                       "--help') tells more\nof one command.\n"));
    return text;
}

QString CommandHelp(const CommandSpec& command) {
    QString usage = QStringLiteral("Usage: orvane-cli [options] ") + QLatin1String(command.name);
    // syntax and details are read without a null test: a command that has none gives an empty
    // string, not a null pointer.
    if (*command.syntax != '\0') {
        usage += QLatin1Char(' ') + QLatin1String(command.syntax);
    }
    // 7 is the length of "Usage: ", so a long synopsis goes on under the program's name.
    QString text = Wrapped(usage, 7, 0) + QStringLiteral("\n\n") +
                   Wrapped(QLatin1String(command.summary), 0, 0) + QLatin1Char('\n');
    if (*command.details != '\0') {
        text += Wrapped(QLatin1String(command.details), 0, 0) + QLatin1Char('\n');
    }
    const QList<QCommandLineOption> own = command.options();
    if (!own.isEmpty()) {
        text += QStringLiteral("\nOptions:\n") + OptionLines(own);
    }
    text += QStringLiteral("\nOptions of every command:\n") + OptionLines(CommonOptions()) +
            QLatin1Char('\n') + ExitStatusLines();
    return text;
}

int RunCommandLine(const QStringList& arguments, const OpenStore* open) {
    // The lengths have to be filled in before Dispatch looks for the command. In "orvane-cli
    // --generate add mail", CommandWord would otherwise step over add as the value of --generate.
    return Dispatch(WithGenerateLengths(arguments), open);
}

bool WantsClipboard(const int argc, char** argv) {
    // The same steps as RunCommandLine and CommandWord take, so that both agree on the command. In
    // "--store copy list" the command is list, and copy is just a folder's name.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments += QString::fromLocal8Bit(argv[i]);
    }
    arguments = WithGenerateLengths(arguments);
    const std::optional<qsizetype> word = CommandWord(arguments);
    // Further options are not looked at, so "copy --help" counts as well. Without a command word
    // the answer is false.
    return word &&
           (arguments[*word] == QLatin1String("copy") || arguments[*word] == QLatin1String("open"));
}

}  // namespace orvane::cli
