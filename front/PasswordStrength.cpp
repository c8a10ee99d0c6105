// SPDX-License-Identifier: GPL-3.0-or-later
#include "front/PasswordStrength.h"

#include <zxcvbn.h>

#include <QByteArray>
#include <cmath>

#include "front/Charset.h"
#include "front/QtTextWipe.h"

namespace orvane {

// Turns a stored password into UTF-8 and puts its zxcvbn estimate into words. StrengthBits builds
// on PasswordUtf8, and the bits it returns are what StrengthWord and StrengthLine take.
SecretText PasswordUtf8(const std::string& password) {
    QString text = FromWindows1252(password);
    QByteArray utf8 = text.toUtf8();
    WipeIfAlone(text);
    SecretText bytes(std::string(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    WipeIfAlone(utf8);
    return bytes;
}

double StrengthBits(const std::string& password) {
    // The library reads up to the first zero byte.
    return ZxcvbnMatch(PasswordUtf8(password).str().c_str(), nullptr, nullptr);
}

const char* StrengthWord(const double bits) {
    if (bits < kWeakBelowBits) {
        return "weak";
    }
    if (bits < 75.0) {
        return "fair";
    }
    return bits < 100.0 ? "good" : "strong";
}

// The word is chosen from the unrounded bits and only the number is rounded, so 39.6 bits reads
// "weak (about 40 bits)".
QString StrengthLine(const double bits) {
    return QStringLiteral("Strength: %1 (about %2 bits)")
        .arg(QLatin1String(StrengthWord(bits)))
        .arg(static_cast<long long>(std::lround(bits)));
}

}  // namespace orvane
