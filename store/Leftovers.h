// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "store/FolderLock.h"

// What runs that were killed leave beside a store, found and removed by the next run that holds
// the store's lock. A file counts only when a run of this program recorded it in the store's
// lock file as it made it, and the name still holds that very file: never a file by its name
// alone, never in a folder no run made it in.
namespace orvane {

// The folder of the file "data.dat" in programFolder resolves to, every link followed; the
// program folder itself when there is no "data.dat" (yet). The store's lock is taken there.
std::string StoreFolder(const std::string& programFolder);

// The paths of the leftovers of the store of programFolder that are still there, sorted: what a
// killed run recorded and no holder could remove. Nothing when the store is no regular file.
std::vector<std::string> StoreLeftovers(const std::string& programFolder);

// Removes what earlier runs recorded in lock (the store's lock, held) and left; "hey.sde" stays
// while a change mark "hey.key" stands beside it (the sign-in settles the two together). What
// cannot be removed stays recorded, for the check to report; this never fails.
void RemoveStoreLeftovers(FolderLock& lock, const std::string& programFolder);

}  // namespace orvane
