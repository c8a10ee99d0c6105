// SPDX-License-Identifier: GPL-3.0-or-later
#include "front/Charset.h"

#include <QChar>
#include <array>
#include <cstdint>

#include "crypto/Error.h"

namespace orvane {
namespace {

// Bytes 0x80..0x9F; every other byte stands for the code point of the same value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

// The byte of one UTF-16 unit, or -1 when it has none (surrogates included).
int ByteOf(char16_t unit) {
    // Units U+0080..U+009F are left to the table search, which decides each on its own: U+0081 is
    // listed at index 1 and becomes 0x81, while U+0080 is not listed and ends as -1.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
        return unit;
    }
    // The position in the table gives the byte: U+2122 stands at index 25, so its byte is 0x80 +
    // 25 = 0x99.
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == unit) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

// Index of the first unit without a byte, or -1.
qsizetype FirstUnmappable(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (ByteOf(text.at(i).unicode()) < 0) {
            return i;
        }
    }
    return -1;
}

}  // namespace

std::string ToWindows1252(const QString& text) {
    // This must come before the conversion: the -1 of an unmappable unit would be cast to 0xFF
    // there and stored as another character without notice.
    if (FirstUnmappable(text) >= 0) {
        throw Error(
            "The text contains a character that cannot be stored: only characters of the "
            "Western European character set (Windows-1252) can be used");
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        bytes.push_back(static_cast<char>(static_cast<std::uint8_t>(ByteOf(c.unicode()))));
    }
    return bytes;
}

bool IsWindows1252(const QString& text) {
    return FirstUnmappable(text) < 0;
}

QString FirstNonWindows1252(const QString& text) {
    const qsizetype i = FirstUnmappable(text);
    if (i < 0) {
        return {};
    }
    // Both halves of a surrogate pair lack a byte, so the search stops at the high half; a
    // surrogate without its partner is returned as one unit.
    const bool pair =
        text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
    return text.mid(i, pair ? 2 : 1);
}

QString FromWindows1252(const std::string& bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char b : bytes) {
        // Plain char may be signed, and 0x99 would then be negative, fail the range test and miss
        // the table.
        const auto byte = static_cast<std::uint8_t>(b);
        text.append(QChar(byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80u]
                                                      : static_cast<char16_t>(byte)));
    }
    return text;
}

}  // namespace orvane
