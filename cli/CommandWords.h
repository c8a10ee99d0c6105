// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The words of a line typed at the prompt of open, split as a shell splits them: blanks
// between words; '...' keeps everything as it stands; "..." keeps everything but \" and \\,
// which stand for " and \; outside quotes \ keeps the next character as it stands. As in a
// shell, ~ and ~/ at the start of a word outside quotes, and $HOME outside single quotes, stand
// for the home folder.
namespace orvane::cli {

// Throws CliFailure (usage) for a quote that is not closed or a line that ends in \.
QStringList SplitWords(const QString& line);

}  // namespace orvane::cli
