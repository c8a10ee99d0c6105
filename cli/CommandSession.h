#pragma once

#include <memory>

#include "cli/Commands.h"
#include "store/StoreSession.h"

// The store session of one command: locked, then signed in at the terminal.
namespace orvane::cli {

// The session of the store's folder, its lock held (or going on without one, once agreed to).
// Throws CliFailure (store busy) when the user declined to go on without a lock.
std::unique_ptr<StoreSession> OpenSession(
    const Invocation& call, StoreSession::Leftovers leftovers = StoreSession::Leftovers::Remove);

// The master password's prompt at the terminal.
PasswordPrompt MasterPrompt(Terminal& terminal);

// OpenSession, then the sign-in; throws CliFailure (usage) when no password was given or the
// first one was refused.
std::unique_ptr<StoreSession> SignedInSession(const Invocation& call);

}  // namespace orvane::cli
