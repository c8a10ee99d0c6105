#include "cli/CommandSession.h"

#include <utility>

#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "front/Wording.h"

namespace orvane::cli {

PasswordPrompt MasterPrompt(Terminal& terminal) {
    return [&terminal] { return terminal.Password(QStringLiteral("Master password: ")); };
}

namespace {

void SignIn(StoreSession& session, Terminal& terminal) {
    bool signedIn = false;
    try {
        signedIn = session.SignIn(
            MasterPrompt(terminal),
            [&terminal] { return terminal.Confirm(QString::fromLatin1(kRegisterAnywayQuestion)); },
            [&terminal] { return terminal.Password(QStringLiteral("Again: ")); });
    } catch (const MasterPasswordRefused& refused) {
        throw CliFailure(kUsage, refused.what());
    }
    if (!signedIn) {
        throw CliFailure(kUsage, "No master password was given; nothing was done.");
    }
}

}  // namespace

OwnSession::OwnSession(std::string folder, Terminal& terminal)
    : folder_(std::move(folder)), terminal_(terminal) {
    // A target is checked before the session is opened (no password is asked for a refusal).
    RegisterStoreFiles(folder_);
}

StoreSession& OwnSession::Locked(const StoreSession::Leftovers leftovers) {
    if (session_ == nullptr) {
        auto session = std::make_unique<StoreSession>(folder_, &MakeQtSettingsStore);
        // One writer per store, the windows included, from before the sign-in to the end.
        Terminal& terminal = terminal_;
        const bool goOn = session->Lock(
            [&terminal] { return terminal.Confirm(QString::fromLatin1(kNoLockQuestion)); },
            leftovers);
        if (!goOn) {
            throw CliFailure(kStoreBusy, "No lock on the store; nothing was done.");
        }
        session_ = std::move(session);
    }
    return *session_;
}

StoreSession& OwnSession::SignedIn() {
    StoreSession& session = Locked(StoreSession::Leftovers::Remove);
    if (!signedIn_) {
        SignIn(session, terminal_);
        signedIn_ = true;
    }
    return session;
}

PasswordPrompt OwnSession::CheckPassword() {
    return MasterPrompt(terminal_);
}

void OwnSession::Release() {
    session_.reset();
    signedIn_ = false;
}

PasswordPrompt HeldSession::CheckPassword() {
    StoreSession& session = session_;
    return [&session] { return std::optional<SecretText>(session.MasterPassword()); };
}

StoreSession* OpenSession(const Invocation& call, const StoreSession::Leftovers leftovers) {
    return &call.sessions.Locked(leftovers);
}

StoreSession* SignedInSession(const Invocation& call) {
    return &call.sessions.SignedIn();
}

}  // namespace orvane::cli
