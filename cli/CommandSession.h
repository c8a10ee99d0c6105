// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>

#include "cli/Terminal.h"
#include "store/StoreSession.h"

// The store session of a command: made for the one command (locked, then signed in at the
// terminal), or the one the prompt of open holds for every command typed there.
namespace orvane::cli {

struct Invocation;

// The master password's prompt at the terminal.
PasswordPrompt MasterPrompt(Terminal& terminal);

// The two prompts of a new master password: after the first is typed, its strength goes to
// standard error ("Strength: weak (about 28 bits)"), then the second asks for it again.
struct NewPasswordPrompts {
    PasswordPrompt first;
    PasswordPrompt again;
};
NewPasswordPrompts NewMasterPrompts(Terminal& terminal, const QString& firstPrompt);

// Where a command's session comes from; a command asks for it when it needs it, so that one
// that fails on its own input asks for no password.
class SessionSource {
public:
    virtual ~SessionSource() = default;
    // The session, locked and signed in. Throws CliFailure (usage) when no password was given
    // or the first one was refused, (store busy) when the user declined to go on without a lock.
    virtual StoreSession& SignedIn() = 0;
    // The session, locked, for a command that takes the password itself (check); leftovers
    // tells what the lock's holder does with the files killed runs left.
    virtual StoreSession& Locked(StoreSession::Leftovers leftovers) = 0;
    // The master password a check reads the store under.
    virtual PasswordPrompt CheckPassword() = 0;
    // Lets the session go when it is the command's own: copy's wait needs no store.
    virtual void Release() = 0;
    // The session when one was made; nothing otherwise.
    virtual StoreSession* Current() = 0;
};

// A session made for one command, gone with it (or at Release).
class OwnSession final : public SessionSource {
public:
    OwnSession(std::string folder, Terminal& terminal);
    StoreSession& SignedIn() override;
    StoreSession& Locked(StoreSession::Leftovers leftovers) override;
    PasswordPrompt CheckPassword() override;
    void Release() override;
    StoreSession* Current() override { return session_.get(); }

private:
    std::string folder_;
    Terminal& terminal_;
    std::unique_ptr<StoreSession> session_;
    bool signedIn_ = false;
};

// The session open signed in: every command typed at its prompt uses it, none lets it go, and
// a check reads the store under the password it was signed in with.
class HeldSession final : public SessionSource {
public:
    explicit HeldSession(StoreSession& session) : session_(session) {}
    StoreSession& SignedIn() override { return session_; }
    StoreSession& Locked(StoreSession::Leftovers) override { return session_; }
    PasswordPrompt CheckPassword() override;
    void Release() override {}
    StoreSession* Current() override { return &session_; }

private:
    StoreSession& session_;
};

// The command's session, locked (never null; it lives as long as the command's source).
StoreSession* OpenSession(const Invocation& call,
                          StoreSession::Leftovers leftovers = StoreSession::Leftovers::Remove);
// The command's session, locked and signed in (never null).
StoreSession* SignedInSession(const Invocation& call);
// The same for a command that writes the store: the conflict copies a sync tool left beside it
// are offered first (OfferConflictCopies).
StoreSession* WritingSession(const Invocation& call);

}  // namespace orvane::cli
