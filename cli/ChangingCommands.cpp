// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Commands.h"

#include <memory>
#include <utility>

#include "cli/CommandSession.h"
#include "cli/ExitStatus.h"
#include "cli/GeneratedPassword.h"
#include "cli/NamedAccounts.h"
#include "cli/Output.h"
#include "front/Charset.h"
#include "front/FieldRules.h"
#include "front/Wording.h"

namespace orvane::cli {

namespace {

// Checks the Unicode text first and converts it to Windows-1252 only when FieldRefusal returns an
// empty string. A refusal is thrown as a usage failure. Add and Edit both call this before they
// hand anything to the session, so a refused field leaves the accounts as they were.
SecretText FieldBytes(const char* fieldName, const QString& text, bool secret) {
    const QString refusal = FieldRefusal(QString::fromLatin1(fieldName), text, secret);
    if (!refusal.isEmpty()) {
        throw CliFailure(kUsage, refusal.toStdString());
    }
    return SecretText(ToWindows1252(text));
}

// An account's new password; the windows take none that is empty.
SecretText AccountPassword(Terminal& terminal) {
    std::optional<SecretText> password = terminal.NewPassword(QStringLiteral("Password: "));
    // No value and an empty one end the same way, before the caller reaches the session's Add or
    // Edit.
    if (!password || password->empty()) {
        throw CliFailure(kUsage, "An account needs a password; nothing was changed.");
    }
    // The move is needed: *password is not a plain local name, so returning it without std::move
    // would ask for a copy of the secret.
    return std::move(*password);
}

// --generate [LENGTH] and what goes with it: the options of a generated password.
QList<QCommandLineOption> GenerateOptions() {
    // The type is spelled out because a bare braced list cannot be the left operand of +.
    return QList<QCommandLineOption>{
               {QStringLiteral("generate"),
                QStringLiteral("Stores a generated password (LENGTH characters, 20 when not "
                               "given) in place of one typed."),
                QStringLiteral("LENGTH")},
               {QStringLiteral("reveal"), QStringLiteral("Prints the generated password.")}} +
           GeneratorOptions();
}

bool Generates(const Invocation& call) {
    return call.parser.isSet(QStringLiteral("generate"));
}

// LENGTH goes on as the text typed. Callers must keep the result, since the same password goes to
// the store and then to TellGenerated.
SecretText GeneratedFor(const Invocation& call) {
    return GeneratedPassword(call, call.parser.value(QStringLiteral("generate")));
}

QList<QCommandLineOption> AddOptions() {
    return QList<QCommandLineOption>{
               {QStringLiteral("account"),
                QStringLiteral("The account (user name); asked for when not given."),
                QStringLiteral("ACCOUNT")}} +
           GenerateOptions();
}

// Collects and checks everything before the single call that stores it: name, question about a
// duplicate, account, password. A failure at any of these steps throws before session->Add.
int Add(const Invocation& call) {
    StoreSession* const session = WritingSession(call);
    const SecretText name = FieldBytes("Name", call.arguments.at(0), false);
    // Names may repeat, but not unawares.
    if (!PlacesNamed(*session, call.arguments.at(0)).empty() &&
        !call.terminal.Confirm(QStringLiteral("An account named %1 exists. Add another one?")
                                   .arg(ShownErr(name.str())))) {
        throw CliFailure(kUsage, "No account was added.");
    }
    // An --account given with an empty value still counts as set: it goes to FieldBytes and no
    // question is asked.
    const QString account = call.parser.isSet(QStringLiteral("account"))
                                ? call.parser.value(QStringLiteral("account"))
                                : call.terminal.Line(QStringLiteral("Account: "));
    const SecretText accountBytes = FieldBytes("Account", account, false);
    // Only the chosen branch runs, so --generate never prompts for a password. Coming last, it
    // also spares the user typing one for an account name that is then refused.
    const SecretText password =
        Generates(call) ? GeneratedFor(call) : AccountPassword(call.terminal);
    session->Add(name.str(), accountBytes.str(), password.str());
    Say(QStringLiteral("Account %1 added.").arg(Quoted(ShownErr(name.str()))));
    // Told only after session->Add has returned, so a password whose storing threw is not
    // announced as the account's.
    if (Generates(call)) {
        TellGenerated(call, password);
    }
    return kOk;
}

QList<QCommandLineOption> EditOptions() {
    return QList<QCommandLineOption>{
               IndexOptionSpec(),
               SearchOptionSpec(),
               {QStringLiteral("name"), QStringLiteral("The new name."), QStringLiteral("NAME")},
               {QStringLiteral("account"), QStringLiteral("The new account."),
                QStringLiteral("ACCOUNT")},
               {QStringLiteral("password"), QStringLiteral("Asks for a new password.")}} +
           GenerateOptions();
}

// The options are checked before the session is asked for, so a call that asks for nothing, or for
// two passwords at once, fails without any prompt of the later steps.
int Edit(const Invocation& call) {
    const bool newName = call.parser.isSet(QStringLiteral("name"));
    const bool newAccount = call.parser.isSet(QStringLiteral("account"));
    const bool newPassword = call.parser.isSet(QStringLiteral("password"));
    if (!newName && !newAccount && !newPassword && !Generates(call)) {
        throw CliFailure(kUsage,
                         "edit changes nothing without --name, --account, --password or "
                         "--generate.");
    }
    // Without this check both password blocks below would run, and the generated password would
    // replace the one just typed.
    if (newPassword && Generates(call)) {
        throw CliFailure(kUsage,
                         "A new password is asked for (--password) or generated "
                         "(--generate), not both.");
    }
    StoreSession* const session = WritingSession(call);
    const AccountPlace place = OneNamed(*session, call);
    // Starts from all three current fields, because session->Edit takes a full set. With only
    // --account given, the name and password go back as they were read.
    AccountFields fields = session->Find(place);
    if (newName) {
        fields.name = FieldBytes("Name", call.parser.value(QStringLiteral("name")), false);
    }
    if (newAccount) {
        fields.account = FieldBytes("Account", call.parser.value(QStringLiteral("account")), false);
    }
    if (newPassword) {
        fields.password = AccountPassword(call.terminal);
    }
    if (Generates(call)) {
        fields.password = GeneratedFor(call);
    }
    session->Edit(place, fields.name.str(), fields.account.str(), fields.password.str());
    // The place still holds the name the account was found under: after renaming mail to post, the
    // message says that mail was changed.
    Say(QStringLiteral("Account %1 changed.").arg(Quoted(ShownErr(place.name.str()))));
    if (Generates(call)) {
        TellGenerated(call, fields.password);
    }
    return kOk;
}

QList<QCommandLineOption> RemoveOptions() {
    return {IndexOptionSpec(), SearchOptionSpec()};
}

int Remove(const Invocation& call) {
    StoreSession* const session = WritingSession(call);
    const AccountPlace place = OneNamed(*session, call);
    // Asks with the name found in the store, not the words typed, so that after --search the user
    // sees which account would go.
    const QString question = DeleteQuestionText(ShownErr(place.name.str()));
    if (!call.terminal.Confirm(question)) {
        throw CliFailure(kUsage, "Nothing was deleted.");
    }
    session->Delete(place);
    Say(QStringLiteral("Account %1 deleted.").arg(Quoted(ShownErr(place.name.str()))));
    return kOk;
}

// Turns each outcome of the session's password change into a message and an exit status. Both
// catch blocks throw, so the switch is reached only with a result that ChangeMasterPassword
// returned.
int ChangePassword(const Invocation& call) {
    StoreSession* const session = WritingSession(call);
    Terminal& terminal = call.terminal;
    StoreSession::PasswordChange change = StoreSession::PasswordChange::Cancelled;
    try {
        const NewPasswordPrompts prompts =
            NewMasterPrompts(terminal, QStringLiteral("New master password: "));
        change = session->ChangeMasterPassword(prompts.first, prompts.again);
    } catch (const MasterPasswordRefused& refused) {
        throw CliFailure(kUsage, refused.what());
    } catch (const VerifierNotWritten& failure) {
        // A failed rollback is a second piece of news, and CliFailure carries one message, so it
        // is said first. An empty text means there is nothing to add.
        if (!failure.RollbackFailure().empty()) {
            Say(QString::fromStdString(failure.RollbackFailure()));
        }
        throw CliFailure(kFileError, kSettingsWriteFailedMessage);
    }
    switch (change) {
        case StoreSession::PasswordChange::StoreDoesNotOpen:
            // Under the password in force the store does not read whole, as check says.
            throw CliFailure(kStoreDamaged, kStoreDoesNotOpenMessage);
        case StoreSession::PasswordChange::Cancelled:
            throw CliFailure(kUsage, "No new password was given; nothing was changed.");
        case StoreSession::PasswordChange::Differs:
            throw CliFailure(kUsage, kPasswordsDifferMessage);
        // Having no store counts as success: the password did change, so the status is kOk as for
        // Resealed.
        case StoreSession::PasswordChange::NoStore:
            Say(QStringLiteral("Password changed; there is no store to update."));
            return kOk;
        case StoreSession::PasswordChange::Resealed:
            Say(QString::fromLatin1(kPasswordChangedMessage));
            return kOk;
    }
    // Every case above returns or throws; this line only gives the function a value on the path
    // after the switch.
    return kOk;
}

}  // namespace

// The handlers above are local to this file and are reached through this table. Each entry holds
// its option builder and its handler as functions, not as results, so listing the commands runs
// neither.
QList<CommandSpec> ChangingCommands() {
    return {
        {"add", "NAME", "Adds an account; its password is asked for (twice at a terminal).",
         "At most 189 characters a field, all of the Western European character set "
         "(Windows-1252). --generate [LENGTH] stores a generated password instead (as generate "
         "makes one, with its options) and says so; --reveal prints it.",
         AddOptions, Add, 1},
        {"edit", "NAME | --search TERM", "Changes an account's name, account or password.",
         "The account's record is rewritten last in the store, as the windows do. --generate "
         "[LENGTH] puts a generated password in place of the old one (as generate makes one, "
         "with its options) and says so; --reveal prints it.",
         EditOptions, Edit, 1},
        {"rm", "NAME | --search TERM", "Deletes an account, after a question (--yes answers it).",
         "", RemoveOptions, Remove, 1},
        {"passwd", "", "Changes the master password and re-seals every account.",
         "The new password is asked for twice (from --password-fd: the next two lines). It cannot "
         "be empty or hold a NUL character. A store that does not open with the current password "
         "is refused (status 4): re-sealing it would lose its accounts.",
         NoOptions, ChangePassword, 0},
    };
}

}  // namespace orvane::cli
