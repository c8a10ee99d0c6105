// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <signal.h>

#include <array>
#include <string>

// The one place that handles the signals that end a run (Ctrl+C, Ctrl+\, a closed terminal, a
// kill, a reader gone from a pipe) for what must not survive them: a file of clear text, a
// terminal whose echo is off.
namespace orvane {

inline constexpr std::array<int, 5> kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// Ends the process as signal would have without the program's handler: the default action back,
// the signal unblocked and raised again. Async-signal-safe: for the end of a handler.
void EndAsTheSignalAsks(int signal);

// While it lives, an ending signal first erases path, then ends the process as it would have.
// One at a time; the handlers before it come back when the last guard goes.
class EraseOnSignal {
public:
    explicit EraseOnSignal(const std::string& path);
    ~EraseOnSignal();
    EraseOnSignal(const EraseOnSignal&) = delete;
    EraseOnSignal& operator=(const EraseOnSignal&) = delete;
};

// While it lives, an ending signal first calls action (which must be async-signal-safe), then
// ends the process as it would have. One at a time.
class OnEndingSignal {
public:
    using Action = void (*)(int signal);
    explicit OnEndingSignal(Action action);
    ~OnEndingSignal();
    OnEndingSignal(const OnEndingSignal&) = delete;
    OnEndingSignal& operator=(const OnEndingSignal&) = delete;
};

// Holds the ending signals back while it lives (a file's name comes and is registered for
// erasing): one that arrives meanwhile is handled when it goes.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t previous_{};
};

}  // namespace orvane
