// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/Commands.h"
#include "store/StoreSession.h"

// The copies of the store a sync tool left beside it, offered before a command writes.
namespace orvane::cli {

// Asks once a run (--yes answers; a script with neither is told, on standard error) whether the
// conflict copies beside the store are merged, and merges them: as merge does, the copies then
// removed. Nothing when there are none. A copy under another master password is asked for only
// at a terminal: a script's --password-fd lines belong to its command.
void OfferConflictCopies(const Invocation& call, StoreSession& session);

}  // namespace orvane::cli
