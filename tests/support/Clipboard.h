// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the system clipboard holds, for checks of the copy commands.
#include <QString>

namespace orvane::test {

// The clipboard's plain text ("" when it holds none).
QString ClipboardText();

// True when the clipboard's content carries the mark that tells clipboard managers it is a
// secret (MIME type "x-kde-passwordManagerHint" with the value "secret").
bool ClipboardMarkedSecret();

// True when the clipboard holds nothing at all, in no format.
bool ClipboardEmpty();

}  // namespace orvane::test
