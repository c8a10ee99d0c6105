// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CommandSession.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <memory>
#include <utility>

#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/MergeCommands.h"
#include "front/PasswordStrength.h"
#include "front/Wording.h"
#include "store/RecordFile.h"

namespace orvane::cli {

// The returned prompt refers to the terminal, so it must not outlive it.
PasswordPrompt MasterPrompt(Terminal& terminal) {
    return [&terminal] { return terminal.Password(QStringLiteral("Master password: ")); };
}

NewPasswordPrompts NewMasterPrompts(Terminal& terminal, const QString& firstPrompt) {
    // Only the estimate is kept between the two prompts, never the password.
    const auto bits = std::make_shared<std::optional<double>>();
    return {[&terminal, firstPrompt, bits] {
                std::optional<SecretText> password = terminal.Password(firstPrompt);
                *bits =
                    password ? std::optional<double>(StrengthBits(password->str())) : std::nullopt;
                return password;
            },
            [&terminal, bits] {
                if (*bits) {
                    Say(StrengthLine(**bits));
                }
                return terminal.Password(QStringLiteral("Again: "));
            }};
}

namespace {

void SignIn(StoreSession& session, Terminal& terminal) {
    bool signedIn = false;
    // The second prompt comes only at a first registration: the strength is said only then.
    const NewPasswordPrompts prompts =
        NewMasterPrompts(terminal, QStringLiteral("Master password: "));
    try {
        signedIn = session.SignIn(
            prompts.first,
            [&terminal] {
                if (terminal.Confirm(QString::fromLatin1(kRegisterAnywayQuestion))) {
                    return true;
                }
                // Lines of a descriptor keep the meaning they were written with: the next is
                // the confirmation, never another first password.
                if (!terminal.Interactive()) {
                    throw CliFailure(kUsage, kNotRegisteredMessage);
                }
                return false;
            },
            prompts.again);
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
        // A store folder that is not there holds no store and can take none: said with its name.
        struct stat status {};
        const bool there = ::stat(folder_.c_str(), &status) == 0;
        if (!there || !S_ISDIR(status.st_mode)) {
            const int error = there ? ENOTDIR : errno;
            throw CliFailure(
                kFileError,
                ForOutput(STDERR_FILENO, QFile::decodeName(folder_.c_str())).toStdString() + ": " +
                    FileErrorMessage(error, folder_ + "/data.dat"));
        }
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
        // Set after SignIn has returned, so a sign-in that throws is not taken for a finished one.
        signedIn_ = true;
    }
    return session;
}

PasswordPrompt OwnSession::CheckPassword() {
    return MasterPrompt(terminal_);
}

// Both members go back together. A signedIn_ left true would let the next SignedIn hand out a new
// session that is locked but not signed in.
void OwnSession::Release() {
    session_.reset();
    signedIn_ = false;
}

PasswordPrompt HeldSession::CheckPassword() {
    StoreSession& session = session_;
    // Reads the password when the prompt is called, not when it is made, so a master password
    // changed in between is the one used.
    return [&session] { return std::optional<SecretText>(session.MasterPassword()); };
}

StoreSession* OpenSession(const Invocation& call, const StoreSession::Leftovers leftovers) {
    return &call.sessions.Locked(leftovers);
}

StoreSession* SignedInSession(const Invocation& call) {
    return &call.sessions.SignedIn();
}

StoreSession* WritingSession(const Invocation& call) {
    StoreSession* const session = SignedInSession(call);
    OfferConflictCopies(call, *session);
    return session;
}

}  // namespace orvane::cli
