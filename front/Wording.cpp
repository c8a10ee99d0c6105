#include "front/Wording.h"

namespace orvane {

QString RestoreQuestionText(const StoreSession::RestoreQuestion& question, const QString& file) {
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

QString OwnedTargetMessage(const OwnedFileRefused& refused, const RefusedWrite write) {
    const QString name = QString::fromStdString(BaseName(refused.path()));
    QString what;
    switch (refused.role()) {
        case OwnedRole::Store:
            what = QStringLiteral("%1 is the store itself");
            break;
        case OwnedRole::StoreFile:
            what = QStringLiteral("%1 is a file the store keeps beside it");
            break;
        case OwnedRole::Settings:
            what = QStringLiteral("%1 is the settings file that holds the master password's check");
            break;
    }
    return what.arg(name) + QStringLiteral(": choose another file. ") +
           (write == RefusedWrite::Export ? QStringLiteral("Nothing was exported.")
                                          : QStringLiteral("Nothing was backed up."));
}

QString ChangeMadeWarning(const FileError& doubt) {
    const QString where = doubt.path().empty()
                              ? QString()
                              : QString::fromLocal8Bit(doubt.path().c_str()) + QStringLiteral(": ");
    return QStringLiteral(
               "Warning: the change was made, but the system could not confirm that it is on "
               "the disk (%1%2). Should the machine stop now, it may be lost; nothing needs to "
               "be done again.")
        .arg(where, QString::fromLocal8Bit(doubt.what()));
}

QString FileFailureText(const FileError& failure) {
    const std::string& path = failure.path();
    const std::string message = failure.what();
    if (path.empty() || message.rfind(path, 0) == 0) {
        return QString::fromLocal8Bit(message.c_str());
    }
    return QString::fromLocal8Bit((path + ": " + message).c_str());
}

}  // namespace orvane
