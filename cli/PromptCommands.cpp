// SPDX-License-Identifier: GPL-3.0-or-later
#include <unistd.h>

#include <QCommandLineOption>
#include <chrono>
#include <cstdio>
#include <optional>

#include "cli/CommandSession.h"
#include "cli/CommandWords.h"
#include "cli/Commands.h"
#include "cli/Dispatch.h"
#include "cli/ExitStatus.h"
#include "cli/LineEditor.h"
#include "cli/Output.h"
#include "cli/Terminal.h"

namespace orvane::cli {

namespace {

constexpr const char* kPrompt = "orvane> ";

QList<QCommandLineOption> OpenOptions() {
    return {{QStringLiteral("idle"),
             QStringLiteral("Ends after S seconds without a key (default 300)."),
             QStringLiteral("S"), QString::number(kDefaultIdle.count())}};
}

// Both ends of the range are allowed, and 24 * 3600 is the 86400 named in the message. Without
// --idle the value is the option's default, so the parse succeeds then too.
std::chrono::seconds IdleTime(const Invocation& call) {
    bool ok = false;
    const int seconds = call.parser.value(QStringLiteral("idle")).toInt(&ok);
    if (!ok || seconds < 1 || seconds > 24 * 3600) {
        throw CliFailure(kUsage, "--idle takes a number of seconds from 1 to 86400.");
    }
    return std::chrono::seconds(seconds);
}

bool Ends(const QStringList& words) {
    return words.size() == 1 &&
           (words.front() == QLatin1String("quit") || words.front() == QLatin1String("exit"));
}

// The next command line: edited at a terminal, a plain line otherwise. Nothing at the end of
// the input; an empty list for a line cancelled or empty; split false for a line whose words
// could not be split (said already).
struct NextLine {
    enum class Kind { Words, End, Idle } kind;
    QStringList words;
    bool split = true;
};

NextLine ReadCommand(const Invocation& call, LineEditor* const editor,
                     const std::chrono::seconds idle) {
    std::optional<QString> line;
    if (editor != nullptr) {
        LineEditor::Result read = editor->Read(QString::fromLatin1(kPrompt), idle);
        switch (read.got) {
            case LineEditor::Got::End:
                return {NextLine::Kind::End, {}};
            case LineEditor::Got::Idle:
                return {NextLine::Kind::Idle, {}};
            case LineEditor::Got::Cancelled:
                return {NextLine::Kind::Words, {}};
            case LineEditor::Got::Line:
                line = std::move(read.text);
                break;
        }
    } else {
        line = call.terminal.InputLine();
        if (!line) {
            return {NextLine::Kind::End, {}};
        }
    }
    NextLine next{NextLine::Kind::Words, {}};
    try {
        next.words = SplitWords(*line);
    } catch (const CliFailure& failure) {
        Say(QString::fromUtf8(failure.what()));
        next.split = false;
    }
    // Up and Down bring back commands only: a line that starts with no command's name may be
    // a password typed at the wrong prompt.
    if (editor != nullptr && !next.words.isEmpty() &&
        (FindCommand(next.words.front()) != nullptr || Ends(next.words))) {
        editor->Keep(*line);
    }
    line->fill(QChar(u'\0'));
    return next;
}

int Open(const Invocation& call) {
    const std::chrono::seconds idle = IdleTime(call);
    call.terminal.IdleAfter(idle);
    StoreSession& session = *SignedInSession(call);
    HeldSession held(session);
    const OpenStore store{call.terminal, call.folder, held,
                          call.parser.isSet(QStringLiteral("yes"))};
    const bool atTerminal = ::isatty(STDIN_FILENO) != 0;
    // The prompt goes where the questions of the commands go: the standard output may be a
    // file that takes what the commands print.
    std::optional<LineEditor> editor;
    if (atTerminal) {
        editor.emplace(STDIN_FILENO, STDERR_FILENO);
    }
    Say(QStringLiteral("The store is open. Type help for the commands, quit or Ctrl+D to end."));
    // A script ends with the status of its last command, as a shell's does.
    int last = kOk;
    for (;;) {
        const NextLine next = ReadCommand(call, editor ? &*editor : nullptr, idle);
        if (next.kind == NextLine::Kind::Idle) {
            Say(QStringLiteral("No command for %1 %2: the store is closed.")
                    .arg(idle.count())
                    .arg(idle.count() == 1 ? QStringLiteral("second") : QStringLiteral("seconds")));
            break;
        }
        if (next.kind == NextLine::Kind::End || Ends(next.words)) {
            break;
        }
        if (!next.split) {
            last = kUsage;
        }
        if (next.words.isEmpty()) {
            continue;
        }
        if (next.words.front() == QLatin1String("open")) {
            Say(QStringLiteral("The store is already open."));
            last = kUsage;
            continue;
        }
        try {
            // Ctrl+C at a question of the command ends the command, not the prompt.
            const InterruptCancels cancels;
            last = RunCommandLine(QStringList{QStringLiteral("orvane-cli")} + next.words, &store);
        } catch (const IdleEnd& nobody) {
            Say(QString::fromUtf8(nobody.what()) + QStringLiteral(" The store is closed."));
            std::fflush(stdout);
            session.End();
            return nobody.status();
        }
        std::fflush(stdout);
    }
    // Nothing more will use the master password: it and its key text go now, before the
    // lock is let go with the session.
    session.End();
    return atTerminal ? kOk : last;
}

int Help(const Invocation& call) {
    if (call.arguments.isEmpty()) {
        const QByteArray text = GeneralHelp(call.atPrompt).toUtf8();
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
        return kOk;
    }
    const CommandSpec* const command = FindCommand(call.arguments.front());
    if (command == nullptr) {
        throw CliFailure(
            kUsage,
            ("Unknown command " + Quoted(ForOutput(STDERR_FILENO, call.arguments.front())) + ". " +
             (call.atPrompt ? QStringLiteral("'help'") : QStringLiteral("'orvane-cli help'")) +
             " lists the commands.")
                .toStdString());
    }
    const QByteArray text = CommandHelp(*command).toUtf8();
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
    return kOk;
}

}  // namespace

QList<CommandSpec> PromptCommands() {
    return {
        {"open", "", "Signs in once, then takes commands at the prompt orvane> .",
         "Every command of orvane-cli is typed at the prompt with the same words and options, "
         "without the master password (give --yes on a line to answer its questions); words are "
         "split as a shell splits them, quotes and \\ included, and ~, ~/ and $HOME outside single "
         "quotes stand for the home folder. The lines are edited as in any program that uses GNU "
         "readline (arrows, Home, End, Ctrl+A, Ctrl+E, Ctrl+K, Ctrl+U, Ctrl+W) and Up and Down "
         "bring back the commands typed before: they are kept in memory only, never read from or "
         "written to a file, and a line that starts with no command's name is not kept. Ctrl+C "
         "drops the line being typed, or ends the command whose question waits; quit, exit or "
         "Ctrl+D ends. The store stays locked meanwhile (the windows say that it is open). After "
         "--idle seconds without a key, at the prompt or at a command's question, open ends by "
         "itself. On every end the master password is forgotten. When standard input is not a "
         "terminal, its lines are taken as they come, with no prompt and no time limit, and open "
         "ends with the status of the last command.",
         OpenOptions, Open, 0},
        {"help", "[COMMAND]", "Shows the commands, or what one command takes.", "", NoOptions, Help,
         0, 1},
    };
}

}  // namespace orvane::cli
