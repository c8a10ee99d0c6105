#include "front/Wording.h"

namespace orvane {

QString RestoreQuestionText(const StoreSession::RestoreQuestion& question, const QString& file) {
    QString text =
        QStringLiteral("Restore replaces the %1 in the store with the %2 of %3.")
            .arg(AccountsText(question.storeAccounts), AccountsText(question.backupAccounts), file);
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

// --- Import and export ---
namespace orvane {

QString AccountsText(const std::uint64_t count) {
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? QStringLiteral("account")
                                                             : QStringLiteral("accounts"));
}

QString ImportSummaryText(const std::uint64_t imported, const std::size_t leftOutCount,
                          const QString& leftOut, const QString& notKept) {
    QString text = AccountsText(imported) + QStringLiteral(" imported");
    if (leftOutCount > 0) {
        text += QStringLiteral("; %1 left out: %2").arg(leftOutCount).arg(leftOut);
    }
    text += QLatin1Char('.');
    if (!notKept.isEmpty()) {
        text += QStringLiteral(" Not kept (Orvane stores name, account and password only): ") +
                notKept + QLatin1Char('.');
    }
    return text;
}

QString ImportQuestionText(const std::uint64_t accounts, const QString& file,
                           const std::size_t leftOutCount, const QString& leftOut,
                           const bool entries) {
    QString text = QStringLiteral("Add the %1 of %2?").arg(AccountsText(accounts), file);
    if (leftOutCount > 0) {
        const QString items =
            entries
                ? (leftOutCount == 1 ? QStringLiteral("entry is") : QStringLiteral("entries are"))
                : (leftOutCount == 1 ? QStringLiteral("row is") : QStringLiteral("rows are"));
        text += QStringLiteral(" %1 %2 left out: %3.").arg(leftOutCount).arg(items, leftOut);
    }
    return text;
}

QString NothingToImportText(const QString& file, const std::size_t leftOutCount,
                            const QString& leftOut) {
    QString text = QStringLiteral("%1 holds no account to add").arg(file);
    if (leftOutCount > 0) {
        text += QStringLiteral("; %1 left out: %2").arg(leftOutCount).arg(leftOut);
    }
    return text + QLatin1Char('.');
}

std::string ImportFailedText(const std::string& file, const std::string& why,
                             const bool whySaysSo) {
    return file + ": " + why + (whySaysSo ? "" : " Nothing was imported; the store is as it was.");
}

QString ReplaceQuestionText(const QString& file) {
    return file + QStringLiteral(" exists. Replace it?");
}

QString CsvExportedText(const std::uint64_t count, const QString& file) {
    return QStringLiteral(
               "%1 exported to %2. The file holds every password in clear text: keep it safe "
               "and delete it when it is no longer needed.")
        .arg(AccountsText(count), file);
}

QString CsvExportedToStandardOutputText(const std::uint64_t count) {
    return QStringLiteral("%1 exported to standard output, every password in clear text.")
        .arg(AccountsText(count));
}

QString KdbxExportedText(const std::uint64_t count, const QString& file) {
    return QStringLiteral(
               "%1 exported to the KeePass database %2. It is protected by the password given: "
               "it cannot be opened without it.")
        .arg(AccountsText(count), file);
}

QString KdbxTrimmedText(const QString& name) {
    return QStringLiteral(
               "Account \"%1\": control characters a KeePass database cannot hold were left out "
               "of its fields.")
        .arg(name);
}

std::string ExportFailedText(const std::string& file, const std::string& why, const bool existed) {
    std::string reason = why;
    if (!reason.empty() && reason.back() != '.') {
        reason += '.';
    }
    return "Export to " + file + " failed: " + reason +
           (existed ? " " + file + " is as it was." : " No file was written.");
}

}  // namespace orvane
