// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <string>

namespace orvane {

// Windows-1252 is the program's single-byte character set: stored texts are its bytes, one byte
// per character. Decoding is total over all 256 byte values (the five bytes the code page leaves
// undefined, 0x81 0x8D 0x8F 0x90 0x9D, stand for U+0081 U+008D U+008F U+0090 U+009D), so that
// every stored text shows as a string that leads back to exactly its bytes.

// The bytes of text; throws Error when text holds a character outside Windows-1252.
std::string ToWindows1252(const QString& text);

// True when every character of text has a Windows-1252 byte.
bool IsWindows1252(const QString& text);

// The first character of text (a whole code point, two UTF-16 units for one outside the basic
// plane) that has no Windows-1252 byte; an empty string when there is none.
QString FirstNonWindows1252(const QString& text);

// The string that bytes stand for; never fails.
QString FromWindows1252(const std::string& bytes);

}  // namespace orvane
