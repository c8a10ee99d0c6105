// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace orvane {

// The process holds the master password and plain fields in memory: no core file may carry
// them to the disk, and no other process of the user may read its memory. Call it first thing
// in main, before any secret exists.
void KeepSecretsOutOfDumps();

}  // namespace orvane
