// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <signal.h>
#include <termios.h>
#include <QByteArray>
#include <QString>

#include <array>
#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "store/SecretText.h"

// Where orvane-cli takes passwords and answers from: a descriptor the caller names
// (--password-fd), one password a line, or the controlling terminal, without echo. Never the
// command line or the environment, which other users' processes can read.
namespace orvane::cli {

// The longest line taken from a descriptor or the terminal; a longer one is refused before it
// is kept whole.
inline constexpr std::size_t kMaxLineBytes = 4096;

// How long a prompt at a terminal waits for a key before the command gives up (and lets the
// store go): open's --idle, and the same time for every other command.
inline constexpr std::chrono::seconds kDefaultIdle{5 * 60};

// Lines of one descriptor, read a block at a time; what is read beyond a line waits for the
// next call. Every byte it held is wiped: the lines are passwords.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line without its end ("\n", or "\r\n"), or nothing at the end of the input.
    // Throws CliFailure: usage for a line over kMaxLineBytes, file error for a failed read;
    // IdleEnd when idle is given and nothing comes for that long; Interrupted for Ctrl+C while
    // InterruptCancels is on.
    std::optional<std::string> Next(std::optional<std::chrono::milliseconds> idle = {});
    // True once the input ended: the last line (if any) ended without a line feed.
    bool Ended() const { return ended_; }

private:
    std::optional<std::string> Take(std::size_t length, std::size_t skip);

    int fd_;
    // Twice the longest line: once a line is too long to fit, it is refused.
    std::array<char, 2 * kMaxLineBytes> buffer_{};
    std::size_t start_ = 0;
    std::size_t fill_ = 0;
    bool ended_ = false;
};

class Terminal {
public:
    // passwordFd: the descriptor passwords come from, or nothing for the terminal. yes: every
    // question is answered yes without asking.
    Terminal(std::optional<int> passwordFd, bool yes);

    // One password: the next line of the descriptor, or typed at the terminal after prompt
    // (also when the descriptor is a terminal). Nothing at the end of the input. Throws
    // CliFailure for a character outside Windows-1252.
    std::optional<SecretText> Password(const QString& prompt);
    // A password of another program's file (a KeePass database), as typed: UTF-8, any
    // character. Nothing at the end of the input.
    std::optional<SecretText> ForeignPassword(const QString& prompt);
    // An account's password: from the descriptor once, at a terminal twice, the two typings
    // compared. Throws CliFailure when they differ, or with the windows' message when the store
    // cannot hold it.
    std::optional<SecretText> NewPassword(const QString& prompt);
    // True for yes: --yes (the question is still printed, on standard error, with the answer),
    // or "y" typed at the terminal. Without either, no.
    bool Confirm(const QString& question);
    // One line of standard input (a field that is no secret), prompted on the terminal when
    // standard input is one; an empty string at the end of the input.
    QString Line(const QString& prompt);
    // The next line of standard input as typed, or nothing at its end; no prompt.
    std::optional<QString> InputLine();
    // Whether passwords are typed at a terminal (not read as lines of a descriptor).
    bool Interactive() const;
    // Whether questions are answered yes from now on (the prompt of open: --yes a line).
    void AnswerYes(bool yes) { yes_ = yes; }
    // How long a prompt at the terminal waits (kDefaultIdle unless told).
    void IdleAfter(std::chrono::seconds idle) { idle_ = idle; }

private:
    // The next password as typed (UTF-8), or nothing at the end of the input.
    std::optional<std::string> ReadSecret(const QString& prompt);
    std::optional<std::string> ReadTerminal(const QString& prompt);
    // Asks on the terminal fd (the prompt written to it, echo off) and reads its next line.
    std::optional<std::string> AskOn(int fd, const QString& prompt);
    // The next line of a prompt at a terminal (its line shown on shownOn), within the idle time.
    std::optional<std::string> Answer(LineReader& reader, int shownOn) const;
    LineReader& ReaderOf(int fd);

    std::optional<int> passwordFd_;
    bool yes_;
    std::chrono::seconds idle_ = kDefaultIdle;
    // One reader a descriptor: --password-fd 0 and standard input share their lines.
    std::map<int, LineReader> readers_;
};

// While it lives, a signal that ends the run (SIGINT, SIGTERM, SIGHUP, SIGQUIT) first puts
// fd's settings back as they were when it was made and writes leave (a terminal mode to end)
// and a line break to it.
class RestoreOnSignal {
public:
    RestoreOnSignal(int fd, const char* leave);
    ~RestoreOnSignal();
    RestoreOnSignal(const RestoreOnSignal&) = delete;
    RestoreOnSignal& operator=(const RestoreOnSignal&) = delete;
    // The settings it puts back; false when fd is no terminal.
    bool Saved(termios& saved) const;

private:
    int fd_;
    termios saved_{};
    bool active_ = false;
    int previousFd_;
    termios previousSaved_{};
    const char* previousLeave_;
    int previousActive_;
    std::array<struct sigaction, 4> previousHandlers_{};
};

// While it lives, SIGINT (Ctrl+C at a question) cancels the command that asks: the reading
// LineReader throws Interrupted. Everywhere else SIGINT ends the run.
class InterruptCancels {
public:
    InterruptCancels();
    ~InterruptCancels();
    InterruptCancels(const InterruptCancels&) = delete;
    InterruptCancels& operator=(const InterruptCancels&) = delete;

private:
    struct sigaction previous_ {};
};

// Notes which descriptors are open; called first thing in main, before the toolkit opens its
// own. WasOpenAtStart then tells whether the caller handed fd over (true for any open fd when
// nothing was noted).
void NoteOpenDescriptors();
bool WasOpenAtStart(int fd);

// text with each control character (C0, DEL and C1) written as \xNN: a terminal shows such a
// name instead of obeying it. keepLineEnds leaves CR and LF as they are (lines of a file).
QString EscapeControls(const QString& text, bool keepLineEnds = false);
// text as it may go to fd: escaped when fd is a terminal, unchanged for a pipe or a file.
QString ForOutput(int fd, const QString& text);

// Writes every byte to fd, again after an interrupted write; false when fd takes nothing (a
// descriptor open for reading alone, a closed pipe).
bool WriteAll(int fd, const QByteArray& bytes);

// Writes text, UTF-8, to standard error, followed by a line break.
void Say(const QString& text);

}  // namespace orvane::cli
