#pragma once

#include <string>
#include <vector>

// What runs that were killed leave beside a store, found and removed by the next run that holds
// the store's lock. Nobody else may be writing them then: every run of the store takes that lock
// before it writes anything.
namespace orvane {

// The folder of the file "data.dat" in programFolder resolves to, every link followed; the
// program folder itself when there is no "data.dat" (yet). The store's lock is taken there.
std::string StoreFolder(const std::string& programFolder);

// The paths of the leftovers of the store of programFolder, sorted: "hey.dat", "hey.sde" unless
// a change mark "hey.key" stands beside it (the sign-in settles the two together), and the
// program's unique temporary files, in the store's folder and in the program folder. Only
// regular files and links count, by name; nothing when the store is no regular file (a pipe, a
// device, a folder), whose folder is not the program's.
std::vector<std::string> StoreLeftovers(const std::string& programFolder);

// Removes the files StoreLeftovers names: a link itself, never the file it points to. Throws the
// file error of one that cannot be removed.
void RemoveStoreLeftovers(const std::string& programFolder);

}  // namespace orvane
