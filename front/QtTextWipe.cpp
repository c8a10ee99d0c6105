// SPDX-License-Identifier: GPL-3.0-or-later
#include "front/QtTextWipe.h"

#include "crypto/Wipe.h"

namespace orvane {

namespace {

// The buffer from its first unit to its last, free space before and after the text included:
// a text that grew or shrank may have left secret units there.
template <typename Text>
void WipeBuffer(Text& text) {
    auto& buffer = text.data_ptr();
    if (!buffer.isShared()) {
        const qsizetype before = buffer.freeSpaceAtBegin();
        const qsizetype units = before + buffer.size + buffer.freeSpaceAtEnd();
        WipeBytes(buffer.data() - before, sizeof(*buffer.data()) * static_cast<std::size_t>(units));
    }
    text = Text();
}

}  // namespace

void WipeIfAlone(QString& text) {
    WipeBuffer(text);
}

void WipeIfAlone(QByteArray& bytes) {
    WipeBuffer(bytes);
}

}  // namespace orvane
