// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

// The exit statuses of orvane-cli, and the failure that carries one with its message.
namespace orvane::cli {

enum ExitStatus : int {
    kOk = 0,
    kUsage = 1,          // the command line or its input cannot be used; nothing was changed
    kWrongPassword = 2,  // the master password is not the registered one
    kStoreBusy = 3,      // another run holds the store (or no lock, and no going on), or the
                         // store or the master password changed meanwhile
    kStoreDamaged = 4,   // the store cannot be read whole
    kFileError = 5,      // a file, the settings store or the display failed
    kInterrupted = 130,  // Ctrl+C at a question of a command typed at open's prompt
};

// A failure of the command line's own, with the status the process ends with.
class CliFailure : public std::runtime_error {
public:
    CliFailure(ExitStatus status, const std::string& message)
        : std::runtime_error(message), status_(status) {}
    ExitStatus status() const { return status_; }

private:
    ExitStatus status_;
};

// Nothing was typed at a terminal's prompt within the idle time: the command is not done and
// the store is let go.
class IdleEnd : public CliFailure {
public:
    using CliFailure::CliFailure;
};

// Ctrl+C at a question of a command typed at open's prompt: that command is not done.
class Interrupted : public CliFailure {
public:
    using CliFailure::CliFailure;
};

}  // namespace orvane::cli
