// SPDX-License-Identifier: GPL-3.0-or-later
#include "front/ListCollation.h"

#include <unicode/ucol.h>
#include <QLocale>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "crypto/Error.h"

namespace orvane {

namespace {

// One caption's place in the sort: the first 8 bytes of its sort key (big-endian, zero after
// the key's end) decide most comparisons without leaving the sort array.
struct SortEntry {
    std::uint64_t prefix;
    // An offset stays right when the buffer moves as later keys are appended; a pointer would not.
    std::size_t key;    // offset of the whole key in the key buffer
    std::size_t index;  // the caption's index before sorting
};

// Packs the bytes so that comparing two integers gives the same answer as comparing the bytes: a
// key 2A 2C 00 becomes 0x2A2C000000000000. Reading stops at the terminating zero, because the last
// key may end less than 8 bytes before the end of the buffer.
std::uint64_t Prefix(const std::string& keys, std::size_t start) {
    std::uint64_t prefix = 0;
    bool ended = false;
    for (std::size_t i = 0; i < 8; ++i) {
        const auto byte = ended ? 0U : static_cast<unsigned char>(keys[start + i]);
        ended = ended || byte == 0;
        prefix = (prefix << 8) | byte;
    }
    return prefix;
}

const UChar* Units(const QString& text) {
    // The pointer leads into text itself, so it may be used only while that string lives
    // unchanged.
    return reinterpret_cast<const UChar*>(text.utf16());
}

std::int32_t Length(const QString& text) {
    return static_cast<std::int32_t>(text.size());
}

void Check(UErrorCode status) {
    // ICU's warnings do not count as failures, so a locale served by fallback rules is accepted.
    if (U_FAILURE(status)) {
        throw Error("The order of the account list could not be set up (ICU error " +
                    std::to_string(static_cast<int>(status)) + ")");
    }
}

}  // namespace

ListCollation::ListCollation() : collator_(nullptr) {
    QLocale locale;
    if (locale.language() == QLocale::C) {
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    }
    const QByteArray name = locale.bcp47Name().replace(u'-', u'_').toLatin1();
    UErrorCode status = U_ZERO_ERROR;
    collator_ = ucol_open(name.constData(), &status);
    Check(status);
    // ICU calls do nothing when status already holds a failure, so one test after the four
    // settings catches an error from any of them.
    ucol_setAttribute(collator_, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(collator_, UCOL_STRENGTH, UCOL_DEFAULT_STRENGTH, &status);
    ucol_setAttribute(collator_, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    ucol_setAttribute(collator_, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    if (U_FAILURE(status)) {
        // The destructor does not run for an object whose constructor throws, so the collator is
        // closed here before Check throws.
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
        // The size returned counts the terminating zero. When the room was too small, it is the
        // size needed, so the next round fits.
        if (size <= room) {
            keys.resize(start + static_cast<std::size_t>(size));
            return start;
        }
        room = size;
    }
}

std::vector<std::size_t> ListOrder(const std::size_t count,
                                   const std::function<QString(std::size_t)>& caption) {
    const ListCollation collation;
    std::string keys;
    keys.reserve(count * 48);
    std::vector<SortEntry> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        entries.push_back({0, collation.AppendSortKey(caption(i), keys), i});
    }
    for (SortEntry& entry : entries) {
        entry.prefix = Prefix(keys, entry.key);
    }
    // Taken only now that the buffer has stopped growing.
    const char* const base = keys.c_str();
    std::sort(entries.begin(), entries.end(), [base](const SortEntry& a, const SortEntry& b) {
        if (a.prefix != b.prefix) {
            return a.prefix < b.prefix;
        }
        // strcmp compares bytes as unsigned and stops at each key's zero, so neighbouring keys do
        // not run together. Equal keys fall back to the original index, since std::sort alone does
        // not keep their order.
        const int order = std::strcmp(base + a.key, base + b.key);
        return order != 0 ? order < 0 : a.index < b.index;
    });
    std::vector<std::size_t> order;
    order.reserve(entries.size());
    for (const SortEntry& entry : entries) {
        order.push_back(entry.index);
    }
    return order;
}

}  // namespace orvane
