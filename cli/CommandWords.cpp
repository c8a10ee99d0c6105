// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CommandWords.h"

#include <QtGlobal>

#include "cli/ExitStatus.h"

namespace orvane::cli {

namespace {

// True when $HOME stands at i of line, a whole name.
bool HomeVariableAt(const QString& line, const qsizetype i) {
    static const QString name = QStringLiteral("$HOME");
    if (line.mid(i, name.size()) != name) {
        return false;
    }
    // A longer name such as $HOMEDIR or $HOME_2 stays as typed, while $HOME/x and a $HOME that
    // ends the line match.
    const qsizetype after = i + name.size();
    return after == line.size() ||
           !(line[after].isLetterOrNumber() || line[after] == QLatin1Char('_'));
}

}  // namespace

// Walks the line once, building word character by character. The home folder is appended directly,
// so blanks in its path never split a word; with HOME unset or empty, ~ and $HOME stay as typed.
QStringList SplitWords(const QString& line) {
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    QStringList words;
    QString word;
    bool inWord = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        const bool startsWord = !inWord;
        // ~ counts only as a word's first character and before a blank, a slash or the line's end:
        // ~/a is expanded, a~ and ~bob are not.
        if (!home.isEmpty() && startsWord && c == QLatin1Char('~') &&
            (i + 1 == line.size() || line[i + 1].isSpace() || line[i + 1] == QLatin1Char('/'))) {
            inWord = true;
            word += home;
            continue;
        }
        if (!home.isEmpty() && c == QLatin1Char('$') && HomeVariableAt(line, i)) {
            inWord = true;
            word += home;
            // Skips four of the five characters of $HOME; the loop's ++i takes the fifth.
            i += 4;
            continue;
        }
        if (c.isSpace()) {
            if (inWord) {
                words += word;
                word.clear();
                inWord = false;
            }
            continue;
        }
        // Set before a quote is read, so that '' or "" gives an empty word rather than none.
        inWord = true;
        if (c == QLatin1Char('\\')) {
            if (++i == line.size()) {
                throw CliFailure(kUsage, "The line ends in \\: nothing follows it to keep.");
            }
            word += line[i];
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype open = i;
            for (++i; i < line.size() && line[i] != c; ++i) {
                const bool escape =
                    c == QLatin1Char('"') && line[i] == QLatin1Char('\\') && i + 1 < line.size() &&
                    (line[i + 1] == QLatin1Char('"') || line[i + 1] == QLatin1Char('\\'));
                if (!home.isEmpty() && c == QLatin1Char('"') && HomeVariableAt(line, i)) {
                    word += home;
                    i += 4;
                    continue;
                }
                word += escape ? line[++i] : line[i];
            }
            // Only an unclosed quote runs the inner loop to the line's end; otherwise i rests on
            // the closing quote, which the outer loop then steps over.
            if (i == line.size()) {
                throw CliFailure(kUsage,
                                 QStringLiteral("The quote %1 at character %2 is not closed.")
                                     .arg(c)
                                     .arg(open + 1)
                                     .toStdString());
            }
        } else {
            word += c;
        }
    }
    if (inWord) {
        words += word;
    }
    return words;
}

}  // namespace orvane::cli
