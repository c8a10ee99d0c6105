#include "transfer/KdbxAccounts.h"

#include <array>
#include <optional>

#include "store/Charset.h"
#include "store/FieldRules.h"
#include "store/QtTextWipe.h"

namespace orvane::kdbx {

namespace {

QString FromUtf8(const SecretText& text) {
    return QString::fromUtf8(text.str().data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

KdbxAccounts AccountsOf(const KdbxDocument& document) {
    static constexpr std::array<const char*, 3> kFieldNames = {"Name", "Account", "Password"};
    KdbxAccounts result;
    std::size_t bytes = 0;
    for (const KdbxEntry& entry : document.entries) {
        bytes += entry.title.size() + entry.userName.size() + entry.password.size() + 3;
    }
    // Windows-1252 takes no more bytes than UTF-8: the batch never moves.
    result.accounts.Reserve(bytes);
    for (const KdbxEntry& entry : document.entries) {
        const std::array<const SecretText*, 3> fields = {&entry.title, &entry.userName,
                                                         &entry.password};
        std::array<SecretText, 3> stored;
        QString why;
        for (std::size_t i = 0; i < 3 && why.isEmpty(); ++i) {
            QString text = FromUtf8(*fields[i]);
            why = FieldRefusal(QString::fromLatin1(kFieldNames[i]), text, i == 2);
            if (why.isEmpty()) {
                stored[i] = SecretText(ToWindows1252(text));
            }
            WipeIfAlone(text);
        }
        if (!why.isEmpty()) {
            result.refused.push_back({FromUtf8(entry.title), why});
            continue;
        }
        result.accounts.Add(stored[0].str(), stored[1].str(), stored[2].str());
    }
    return result;
}

}  // namespace orvane::kdbx
