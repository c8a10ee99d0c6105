// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <chrono>
#include <cstdio>
#include <memory>

// The line editing of open's prompt at a terminal, by GNU readline: wrapped lines, wide
// characters, a dumb terminal and long lines as in any readline program; a plain prompt and
// nothing drawn but the line itself, so that a screen reader reads what is typed. The lines
// kept for Up and Down stay in memory only: no history file is read or written, and they are
// wiped with the editor. One editor at a time (readline has one state per process).
namespace orvane::cli {

class LineEditor {
public:
    // in: the terminal read; out: where the prompt and the line are drawn.
    LineEditor(int in, int out);
    ~LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    enum class Got {
        Line,       // Enter: the line is in text
        Cancelled,  // Ctrl+C: the line was dropped
        End,        // Ctrl+D on an empty line, or the terminal went away
        Idle,       // no key within the time given
    };
    struct Result {
        Got got;
        QString text;
    };
    // Shows prompt and reads one line; the time counts from the last key. The terminal is in
    // readline's mode only meanwhile, and a signal that ends the run puts it back.
    Result Read(const QString& prompt, std::chrono::milliseconds idle);
    // Keeps line for Up and Down (the caller leaves out what may be a secret).
    void Keep(const QString& line);

private:
    struct Streams {
        void operator()(std::FILE* stream) const;
    };
    std::unique_ptr<std::FILE, Streams> in_;
    std::unique_ptr<std::FILE, Streams> out_;
};

}  // namespace orvane::cli
