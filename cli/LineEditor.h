#pragma once

#include <QString>
#include <chrono>
#include <vector>

// The line editing of open's prompt at a terminal: the usual keys (arrows, Home, End,
// Backspace, Delete, Ctrl+A/E/B/F/K/U/W, Up and Down through the lines typed before), a plain
// prompt and nothing drawn but the line itself, so that a screen reader reads what is typed.
// The lines typed are kept in memory only and wiped with the editor.
namespace orvane::cli {

class LineEditor {
public:
    // in: the terminal read, one byte at a time so that nothing beyond a line is taken from
    // it; out: where the prompt and the line are drawn.
    LineEditor(int in, int out);
    ~LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    enum class Got {
        Line,       // Enter: the line is in text
        Cancelled,  // Ctrl+C: the line was dropped
        End,        // Ctrl+D on an empty line, or the terminal went away
        Idle,       // nothing was typed to the end of a line within the time given
    };
    struct Result {
        Got got;
        QString text;
    };
    // Shows prompt and reads one line; the terminal is in its own mode only meanwhile.
    Result Read(const QString& prompt, std::chrono::milliseconds idle);

private:
    int in_;
    int out_;
    std::vector<QString> history_;
};

}  // namespace orvane::cli
