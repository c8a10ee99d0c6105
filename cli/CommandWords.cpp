/*
 * Splits a typed line into words in one pass, one character at a time. A word grows from plain,
 * escaped and quoted pieces that touch, and a blank outside quotes ends it: a"b c"d is the single
 * word ab cd.
 */
#include "cli/CommandWords.h"

#include "cli/ExitStatus.h"

namespace orvane::cli {

QStringList SplitWords(const QString& line) {
    QStringList words;
    QString word;
    // Kept apart from word being empty, so that a pair of quotes with nothing between them still
    // gives a word, an empty one.
    bool inWord = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c.isSpace()) {
            if (inWord) {
                words += word;
                word.clear();
                inWord = false;
            }
            continue;
        }
        inWord = true;
        if (c == QLatin1Char('\\')) {
            // Steps onto the character to keep, so a blank, quote or backslash there is added as
            // it stands and not looked at again.
            if (++i == line.size()) {
                throw CliFailure(kUsage, "The line ends in \\: nothing follows it to keep.");
            }
            word += line[i];
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype open = i;
            for (++i; i < line.size() && line[i] != c; ++i) {
                // Within double quotes a backslash before any other character stays in the word.
                // The bound on i + 1 keeps the look ahead inside the line.
                const bool escape =
                    c == QLatin1Char('"') && line[i] == QLatin1Char('\\') && i + 1 < line.size() &&
                    (line[i + 1] == QLatin1Char('"') || line[i + 1] == QLatin1Char('\\'));
                word += escape ? line[++i] : line[i];
            }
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
