/*
 * Builds the two questions that need run-time values, as plain text; showing them and taking the
 * answer is left to the caller.
 */
#include "front/Wording.h"

namespace orvane {

QString RestoreQuestionText(const StoreSession::RestoreQuestion& question, const QString& file) {
    // The file name goes in last: each arg fills the lowest-numbered place left in the whole text,
    // so a "%1" within the name would be filled by a later one.
    QString text = QStringLiteral(
                       "Restore replaces the %1 accounts in the store with the %2 accounts of "
                       "%3.")
                       .arg(question.storeAccounts)
                       .arg(question.backupAccounts)
                       .arg(file);
    if (!question.opensUnderPassword) {
        text += QStringLiteral(
            " Its accounts do not open with the current master password: it may have been made "
            "before a change of password. The password it was made with is asked for next, and "
            "its accounts are sealed under the current one.");
    }
    return text + QStringLiteral(" Go on?");
}

QString DeleteQuestionText(const QString& name) {
    return QStringLiteral("You are about to delete ") + name + QStringLiteral(", are you sure?");
}

}  // namespace orvane
