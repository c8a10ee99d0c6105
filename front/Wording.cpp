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

namespace {

QString Accounts(const std::uint64_t count) {
    return count == 1 ? QStringLiteral("1 account") : QStringLiteral("%1 accounts").arg(count);
}

QString Several(const std::size_t count) {
    return count == 2 ? QStringLiteral("two") : QString::number(count);
}

}  // namespace

QString ConflictCopiesQuestionText(const std::size_t copies) {
    return QStringLiteral("data.dat has %1 from a sync tool. Merge their accounts into the store?")
        .arg(copies == 1 ? QStringLiteral("1 conflict copy")
                         : QStringLiteral("%1 conflict copies").arg(copies));
}

QString VersionsLine(const AccountVersions& versions,
                     const std::function<QString(const std::string&)>& shown,
                     const MergeFront front) {
    const QString name = shown(versions.name.str());
    QString line = QStringLiteral("%1 (%2) now has %3 versions: keep the right one")
                       .arg(name, shown(versions.account.str()), Several(versions.versions));
    if (front == MergeFront::Windows) {
        return line + QStringLiteral(" and delete the other.");
    }
    QStringList indexes;
    for (const std::uint64_t index : versions.indexes) {
        indexes += QString::number(index);
    }
    const QString last = indexes.takeLast();
    return line + QStringLiteral(" with orvane-cli rm --index N \"%1\" (N: %2 or %3)")
                      .arg(name, indexes.join(QStringLiteral(", ")), last);
}

QStringList MergeSummaryLines(const MergeOutcome& outcome,
                              const std::function<QString(const std::string&)>& shown,
                              const std::function<QString(const std::string&)>& file,
                              const MergeFront front) {
    QStringList files;
    for (const MergedCopy& copy : outcome.copies) {
        files += file(copy.path);
    }
    const QString from = files.join(QStringLiteral(", "));
    QStringList lines;
    if (outcome.result == MergeOutcome::Result::NothingToMerge) {
        lines += QStringLiteral("Nothing to merge: the store holds every account of %1.").arg(from);
    } else if (outcome.written) {
        lines +=
            QStringLiteral("%1 merged into the store from %2.").arg(Accounts(outcome.added), from);
    } else {
        lines += QStringLiteral("%1 would be merged into the store from %2; nothing was written.")
                     .arg(Accounts(outcome.added), from);
    }
    if (outcome.copies.size() > 1 || (!outcome.copies.empty() && outcome.copies[0].resealed)) {
        for (const MergedCopy& copy : outcome.copies) {
            lines += QStringLiteral("%1: %2, %3 new%4")
                         .arg(file(copy.path), Accounts(copy.accounts))
                         .arg(copy.added)
                         .arg(copy.resealed
                                  ? QStringLiteral(", re-sealed under the current master password")
                                  : QString());
        }
    }
    for (const AccountVersions& versions : outcome.versions) {
        lines += VersionsLine(versions, shown, front);
    }
    return lines;
}

}  // namespace orvane
