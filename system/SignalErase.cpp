// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/SignalErase.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "system/Files.h"

namespace orvane {

namespace {

// What the handler erases; a fixed buffer, so that the handler reads no allocated memory.
char erasedOnSignal[PATH_MAX];
// Tells the handler whether the buffer holds a path to erase; it is set only after the copy is
// complete.
volatile sig_atomic_t eraseArmed = 0;
OnEndingSignal::Action volatile endingAction = nullptr;
struct sigaction previousActions[kEndingSignals.size()];
int guards = 0;  // the guards alive; the handler is installed while there is one

sigset_t EndingSet() {
    sigset_t set;
    ::sigemptyset(&set);
    for (const int signal : kEndingSignals) {
        ::sigaddset(&set, signal);
    }
    return set;
}

// Async-signal-safe: unlink, the action and EndAsTheSignalAsks only.
extern "C" void EndRun(const int signal) {
    if (eraseArmed != 0) {
        ::unlink(erasedOnSignal);
    }
    // Copied once, so that the pointer tested is the pointer called.
    if (const OnEndingSignal::Action action = endingAction) {
        action(signal);
    }
    EndAsTheSignalAsks(signal);
}

// Both guard classes share this count. Only the step from 0 to 1 saves the earlier handlers;
// saving again at 2 would record EndRun as its own predecessor.
void Install() {
    if (guards++ > 0) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = &EndRun;
    // Blocks all the ending signals while EndRun runs, so a second one cannot interrupt it
    // halfway.
    action.sa_mask = EndingSet();
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        ::sigaction(kEndingSignals[i], &action, &previousActions[i]);
    }
}

void Uninstall() {
    if (--guards > 0) {
        return;
    }
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        ::sigaction(kEndingSignals[i], &previousActions[i], nullptr);
    }
}

}  // namespace

// A signal is blocked while its own handler runs, so raise alone would leave it pending until the
// handler returned. The default action is set before unblocking, so an instance already pending
// does not enter EndRun again.
void EndAsTheSignalAsks(const int signal) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    sigset_t only;
    ::sigemptyset(&only);
    ::sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
}

EraseOnSignal::EraseOnSignal(const std::string& path) {
    // The comparison is >= because the terminating null needs a byte too.
    if (path.size() >= sizeof(erasedOnSignal)) {
        ThrowFileError(ENAMETOOLONG, path);
    }
    // Held until the constructor ends, so a signal arriving during the copy is delivered only once
    // the path, the flag and the handler are all in place.
    const EndingSignalsHeld held;
    std::memcpy(erasedOnSignal, path.c_str(), path.size() + 1);
    eraseArmed = 1;
    Install();
}

EraseOnSignal::~EraseOnSignal() {
    const EndingSignalsHeld held;
    eraseArmed = 0;
    Uninstall();
}

OnEndingSignal::OnEndingSignal(const Action action) {
    const EndingSignalsHeld held;
    endingAction = action;
    Install();
}

OnEndingSignal::~OnEndingSignal() {
    const EndingSignalsHeld held;
    // Cleared even when another guard keeps the handler installed, so that EndRun no longer calls
    // this action.
    endingAction = nullptr;
    Uninstall();
}

EndingSignalsHeld::EndingSignalsHeld() {
    // The former mask is kept and later restored whole, so when holds are nested the inner one's
    // end leaves the signals blocked for the outer.
    const sigset_t held = EndingSet();
    ::sigprocmask(SIG_BLOCK, &held, &previous_);
}

EndingSignalsHeld::~EndingSignalsHeld() {
    ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace orvane
