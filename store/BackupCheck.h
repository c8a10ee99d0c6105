// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "store/RecordFile.h"

namespace orvane {

// What a file offered for a restore holds.
struct BackupContents {
    std::uint64_t accounts = 0;
    // False when its fields plainly do not read as text under the key text in force (a backup
    // made before a change of master password, say).
    bool opensUnderKeyText = true;
};

// Reads the file at path without changing anything and tells what it holds. A file that is not
// a store is refused with an Error naming it: one that is not a regular file, an empty one, one
// that is not made of whole records, one with a slot that is not Base64 text.
BackupContents CheckBackup(const std::string& path, const std::string& keyText);
// The same for a file just opened; it stays open, to be copied from: what is checked is what
// is copied.
BackupContents CheckBackup(RecordFile& file, const std::string& keyText);

}  // namespace orvane
