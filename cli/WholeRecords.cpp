// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/WholeRecords.h"

#include <QString>

#include "cli/Terminal.h"
#include "front/Wording.h"
#include "store/StoreErrors.h"

namespace orvane::cli {

void ReadWholeRecords(const std::function<void()>& read) {
    // One warning for the run, even at open's prompt where every command reads again.
    static bool warned = false;
    try {
        read();
    } catch (const RecordCutShort&) {
        if (!warned) {
            warned = true;
            Say(QString::fromLatin1(kPartialTailWarning));
        }
    }
}

}  // namespace orvane::cli
