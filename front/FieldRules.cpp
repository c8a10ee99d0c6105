// SPDX-License-Identifier: GPL-3.0-or-later
#include "front/FieldRules.h"

#include <cstddef>

#include "front/Charset.h"
#include "store/Account.h"

namespace orvane {

// Looks for the first obstacle to storing a text, character set before length, and returns the
// sentence to show for it, or an empty string when both tests pass.
QString FieldRefusal(const QString& fieldName, const QString& text, const bool secret) {
    const QString bad = FirstNonWindows1252(text);
    if (!bad.isEmpty()) {
        const QString what = secret ? QStringLiteral("it contains a character that")
                                    : QStringLiteral("the character \"%1\"").arg(bad);
        return QStringLiteral(
                   "The %1 cannot be stored: %2 is not in the Western European character set "
                   "(Windows-1252).")
            .arg(fieldName, what);
    }
    // Once the first test has passed, each UTF-16 unit is one byte, so size() is the stored
    // length.
    if (static_cast<std::size_t>(text.size()) > kMaxFieldBytes) {
        return QStringLiteral("The %1 cannot be stored: it is %2 characters long, at most %3 fit.")
            .arg(fieldName)
            .arg(text.size())
            .arg(kMaxFieldBytes);
    }
    return {};
}

}  // namespace orvane
