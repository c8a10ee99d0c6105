/*
 * Wraps an ICU collator set up once for the user's locale. Compare orders two texts directly,
 * while AppendSortKey turns a text into bytes whose plain byte order gives the same result, which
 * pays off when many texts are sorted.
 */
#include "ui/ListCollation.h"

#include <unicode/ucol.h>
#include <QLocale>
#include <cstdint>
#include <string>

#include "crypto/Error.h"

namespace orvane {
namespace {

const UChar* Units(const QString& text) {
    return reinterpret_cast<const UChar*>(text.utf16());
}

std::int32_t Length(const QString& text) {
    return static_cast<std::int32_t>(text.size());
}

// ICU's warnings, such as falling back to default locale data, are not failures and pass.
void Check(UErrorCode status) {
    if (U_FAILURE(status)) {
        throw Error("The order of the account list could not be set up (ICU error " +
                    std::to_string(static_cast<int>(status)) + ")");
    }
}

}  // namespace

ListCollation::ListCollation() : collator_(nullptr) {
    QLocale locale;
    // The C locale names no language to sort by, so US English stands in.
    if (locale.language() == QLocale::C) {
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    }
    // ICU's locale names use underscores: "de-CH" becomes "de_CH".
    const QByteArray name = locale.bcp47Name().replace(u'-', u'_').toLatin1();
    UErrorCode status = U_ZERO_ERROR;
    collator_ = ucol_open(name.constData(), &status);
    Check(status);
    // ICU calls do nothing once status holds a failure, so one check after the four is enough.
    // With these settings "10" sorts before "9", and spaces and punctuation count.
    ucol_setAttribute(collator_, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(collator_, UCOL_STRENGTH, UCOL_DEFAULT_STRENGTH, &status);
    ucol_setAttribute(collator_, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    ucol_setAttribute(collator_, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    if (U_FAILURE(status)) {
        // A constructor that throws never gets its destructor run, so the collator is closed by
        // hand.
        ucol_close(collator_);
        Check(status);
    }
}

ListCollation::~ListCollation() {
    ucol_close(collator_);
}

int ListCollation::Compare(const QString& a, const QString& b) const {
    return ucol_strcoll(collator_, Units(a), Length(a), Units(b), Length(b));
}

std::size_t ListCollation::AppendSortKey(const QString& text, std::string& keys) const {
    const std::size_t start = keys.size();
    // Room for most keys at the first try; a longer one is asked for again.
    std::int32_t room = Length(text) * 4 + 16;
    for (;;) {
        keys.resize(start + static_cast<std::size_t>(room));
        const std::int32_t size =
            ucol_getSortKey(collator_, Units(text), Length(text),
                            reinterpret_cast<std::uint8_t*>(keys.data() + start), room);
        // ICU returns the full size needed, closing zero byte included, even when the key did not
        // fit. Five units give room for 36 bytes; a key of 50 takes a second round with exactly
        // 50.
        if (size <= room) {
            keys.resize(start + static_cast<std::size_t>(size));
            return start;
        }
        room = size;
    }
}

}  // namespace orvane
