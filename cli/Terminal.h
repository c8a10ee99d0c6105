#pragma once

#include <QString>
#include <optional>
#include <string>

#include "store/SecretText.h"

// Where orvane-cli takes passwords and answers from: a descriptor the caller names
// (--password-fd), one password a line, or the controlling terminal, without echo. Never the
// command line or the environment, which other users' processes can read.
namespace orvane::cli {

class Terminal {
public:
    // passwordFd: the descriptor passwords come from, or nothing for the terminal. yes: every
    // question is answered yes without asking.
    Terminal(std::optional<int> passwordFd, bool yes);

    // One password: the next line of the descriptor, or typed at the terminal after prompt.
    // Nothing at the end of the input. Throws CliFailure for a character outside Windows-1252.
    std::optional<SecretText> Password(const QString& prompt);
    // An account's password: from the descriptor once, at the terminal twice, the two typings
    // compared. Throws CliFailure when they differ, or with the windows' message when the store
    // cannot hold it.
    std::optional<SecretText> NewPassword(const QString& prompt);
    // True for yes: --yes, or "y" typed at the terminal. Without either, no.
    bool Confirm(const QString& question);
    // One line of standard input (a field that is no secret), prompted on the terminal when
    // standard input is one; an empty string at the end of the input.
    QString Line(const QString& prompt);

private:
    // The next password as typed (UTF-8), or nothing at the end of the input.
    std::optional<std::string> ReadSecret(const QString& prompt);
    std::optional<std::string> ReadTerminal(const QString& prompt, bool echo);

    std::optional<int> passwordFd_;
    bool yes_;
};

// Reads one line from fd, a byte at a time so that nothing after it is taken: the line without
// its end ("\n", or "\r\n"), or nothing at the end of the input.
std::optional<std::string> ReadLineFrom(int fd);

// Writes text, UTF-8, to standard error, followed by a line break.
void Say(const QString& text);

}  // namespace orvane::cli
