// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace orvane {

// Wipes the whole buffer of a Qt text that holds secret characters, then empties the text; but
// only when text holds its buffer alone. Qt's texts share their buffers: a buffer another holder
// still uses is left to that holder (wiping it would change what the holder shows), and a
// literal or a view of foreign memory (fromRawData) is never written to.
void WipeIfAlone(QString& text);
void WipeIfAlone(QByteArray& bytes);

}  // namespace orvane
