// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Completions.h"

#include <QStringList>

#include "cli/Commands.h"

namespace orvane::cli {

namespace {

// Writes completion scripts for bash, zsh and fish as text, by walking the command table and the
// common options. Each generator asks the same helpers which options take a value and what a
// command's positional words are, then puts the answer in its own shell's syntax. Descriptions and
// word lists go through Quoted, and zsh descriptions through ZshText first, so that quotes, colons
// or brackets in the table can't break the script. Command, option and value names outside such
// quoting are written as they stand, so they must be plain shell words.
const char* const kHeader = "orvane-cli, made from its command table: edit that, not this file.";

// Uses the option's first name and always two dashes, so the long name must come first in the
// table.
QString Name(const QCommandLineOption& option) {
    return QStringLiteral("--") + option.names().front();
}

bool TakesValue(const QCommandLineOption& option) {
    // --generate's length is optional (--generate alone takes the default): no value to wait for.
    return !option.valueName().isEmpty() && option.names().front() != QLatin1String("generate");
}

// --help and --version, which every command line takes, after the common options.
QList<QCommandLineOption> CommonAndHelp() {
    return CommonOptions() +
           QList<QCommandLineOption>{
               {QStringLiteral("help"), QStringLiteral("Shows the help of a command.")},
               {QStringLiteral("version"), QStringLiteral("Shows the version.")}};
}

// What the command's positional words are: files, command names or nothing known.
enum class Words { None, Files, Commands };
// Goes by how the command's syntax text for --help begins: FILE or [FILE means files, [COMMAND
// means command names. Rewording that text can therefore change what is completed.
Words PositionalWords(const CommandSpec& command) {
    const QString syntax = QLatin1String(command.syntax);
    if (syntax.startsWith(QLatin1String("FILE")) || syntax.startsWith(QLatin1String("[FILE"))) {
        return Words::Files;
    }
    if (syntax.startsWith(QLatin1String("[COMMAND"))) {
        return Words::Commands;
    }
    return Words::None;
}

QStringList CommandNames() {
    QStringList names;
    for (const CommandSpec& command : Commands()) {
        names += QLatin1String(command.name);
    }
    return names;
}

// text inside single quotes of a POSIX shell, zsh or fish.
QString Quoted(QString text, const bool fish) {
    if (fish) {
        // Backslashes are doubled before quotes are escaped; the other way round, the backslash
        // added before a quote would be doubled too and the quote would end the string.
        text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        text.replace(QLatin1Char('\''), QStringLiteral("\\'"));
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    }
    // A POSIX single-quoted string can't hold a single quote, so it is closed, an escaped quote
    // added, and opened again: it's becomes 'it'\''s'.
    text.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// A description for zsh's _arguments and _describe: no brackets or colons, which are syntax.
QString ZshText(QString text) {
    // Backslashes go first, so that the ones added before colons aren't doubled. For example, "a:
    // [b]" becomes "a\: (b)".
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('['), QLatin1Char('('));
    text.replace(QLatin1Char(']'), QLatin1Char(')'));
    text.replace(QLatin1Char(':'), QStringLiteral("\\:"));
    return text;
}

// bash: the options of a case arm that take values, by how their values are completed.
void BashValueArms(const QList<QCommandLineOption>& options, QStringList& files,
                   QStringList& folders, QStringList& other) {
    // Adds to the lists it is given without clearing them, and sorts by value name: with the
    // common options, --store (FOLDER) goes to folders, --password-fd (N) to other, and --yes,
    // which takes no value, nowhere.
    for (const QCommandLineOption& option : options) {
        if (!TakesValue(option)) {
            continue;
        }
        QStringList& into = option.valueName() == QLatin1String("FILE")     ? files
                            : option.valueName() == QLatin1String("FOLDER") ? folders
                                                                            : other;
        // Keeps a name from standing twice in one case arm when a command's own options and the
        // common ones share it.
        if (!into.contains(Name(option))) {
            into += Name(option);
        }
    }
}

// Builds one _arguments specification, name[description]:message:action, quoted as a whole. For
// --store it begins '--store[The folder of data.dat (default\: and ends in ]:folder:_files -/'.
QString ZshOption(const QCommandLineOption& option) {
    QString entry =
        Name(option) + QLatin1Char('[') + ZshText(option.description()) + QLatin1Char(']');
    // In _arguments, (- *) stops other options and arguments from being offered once this option
    // is on the line.
    if (option.names().front() == QLatin1String("help") ||
        option.names().front() == QLatin1String("version")) {
        entry = QStringLiteral("(- *)") + entry;
    }
    if (TakesValue(option)) {
        const QString value = option.valueName().toLower();
        entry += QLatin1Char(':') + value + QLatin1Char(':');
        if (option.valueName() == QLatin1String("FILE")) {
            entry += QStringLiteral("_files");
        } else if (option.valueName() == QLatin1String("FOLDER")) {
            entry += QStringLiteral("_files -/");
        } else {
            // An action of one space makes _arguments show the message, here the value's name,
            // without offering matches.
            entry += QLatin1Char(' ');
        }
    }
    return Quoted(entry, false);
}

}  // namespace

// The script first finds the command among the words before the cursor, then sets options and
// words for it in a case arm, and last fills COMPREPLY from them. An option waiting for its value
// is dealt with inside the arm and returns early.
QString BashCompletion() {
    QString text = QStringLiteral("# bash completion for ") + QLatin1String(kHeader) +
                   QStringLiteral(
                       "\n_orvane_cli() {\n"
                       "    local cur=${COMP_WORDS[COMP_CWORD]} prev=\n"
                       "    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
                       "    local command= i\n"
                       "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
                       "        case ${COMP_WORDS[i]} in\n");
    QStringList files, folders, other;
    BashValueArms(CommonOptions(), files, folders, other);
    // These options swallow the next word while the script looks for the command: in "--store DIR
    // list" the extra i++ steps over DIR, so list is taken as the command. The list must not be
    // empty, since a case arm without a pattern is a shell syntax error.
    const QStringList commonValued = files + folders + other;
    text += QStringLiteral("            ") + commonValued.join(QLatin1Char('|')) +
            QStringLiteral(
                ") ((i++)) ;;\n"
                "            -*) ;;\n"
                "            *) command=${COMP_WORDS[i]}; break ;;\n"
                "        esac\n"
                "    done\n"
                "    local options words=\n"
                "    case $command in\n");
    QStringList common;
    for (const QCommandLineOption& option : CommonAndHelp()) {
        common += Name(option);
    }
    for (const CommandSpec& command : Commands()) {
        QStringList own;
        for (const QCommandLineOption& option : command.options()) {
            own += Name(option);
        }
        text += QStringLiteral("        ") + QLatin1String(command.name) +
                QStringLiteral(")\n            options=") +
                Quoted((own + common).join(QLatin1Char(' ')), false) + QLatin1Char('\n');
        switch (PositionalWords(command)) {
            case Words::Files:
                text += QStringLiteral("            words=files\n");
                break;
            case Words::Commands:
                text += QStringLiteral("            words=commands\n");
                break;
            case Words::None:
                break;
        }
        QStringList commandFiles, commandFolders, commandOther;
        // The common options are included because a value such as --store's may also be typed
        // after the command, and each arm looks at $prev for itself.
        BashValueArms(command.options() + CommonOptions(), commandFiles, commandFolders,
                      commandOther);
        text += QStringLiteral("            case $prev in\n");
        // Each arm is written only when it has names, as an empty pattern would make the whole
        // script fail to parse.
        if (!commandFiles.isEmpty()) {
            text += QStringLiteral("                ") + commandFiles.join(QLatin1Char('|')) +
                    QStringLiteral(
                        ") compopt -o filenames; COMPREPLY=($(compgen -f -- \"$cur\")); "
                        "return ;;\n");
        }
        if (!commandFolders.isEmpty()) {
            text += QStringLiteral("                ") + commandFolders.join(QLatin1Char('|')) +
                    QStringLiteral(
                        ") compopt -o filenames; COMPREPLY=($(compgen -d -- \"$cur\")); "
                        "return ;;\n");
        }
        // Returns without setting COMPREPLY: nothing is offered for a free value, and command
        // names or files aren't suggested in its place.
        if (!commandOther.isEmpty()) {
            text += QStringLiteral("                ") + commandOther.join(QLatin1Char('|')) +
                    QStringLiteral(") return ;;\n");
        }
        text += QStringLiteral("            esac\n            ;;\n");
    }
    // Reached while no command has been typed, or for an unknown one: offers the common options
    // and the command names. The value arms below reuse the lists filled from CommonOptions() at
    // the top.
    text += QStringLiteral("        *)\n            options=") +
            Quoted(common.join(QLatin1Char(' ')), false) +
            QStringLiteral("\n            words=commands\n            case $prev in\n");
    if (!files.isEmpty()) {
        text += QStringLiteral("                ") + files.join(QLatin1Char('|')) +
                QStringLiteral(
                    ") compopt -o filenames; COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n");
    }
    if (!folders.isEmpty()) {
        text += QStringLiteral("                ") + folders.join(QLatin1Char('|')) +
                QStringLiteral(
                    ") compopt -o filenames; COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n");
    }
    if (!other.isEmpty()) {
        text += QStringLiteral("                ") + other.join(QLatin1Char('|')) +
                QStringLiteral(") return ;;\n");
    }
    // A word that starts with a dash is completed from options, whatever positional words the
    // command takes. If words was left empty, other input gets no suggestions.
    text += QStringLiteral(
                "            esac\n            ;;\n    esac\n"
                "    if [[ $cur == -* ]]; then\n"
                "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
                "    elif [[ $words == commands ]]; then\n"
                "        COMPREPLY=($(compgen -W ") +
            Quoted(CommandNames().join(QLatin1Char(' ')), false) +
            QStringLiteral(
                " -- \"$cur\"))\n"
                "    elif [[ $words == files ]]; then\n"
                "        compopt -o filenames\n"
                "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
                "    fi\n"
                "}\n"
                "complete -F _orvane_cli orvane-cli\n");
    return text;
}

// The script works in two stages: the outer _arguments completes the common options and the
// command's name, then sets state; for the argument state, a second _arguments runs with that
// command's options and positional words. ret stays 1 until one of the calls succeeds.
QString ZshCompletion() {
    QString text = QStringLiteral("#compdef orvane-cli\n# zsh completion for ") +
                   QLatin1String(kHeader) +
                   QStringLiteral(
                       "\n_orvane-cli() {\n"
                       "    local curcontext=$curcontext state line ret=1\n"
                       "    local -a commands\n"
                       "    commands=(\n");
    for (const CommandSpec& command : Commands()) {
        // _describe splits each entry at its first unescaped colon into name and description,
        // which is why the summary's own colons are escaped.
        text += QStringLiteral("        ") +
                Quoted(QLatin1String(command.name) + QLatin1Char(':') +
                           ZshText(QLatin1String(command.summary)),
                       false) +
                QLatin1Char('\n');
    }
    text += QStringLiteral("    )\n    _arguments -C \\\n");
    for (const QCommandLineOption& option : CommonAndHelp()) {
        // Each line ends in a continuation, so these options must be followed by further
        // specifications, as the two positional ones are.
        text += QStringLiteral("        ") + ZshOption(option) + QStringLiteral(" \\\n");
    }
    // The double colon in '*::argument' narrows words to the positional arguments, so $words[1] is
    // the command's name even when options came before it.
    text += QStringLiteral(
        "        '1:command:->command' \\\n"
        "        '*::argument:->argument' && ret=0\n"
        "    case $state in\n"
        "        command) _describe -t commands command commands && ret=0 ;;\n"
        "        argument)\n"
        "            case $words[1] in\n");
    for (const CommandSpec& command : Commands()) {
        text += QStringLiteral("                ") + QLatin1String(command.name) +
                QStringLiteral(")\n                    _arguments");
        for (const QCommandLineOption& option : command.options() + CommonOptions()) {
            // The continuation comes before each entry here, not after it, so the last one can be
            // followed directly by && ret=0.
            text += QStringLiteral(" \\\n                        ") + ZshOption(option);
        }
        switch (PositionalWords(command)) {
            case Words::Files:
                text += QStringLiteral(" \\\n                        '*:file:_files'");
                break;
            case Words::Commands:
                // Only the first argument is completed as a command name, from the commands array
                // the function set up at its start; files are offered for every argument.
                text += QStringLiteral(
                    " \\\n                        '1:command:_describe -t commands command "
                    "commands'");
                break;
            case Words::None:
                break;
        }
        text += QStringLiteral(" && ret=0\n                    ;;\n");
    }
    text += QStringLiteral(
        "            esac\n"
        "            ;;\n"
        "    esac\n"
        "    return ret\n"
        "}\n"
        "_orvane-cli \"$@\"\n");
    return text;
}

// fish has no function to run here: the script is a list of complete lines, each with a condition
// saying when it applies. The opening -f turns file names off for orvane-cli, so places that take
// files must turn them on again with -F.
QString FishCompletion() {
    QString text = QStringLiteral("# fish completion for ") + QLatin1String(kHeader) +
                   QStringLiteral("\ncomplete -c orvane-cli -f\n");
    const QString all = CommandNames().join(QLatin1Char(' '));
    const auto optionLine = [](const QCommandLineOption& option, const QString& condition) {
        QString line = QStringLiteral("complete -c orvane-cli");
        // An empty condition leaves out -n, so the option is offered with or without a command;
        // the common options use this.
        if (!condition.isEmpty()) {
            line += QStringLiteral(" -n ") + Quoted(condition, true);
        }
        line += QStringLiteral(" -l ") + option.names().front();
        if (TakesValue(option)) {
            if (option.valueName() == QLatin1String("FILE")) {
                line += QStringLiteral(" -r -F");
            } else if (option.valueName() == QLatin1String("FOLDER")) {
                // The parentheses stay in single quotes so that fish runs the function when
                // completing, not when it loads the script. -x requires a value and keeps file
                // names out, while -r -F requires one and offers files.
                line += QStringLiteral(" -x -a '(__fish_complete_directories)'");
            } else {
                line += QStringLiteral(" -x");
            }
        }
        return line + QStringLiteral(" -d ") + Quoted(option.description(), true) +
               QLatin1Char('\n');
    };
    for (const QCommandLineOption& common : CommonAndHelp()) {
        text += optionLine(common, QString());
    }
    for (const CommandSpec& command : Commands()) {
        // Command names are offered only until one of them is on the line; after that, the lines
        // conditioned on seen take over.
        text += QStringLiteral("complete -c orvane-cli -n ") +
                Quoted(QStringLiteral("not __fish_seen_subcommand_from ") + all, true) +
                QStringLiteral(" -a ") + QLatin1String(command.name) + QStringLiteral(" -d ") +
                Quoted(QLatin1String(command.summary), true) + QLatin1Char('\n');
        const QString seen =
            QStringLiteral("__fish_seen_subcommand_from ") + QLatin1String(command.name);
        for (const QCommandLineOption& own : command.options()) {
            text += optionLine(own, seen);
        }
        switch (PositionalWords(command)) {
            case Words::Files:
                text += QStringLiteral("complete -c orvane-cli -n ") + Quoted(seen, true) +
                        QStringLiteral(" -F\n");
                break;
            case Words::Commands:
                // Offers the names again after this command, since the condition above has stopped
                // offering them by then.
                text += QStringLiteral("complete -c orvane-cli -n ") + Quoted(seen, true) +
                        QStringLiteral(" -a ") + Quoted(all, true) + QLatin1Char('\n');
                break;
            case Words::None:
                break;
        }
    }
    return text;
}

}  // namespace orvane::cli
