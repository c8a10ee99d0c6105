#include "cli/CommandSession.h"

#include "cli/ExitStatus.h"
#include "store/Questions.h"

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

std::unique_ptr<StoreSession> OpenSession(const Invocation& call,
                                          const StoreSession::Leftovers leftovers) {
    auto session = std::make_unique<StoreSession>(call.folder, &MakeQtSettingsStore);
    // One writer per store, the windows included, from before the sign-in to the end.
    const bool goOn = session->Lock(
        [&call] { return call.terminal.Confirm(QString::fromLatin1(kNoLockQuestion)); }, leftovers);
    if (!goOn) {
        throw CliFailure(kStoreBusy, "No lock on the store; nothing was done.");
    }
    return session;
}

std::unique_ptr<StoreSession> SignedInSession(const Invocation& call) {
    std::unique_ptr<StoreSession> session = OpenSession(call);
    SignIn(*session, call.terminal);
    return session;
}

}  // namespace orvane::cli
