// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What the store takes into a field, and the words for what it refuses, shared by every front
// end so that a text is refused with the same message wherever it is typed.
namespace orvane {

// Why text cannot be stored in the field called fieldName ("Name", "Account", "Password"): a
// character outside Windows-1252, or more characters than a slot holds. An empty string when it
// can. A secret field's offending character is not repeated in the message.
QString FieldRefusal(const QString& fieldName, const QString& text, bool secret);

}  // namespace orvane
