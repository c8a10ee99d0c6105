// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "cli/CommandSession.h"
#include "cli/Terminal.h"
#include "store/StoreSession.h"

// The commands of orvane-cli, each over the store session as the windows use it.
namespace orvane::cli {

// What a command is given: its parsed command line, its positional arguments (the command's
// name taken off), where passwords and answers come from, the store's folder, and where its
// session comes from.
struct Invocation {
    const QCommandLineParser& parser;
    QStringList arguments;
    Terminal& terminal;
    std::string folder;
    SessionSource& sessions;
    bool atPrompt = false;  // typed at open's prompt
};

struct CommandSpec {
    const char* name;
    const char* syntax;   // the arguments after the name, for --help
    const char* summary;  // one line
    const char* details;  // more, for the command's --help
    QList<QCommandLineOption> (*options)();
    int (*run)(const Invocation& call);
    int positional;    // how many arguments it takes
    int optional = 0;  // how many more it may take
};

// Every command, in the order --help lists them; nothing for an unknown name.
const QList<CommandSpec>& Commands();
const CommandSpec* FindCommand(const QString& name);

// The options every command takes.
QList<QCommandLineOption> CommonOptions();
// For a command that takes no options of its own.
QList<QCommandLineOption> NoOptions();

// The commands of each group, in the order --help lists them.
QList<CommandSpec> ReadingCommands();      // list, show, copy
QList<CommandSpec> SearchCommands();       // search
QList<CommandSpec> ChangingCommands();     // add, edit, rm, passwd
QList<CommandSpec> MaintenanceCommands();  // backup, restore, check
QList<CommandSpec> TransferCommands();     // export, import
QList<CommandSpec> GenerateCommands();     // generate
QList<CommandSpec> PromptCommands();       // open, help
QList<CommandSpec> ReportCommands();       // report
QList<CommandSpec> MergeCommands();        // merge, merge-driver

}  // namespace orvane::cli
