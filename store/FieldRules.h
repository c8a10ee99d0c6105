#pragma once

#include <QString>

// What the store takes into a field, and the words for what it refuses, shared by every front
// end so that a text is refused with the same message wherever it is typed.
namespace orvane {

// Why text cannot be stored in the field called fieldName ("Name", "Account", "Password"): a
// character outside Windows-1252, or more characters than a slot holds. An empty string when it
// can. A secret field's offending character is not repeated in the message.
QString FieldRefusal(const QString& fieldName, const QString& text, bool secret);

inline constexpr const char* kMasterPasswordCharsetMessage =
    "The password contains a character that cannot be used: only characters of the Western "
    "European character set (Windows-1252) can be typed here.";

}  // namespace orvane
