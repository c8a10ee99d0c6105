// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <string>

#include "cli/CommandSession.h"
#include "cli/Commands.h"
#include "cli/Terminal.h"

// One command line, from its words to the command's exit status: the same checks and the same
// commands for the program's own command line and for a line typed at the prompt of open.
namespace orvane::cli {

// What the prompt of open gives every command typed there: its terminal, the store's folder and
// the session it holds; yes: open was given --yes.
struct OpenStore {
    Terminal& terminal;
    std::string folder;
    SessionSource& sessions;
    bool yes;
};

// Runs one command line, the program's name first: --help, --version, the checks of the
// command's words and options, then the command. A failure the command does not handle is
// said with its message and gives the status. open: nothing for the program's own command
// line, or the store that open's prompt holds for a line typed there (which then takes
// neither --store nor --password-fd).
int RunCommandLine(const QStringList& arguments, const OpenStore* open);

// The general help (its last hint for open's prompt when atPrompt), and one command's.
QString GeneralHelp(bool atPrompt = false);
QString CommandHelp(const CommandSpec& command);

// True when the command of the program's command line may need the clipboard (copy, or the
// prompt of open, where copy may be typed).
bool WantsClipboard(int argc, char** argv);

}  // namespace orvane::cli
