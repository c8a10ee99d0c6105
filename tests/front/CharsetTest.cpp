// SPDX-License-Identifier: GPL-3.0-or-later
#include "front/Charset.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string>

#include "crypto/Error.h"

namespace orvane {
namespace {

// glibc's converter as an independent reference: the code point of one Windows-1252 byte, or
// nothing for a byte the code page leaves undefined.
std::optional<char32_t> ReferenceCodePoint(const unsigned char byte) {
    // Naming the byte order keeps iconv from writing a byte order mark, so one decoded character
    // takes exactly four output bytes.
    const iconv_t cd = iconv_open("UTF-32LE", "WINDOWS-1252");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    char in[1] = {static_cast<char>(byte)};
    std::array<unsigned char, 8> out{};
    char* inPtr = in;
    char* outPtr = reinterpret_cast<char*>(out.data());
    std::size_t inLeft = 1;
    std::size_t outLeft = out.size();
    const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // iconv returns -1 for a byte it cannot convert; the second check accepts a result only if
    // four of the eight bytes were filled, that is, one code point.
    if (done == static_cast<std::size_t>(-1) || outLeft != out.size() - 4) {
        return std::nullopt;
    }
    // Lowest byte first: 0x80 comes out as AC 20 00 00 and is put together as 0x20AC, the euro
    // sign.
    return static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (out[3] << 24));
}

// Each byte's value equals its index, so position b in the decoded text can be compared with byte
// b. The counter is an int because an unsigned char would wrap at 255 and never end the loop.
std::string AllBytes() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        bytes.push_back(static_cast<char>(b));
    }
    return bytes;
}

TEST(Charset, EveryByteDecodesLikeTheReferenceAndReadsBack) {
    const std::string bytes = AllBytes();
    const QString text = FromWindows1252(bytes);
    // Stops the test here on a wrong length, since the loop below reads text.at(b) up to 255.
    ASSERT_EQ(text.size(), 256);
    std::string undefined;
    for (int b = 0; b < 256; ++b) {
        const char16_t unit = text.at(b).unicode();
        const auto reference = ReferenceCodePoint(static_cast<unsigned char>(b));
        if (reference) {
            EXPECT_EQ(unit, *reference) << "byte " << b;
        } else {
            undefined.push_back(static_cast<char>(b));
            EXPECT_EQ(unit, b) << "undefined byte " << b << " stands for the same code point";
        }
    }
    EXPECT_EQ(undefined, std::string("\x81\x8D\x8F\x90\x9D"));
    EXPECT_TRUE(IsWindows1252(text));
    // The round trip includes the five undefined bytes, so U+0081 must encode to 0x81.
    EXPECT_EQ(ToWindows1252(text), bytes);
}

TEST(Charset, CharactersOutsideTheCodePageAreRefused) {
    const struct {
        QString text;
        QString offending;
    } cases[] = {
        {QStringLiteral("Omega \u03A9"), QStringLiteral("\u03A9")},
        {QStringLiteral("a\U0001F600b"), QStringLiteral("\U0001F600")},  // two UTF-16 units
        {QStringLiteral("\u0080"), QStringLiteral("\u0080")},  // C1 control; 0x80 is the euro
        {QStringLiteral("\u0100"), QStringLiteral("\u0100")},
        {QString(QChar(0xD800)), QString(QChar(0xD800))},  // lone surrogate
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_FALSE(IsWindows1252(c.text));
        // The offending character is returned whole: for U+1F600 both surrogates, not the first
        // unit alone.
        EXPECT_EQ(FirstNonWindows1252(c.text), c.offending);
        EXPECT_THROW(ToWindows1252(c.text), Error);
    }
}

TEST(Charset, WesternTextsMapToOneBytePerCharacter) {
    // The literal is split after \x80 because the 5 would otherwise be read as another hex digit
    // of the escape; the explicit length 2 keeps the leading null byte.
    const struct {
        QString text;
        std::string bytes;
    } cases[] = {
        {QString(), std::string()},
        {QStringLiteral("\u20AC5 caf\u00E9 \u0178\u00FF"),
         "\x80"
         "5 caf\xE9 \x9F\xFF"},
        {QString(QChar(0)) + QStringLiteral("x"), std::string("\0x", 2)},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(IsWindows1252(c.text));
        EXPECT_TRUE(FirstNonWindows1252(c.text).isEmpty());
        EXPECT_EQ(ToWindows1252(c.text), c.bytes);
        EXPECT_EQ(FromWindows1252(c.bytes), c.text);
    }
}

}  // namespace
}  // namespace orvane
