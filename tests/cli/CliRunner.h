// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

// Runs the built orvane-cli as a user's script would: its own session (no controlling terminal,
// so nothing is ever asked at one), standard input from a text, passwords on descriptor 3, and
// what it prints collected.
namespace orvane::test {

struct CliResult {
    int status = -1;  // the exit status, 128 + a signal, or -1 when killed for taking too long
    std::string out;
    std::string err;
    long peakKiB = 0;  // its largest resident set, as the kernel counted it
};

struct CliCall {
    std::vector<std::string> args;  // after the program's name
    // Lines given on descriptor 3 (each ended by a line feed), with --password-fd 3 put before
    // args; nothing: no descriptor, no option.
    std::optional<std::vector<std::string>> passwords;
    std::string input;             // standard input
    std::vector<std::string> env;  // "NAME=value" set on top of this process's environment
};

// The program's path from ORVANE_CLI_PROGRAM; throws when it is not set.
std::string CliProgram();

CliResult RunCli(const CliCall& call);

// Any program (a peer: git, say) run the same way: call.args[0] is the program, looked up in
// PATH when it names no folder; passwords, when given, on descriptor 3 with no option added.
CliResult RunProgram(const CliCall& call);

}  // namespace orvane::test
