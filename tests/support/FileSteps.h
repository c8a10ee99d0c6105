// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Names of the file layer's steps, for labels in fault and crash tables.
#include "store/RecordFile.h"

namespace orvane::test {

// "Open", "Create", "Size", "Read", "Write", "Seek", "Sync", "Close", "Erase", "Rename",
// "SyncFolder", "Truncate", "Link".
const char* StepName(FileStep step);

}  // namespace orvane::test
