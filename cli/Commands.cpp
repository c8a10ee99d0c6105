// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Commands.h"

namespace orvane::cli {

// Joins the command groups into one table, looks a command up in it by exact name, and supplies
// the options shared by the commands. NoOptions gives CommandSpec's options pointer something to
// call, so that code walking the table needs no null check.
QList<QCommandLineOption> NoOptions() {
    return {};
}

QList<QCommandLineOption> CommonOptions() {
    return {
        {QStringLiteral("store"),
         QStringLiteral("The folder of data.dat (default: that of the windows, beside orvane-cli "
                        "or in ~/.local/share/orvane)."),
         QStringLiteral("FOLDER")},
        {QStringLiteral("password-fd"),
         QStringLiteral("Reads passwords from descriptor N, one a line, instead of the terminal."),
         QStringLiteral("N")},
        {QStringLiteral("yes"), QStringLiteral("Answers yes to every question.")},
    };
}
const QList<CommandSpec>& Commands() {
    // Built at the first call and kept until the program ends, so the pointers FindCommand returns
    // into it stay valid.
    static const QList<CommandSpec> commands =
        ReadingCommands() + SearchCommands() + ChangingCommands() + MaintenanceCommands() +
        TransferCommands() + GenerateCommands() + PromptCommands() + ReportCommands() +
        MergeCommands();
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
