#pragma once

#include <QString>

namespace orvane {

// Puts text on the system clipboard as plain text, marked for clipboard managers as a secret
// (MIME type "x-kde-passwordManagerHint" with the value "secret") so that histories skip it.
void SetClipboardPassword(const QString& text);

// Empties the system clipboard: every format on it goes, whoever put it there.
void EmptyClipboard();

// The platform's default alert sound.
void Beep();

// The MIME type and value that mark clipboard content as a secret.
inline constexpr const char* kPasswordHintMime = "x-kde-passwordManagerHint";
inline constexpr const char* kPasswordHintSecret = "secret";

}  // namespace orvane
